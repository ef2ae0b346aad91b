#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "CurlClient.h"
#include "devcloud/DevCloud.h"

namespace tarlin::test {

// A clock the test moves by hand.
class ManualClock {
 public:
  explicit ManualClock(double start) : seconds_(start) {}
  base::Date now() const { return base::Date{seconds_.load()}; }
  void advance(double seconds) { seconds_ = seconds_.load() + seconds; }
  devcloud::DevCloud::Clock function() {
    return [this] { return now(); };
  }

 private:
  std::atomic<double> seconds_;
};

// A started cloud on a free port, driven by a manual clock.
class CloudTest : public ::testing::Test {
 protected:
  static constexpr double kStart = 1700000000;  // 2023-11-14 22:13:20 UTC

  void SetUp() override { ASSERT_TRUE(cloud.start().ok()); }

  std::string url(const std::string& path) const { return cloud.baseUrl() + path; }

  // A form-encoded POST, as the ID service client sends it.
  HttpAnswer postForm(const std::string& path, const devcloud::Fields& form) {
    return send({"POST", url(path), {"Content-Type: application/x-www-form-urlencoded"}, devcloud::encodeForm(form)});
  }
  // Parameters in the query, as GET and the e-mail client's POST and DELETE send them.
  HttpAnswer withQuery(const std::string& method, const std::string& path, const devcloud::Fields& query) {
    return send({method, url(path) + (query.empty() ? "" : "?" + devcloud::encodeForm(query)), {}, std::nullopt});
  }

  ManualClock clock{kStart};
  devcloud::DevCloud cloud{clock.function()};
};

}  // namespace tarlin::test
