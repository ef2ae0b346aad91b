#include "foundation/FileHelper.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FoundationHome.h"
#include "platform/Files.h"

namespace {

class FileHelperTest : public tarlin::test::FoundationHome {};

TEST_F(FileHelperTest, ContentPathsAreRelativeToTheDocumentsFolder) {
  EXPECT_EQ(FileHelper::getContentsRootPath(), documents());
  EXPECT_EQ(FileHelper::getContentFilePath("a/b.txt"), documents() + "/a/b.txt");
  EXPECT_EQ(FileHelper::getContentFileURL("my file.txt"), "file://" + documents() + "/my%20file.txt");
  EXPECT_EQ(NSStringKVPath::stringOfDocumentPathWithFileName("log.txt"), documents() + "/log.txt");
}

TEST_F(FileHelperTest, CreatesListsAndDeletes) {
  ASSERT_TRUE(FileHelper::createDirectoryAtPath("box/inner"));
  ASSERT_TRUE(FileHelper::createFileWithPath("box/one.txt"));
  ASSERT_TRUE(FileHelper::createFileWithPath("box/two.txt"));
  EXPECT_EQ(FileHelper::showAllFileInPath("box"), (std::vector<std::string>{"one.txt", "two.txt"}));
  EXPECT_TRUE(FileHelper::dirExist(documents() + "/box/inner"));
  EXPECT_FALSE(FileHelper::dirExist(documents() + "/box/one.txt"));
  EXPECT_TRUE(FileHelper::fileExist(documents() + "/box/one.txt"));
  EXPECT_TRUE(FileHelper::deleteFile(documents() + "/box/one.txt"));
  EXPECT_FALSE(FileHelper::fileExist(documents() + "/box/one.txt"));
  EXPECT_FALSE(FileHelper::deleteFile(documents() + "/box/one.txt"));
  EXPECT_TRUE(FileHelper::showAllFileInPath("no/such/folder").empty());
}

TEST_F(FileHelperTest, ResourcesAreFoundByName) {
  EXPECT_EQ(FileHelper::getResourceFilePath("strings"), platform::Files::bundleResourceDirectory() + "/strings");
  EXPECT_EQ(FileHelper::getResourceFilePath("no-such-resource"), std::nullopt);
  EXPECT_EQ(FileHelper::getResourceFileURL("no-such-resource"), std::nullopt);
}

}  // namespace
