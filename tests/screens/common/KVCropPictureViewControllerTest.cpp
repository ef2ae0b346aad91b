/*
 * Runs the crop screen on a simulated phone: how a photo is fitted into the square, zoomed,
 * captured, and handed on. show() builds the screen with its photo, purpose and share data and
 * puts it on a navigation stack; tapping next then either posts the captured square as a
 * notification for avatar forms or pushes the watermark editor with it. Small controllers carry
 * the class names of the real forms and editor, so both the way back and the editor can be tested
 * by name. The last case walks the whole way from the photo grid to the form.
 */
#include "screens/common/KVCropPictureViewController.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PhotoPickerFixture.h"
#include "base/NotificationCenter.h"
#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "screens/common/KVChosePhotoCollectionViewCell.h"
#include "screens/common/KVChosePhotoViewController.h"
#include "screens/common/KVPhotoLibraryViewController.h"

namespace {

using platform::graphics::Image;
using platform::graphics::Rgba;
using platform::ui::NavigationController;
using platform::ui::Point;
using platform::ui::Size;
using tarlin::test::UiDriver;
using ImagePtr = std::shared_ptr<const Image>;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// Stand-ins for the screens of other subsystems, made by class name.
class WatermarkEditor : public KVBaseViewController, public KVMakeWatermarkInputs {
 public:
  // The class name given here, not the C++ name, is what the registry and the stack checks work
  // with.
  UI_CONTROLLER_CLASS(KVMakeWatermarkViewController, KVBaseViewController)
  void setShareInfo(const base::json& info) override { shareInfo = info; }
  void setSquareImg(ImagePtr image) override { squareImg = std::move(image); }
  void setLocationStr(const std::string& location) override { locationStr = location; }
  base::json shareInfo;
  ImagePtr squareImg;
  std::string locationStr;
};

// Takes the posted square as its avatar from the time its view loads.
class ProfileForm : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVProfileDetailViewController, KVBaseViewController)
  ~ProfileForm() override { base::NotificationCenter::defaultCenter().removeObserver(this); }
  void viewDidLoad() override {
    KVBaseViewController::viewDidLoad();
    // Listening starts only when the view loads, so a form whose view was never loaded misses the
    // square. The callback captures this, which is why the destructor removes the observer.
    base::NotificationCenter::defaultCenter().addObserver(
        this, KVCropPictureViewController::kNotificationCameraImageGet, [this](const base::Notification& n) {
          // The pointer form of any_cast gives null for another type instead of throwing, so the
          // posted object must be exactly an ImagePtr to be taken.
          if (const auto* image = std::any_cast<ImagePtr>(&n.object())) avatar = *image;
        });
  }
  ImagePtr avatar;
};

// Does not listen for the square; it only marks a place on the stack to which the crop should
// return.
class MemberEditor : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVFamilyProfileViewController, KVBaseViewController)
};

// A screen at the bottom of the stack that takes no avatars, so the crop has to stop above it.
class ProfilePage : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVProfileViewController, KVBaseViewController)
};

// Red, green / blue, white quadrants.
ImagePtr quadrants(int side, double scale = 1) {
  Image image = Image::blank(side, side, scale).value();
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // With a side of 200, pixel (99, 0) is red and (100, 0) is green. Halves are cut by integer
      // division, so an odd side gives the right and lower parts the extra pixel.
      image.setPixel(x, y, y < side / 2 ? (x < side / 2 ? kRed : kGreen) : (x < side / 2 ? kBlue : kWhite));
    }
  }
  return std::make_shared<const Image>(std::move(image));
}

::testing::AssertionResult near(const Rgba& actual, const Rgba& expected) {
  // Scaling blends colours slightly, so each channel may be off by up to 8. Alpha is left out of
  // the comparison.
  auto close = [](int a, int b) { return std::abs(a - b) <= 8; };
  if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " is not near " << expected;
}

class KVCropPictureViewControllerTest : public ::testing::Test {
 protected:
  // The crop pushed over `below`, showing `photo`.
  std::shared_ptr<KVCropPictureViewController> show(
      ImagePtr photo, long type = 1, std::vector<std::shared_ptr<platform::ui::ViewController>> below = {}) {
    // Photo, purpose and texts are set before the screen goes on the stack, so they are there when
    // its view loads.
    auto crop = std::make_shared<KVCropPictureViewController>();
    crop->setSquareImg(std::move(photo));
    crop->setCropPhotoType(type);
    crop->setLocationStr("West Lake");
    crop->setShareInfo({{"runId", 7}});
    // A plain screen stands below when the caller names none, so going back has somewhere to lead.
    if (below.empty()) below.push_back(std::make_shared<KVBaseViewController>());
    below.push_back(crop);
    // Replaces the whole stack, so a second call within one test starts afresh and drops the
    // screens of the first.
    navigation->setViewControllers(below, false);
    world.settle();
    return crop;
  }

  // The Part's figures are for a 320-point-wide phone.
  tarlin::test::UiWorld world{platform::ui::DeviceProfile::phone4Inch()};
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<NavigationController> navigation = [&] {
    // Only a placeholder root: show() and the last test put their own stack in its place.
    auto made = NavigationController::withRootViewController(std::make_shared<KVBaseViewController>());
    made->setNavigationBarHidden(true);  // the picker's screens draw their own bars
    world.keyWindow()->setRootViewController(made);
    return made;
  }();
};

TEST_F(KVCropPictureViewControllerTest, ThePhotosShorterSideFillsTheSquareAndTheLongerIsCentred) {
  struct Case {
    int width, height;  // in points
    Size fitted;
    Point offset;
  };
  // The shorter side is scaled to 320 and the longer by the same factor: 3000 by 4000 becomes 320
  // by 426.67. Half of the 106.67 left over, 53.33, is scrolled away at the start, which centres
  // the photo.
  const Case cases[] = {
      {3000, 4000, {320, 4000 * 320.0 / 3000}, {0, (4000 * 320.0 / 3000 - 320) / 2}},
      {4000, 3000, {4000 * 320.0 / 3000, 320}, {(4000 * 320.0 / 3000 - 320) / 2, 0}},
      {3000, 3000, {320, 320}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // A tenth of the pixels at scale 0.1: the same size in points.
    auto photo = std::make_shared<const Image>(Image::blank(c.width / 10, c.height / 10, 0.1).value());
    auto crop = show(photo);
    const auto& square = crop->sqImgView;
    EXPECT_EQ(square->frame().size, (Size{320, 320}));
    ASSERT_NE(square->imageView(), nullptr);
    EXPECT_NEAR(square->imageView()->frame().size.width, c.fitted.width, 1e-9);
    EXPECT_NEAR(square->imageView()->frame().size.height, c.fitted.height, 1e-9);
    EXPECT_NEAR(square->contentOffset().x, c.offset.x, 1e-9);
    EXPECT_NEAR(square->contentOffset().y, c.offset.y, 1e-9);
    EXPECT_EQ(square->imageSize(), square->imageView()->frame().size);
    EXPECT_EQ(square->contentSize(), square->imageSize());
    EXPECT_EQ(square->zoomScale(), 1);
    // The parts scrolled out of the square stay visible until the user leaves the screen.
    EXPECT_FALSE(square->clipsToBounds()) << "the photo shows around the square";
    EXPECT_EQ(crop->titleLbl->text(), "run_watermark_lbl_crop");
    EXPECT_EQ(crop->nextBtn->currentTitle(), "run_watermark_lbl_next");
  }
  // 426.67 x 320 and (53.33, 0), as the text gives them.
  EXPECT_NEAR(cases[1].fitted.width, 426.67, 0.01);
  EXPECT_NEAR(cases[1].offset.x, 53.33, 0.01);
}

TEST_F(KVCropPictureViewControllerTest, ZoomStaysWithinOnceAndTwiceTheFittedSize) {
  auto crop = show(quadrants(64));
  const auto& square = crop->sqImgView;
  // Asking for 3 stops at 2, so the content is 2 * 320 = 640 on each side. Asking for 0.5 stops at
  // 1, so the photo can never be smaller than the square.
  driver.zoom(square, 3);
  EXPECT_EQ(square->zoomScale(), 2);
  EXPECT_EQ(square->contentSize(), (Size{640, 640}));
  driver.zoom(square, 0.5);
  EXPECT_EQ(square->zoomScale(), 1);
  EXPECT_EQ(square->contentSize(), (Size{320, 320}));

  // A new photo starts unzoomed.
  driver.zoom(square, 2);
  // Shows the next photo while the zoom stands at 2, so the scale of 1 below must come from a
  // reset.
  square->displayImage(quadrants(32));
  EXPECT_EQ(square->zoomScale(), 1);
  EXPECT_EQ(square->imageView()->frame().size, (Size{320, 320}));
}

TEST_F(KVCropPictureViewControllerTest, TheCaptureIsTheVisibleSquareAtTheScreensScale) {
  auto crop = show(quadrants(200));
  const auto& square = crop->sqImgView;
  ImagePtr whole = square->captureImage();
  ASSERT_NE(whole, nullptr);
  // The square is 320 points wide and the screen has two pixels a point, hence 640, although the
  // photo has only 200.
  EXPECT_EQ(whole->pixelWidth(), 640);
  EXPECT_EQ(whole->pixelHeight(), 640);
  // Samples lie 20 pixels in from the corners, far from the seams at 320 where colours blend.
  EXPECT_TRUE(near(whole->pixel(20, 20), kRed));
  EXPECT_TRUE(near(whole->pixel(620, 20), kGreen));
  EXPECT_TRUE(near(whole->pixel(20, 620), kBlue));
  EXPECT_TRUE(near(whole->pixel(620, 620), kWhite));

  // Zoomed in at the top left, the square shows the red quadrant alone.
  driver.zoom(square, 2);
  // At zoom 2 the content is 640 wide and the square shows 320 of it, so offset 0 covers just the
  // red quadrant. The offset is set outright so the result does not depend on where the zoom left
  // it.
  square->setContentOffset({0, 0});
  ImagePtr zoomed = square->captureImage();
  ASSERT_NE(zoomed, nullptr);
  EXPECT_EQ(zoomed->pixelWidth(), 640) << "the frame times the scale, whatever the zoom";
  EXPECT_TRUE(near(zoomed->pixel(620, 620), kRed));
  // Moved to the bottom right: white.
  square->setContentOffset({320, 320});
  // 320 is the largest offset, 640 of content less the 320 on view, and shows only the white
  // quadrant.
  EXPECT_TRUE(near(square->captureImage()->pixel(20, 20), kWhite));
}

TEST_F(KVCropPictureViewControllerTest, AnAvatarIsPostedAndTheScreenReturnsToTheFirstFormTakingAvatars) {
  auto page = std::make_shared<ProfilePage>();
  auto first = std::make_shared<ProfileForm>();
  auto second = std::make_shared<ProfileForm>();
  // Loaded by hand, because these forms lie under other screens and begin to listen only once
  // their views have loaded.
  first->loadViewIfNeeded();
  second->loadViewIfNeeded();
  auto crop = show(quadrants(100), 1, {page, first, second, std::make_shared<KVPhotoLibraryViewController>()});
  ASSERT_TRUE(driver.tap(crop->nextBtn));
  world.advance(1);
  ASSERT_NE(first->avatar, nullptr);
  EXPECT_EQ(first->avatar->pixelWidth(), 640);
  // Pointers are compared: both forms hold the same object, so the square is captured once for all
  // listeners.
  EXPECT_EQ(second->avatar, first->avatar) << "one square, heard by every form";
  // The form lowest in the stack wins; the second form, the album list and the crop are all
  // dropped.
  EXPECT_EQ(UiDriver::stackOf(*navigation),
            (std::vector<std::string>{"KVProfileViewController", "KVProfileDetailViewController"}));

  // The family member editor takes avatars too: the crop returns to it.
  auto editor = std::make_shared<MemberEditor>();
  show(quadrants(100), 1, {page, editor, std::make_shared<KVPhotoLibraryViewController>()});
  // The result of show() was not kept, so the crop is taken from the top of the stack, where it
  // was just put.
  ASSERT_TRUE(
      driver.tap(std::static_pointer_cast<KVCropPictureViewController>(navigation->topViewController())->nextBtn));
  world.advance(1);
  EXPECT_EQ(UiDriver::stackOf(*navigation),
            (std::vector<std::string>{"KVProfileViewController", "KVFamilyProfileViewController"}));

  // With no form below the square is still posted, and the crop stays.
  auto alone = show(quadrants(100), 1);
  ImagePtr heard;
  // The test object is the key for removal. The callback writes to a local by reference, so it
  // must be removed before the test ends, as is done after the tap.
  base::NotificationCenter::defaultCenter().addObserver(this, KVCropPictureViewController::kNotificationCameraImageGet,
                                                        [&](const base::Notification& n) {
                                                          if (const auto* image = std::any_cast<ImagePtr>(&n.object()))
                                                            heard = *image;
                                                        });
  ASSERT_TRUE(driver.tap(alone->nextBtn));
  world.advance(1);
  base::NotificationCenter::defaultCenter().removeObserver(this);
  EXPECT_NE(heard, nullptr);
  // With no form to return to, the stack stays as it was and the crop remains on top.
  EXPECT_EQ(navigation->topViewController(), alone);
}

TEST_F(KVCropPictureViewControllerTest, AWatermarkPhotoGoesToTheEditorMadeByItsClassName) {
  // Type 0 sends the square to the watermark editor, where type 1 posts it as an avatar.
  auto crop = show(quadrants(100), 0);
  {
    // Capturing lasts only for this block, which covers the attempt made before any editor is
    // registered. That attempt must name the class it could not find and leave the crop on screen.
    auto console = platform::Console::capture();
    ASSERT_TRUE(driver.tap(crop->nextBtn));
    world.advance(1);
    EXPECT_EQ(navigation->topViewController(), crop) << "no editor registered";
    EXPECT_NE(console.text().find("KVMakeWatermarkViewController"), std::string::npos) << console.text();
  }
  ASSERT_TRUE(platform::ui::ClassRegistry::shared()
                  .registerClass("KVMakeWatermarkViewController", [] { return std::make_shared<WatermarkEditor>(); })
                  .ok());
  // Taps the same crop again, so the failed attempt must not have used up its photo or share data.
  ASSERT_TRUE(driver.tap(crop->nextBtn));
  world.advance(1);
  auto editor = std::dynamic_pointer_cast<WatermarkEditor>(navigation->topViewController());
  ASSERT_NE(editor, nullptr);
  // The share data and the location set in show() must arrive unchanged, next to the captured
  // square.
  EXPECT_EQ(editor->shareInfo, (nlohmann::json{{"runId", 7}}));
  EXPECT_EQ(editor->locationStr, "West Lake");
  ASSERT_NE(editor->squareImg, nullptr);
  EXPECT_EQ(editor->squareImg->pixelWidth(), 640);
}

TEST_F(KVCropPictureViewControllerTest, BackClipsTheSquareBeforeLeaving) {
  auto crop = show(quadrants(100));
  ASSERT_TRUE(driver.tap(crop->backBtn));
  // Read before time moves on, so the clipping has to be in place when the transition starts, not
  // when it ends.
  EXPECT_TRUE(crop->sqImgView->clipsToBounds());
  world.advance(1);
  EXPECT_NE(navigation->topViewController(), crop);
}

TEST_F(KVCropPictureViewControllerTest, APhotoWithoutWidthOrHeightIsRefused) {
  auto console = platform::Console::capture();
  // A missing photo has no sides to scale by, so no image view is made and the content size stays
  // zero. Capturing begins before this call because the message already appears while the photo is
  // being set up.
  auto crop = show(nullptr);
  EXPECT_EQ(crop->sqImgView->imageView(), nullptr);
  EXPECT_EQ(crop->sqImgView->contentSize(), (Size{0, 0}));
  EXPECT_NE(console.text().find("cannot fill the square"), std::string::npos) << console.text();
  bool posted = false;
  base::NotificationCenter::defaultCenter().addObserver(this, KVCropPictureViewController::kNotificationCameraImageGet,
                                                        [&](const base::Notification&) { posted = true; });
  // The button still takes the tap, yet without a photo nothing is posted and a second message
  // says why.
  ASSERT_TRUE(driver.tap(crop->nextBtn));
  base::NotificationCenter::defaultCenter().removeObserver(this);
  EXPECT_FALSE(posted);
  EXPECT_NE(console.text().find("no photo to crop"), std::string::npos) << console.text();
}

TEST_F(KVCropPictureViewControllerTest, AnAvatarIsPickedEndToEndFromTheProfileForm) {
  using namespace platform::media;
  PhotoLibrary& library = PhotoLibrary::sharedPhotoLibrary();
  library.setAuthorizationStatus(AuthorizationStatus::authorized);
  ASSERT_TRUE(library
                  .performChanges([](PhotoLibraryChangeRequest& r) {
                    r.addAsset(tarlin::test::fixtureAsset("sunset", 1, "portrait"));
                    r.addAsset(tarlin::test::fixtureAsset("lake", 2, "landscape", true));
                  })
                  .ok());
  auto form = std::make_shared<ProfileForm>();
  // The form is put on screen and settled first, so that it is listening long before the square is
  // posted.
  navigation->setViewControllers({form}, false);
  world.settle();
  // The form opens the picker as the application does.
  auto grid = std::make_shared<KVChosePhotoViewController>();
  grid->setAssetsFetchResults(
      library.fetchAssetsWithOptions({MediaType::image, FetchOptions::Sort::creationDateDescending}));
  // The grid and the list are both given 1, the avatar purpose, which the crop needs to post the
  // square rather than open the editor.
  grid->setChosePhotoType(1);
  navigation->pushViewController(grid, true);
  auto list = std::make_shared<KVPhotoLibraryViewController>();
  list->setPhotoLibraryType(1);
  // The list is slipped under the grid after the push, so the stack reads form, list, grid and
  // going back passes through the albums.
  navigation->setViewControllers({form, list, grid}, false);
  world.advance(1);

  auto cell =
      std::static_pointer_cast<KVChosePhotoCollectionViewCell>(grid->collectionView->cellForItemAtIndexPath({0, 1}));
  ASSERT_NE(cell, nullptr);
  // Makes sure that the cell about to be tapped holds the intended photo, as the item number alone
  // does not tell.
  EXPECT_EQ(cell->representedAssetIdentifier, "lake");
  ASSERT_TRUE(driver.tap(cell));
  // Leaves time for the tapped photo to be loaded and for the crop to come up on the stack.
  world.advance(2);
  auto crop = std::dynamic_pointer_cast<KVCropPictureViewController>(navigation->topViewController());
  ASSERT_NE(crop, nullptr);
  driver.zoom(crop->sqImgView, 1.5);
  ASSERT_TRUE(driver.tap(crop->nextBtn));
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), form);
  ASSERT_NE(form->avatar, nullptr);
  // Still 640 at zoom 1.5, since the size of the square depends on the screen and not on the zoom.
  EXPECT_EQ(form->avatar->pixelWidth(), 640);
}

}  // namespace
