/*
 * Follows one splash snapshot through its life: no image before it is taken, a JPEG in the caches
 * folder once a view has been cached, and none again after removal. The static calls share no
 * object but the file at splashImagePath(), so the order of the steps is what gives each check its
 * meaning.
 */
#include "shell/KVSplashImageManger.h"

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"
#include "support/ui/UiWorld.h"

namespace {

TEST(KVSplashImageMangerTest, KeepsTheViewAsAJpegInTheCachesFolderUntilRemoved) {
  tarlin::test::UiWorld world;
  EXPECT_EQ(KVSplashImageManger::splashImagePath(), platform::Files::cachesDirectory() + "/splash.dat");
  EXPECT_EQ(KVSplashImageManger::splashImage(), nullptr) << "none before a snapshot";
  auto view = platform::ui::View::create(platform::ui::Rect::make(0, 0, 40, 30));
  view->setBackgroundColor(platform::ui::Color{0.1, 0.5, 0.75, 1});
  world.keyWindow()->addSubview(view);
  world.settle();
  KVSplashImageManger::cacheSplashSnapshot(*view);
  auto bytes = platform::Files::readFile(KVSplashImageManger::splashImagePath());
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes->substr(0, 3), std::string("\xFF\xD8\xFF")) << "a JPEG";
  auto image = KVSplashImageManger::splashImage();
  ASSERT_NE(image, nullptr);
  EXPECT_GT(image->pixelWidth(), 0);
  KVSplashImageManger::removeSplashSnapshot();
  EXPECT_EQ(KVSplashImageManger::splashImage(), nullptr);
  KVSplashImageManger::removeSplashSnapshot();  // none left: nothing happens
  // The file exists this time, so the null that follows comes from content that cannot be read as
  // an image.
  ASSERT_TRUE(platform::Files::writeFileAtomically(KVSplashImageManger::splashImagePath(), "not an image").ok());
  EXPECT_EQ(KVSplashImageManger::splashImage(), nullptr) << "an unreadable file reads as none";
}

}  // namespace
