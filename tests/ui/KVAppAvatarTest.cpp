/*
 * Checks where an avatar comes from: a local file first, then the disk store, then a download,
 * with a placeholder chosen by gender when there is nothing else to show. Each source is given its
 * own colour, so one pixel tells which of them answered, while placeholders are known by their
 * image names. The profile, the image cache and the downloader are shared objects, so the fixture
 * installs its own loader and each test sets the whole profile before it asks for the avatar.
 * Downloads finish only when the test runs the queues until idle.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/web/WebImageCache.h"
#include "platform/web/WebImageDownloader.h"
#include "support/ui/UiWorld.h"
#include "ui/views/KVAppAvatar.h"

namespace {

using platform::graphics::Image;
using platform::graphics::Rgba;
using platform::web::WebImageCache;
using platform::web::WebImageDownloader;

constexpr Rgba kLocal{10, 200, 10, 255};
constexpr Rgba kStored{200, 10, 10, 255};
constexpr Rgba kServed{10, 10, 200, 255};

// Encodes a 4 by 4 picture of one colour, so whichever pixel is read gives the same answer.
std::string png(const Rgba& colour) {
  Image image = Image::blank(4, 4).value();
  image.fill(colour);
  return image.pngData().value();
}

// Serves one address, or fails every load.
class AvatarServer : public platform::web::ImageLoader {
 public:
  // Counts the request before it decides the outcome, so failed loads are counted as well. It
  // calls back before it returns.
  void load(const std::string& url, Completion done) override {
    ++loads;
    if (url == kAddress && !failing) {
      done(png(kServed));
    } else {
      done(base::Error{"test", 500, "no avatar at " + url});
    }
  }
  static constexpr const char* kAddress = "http://avatars.example/u/1001.png";
  bool failing = false;
  // Atomic, so the test can read the count even if the loads run on another thread.
  std::atomic<int> loads{0};
};

class KVAppAvatarTest : public ::testing::Test {
 protected:
  // Replaces the loader for http addresses, so the tests need no network.
  void SetUp() override { WebImageDownloader::shared().setLoader("http", server); }
  // Sets all three values every time, so nothing from an earlier case or test remains in the
  // shared profile.
  void setProfile(const std::string& localPath, int64_t gender, const std::string& url) {
    auto user = KVUserInfo::defaultUserInfo();
    user->updateUserIcon(localPath);
    user->updateUserGender(gender);
    user->updateUserIconURL(url);
  }
  std::string shownName() const { return view->image() ? view->image()->name() : "none"; }
  Rgba shownPixel() const { return view->image()->pixel(0, 0); }

  tarlin::test::UiWorld world;
  std::shared_ptr<AvatarServer> server = std::make_shared<AvatarServer>();
  std::shared_ptr<platform::ui::ImageView> view = platform::ui::ImageView::create();
};

TEST_F(KVAppAvatarTest, PlaceholderByGenderWithoutFileOrAddress) {
  struct Case {
    const char* localPath;
    int64_t gender;
    const char* expected;
  };
  // The profile codes a man 0 and a woman 1.
  const Case cases[] = {
      {"", 0, "personal information_man"},
      {"", 1, "personal information_woman"},
      {"/no/such/avatar.png", 1, "personal information_woman"},  // a missing local file
      {"/no/such/avatar.png", 0, "personal information_man"},
  };
  // The address is empty, so only the local path and the gender can decide the picture.
  for (const Case& c : cases) {
    setProfile(c.localPath, c.gender, "");
    KVAppAvatar::setImageViewAvatar(view);
    EXPECT_EQ(shownName(), c.expected) << c.localPath << " gender " << c.gender;
  }
}

TEST_F(KVAppAvatarTest, TheLocalFileComesFirst) {
  const std::string path = platform::Files::documentsDirectory() + "/avatar.png";
  ASSERT_TRUE(platform::Files::writeFileAtomically(path, png(kLocal)).ok());
  // The address is set as well, so the file has to win over a source that would also have
  // answered.
  setProfile(path, 1, AvatarServer::kAddress);
  KVAppAvatar::setImageViewAvatar(view);
  EXPECT_EQ(shownPixel(), kLocal);
  // Gives a download that might have been queued the chance to run, so that the count of 0 means
  // something.
  platform::runUntilIdle();
  EXPECT_EQ(server->loads, 0);
}

TEST_F(KVAppAvatarTest, AnAddressComesFromTheDiskStoreOrIsDownloadedBehindThePlaceholder) {
  setProfile("", 0, AvatarServer::kAddress);
  KVAppAvatar::setImageViewAvatar(view);
  EXPECT_EQ(shownName(), "personal information_man") << "shown while the download runs";
  platform::runUntilIdle();
  EXPECT_EQ(shownPixel(), kServed);
  EXPECT_EQ(server->loads, 1);

  // The next launch: memory is empty, the disk store answers.
  WebImageCache::shared().clearMemory();
  // Stored in another colour than the one served: red proves that the disk answered, while blue
  // would mean memory or a new download.
  ASSERT_TRUE(WebImageCache::shared().storeImageDataToDisk(png(kStored), AvatarServer::kAddress));
  auto next = platform::ui::ImageView::create();
  KVAppAvatar::setImageViewAvatar(next);
  ASSERT_NE(next->image(), nullptr);
  // Read before the queues run, so the picture must have been set during the call itself.
  EXPECT_EQ(next->image()->pixel(0, 0), kStored) << "at once, without a load";
  platform::runUntilIdle();
  EXPECT_EQ(server->loads, 1);
}

TEST_F(KVAppAvatarTest, AFailingDownloadLeavesThePlaceholder) {
  server->failing = true;
  setProfile("", 1, AvatarServer::kAddress);
  KVAppAvatar::setImageViewAvatar(view);
  platform::runUntilIdle();
  // A failure is not retried: one request is made and the placeholder stays.
  EXPECT_EQ(server->loads, 1);
  EXPECT_EQ(shownName(), "personal information_woman");
}

}  // namespace
