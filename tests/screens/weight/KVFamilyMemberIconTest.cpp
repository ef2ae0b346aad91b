// A member's photo in an image view: the placeholder by gender, the disk
// store's picture at once, only http and https addresses loaded, and a
// failed load keeping the placeholder.
#include "screens/weight/KVFamilyMemberIcon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WeighingViews.h"
#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/web/ImageViewLoader.h"
#include "platform/web/WebImageCache.h"

namespace weighttest {
namespace {

class KVFamilyMemberIconTest : public WeighingViewsTest {
 protected:
  // A view without an image reads as an empty name, so a missing placeholder shows up as a text
  // mismatch instead of a null dereference.
  static std::string shownName(const platform::ui::ImageView& view) { return view.image() ? view.image()->name() : ""; }
  std::shared_ptr<platform::ui::ImageView> view = platform::ui::ImageView::create();
};

TEST_F(KVFamilyMemberIconTest, WithoutALoadableAddressTheGendersPlaceholderShows) {
  const std::tuple<std::string, int64_t, std::string> cases[] = {
      {"", 0, "personal information_woman"},
      {"", 1, "personal information_man"},
      {"", 7, "personal information_man"},
      {"file:///etc/passwd", 0, "personal information_woman"},
      {"ftp://photos.example/a.png", 1, "personal information_man"},
      {"http://", 1, "personal information_man"},
      {"photo.png", 1, "personal information_man"},
  };
  for (const auto& [url, gender, placeholder] : cases) {
    // The view is shared by the cases, so a call also has to replace the placeholder left by the
    // one before, as at the step from the man back to the woman for the file address.
    KVFamilyMemberIcon::setFamilyMemberIconImageViewMemberIconUrlMemberGender(view, url, gender);
    world().settle();
    EXPECT_EQ(shownName(*view), placeholder) << url << " " << gender;
    EXPECT_EQ(platform::web::imageURLOfView(*view), "") << "nothing was loaded for " << url;
  }
  // The scheme is compared without regard to case.
  EXPECT_TRUE(KVFamilyMemberIcon::isLoadableAddress("HTTPS://photos.example/a.png"));
}

TEST_F(KVFamilyMemberIconTest, TheDiskStoresPictureShowsAtOnce) {
  const std::string url = "https://photos.example/members/m1.png";
  auto picture = platform::graphics::Image::filled(platform::ui::Color::white(), {8, 8});
  ASSERT_TRUE(picture.ok());
  ASSERT_TRUE(platform::web::WebImageCache::shared().storeImageDataToDisk(picture.value().pngData().value(), url));
  // With the memory copy dropped, the picture has to come from the disk store.
  platform::web::WebImageCache::shared().clearMemory();
  KVFamilyMemberIcon::setFamilyMemberIconImageViewMemberIconUrlMemberGender(view, url, 0);
  // Checked without settling the world first: the picture must be in the view when the call
  // returns, not after a later load.
  ASSERT_TRUE(view->image());
  EXPECT_EQ(view->image()->pixelWidth(), 8);
  platform::web::WebImageCache::shared().clearDisk();
}

TEST_F(KVFamilyMemberIconTest, AFailedLoadKeepsThePlaceholder) {
  // No http loader in this world: the load of the address fails.
  const std::string url = "http://127.0.0.1:9/members/m2.png";
  KVFamilyMemberIcon::setFamilyMemberIconImageViewMemberIconUrlMemberGender(view, url, 0);
  EXPECT_EQ(shownName(*view), "personal information_woman");
  // The address is on the view as soon as the call returns, which shows that a load was asked for.
  // The placeholder is checked again after settling, once the failure has had time to arrive.
  EXPECT_EQ(platform::web::imageURLOfView(*view), url);
  world().settle();
  EXPECT_EQ(shownName(*view), "personal information_woman");
}

}  // namespace
}  // namespace weighttest
