/*
 * Stores items through the shared keychain, then looks at the result from outside: through a
 * second FileKeychain, the mode bits of the file, the captured console and the raw file text. Two
 * kinds of failure are kept apart throughout. Content that cannot be understood is moved aside and
 * the item counts as not found, while a path that cannot be read or a write that fails is a
 * storage error and leaves the stored items as they were. Faults are set up after the writes that
 * must succeed, so their order within a test matters.
 */
#include "platform/Keychain.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/Console.h"
#include "platform/Files.h"
#include "support/FaultyFileSystem.h"
#include "support/TestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kService = "com.korva-inc.keychain";
constexpr const char* kGroup = "TEAM.shared";
constexpr const char* kSecret = "s3cr3t-login-token";

class KeychainTest : public tarlin::test::TempHome {
 protected:
  std::string keychainFile() const { return home() + "/Library/Keychains/keychain.json"; }
  // The mask drops the file type bits that st_mode also carries. A path that cannot be examined
  // gives 0, which matches neither 0600 nor 0700, so a missing file fails the check too.
  static unsigned modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
  }
};

TEST_F(KeychainTest, ItemsRoundTripAndOnlyTheUserCanReadTheFile) {
  Keychain& keychain = Keychain::shared();
  // A zero byte and bytes that are not valid UTF-8 would be lost or changed if raw data were ever
  // handled as text.
  base::Bytes binary = {0x00, 0xFF, 0x10, 0x80, 0x7F};
  ASSERT_TRUE(keychain.setString(kSecret, kService, "TarLinSDKLoginToken", kGroup).ok());
  ASSERT_TRUE(keychain.setData(binary, kService, "raw", kGroup).ok());
  // An empty value is still an item: it must read back as "" and not as a missing one.
  ASSERT_TRUE(keychain.setString("", kService, "empty", kGroup).ok());

  // A new instance reads the file, not a cache.
  FileKeychain reopened;
  EXPECT_EQ(reopened.string(kService, "TarLinSDKLoginToken", kGroup).value(), kSecret);
  EXPECT_EQ(reopened.data(kService, "raw", kGroup).value(), binary);
  EXPECT_EQ(reopened.string(kService, "empty", kGroup).value(), "");
  EXPECT_EQ(modeOf(keychainFile()), 0600u);
  // The directory needs the execute bit to be entered, hence 0700 here against 0600 for the file.
  EXPECT_EQ(modeOf(home() + "/Library/Keychains"), 0700u);
}

TEST_F(KeychainTest, ServiceAccountAndAccessGroupTogetherNameAnItem) {
  Keychain& keychain = Keychain::shared();
  // Four writes make three items. The second and third differ from the first in one part of the
  // key, so they stand beside it, while the fourth repeats the first key exactly and replaces "a"
  // with "d".
  ASSERT_TRUE(keychain.setString("a", kService, "phoneDeviceIdentifier", kGroup).ok());
  ASSERT_TRUE(keychain.setString("b", kService, "phoneDeviceIdentifier", "").ok());
  ASSERT_TRUE(keychain.setString("c", "other.service", "phoneDeviceIdentifier", kGroup).ok());
  ASSERT_TRUE(keychain.setString("d", kService, "phoneDeviceIdentifier", kGroup).ok());

  EXPECT_EQ(keychain.string(kService, "phoneDeviceIdentifier", kGroup).value(), "d");
  EXPECT_EQ(keychain.string(kService, "phoneDeviceIdentifier", "").value(), "b");
  EXPECT_EQ(keychain.string("other.service", "phoneDeviceIdentifier", kGroup).value(), "c");
}

TEST_F(KeychainTest, RemovedAndUnknownItemsAreNotFound) {
  Keychain& keychain = Keychain::shared();
  ASSERT_TRUE(keychain.setString("x", kService, "acct", kGroup).ok());
  ASSERT_TRUE(keychain.remove(kService, "acct", kGroup).ok());

  auto read = keychain.data(kService, "acct", kGroup);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().code, Keychain::kErrorItemNotFound);
  // Removing an item a second time is an error with the same code as reading it, so a caller can
  // tell that nothing was removed.
  EXPECT_EQ(keychain.remove(kService, "acct", kGroup).error().code, Keychain::kErrorItemNotFound);
}

TEST_F(KeychainTest, SecretsNeverReachTheConsoleOrAnError) {
  // The capture starts before the secret is first stored, so the single line expected at the end
  // covers the write as well as the failed read.
  auto console = Console::capture();
  Keychain& keychain = Keychain::shared();
  ASSERT_TRUE(keychain.setString(kSecret, kService, "token", kGroup).ok());
  // Damage the file right after the secret, where a parser would quote it.
  std::string text = Files::readFile(keychainFile()).value();
  // With the secret in front, the text no longer starts as JSON and parsing fails there.
  ASSERT_TRUE(Files::writeFileAtomically(keychainFile(), std::string(kSecret) + text, 0600).ok());

  // The instance that wrote the item also does this read, so a not-found answer shows that it goes
  // back to the file rather than to a copy in memory.
  auto read = keychain.string(kService, "token", kGroup);

  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().code, Keychain::kErrorItemNotFound);
  EXPECT_EQ(read.error().message.find(kSecret), std::string::npos);
  ASSERT_EQ(console.lines().size(), 1u);
  EXPECT_EQ(console.text().find(kSecret), std::string::npos);
  EXPECT_NE(console.text().find(".corrupt-1"), std::string::npos);
  EXPECT_EQ(modeOf(keychainFile() + ".corrupt-1"), 0600u);
}

TEST_F(KeychainTest, DamagedItemsMoveTheFileAsideAndTheKeychainStartsEmpty) {
  // These texts are valid JSON, so parsing alone does not catch them: an item lacks fields, its
  // data cannot be decoded, the version is 2 instead of 1, or the top-level keys are absent.
  for (const char* damage : {"{\"version\":1,\"items\":[{\"service\":\"s\"}]}",
                             "{\"version\":1,\"items\":[{\"service\":\"s\",\"account\":\"a\",\"accessGroup\":\"\","
                             "\"data\":\"not base64!\"}]}",
                             "{\"version\":2,\"items\":[]}", "{}"}) {
    SCOPED_TRACE(damage);
    // Each round needs an empty directory. A file set aside by the round before would otherwise
    // already hold the name ending in .corrupt-1.
    fs::remove_all(home() + "/Library/Keychains");
    ASSERT_TRUE(Files::writeFileAtomically(keychainFile(), damage, 0600).ok());
    auto console = Console::capture();

    EXPECT_EQ(Keychain::shared().data("s", "a", "").error().code, Keychain::kErrorItemNotFound);
    EXPECT_EQ(Files::readFile(keychainFile() + ".corrupt-1").value(), damage);
    // Moving the damaged file away has to leave the path free, so that the next write starts a new
    // file.
    EXPECT_TRUE(Keychain::shared().setString("v", "s", "a", "").ok());
    EXPECT_EQ(Keychain::shared().string("s", "a", "").value(), "v");
  }
}

TEST_F(KeychainTest, AnUnreadableFileIsAStorageErrorNotAMissingItem) {
  // A caller told "not found" would make a new device identifier and lose the old.
  fs::create_directories(keychainFile() + "/kept");
  auto console = Console::capture();

  // A directory now stands at the path of the file, so reading fails although something exists
  // there. Its child keeps it from being empty, so a plain rename or remove could not quietly
  // replace it.
  EXPECT_EQ(Keychain::shared().data(kService, "phoneDeviceIdentifier", "").error().code, Keychain::kErrorStorage);
  // A write has to refuse as well: going on as if the keychain were empty would discard items that
  // could not be read.
  EXPECT_EQ(Keychain::shared().setString("new", kService, "phoneDeviceIdentifier", "").error().code,
            Keychain::kErrorStorage);
  EXPECT_TRUE(fs::is_directory(keychainFile() + "/kept"));
}

// Fails every write, as a full disk would.
class FullDiskKeychain : public ForwardingKeychain {
 public:
  using ForwardingKeychain::ForwardingKeychain;
  // Just this one method is replaced. The test below calls setString and expects this error, so
  // strings have to pass through here too, while reads go on to the wrapped keychain.
  base::Status setData(const base::Bytes&, const std::string&, const std::string&, const std::string&) override {
    return base::Error{kErrorDomain, kErrorStorage, "disk full"};
  }
};

TEST_F(KeychainTest, AnInstalledKeychainReplacesTheSharedOneUntilRemoved) {
  Keychain::install(std::make_shared<FullDiskKeychain>(std::make_shared<FileKeychain>()));
  // shared() is asked again for each call because install changes which object it returns; a
  // reference taken earlier would miss the change.
  EXPECT_EQ(Keychain::shared().setString("x", kService, "a", "").error().code, Keychain::kErrorStorage);
  EXPECT_EQ(Keychain::shared().data(kService, "a", "").error().code, Keychain::kErrorItemNotFound);

  // Null brings back the default keychain, which also keeps the failing one from reaching later
  // tests.
  Keychain::install(nullptr);
  EXPECT_TRUE(Keychain::shared().setString("x", kService, "a", "").ok());
}

TEST_F(KeychainTest, AFullDiskIsAStorageErrorAndTheFileStaysAsItWas) {
  Keychain& keychain = Keychain::shared();
  ASSERT_TRUE(keychain.setString("first", kService, "kept", kGroup).ok());
  std::string before = Files::readFile(keychainFile()).value();
  auto faulty = tarlin::test::FaultyFileSystem::install();
  // Eight bytes are too few for the rewritten file. The limit comes after the first item is
  // stored, so there is something to preserve.
  faulty->setFreeSpace(8);

  base::Status added = keychain.setString(kSecret, kService, "new", kGroup);
  // Removing an item writes the remaining ones out again, so it needs space and fails like the
  // addition.
  base::Status removed = keychain.remove(kService, "kept", kGroup);

  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().code, Keychain::kErrorStorage);
  EXPECT_NE(added.error().message.find("No space left"), std::string::npos) << added.error().message;
  EXPECT_EQ(added.error().message.find(kSecret), std::string::npos);
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().code, Keychain::kErrorStorage);
  EXPECT_EQ(Files::readFile(keychainFile()).value(), before);
  EXPECT_EQ(modeOf(keychainFile()), 0600u);
  // Reads through the same instance must agree with the unchanged file: neither the failed
  // addition nor the failed removal may linger in memory.
  EXPECT_EQ(keychain.string(kService, "kept", kGroup).value(), "first");
  EXPECT_EQ(keychain.string(kService, "new", kGroup).error().code, Keychain::kErrorItemNotFound);
}

TEST_F(KeychainTest, AFailedNthWriteLosesOnlyThatChange) {
  Keychain& keychain = Keychain::shared();
  auto faulty = tarlin::test::FaultyFileSystem::install();
  // Writes are counted from here, so "a" is stored, "b" fails and "c" is stored. If the failed
  // change stayed in memory, the third write would carry "b" into the file and the reopened
  // keychain would find it.
  faulty->failWrite(2);

  EXPECT_TRUE(keychain.setString("one", kService, "a", kGroup).ok());
  EXPECT_FALSE(keychain.setString("two", kService, "b", kGroup).ok());
  EXPECT_TRUE(keychain.setString("three", kService, "c", kGroup).ok());

  FileKeychain reopened;
  EXPECT_EQ(reopened.string(kService, "a", kGroup).value(), "one");
  EXPECT_EQ(reopened.string(kService, "b", kGroup).error().code, Keychain::kErrorItemNotFound);
  EXPECT_EQ(reopened.string(kService, "c", kGroup).value(), "three");
}

}  // namespace
}  // namespace platform
