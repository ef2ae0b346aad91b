#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "TestSupport.h"
#include "base/Calendar.h"
#include "base/SharedInstance.h"
#include "platform/Files.h"

namespace tarlin::test {

namespace {

constexpr const char* kProcessRootVariable = "TARLIN_TEST_PROCESS_ROOT";

std::shared_ptr<platform::VirtualClock>& clockSlot() {
  static auto* clock = new std::shared_ptr<platform::VirtualClock>;
  return *clock;
}

// Each test starts on the same wall date, whatever earlier tests did to it,
// and finds no shared instance an earlier test made: every one registered its
// reset hook, and they run once the test's fixture is gone.
class ResetBetweenTests : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { virtualClock().setNow(kStartDate); }
  void OnTestEnd(const ::testing::TestInfo&) override { base::resetSharedInstances(); }
};

}  // namespace

platform::VirtualClock& virtualClock() { return *clockSlot(); }

VirtualStopwatch::VirtualStopwatch() : origin_(virtualClock().monotonicSeconds()) {}

double VirtualStopwatch::elapsed() const {
  return std::round((virtualClock().monotonicSeconds() - origin_) * 1e6) / 1e6;
}

}  // namespace tarlin::test

// The font library keeps parts of its font sets as offsets rather than
// pointers, so the leak checker cannot see that they are still held.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  using namespace tarlin::test;
  ::testing::InitGoogleTest(&argc, argv);
  // Threads exist from the first queue on; re-executing is the safe death-test style then.
  GTEST_FLAG_SET(death_test_style, "threadsafe");

  clockSlot() = std::make_shared<platform::VirtualClock>(kStartDate);
  platform::Clock::install(clockSlot());
  if (!base::Calendar::setDefaultTimeZone(kTimeZone)) {
    std::fprintf(stderr, "the time zone %s is unknown to ICU\n", kTimeZone);
    return 2;
  }
  base::Calendar::setDefaultLocale(kLocale);

  // Tests without a TempHome still never write into a shared folder. Death-test
  // children end without cleaning up, so they make theirs inside the parent's,
  // which the parent removes.
  const char* parentRoot = std::getenv(kProcessRootVariable);
  bool owner = parentRoot == nullptr;
  std::filesystem::path parent = owner ? std::filesystem::temp_directory_path() : std::filesystem::path(parentRoot);
  std::string root = (parent / "tarlin-tests-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) return 2;
  platform::Files::setRoot(root);
  if (owner) ::setenv(kProcessRootVariable, root.c_str(), 1);

  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBetweenTests);
  int result = RUN_ALL_TESTS();

  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return result;
}
