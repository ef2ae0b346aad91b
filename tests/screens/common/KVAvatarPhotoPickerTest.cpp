/*
 * Follows an avatar picker from a form through its action sheet to the camera, the photo grid or
 * the alert that leads to the settings. choose() opens the sheet, checks its two titles and taps
 * one choice; the tests then read the result from the navigation stack, the library's fetch log
 * and the opened URLs. The camera screen is replaced in the class registry by a small double that
 * records the type it is given. Library, registry and application are shared objects, so tests set
 * or reset the state they rely on.
 */
#include "screens/common/KVAvatarPhotoPicker.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "PhotoPickerFixture.h"
#include "screens/common/KVChosePhotoViewController.h"
#include "screens/common/KVPhotoLibraryViewController.h"
#include "screenapi/KVRunCameraInputs.h"
#include "support/ui/RecordingController.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiQuery.h"
#include "support/ui/UiWorld.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/dialogs/KVAlertView.h"

namespace {

using platform::media::AuthorizationStatus;
using platform::media::PhotoLibrary;
using platform::ui::IndexPath;
using platform::ui::NavigationController;
using tarlin::test::UiDriver;
using tarlin::test::UiQuery;
using Names = std::vector<std::string>;

// The camera screen's place: keeps the type it was given.
class Camera : public platform::ui::ViewController, public KVRunCameraInputs {
 public:
  // Gives the name declared by the interface, the same one under which SetUp registers this class.
  const char* className() const override { return kClassName; }
  void setShareInfo(const ShareInfo&) override {}
  void setType(uint64_t value) override { type = value; }
  // Empty until setType is called, so a camera that was never given a type differs from one given
  // 0.
  std::optional<uint64_t> type;
};

// Looks through every window, not just the key window, since the alert can sit in another one.
// Returns null when no alert is visible, and the last one found when several are.
std::shared_ptr<KVAlertView> shownAlert() {
  std::shared_ptr<KVAlertView> found;
  for (const auto& window : platform::ui::Window::windows()) {
    for (const auto& view : UiQuery(window).kindOf("KVAlertView").all()) {
      auto alert = std::static_pointer_cast<KVAlertView>(view);
      if (alert->isVisible()) found = alert;
    }
  }
  return found;
}

class KVAvatarPhotoPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(KVAlertView::registerInterfaceFiles().ok());
    ASSERT_TRUE(KVActionSheet::registerInterfaceFiles().ok());
    auto& classes = platform::ui::ClassRegistry::shared();
    auto camera = [] { return std::shared_ptr<platform::ui::ViewController>(std::make_shared<Camera>()); };
    // The registry is shared between tests, so the name may already be taken; its maker is then
    // replaced instead of registered a second time.
    ASSERT_TRUE((classes.hasClass(KVRunCameraInputs::kClassName)
                     ? classes.replaceClass(KVRunCameraInputs::kClassName, camera)
                     : classes.registerClass(KVRunCameraInputs::kClassName, camera))
                    .ok());
    platform::ui::Application::sharedApplication().reset();
  }

  static PhotoLibrary& library() { return PhotoLibrary::sharedPhotoLibrary(); }
  // Adds the assets p0, p1 and so on in one change. The second argument grows with the index,
  // which makes the last one the newest: p2 of three.
  void addPhotos(int count) {
    ASSERT_TRUE(library()
                    .performChanges([&](platform::media::PhotoLibraryChangeRequest& r) {
                      for (int i = 0; i < count; ++i)
                        r.addAsset(tarlin::test::fixtureAsset("p" + std::to_string(i), i));
                    })
                    .ok());
    world.settle();
  }
  // The sheet over the form, and the choice at `index` (-1 cancel) tapped.
  void choose(long index) {
    picker->changeIcon(form->view());
    // Lets simulated time pass so the sheet is up before it is looked for.
    world.advance(0.5);
    auto sheet = UiQuery(world.keyWindow()).kindOf("KVActionSheet").one<KVActionSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag(), KVAvatarPhotoPicker::kSheetTag);
    EXPECT_EQ(sheet->otherButtonTitles(), (Names{"profileDetail_takePhoto", "profileDetail_selectPhoto"}));
    if (index < 0) {
      ASSERT_TRUE(driver.tap(sheet->btnCancel()));
    } else {
      // Row 0 is the camera and row 1 the album. The cast comes after negative values are dealt
      // with, as -1 would turn into a huge row number.
      ASSERT_TRUE(driver.selectRow(sheet->tableView(), IndexPath{0, static_cast<size_t>(index)}));
    }
    world.advance(1);
  }

  // Members are built in the order they are declared, and the later ones use the earlier: the
  // driver needs the world's window, the navigation needs the form and the world, and the picker
  // needs the form. Keep this order.
  tarlin::test::UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<tarlin::test::CallbackLog> log = std::make_shared<tarlin::test::CallbackLog>();
  std::shared_ptr<tarlin::test::RecordingController> form = tarlin::test::RecordingController::make("form", log);
  std::shared_ptr<NavigationController> navigation = [&] {
    auto made = NavigationController::withRootViewController(form);
    made->setNavigationBarHidden(true);
    world.keyWindow()->setRootViewController(made);
    world.settle();
    return made;
  }();
  std::shared_ptr<KVAvatarPhotoPicker> picker = KVAvatarPhotoPicker::forForm(form);
};

TEST_F(KVAvatarPhotoPickerTest, TheCameraOpensAsAPhotoForTheCallerAndCancelOpensNothing) {
  // Cancelling comes first and the same picker is used again, so this also shows that a cancelled
  // sheet does not block the next one.
  choose(-1);
  EXPECT_EQ(UiDriver::stackOf(*navigation), (Names{"form"}));
  choose(0);
  auto camera = std::dynamic_pointer_cast<Camera>(navigation->topViewController());
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->type, KVAvatarPhotoPicker::kCameraTypePhotoForCaller);
  EXPECT_TRUE(library().fetchLog().empty()) << "the camera reads no photos";
}

TEST_F(KVAvatarPhotoPickerTest, TheAlbumPathOpensTheGridOverTheAlbumListForAnAvatar) {
  // A status not yet decided must end at the same grid as one already granted.
  for (AuthorizationStatus status : {AuthorizationStatus::notDetermined, AuthorizationStatus::authorized}) {
    SCOPED_TRACE(static_cast<int>(status));
    // Clears the photos of the round before; otherwise the second round would count six instead of
    // three.
    library().reset();
    library().setAuthorizationStatus(status);
    addPhotos(3);
    choose(1);
    EXPECT_EQ(UiDriver::stackOf(*navigation),
              (Names{"form", "KVPhotoLibraryViewController", "KVChosePhotoViewController"}));
    auto grid = std::dynamic_pointer_cast<KVChosePhotoViewController>(navigation->topViewController());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->chosePhotoType(), KVAvatarPhotoPicker::kAvatarPurpose);
    EXPECT_EQ(grid->albumTitleStr(), "run_watermark_lbl_photos");
    ASSERT_TRUE(grid->assetsFetchResults());
    EXPECT_EQ(grid->assetsFetchResults()->count(), 3u);
    EXPECT_EQ(grid->assetsFetchResults()->objectAtIndex(0)->localIdentifier, "p2") << "newest first";
    // Position 1 lies between the form and the grid, so the album list was put on the stack
    // although the user never opened it.
    auto albums = std::dynamic_pointer_cast<KVPhotoLibraryViewController>(navigation->viewControllers()[1]);
    ASSERT_TRUE(albums);
    EXPECT_EQ(albums->photoLibraryType(), KVAvatarPhotoPicker::kAvatarPurpose);
    // Back twice passes through the album list to the form.
    navigation->popViewControllerAnimated(false);
    world.settle();
    EXPECT_EQ(navigation->topViewController(), albums);
    navigation->popViewControllerAnimated(false);
    world.settle();
    EXPECT_EQ(navigation->topViewController(), form);
  }
}

TEST_F(KVAvatarPhotoPickerTest, AnEmptyLibraryOpensNothing) {
  library().setAuthorizationStatus(AuthorizationStatus::authorized);
  choose(1);
  EXPECT_EQ(UiDriver::stackOf(*navigation), (Names{"form"}));
  // The single logged fetch shows that the picker did ask the library and stopped because nothing
  // came back.
  EXPECT_EQ(library().fetchLog(), (Names{"assets mediaType=1 sort=creationDate-"}));
  EXPECT_FALSE(picker->assetsFetchResults());
}

TEST_F(KVAvatarPhotoPickerTest, WithoutAccessTheSettingsAlertShowsAndNoPhotoIsRead) {
  struct Case {
    AuthorizationStatus status;
    // True taps the first other button, which opens the settings; false taps cancel.
    bool settings;
  };
  // With photos in the library, an empty result cannot be what stops the picker here.
  addPhotos(2);
  for (const Case& c : {Case{AuthorizationStatus::denied, true}, Case{AuthorizationStatus::restricted, true},
                        Case{AuthorizationStatus::denied, false}}) {
    SCOPED_TRACE(static_cast<int>(c.status));
    platform::ui::Application::sharedApplication().reset();
    library().setAuthorizationStatus(c.status);
    // Taken just before the choice, so only fetches caused by this case can change the number.
    const size_t fetches = library().fetchLog().size();
    choose(1);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), KVAvatarPhotoPicker::kSettingsAlertTag);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "run_watermark_alertMessage_canNotStart");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "run_watermark_alertBtn_cancel");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "run_watermark_alertBtn_settings");
    EXPECT_EQ(library().fetchLog().size(), fetches);
    // The tap goes through the alert's own window, because the fixture's driver is tied to the key
    // window.
    ASSERT_TRUE(UiDriver(alert->viewWindow()).tap(c.settings ? alert->buttonFirstOther : alert->buttonCancel));
    world.advance(1);
    EXPECT_EQ(platform::ui::Application::sharedApplication().openedURLs(),
              c.settings ? Names{"app-settings:"} : Names{});
    EXPECT_EQ(UiDriver::stackOf(*navigation), (Names{"form"}));
  }
}

}  // namespace
