#include "foundation/KVPicture.h"

#include <gtest/gtest.h>

#include <string>

#include "FoundationHome.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/web/WebImageCache.h"

namespace {

using platform::graphics::Image;
using platform::graphics::Rgba;
using platform::web::WebImageCache;

class KVPictureTest : public tarlin::test::FoundationHome {
 protected:
  std::string writePng(const std::string& name, Rgba colour) {
    Image image = Image::blank(4, 3).value();
    image.fill(colour);
    std::string path = documents() + "/" + name;
    EXPECT_TRUE(image.writePngFile(path).ok());
    return path;
  }
};

TEST_F(KVPictureTest, SettingTheAddressLoadsTheImageIntoTheSharedCache) {
  std::string url = "file://" + writePng("avatar.png", {10, 20, 30, 255});
  KVPicture picture;
  picture.setUrl(url);
  EXPECT_EQ(picture.url(), url);
  platform::runUntilIdle();

  std::shared_ptr<const Image> cached = WebImageCache::shared().imageForKey(url);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->pixelWidth(), 4);
  EXPECT_EQ(cached->pixelHeight(), 3);
  // Columns and rows count from 0, so (3, 2) is the last pixel of the 4 by 3 image.
  EXPECT_EQ(cached->pixel(3, 2), (Rgba{10, 20, 30, 255}));
}

TEST_F(KVPictureTest, AFailedLoadKeepsTheAddressLeavesTheCacheAndIsLogged) {
  std::string url = "file://" + documents() + "/missing.png";
  auto console = platform::Console::capture();
  KVPicture picture;
  picture.setUrl(url);
  platform::runUntilIdle();
  EXPECT_EQ(picture.url(), url);
  EXPECT_EQ(WebImageCache::shared().imageForKey(url), nullptr);
  // A count of zero also rules out an entry stored under some other key.
  EXPECT_EQ(WebImageCache::shared().imageCount(), 0u);
  EXPECT_NE(console.text().find("cannot load " + url), std::string::npos) << console.text();
}

}  // namespace
