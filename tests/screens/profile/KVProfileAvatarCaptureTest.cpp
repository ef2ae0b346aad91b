/*
 * Checks how a picked photo becomes the user's avatar: it is written as icon.jpg in a folder named
 * after the user id, recorded in the profile and marked for upload. When the id is unsuitable or
 * the write fails, the profile's avatar and the upload mark must stay untouched. The profile is
 * shared, so its id and pending marks are reset before each test.
 */
#include "screens/profile/KVProfileAvatarCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/KVUserInfo.h"
#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "support/FaultyFileSystem.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Image;

class KVProfileAvatarCaptureTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    profile()->updateUserId("2000000007");
    profile()->removeSysServiceUsersDict();
  }
  static std::shared_ptr<KVUserInfo> profile() { return KVUserInfo::defaultUserInfo(); }
  static std::shared_ptr<const Image> photo() {
    Image image = Image::blank(6, 4, 2).value();
    image.fill({20, 120, 220, 255});
    return std::make_shared<const Image>(std::move(image));
  }
  static bool markedForUpload() { return profile()->getSysServiceUsersDict().count("icon") > 0; }

  KVProfileAvatarCapture capture;
};

TEST_F(KVProfileAvatarCaptureTest, TheAvatarIsTheUsersIconFileAndMarkedForTheNextUpload) {
  ASSERT_TRUE(capture.saveAvatarImage(photo()).ok());
  const std::string file = platform::Files::documentsDirectory() + "/2000000007/icon.jpg";
  EXPECT_EQ(profile()->getUserIcon(), file);
  EXPECT_TRUE(markedForUpload());
  // Reading the file back shows that it holds a decodable picture, with the width that photo()
  // gave it.
  auto decoded = Image::readFile(file);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value().pixelWidth(), 6);
}

TEST_F(KVProfileAvatarCaptureTest, AFailedWriteIsAnsweredAndTheProfileKeepsItsAvatar) {
  profile()->setIcon("/earlier/icon.jpg");
  auto files = tarlin::test::FaultyFileSystem::install();
  files->failWrite(1);
  EXPECT_FALSE(capture.saveAvatarImage(photo()).ok());
  EXPECT_EQ(profile()->getUserIcon(), "/earlier/icon.jpg");
  EXPECT_FALSE(markedForUpload());
}

TEST_F(KVProfileAvatarCaptureTest, AUserIdThatIsNoPlainNumberWritesNothing) {
  // The first id would climb out of the documents directory, the second would add a folder level,
  // and the third has no digits.
  for (const std::string id : {"../2000000007", "2000000007/x", "me"}) {
    profile()->setUserid(id);
    auto saved = capture.saveAvatarImage(photo());
    EXPECT_FALSE(saved.ok()) << id;
    EXPECT_EQ(profile()->getUserIcon(), "") << id;
  }
  EXPECT_FALSE(markedForUpload());
  EXPECT_TRUE(std::filesystem::is_empty(platform::Files::documentsDirectory()));
}

TEST_F(KVProfileAvatarCaptureTest, AnUprightPhotoIsKeptAndATurnedOneTurnedUpright) {
  auto upright = photo();
  // This compares pointers: an upright photo comes back as the same object, not as a copy.
  EXPECT_EQ(capture.fixOrientation(upright), upright);
  Image turned = *photo();
  turned.setOrientation(Image::Orientation::left);
  auto fixed = capture.fixOrientation(std::make_shared<const Image>(turned));
  EXPECT_EQ(fixed->orientation(), Image::Orientation::up);
  // The source is 6 by 4 pixels, so a width of 4 shows that the pixels were turned and not just
  // the orientation value reset.
  EXPECT_EQ(fixed->pixelWidth(), 4);
}

}  // namespace
