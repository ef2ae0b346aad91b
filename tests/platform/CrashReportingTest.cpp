/*
 * Checks that starting crash reporting records the reporter's name and leaves the terminate and
 * SIGSEGV handlers as they were.
 */
#include "platform/CrashReporting.h"

#include <csignal>
#include <exception>

#include <gtest/gtest.h>

namespace {

TEST(CrashReportingTest, RecordsItsStartAndInstallsNoHandler) {
  const auto terminateBefore = std::get_terminate();
  // std::signal returns the previous handler, so reading it means setting the default for a moment
  // and putting the old one back.
  const auto segvBefore = std::signal(SIGSEGV, SIG_DFL);
  std::signal(SIGSEGV, segvBefore);
  EXPECT_FALSE(platform::CrashReporting::isStarted());
  platform::CrashReporting::startWithReporter("reporter");
  EXPECT_TRUE(platform::CrashReporting::isStarted());
  EXPECT_EQ(platform::CrashReporting::starts(), std::vector<std::string>{"reporter"});
  EXPECT_EQ(std::get_terminate(), terminateBefore);
  const auto segvAfter = std::signal(SIGSEGV, SIG_DFL);
  std::signal(SIGSEGV, segvAfter);
  EXPECT_EQ(segvAfter, segvBefore);
}

}  // namespace
