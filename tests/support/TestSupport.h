#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/Date.h"
#include "platform/Clock.h"

namespace tarlin::test {

// Every test starts at this wall time: 2026-03-02 08:00:00 in Asia/Shanghai.
inline constexpr base::Date kStartDate{1772409600.0};  // 2026-03-02T00:00:00Z
inline constexpr const char* kTimeZone = "Asia/Shanghai";
inline constexpr const char* kLocale = "en_US";

// The virtual clock the test main installed (wall time reset to kStartDate
// before each test; monotonic time keeps going). Move it with setNow, advance or
// runFor; installing another clock while queues hold timers is not supported.
platform::VirtualClock& virtualClock();

// The repository checkout the tests were built from (fixtures, corpora,
// resources). Kept out of the test objects so they compile the same in any clone.
const std::string& sourceDirectory();

// Measures virtual time from its creation, in seconds rounded to the
// microsecond: deadlines summed in double carry rounding noise far below that,
// so tests can compare with exact values (EXPECT_EQ(watch.elapsed(), 60)).
class VirtualStopwatch {
 public:
  VirtualStopwatch();
  double elapsed() const;

 private:
  double origin_;
};

// A fresh home for each test: a new temporary folder as the Files root, the
// machine's own file system, preferences forgotten (and unwrapped), the file keychain under the new root, the
// reachability monitor reset. The folder is removed after the test.
class TempHome : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::string& home() const { return home_; }

 private:
  std::string home_;
  std::string previousRoot_;
};

}  // namespace tarlin::test
