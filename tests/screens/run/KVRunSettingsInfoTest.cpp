/*
 * Checks how the run settings keep a volume and a sound switch for the signed-in user, through
 * saving, reloading and signing out. The tests change the shared settings object, write or damage
 * its file, and call reloadFromFile() before reading, so that the values come from disk and not
 * from memory. The file's place depends on the signed-in user, so signedInAs() has to come before
 * any path is used.
 */
#include "screens/run/KVRunSettingsInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/Files.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace {

class KVRunSettingsInfoTest : public tarlin::test::TempHome {
 protected:
  // Stores the user first and makes the directory second, because getDirPath() gives that user's
  // own directory.
  void signedInAs(const std::string& user) {
    platform::Preferences::standard().setObjectForKey(user, "TARLIN_USERINFO_SAVE_STR");
    std::filesystem::create_directories(KVBaseConfigStore::getDirPath());
  }
  // Worked out on each call, since the signed-in user can change within a test.
  static std::string path() { return KVBaseConfigStore::getFilePath(KVRunSettingsInfo::storeFileName()); }
};

TEST_F(KVRunSettingsInfoTest, DefaultsWithoutAFileAndValuesReadBackAtSinglePrecision) {
  signedInAs("1001");
  auto store = KVRunSettingsInfo::defaultRunSettingsInfo();
  EXPECT_EQ(store->volume(), 1.0);
  EXPECT_TRUE(store->isPlaySoundEnabled());
  store->setVolume(0.6);
  store->setPlaySoundEnabled(false);
  ASSERT_TRUE(store->saveToFile());
  KVRunSettingsInfo::reloadFromFile();
  auto read = KVRunSettingsInfo::defaultRunSettingsInfo();
  // 0.6 has no exact binary form, and the stored value passes through a float, so it returns as
  // about 0.60000002; comparing with plain 0.6 would fail.
  EXPECT_EQ(read->volume(), static_cast<double>(0.6f));
  EXPECT_FALSE(read->isPlaySoundEnabled());
  // The switch is written as the number 0, not as false; readers of the file depend on that form.
  EXPECT_NE(platform::Files::readFile(path()).value().find("\"playSoundEnabled\":0"), std::string::npos);
}

TEST_F(KVRunSettingsInfoTest, VolumesAreHeldBetweenZeroAndOne) {
  struct Case {
    double given;
    double held;
  };
  // Values outside the range go to the nearer end. NaN has no nearer end and gives full volume,
  // the same as the default.
  for (const Case& c : {Case{-0.5, 0}, Case{7, 1}, Case{std::nan(""), 1},
                        Case{std::numeric_limits<double>::infinity(), 1}, Case{0.25, 0.25}}) {
    EXPECT_EQ(KVRunSettingsInfo::heldVolume(c.given), c.held) << c.given;
  }
}

TEST_F(KVRunSettingsInfoTest, ACorruptOrOddFileKeepsTheDefaults) {
  signedInAs("1001");
  // Three kinds of damage: valid JSON with values of the wrong type, JSON cut off midway, and
  // bytes that are not valid UTF-8. None may fail the load or leave half-read values.
  for (const char* text : {"{\"version\":1,\"root\":{\"volume\":\"loud\",\"playSoundEnabled\":\"yes\"}}",
                           "{\"version\":1,\"root\":{\"volume\":", "\xff\xfe"}) {
    ASSERT_TRUE(platform::Files::writeFileAtomically(path(), text).ok());
    KVRunSettingsInfo::reloadFromFile();
    auto store = KVRunSettingsInfo::defaultRunSettingsInfo();
    EXPECT_EQ(store->volume(), 1.0) << text;
    EXPECT_TRUE(store->isPlaySoundEnabled()) << text;
  }
}

TEST_F(KVRunSettingsInfoTest, NothingPassesToTheNextUser) {
  signedInAs("1001");
  auto first = KVRunSettingsInfo::defaultRunSettingsInfo();
  first->setVolume(0.2);
  first->setPlaySoundEnabled(false);
  ASSERT_TRUE(first->saveToFile());
  // Sign-out clears, sign-in reloads for the new user.
  first->clear();
  // Clearing resets the object in memory; the first user's file stays, as the last step shows by
  // reading 0.2 back from it.
  EXPECT_EQ(first->volume(), 1.0);
  EXPECT_TRUE(first->isPlaySoundEnabled());
  signedInAs("1002");
  KVRunSettingsInfo::reloadFromFile();
  // The second user has no file yet, so the defaults appear instead of the first user's 0.2.
  EXPECT_EQ(KVRunSettingsInfo::defaultRunSettingsInfo()->volume(), 1.0);
  signedInAs("1001");
  KVRunSettingsInfo::reloadFromFile();
  EXPECT_EQ(KVRunSettingsInfo::defaultRunSettingsInfo()->volume(), static_cast<double>(0.2f));
}

}  // namespace
