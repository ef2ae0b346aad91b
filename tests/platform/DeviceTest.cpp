/*
 * Checks the vendor identifier, its record on disk and the thread and process queries of Device.
 * The identifier must survive repeated calls, be replaced when its record is damaged, and come out
 * the same for threads that ask at once.
 */
#include "platform/Device.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Files.h"
#include "support/TestSupport.h"

namespace {

using platform::Device;

class DeviceTest : public tarlin::test::TempHome {};

// Accepts only the 8-4-4-4-12 form: 36 characters, dashes at 8, 13, 18 and 23, and digits or A to
// F elsewhere.
bool isUpperCaseUuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    char c = text[i];
    // The cast matters because isdigit is undefined for negative char values.
    if (dash ? c != '-' : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

TEST_F(DeviceTest, TheVendorIdentifierLastsForTheInstall) {
  std::optional<std::string> first = Device::identifierForVendor();
  ASSERT_TRUE(first);
  EXPECT_TRUE(isUpperCaseUuid(*first)) << *first;
  // Index 14 follows the dash at 13 and is where a UUID carries its version.
  EXPECT_EQ((*first)[14], '4') << "a random (version 4) UUID";
  EXPECT_EQ(Device::identifierForVendor(), first);

  // A damaged record is replaced by a new identifier.
  std::string record = platform::Files::libraryDirectory() + "/vendor-identifier";
  ASSERT_TRUE(platform::Files::writeFileAtomically(record, "not-a-uuid").ok());
  std::optional<std::string> fresh = Device::identifierForVendor();
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(isUpperCaseUuid(*fresh));
  EXPECT_NE(fresh, first);
  // The replacement must be written back too, or the next run would find the damage again and make
  // yet another identifier.
  EXPECT_EQ(platform::Files::readFile(record).value(), *fresh);
}

TEST_F(DeviceTest, ConcurrentFirstCallsAgreeOnOneIdentifier) {
  std::optional<std::string> a;
  std::optional<std::string> b;
  std::thread other([&b] { b = Device::identifierForVendor(); });
  a = Device::identifierForVendor();
  other.join();
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
}

TEST_F(DeviceTest, ThreadIdsTellThreadsApart) {
  uint64_t mine = Device::currentThreadId();
  uint64_t theirs = 0;
  std::thread([&theirs] { theirs = Device::currentThreadId(); }).join();
  EXPECT_NE(mine, 0u);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(Device::currentThreadId(), mine);
  // This is the name of the test executable, so renaming that target breaks the check.
  EXPECT_EQ(Device::processName(), "platform_tests");
}

}  // namespace
