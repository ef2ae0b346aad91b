#include "platform/Files.h"

#include <sys/stat.h>

#include <filesystem>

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
  for (const Case& c : {Case{&Files::documentsDirectory, "/Documents"}, Case{&Files::libraryDirectory, "/Library"},
                        Case{&Files::cachesDirectory, "/Library/Caches"}, Case{&Files::tmpDirectory, "/tmp"}}) {
    SCOPED_TRACE(c.relative);
    EXPECT_FALSE(fs::exists(home() + c.relative));
    EXPECT_EQ(c.folder(), home() + c.relative);
    EXPECT_TRUE(fs::is_directory(home() + c.relative));
  }
}

TEST_F(FilesTest, BundleResourcesAreTheRepositoryResources) {
  EXPECT_EQ(fs::path(Files::bundleResourceDirectory()), fs::path(TARLIN_SOURCE_DIR) / "resources");
}

TEST_F(FilesTest, AtomicWriteReplacesTheFileWithTheModeAskedAndLeavesNothingBehind) {
  std::string path = home() + "/deep/er/file.txt";
  ASSERT_TRUE(Files::writeFileAtomically(path, "first").ok());
  ASSERT_TRUE(Files::writeFileAtomically(path, "second", 0600).ok());

  EXPECT_EQ(Files::readFile(path).value(), "second");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(home() + "/deep/er"), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, AFailedWriteKeepsTheOldFileAndNamesThePath) {
  std::string path = home() + "/blocked";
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
  ASSERT_TRUE(Files::writeFileAtomically(path, "two").ok());
  EXPECT_EQ(Files::moveAside(path).value(), path + ".corrupt-2");

  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(Files::readFile(path + ".corrupt-1").value(), "one");
  EXPECT_EQ(Files::readFile(path + ".corrupt-2").value(), "two");
}

}  // namespace
}  // namespace platform
