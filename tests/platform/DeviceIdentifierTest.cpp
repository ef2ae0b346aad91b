/*
 * Checks that the persistent device identifier is 40 lower-case hex digits, made once and
 * afterwards read back from a record in the library directory. The fixture tests reach that record
 * through platform::Files, either to compare it or to damage it first. The last test covers the
 * format check alone and needs no home directory.
 */
#include "platform/DeviceIdentifier.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "support/TestSupport.h"

namespace {

using platform::DeviceIdentifier;

class DeviceIdentifierTest : public tarlin::test::TempHome {};

TEST_F(DeviceIdentifierTest, IsMadeOnceAsFortyLowerCaseHexDigitsAndKept) {
  std::string first = DeviceIdentifier::persistentIdentifier();
  ASSERT_EQ(first.size(), 40u);
  EXPECT_TRUE(DeviceIdentifier::isWellFormed(first)) << first;
  EXPECT_EQ(DeviceIdentifier::persistentIdentifier(), first);

  // A later run reads the same record.
  base::Result<std::string> record =
      platform::Files::readFile(platform::Files::libraryDirectory() + "/persistent-device-identifier");
  ASSERT_TRUE(record.ok());
  EXPECT_EQ(record.value(), first);
}

TEST_F(DeviceIdentifierTest, ADamagedRecordIsReplaced) {
  std::string path = platform::Files::libraryDirectory() + "/persistent-device-identifier";
  // The record has the right length but no hex digit, so only a check of the characters themselves
  // can reject it.
  ASSERT_TRUE(platform::Files::writeFileAtomically(path, std::string(40, 'G')).ok());
  std::string fresh = DeviceIdentifier::persistentIdentifier();
  EXPECT_TRUE(DeviceIdentifier::isWellFormed(fresh)) << fresh;
  EXPECT_EQ(DeviceIdentifier::persistentIdentifier(), fresh);
}

TEST_F(DeviceIdentifierTest, ConcurrentFirstCallsGetOneIdentifier) {
  std::vector<std::string> seen(4);
  std::vector<std::thread> threads;
  // The vector already has its full size and each thread writes only its own slot, so the results
  // need no lock.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = DeviceIdentifier::persistentIdentifier(); });
  for (auto& thread : threads) thread.join();
  // A set drops duplicates, so four equal identifiers leave one entry and a lost race would leave
  // two or more.
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 1u);
}

TEST(DeviceIdentifierForm, AcceptsOnlyFortyLowerCaseHexDigits) {
  struct Case {
    std::string text;
    bool wellFormed;
  };
  const Case cases[] = {
      {std::string(40, 'a'), true},  {"0123456789abcdef0123456789abcdef01234567", true},  {std::string(39, 'a'), false},
      {std::string(41, 'a'), false}, {"0123456789ABCDEF0123456789abcdef01234567", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DeviceIdentifier::isWellFormed(c.text), c.wellFormed) << c.text;
}

}  // namespace
