/*
 * Exercises file storage on a real directory tree under the test's home folder, covering folder
 * creation, atomic replacement, private permissions and the setting aside of damaged files.
 * Failures are provoked either by an obstacle on disk or by a faulty file system installed beneath
 * the Files calls. After a failed write the tests look at three things: the error, the old
 * contents and the number of directory entries, where an extra entry would be a leftover temporary
 * file.
 */
#include "platform/Files.h"

#include <sys/stat.h>

#include <filesystem>

#include "support/FaultyFileSystem.h"
#include "support/TestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public tarlin::test::TempHome {};

TEST_F(FilesTest, FoldersLieUnderTheRootAndAreCreatedOnDemand) {
  struct Case {
    std::string (*folder)();
    const char* relative;
  };
  // The order matters: each folder must be absent before its call, and creating /Library/Caches
  // first would also create /Library and fail that row's check.
  for (const Case& c : {Case{&Files::documentsDirectory, "/Documents"}, Case{&Files::libraryDirectory, "/Library"},
                        Case{&Files::cachesDirectory, "/Library/Caches"}, Case{&Files::tmpDirectory, "/tmp"}}) {
    SCOPED_TRACE(c.relative);
    EXPECT_FALSE(fs::exists(home() + c.relative));
    EXPECT_EQ(c.folder(), home() + c.relative);
    EXPECT_TRUE(fs::is_directory(home() + c.relative));
  }
}

TEST_F(FilesTest, BundleResourcesAreTheRepositoryResources) {
  EXPECT_EQ(fs::path(Files::bundleResourceDirectory()), fs::path(tarlin::test::sourceDirectory()) / "resources");
}

TEST_F(FilesTest, AtomicWriteReplacesTheFileWithTheModeAskedAndLeavesNothingBehind) {
  std::string path = home() + "/deep/er/file.txt";
  ASSERT_TRUE(Files::writeFileAtomically(path, "first").ok());
  ASSERT_TRUE(Files::writeFileAtomically(path, "second", 0600).ok());

  EXPECT_EQ(Files::readFile(path).value(), "second");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // One entry means the file alone, with no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(home() + "/deep/er"), fs::directory_iterator()), 1);
}

unsigned modeOf(const std::string& path) {
  struct stat info {};
  // A failed stat gives 0, which can't equal the 0600 expected by callers, so a missing file fails
  // the check too.
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST_F(FilesTest, StoredFilesAreTheUsersAloneWhateverTheUmask) {
  // With a zero umask the system strips no permission bits, so a result of 0600 must come from the
  // mode the code asks for.
  const mode_t previous = ::umask(0);
  const std::string written = home() + "/written";
  EXPECT_TRUE(Files::writeFileAtomically(written, "x").ok());
  EXPECT_EQ(modeOf(written), 0600u) << "by default";

  // A database's file is made before the database makes it, and older ones are taken back.
  const std::string fresh = home() + "/fresh.db";
  EXPECT_TRUE(Files::preparePrivateFile(fresh).ok());
  EXPECT_EQ(modeOf(fresh), 0600u);
  EXPECT_EQ(fs::file_size(fresh), 0u);
  const std::string older = home() + "/older.db";
  // The main file and its two companions start out readable by others at 0644. No -journal file is
  // made, so the last check shows that preparing a database tightens companions that exist and
  // does not create absent ones.
  for (const char* companion : {"", "-wal", "-shm"}) {
    ASSERT_TRUE(Files::writeFileAtomically(older + companion, "kept", 0644).ok());
  }
  EXPECT_TRUE(Files::preparePrivateFile(older).ok());
  for (const char* companion : {"", "-wal", "-shm"}) EXPECT_EQ(modeOf(older + companion), 0600u) << companion;
  EXPECT_EQ(Files::readFile(older).value(), "kept") << "its contents stay";
  EXPECT_FALSE(fs::exists(older + "-journal"));
  ::umask(previous);
}

TEST_F(FilesTest, AFailedWriteKeepsTheOldFileAndNamesThePath) {
  std::string path = home() + "/blocked";
  // A directory with something in it stands at the target path, and a file can't be renamed over a
  // directory, so the write fails without any injected fault.
  fs::create_directories(path + "/inside");

  base::Status written = Files::writeFileAtomically(path, "text");

  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().message.find(path), std::string::npos);
  EXPECT_TRUE(fs::is_directory(path + "/inside"));
  EXPECT_EQ(std::distance(fs::directory_iterator(home()), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, ReadingAMissingFileSaysNotFound) {
  auto read = Files::readFile(home() + "/absent");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().code, Files::kErrorNotFound);
}

TEST_F(FilesTest, MovingAsideKeepsEveryEarlierDamagedCopy) {
  std::string path = home() + "/prefs.json";
  ASSERT_TRUE(Files::writeFileAtomically(path, "one").ok());
  EXPECT_EQ(Files::moveAside(path).value(), path + ".corrupt-1");
  // The first move freed the path, so this creates a new file there. The next move must then skip
  // the suffix already taken and use 2.
  ASSERT_TRUE(Files::writeFileAtomically(path, "two").ok());
  EXPECT_EQ(Files::moveAside(path).value(), path + ".corrupt-2");

  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(Files::readFile(path + ".corrupt-1").value(), "one");
  EXPECT_EQ(Files::readFile(path + ".corrupt-2").value(), "two");
}

// Each fault hits one step of the write; none may touch the file in place or
// leave the temporary file behind.
TEST_F(FilesTest, AFaultAtAnyStepKeepsThePreviousFileAndReportsTheErrno) {
  struct Case {
    const char* name;
    void (*arm)(tarlin::test::FaultyFileSystem&);
    int error;
  };
  const Case cases[] = {
      {"failed write", [](tarlin::test::FaultyFileSystem& f) { f.failWrite(1); }, EIO},
      {"disk full from the start", [](tarlin::test::FaultyFileSystem& f) { f.setFreeSpace(0); }, ENOSPC},
      {"disk full half-way", [](tarlin::test::FaultyFileSystem& f) { f.setFreeSpace(4); }, ENOSPC},
      {"refused rename", [](tarlin::test::FaultyFileSystem& f) { f.failRenames(EXDEV); }, EXDEV},
  };
  std::string path = home() + "/store/file.json";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the faulty file system of the previous round. Otherwise its fault could hit the
    // write that prepares the old contents.
    Files::install(nullptr);
    ASSERT_TRUE(Files::writeFileAtomically(path, "previous contents").ok());
    auto faulty = tarlin::test::FaultyFileSystem::install();
    c.arm(*faulty);

    base::Status written = Files::writeFileAtomically(path, "new contents, longer than four bytes");

    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().code, c.error);
    EXPECT_NE(written.error().message.find(path), std::string::npos) << written.error().message;
    EXPECT_EQ(Files::readFile(path).value(), "previous contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(home() + "/store"), fs::directory_iterator()), 1);
  }
}

TEST_F(FilesTest, OnlyTheNthWriteFails) {
  auto faulty = tarlin::test::FaultyFileSystem::install();
  // Writes are counted from 1 and the failed one counts as well: the first and third succeed, and
  // the total is 3.
  faulty->failWrite(2);
  std::string path = home() + "/file";

  EXPECT_TRUE(Files::writeFileAtomically(path, "one").ok());
  EXPECT_FALSE(Files::writeFileAtomically(path, "two").ok());
  EXPECT_TRUE(Files::writeFileAtomically(path, "three").ok());

  EXPECT_EQ(Files::readFile(path).value(), "three");
  EXPECT_EQ(faulty->writes(), 3);
}

}  // namespace
}  // namespace platform
