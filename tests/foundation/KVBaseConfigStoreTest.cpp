/*
 * Checks a settings store that is kept as one JSON file in the signed-in user's folder. Tests go
 * through the shared settings object: they change values in memory, save, drop the object and
 * fetch it again, which forces a load from disk. The user is looked up when a path is needed and
 * not remembered by the object, so signing in must come before saving. Damaged files, failing
 * disks and unusable user ids must neither lose the last good file nor write outside the user's
 * folder.
 */
#include "foundation/KVBaseConfigStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "FoundationHome.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVLogger.h"
#include "platform/Console.h"
#include "platform/Preferences.h"
#include "support/FaultyFileSystem.h"

namespace {

class KVBaseConfigStoreTest : public tarlin::test::FoundationHome {
 protected:
  std::string storePath(const std::string& userId) const {
    return documents() + "/" + userId + "/UserConfig/AppCommonInfo";
  }
};

TEST_F(KVBaseConfigStoreTest, PathsFollowTheCurrentUserKey) {
  // With no user the id between the slashes is empty, which leaves a double slash; callers tell
  // this state by hasUserIDDir and not by the path.
  EXPECT_EQ(KVBaseConfigStore::getDirPath(), documents() + "//UserConfig/");
  EXPECT_FALSE(KVBaseConfigStore::hasUserIDDir());
  signIn("1001");
  EXPECT_EQ(KVBaseConfigStore::getAppUserId(), "1001");
  EXPECT_EQ(KVBaseConfigStore::getDirPath(), documents() + "/1001/UserConfig/");
  EXPECT_EQ(KVBaseConfigStore::getFilePath("AppCommonInfo"), storePath("1001"));
  EXPECT_TRUE(KVBaseConfigStore::hasUserIDDir());
}

TEST_F(KVBaseConfigStoreTest, AFreshStoreBeforeSignInCannotSaveAndWritesNothing) {
  auto info = KVAppCommonInfo::defaultAppCommonInfo();
  EXPECT_FALSE(info->isUploadSuccessBandInfo());
  EXPECT_EQ(info->testhost(), "");
  // The change is accepted in memory even though it can't be saved; only saveToFile reports the
  // missing user.
  info->updateUploadBandInfo(true);
  EXPECT_FALSE(info->saveToFile());
  EXPECT_TRUE(std::filesystem::is_empty(documents()));
}

TEST_F(KVBaseConfigStoreTest, SaveAfterSignInWritesTheUsersFileAndLoadsBack) {
  signIn("1001");
  auto info = KVAppCommonInfo::defaultAppCommonInfo();
  info->updateUploadIOSDeviceInfo(true);
  info->updateFetchAllBandData(true);
  info->updateDebugTestHost("http://10.0.0.1:8080");
  info->setAppDebugBindInfo(true);
  ASSERT_TRUE(info->saveToFile());
  ASSERT_TRUE(std::filesystem::exists(storePath("1001")));

  // Drops the shared object so that the next call has to build a new one from the file. Without
  // this the checks below would only read back memory.
  KVAppCommonInfo::resetForTesting();
  auto loaded = KVAppCommonInfo::defaultAppCommonInfo();
  EXPECT_NE(loaded, info);
  EXPECT_TRUE(loaded->isUploadSuccessIOSDeviceInfo());
  EXPECT_FALSE(loaded->isUploadSuccessBandInfo());
  EXPECT_TRUE(loaded->isFetchSuccessAllBandData());
  EXPECT_EQ(loaded->testhost(), "http://10.0.0.1:8080");
  EXPECT_FALSE(loaded->appDebugBindInfo()) << "never archived";

  // Reads the file without the store, to pin the format on disk that later loads depend on: a
  // version number beside a root object with the values.
  base::json document = base::json::parse(readFile(storePath("1001")));
  EXPECT_EQ(document["version"], 1);
  EXPECT_EQ(document["root"]["IOSDeviceInfoUploadSuccess"], 1) << "booleans are archived as numbers";
  EXPECT_EQ(document["root"]["BandInfoUploadSuccess"], 0);
}

TEST_F(KVBaseConfigStoreTest, SharedStoreKeepsWhatItLoadedAndSavesToWhoeverIsSignedIn) {
  signIn("1001");
  auto info = KVAppCommonInfo::defaultAppCommonInfo();
  info->updateUploadBandInfo(true);
  // Changes the user while the object from 1001 is still held. The save then goes to 1002 with the
  // values loaded and changed under 1001, so an object kept across a switch carries them over.
  signIn("1002");
  ASSERT_TRUE(info->saveToFile());
  EXPECT_TRUE(std::filesystem::exists(storePath("1002")));
  EXPECT_FALSE(std::filesystem::exists(storePath("1001")));
}

TEST_F(KVBaseConfigStoreTest, ClearAndDestoryFileKeepsTheClearedValuesWhileSignedIn) {
  signIn("1001");
  auto info = KVAppCommonInfo::defaultAppCommonInfo();
  info->updateUploadBandInfo(true);
  info->updateDebugTestHost("host");
  info->setAppSignForWithoutUpgradeFW(true);
  ASSERT_TRUE(info->saveToFile());
  info->clearAndDestoryFile();
  EXPECT_TRUE(info->appSignForWithoutUpgradeFW()) << "run-time switches survive clear";
  // Despite the call's name a file is still there afterwards: it holds the cleared values, with
  // the flag back at 0 and the host empty.
  base::json document = base::json::parse(readFile(storePath("1001")));
  EXPECT_EQ(document["root"]["BandInfoUploadSuccess"], 0);
  EXPECT_EQ(document["root"]["testhost"], "");
}

TEST_F(KVBaseConfigStoreTest, ClearAndDestoryFileWhileSignedOutLogsThePathError) {
  KVLogger::startServiceWithFileSwitchs(documents() + "/log.txt", KVLogLevelErr);
  auto info = KVAppCommonInfo::defaultAppCommonInfo();
  info->clearAndDestoryFile();
  EXPECT_TRUE(info->destoryFile()) << "no file: the error is logged and the answer is YES";
  KVLogger::stopService();
  std::string log = readFile(documents() + "/log.txt");
  size_t first = log.find("} => XXXXXXXXXXXXXX got file path error!!\n");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("got file path error!!", first + 1), std::string::npos);
}

TEST_F(KVBaseConfigStoreTest, DestoryFileRemovesTheUsersFile) {
  signIn("1001");
  auto info = KVAppCommonInfo::defaultAppCommonInfo();
  ASSERT_TRUE(info->saveToFile());
  // Unlike clearAndDestoryFile, this one leaves no file behind while a user is signed in.
  EXPECT_TRUE(info->destoryFile());
  EXPECT_FALSE(std::filesystem::exists(storePath("1001")));
}

TEST_F(KVBaseConfigStoreTest, ACorruptFileLoadsFreshAndIsKeptAside) {
  // One sample for each way to fail: text that doesn't parse, valid JSON that is no object, and a
  // proper document with a version the store doesn't know.
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"not JSON", "{\"version\": 1, \"root\": {\"testhost\""},
      {"wrong shape", "[1, 2, 3]"},
      {"unknown version", "{\"version\": 9, \"root\": {\"testhost\": \"x\"}}"},
  };
  signIn("1001");
  for (const auto& [name, contents] : damaged) {
    SCOPED_TRACE(name);
    // Clears away what the previous round set aside. Each round can then expect the suffix to be 1
    // again; writeFile creates the folder anew.
    std::filesystem::remove_all(documents() + "/1001/UserConfig");
    writeFile(storePath("1001"), contents);
    KVAppCommonInfo::resetForTesting();
    auto info = KVAppCommonInfo::defaultAppCommonInfo();
    EXPECT_EQ(info->testhost(), "");
    EXPECT_FALSE(std::filesystem::exists(storePath("1001")));
    // The damaged bytes are moved unchanged to a neighbouring name, which leaves the real name
    // free for the save that follows.
    EXPECT_EQ(readFile(storePath("1001") + ".corrupt-1"), contents);
    EXPECT_TRUE(info->saveToFile());
  }
}

TEST_F(KVBaseConfigStoreTest, AFailedSaveAnswersNoAndTheLastSavedValuesLoadBack) {
  signIn("1001");
  auto info = KVAppCommonInfo::defaultAppCommonInfo();
  info->updateDebugTestHost("http://saved/");
  ASSERT_TRUE(info->saveToFile());
  // Keeps the exact bytes of the good file, to show later that neither failed save touched them.
  std::string saved = readFile(storePath("1001"));
  auto faulty = tarlin::test::FaultyFileSystem::install();

  info->updateDebugTestHost("http://unsaved/");
  // Sixteen bytes are too few for the document, so the save runs out of space.
  faulty->setFreeSpace(16);
  EXPECT_FALSE(info->saveToFile()) << "full disk";
  // Gives the space back first; otherwise the second save would fail for the same reason as the
  // first and the write error would go untested.
  faulty->setFreeSpace(1 << 20);
  faulty->failWrite(1);
  EXPECT_FALSE(info->saveToFile()) << "failed write";

  EXPECT_EQ(readFile(storePath("1001")), saved);
  // Counts the folder's entries: only the saved file may be there, so a failed save must not leave
  // a partial or temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(documents() + "/1001/UserConfig"),
                          std::filesystem::directory_iterator()),
            1);
  KVAppCommonInfo::resetForTesting();
  EXPECT_EQ(KVAppCommonInfo::defaultAppCommonInfo()->testhost(), "http://saved/");
}

TEST_F(KVBaseConfigStoreTest, AUserIdThatIsNoFolderNameCountsAsNoUser) {
  // Each of these would change the folder if it were joined into a path: "../1001", for example,
  // climbs out of the documents folder. They are treated like an empty id, and saving is refused.
  for (const char* id : {"..", "../1001", "a/b"}) {
    SCOPED_TRACE(id);
    platform::Preferences::standard().setObjectForKey(id, "TARLIN_USERINFO_SAVE_STR");
    EXPECT_EQ(KVBaseConfigStore::getAppUserId(), "");
    EXPECT_FALSE(KVAppCommonInfo::defaultAppCommonInfo()->saveToFile());
  }
}

struct TestHostCase {
  std::string stored;
  std::string answer;
};

TEST_F(KVBaseConfigStoreTest, DebugTestHostGetsATrailingSlashThatIsStored) {
  // A slash is added only where one is lacking, and an empty host stays empty and doesn't turn
  // into "/".
  const std::vector<TestHostCase> cases = {
      {"http://10.0.0.1", "http://10.0.0.1/"}, {"http://h/", "http://h/"}, {"", ""}};
  auto info = KVAppCommonInfo::defaultAppCommonInfo();
  for (const TestHostCase& c : cases) {
    SCOPED_TRACE(c.stored);
    info->updateDebugTestHost(c.stored);
    // Has to run before the next check: it is this getter, not the update, that appends the slash
    // and stores the result, which testhost then returns.
    EXPECT_EQ(info->getDebugTestHost(), c.answer);
    EXPECT_EQ(info->testhost(), c.answer);
  }
}

}  // namespace
