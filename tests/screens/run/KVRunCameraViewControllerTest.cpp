/*
 * Exercises the run camera against simulated capture hardware, photo library and location service.
 * The fixture grants access to camera and photos before the screen is shown; open() then sets the
 * camera's type, adds run data for type 0, and pushes it. Tests press the buttons and read the
 * outcome from the camera's own members, the navigation stack, the devices or the saved pictures.
 * Tests that need other hardware, such as a single camera or a refused permission, change it
 * before open(), because the session is set up while the screen loads and appears.
 */
#include "screens/run/KVRunCameraViewController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/NotificationCenter.h"
#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "platform/location/SimulatedLocation.h"
#include "platform/media/CaptureDevice.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/common/KVChosePhotoViewController.h"
#include "screens/common/KVCropPictureViewController.h"
#include "screens/common/KVPhotoLibraryViewController.h"
#include "screens/run/KVMakeWatermarkViewController.h"
#include "screens/run/KVRealPlace.h"
#include "screens/run/RunScreens.h"
#include "support/ui/ScreenWorld.h"
#include "ui/dialogs/KVAlertView.h"

namespace {

using platform::graphics::Image;
using platform::media::AuthorizationStatus;
using platform::media::CaptureDevicePosition;
using platform::media::CaptureFlashMode;
using platform::media::CaptureFocusMode;
using platform::media::CaptureHardware;
using platform::media::CaptureTorchMode;
using platform::media::PhotoLibrary;
using platform::ui::Point;
using platform::ui::Rect;
using Orientation = platform::graphics::Image::Orientation;

class KVRunCameraViewControllerTest : public ::testing::Test {
 protected:
  // Both permissions are granted here, so a test about refusal has to set its own status before
  // the step it checks.
  void SetUp() override {
    ASSERT_TRUE(screens::run::registerRunScreens().ok());
    hardware().setAuthorizationStatus(AuthorizationStatus::authorized);
    PhotoLibrary::sharedPhotoLibrary().setAuthorizationStatus(AuthorizationStatus::authorized);
    location->setGeocodeAnswer({{.locality = "Q City", .subLocality = "R District"}});
    platform::location::LocationServices::install(location);
  }
  void TearDown() override {
    // Gives pending timers and animations a simulated minute to run before the location service is
    // taken away.
    world.advance(60);
    platform::location::LocationServices::install(nullptr);
  }
  static CaptureHardware& hardware() { return CaptureHardware::shared(); }

  // The camera as the run detail opens it: a run photo with the run's share info.
  void open(int64_t type = 0) {
    // Type 0 is the run photo and gets a distance and a start point. Other types get no share
    // info, so there is no place to look up.
    if (type == 0) {
      platform::location::Location start;
      start.coordinate = {31.2304, 121.4737};
      camera->setShareInfo({{.key = "kDistance", .text = "5.23"}, {.key = "kLocation", .location = start}});
    }
    camera->setType(static_cast<uint64_t>(type));
    navigation = world.showInNavigation(camera);
    world.advance(1);
  }
  std::shared_ptr<platform::ui::View> frame() const { return camera->cameraFrameView.lock(); }
  // Taps the camera frame at a point of it.
  void tapFrame(const Point& point) {
    // The point is given in the frame's own coordinates and converted to the window's, so cases
    // can be written as positions in the 375-point square.
    world.driver().tapAt(frame()->convertPointToView(point, nullptr));
    world.advance(1);
  }
  // Takes the weak pointer as the camera stores it, and moves the clock a second so that the
  // button's effect is complete on return.
  void tap(const std::weak_ptr<platform::ui::Button>& button) {
    ASSERT_TRUE(world.driver().tap(button.lock()));
    world.advance(1);
  }
  // The first device is the back camera. It is looked up afresh and does not follow the camera in
  // use, so its state can be read after switching to the front.
  std::shared_ptr<platform::media::CaptureDevice> back() const {
    return platform::media::CaptureDevice::devices().at(0);
  }
  std::string flashImage() const {
    return camera->flashBtn.lock()->imageForState(platform::ui::ControlState::normal)->name();
  }
  static std::shared_ptr<KVAlertView> shownAlert() {
    std::shared_ptr<KVAlertView> alert;
    for (const auto& window : platform::ui::Window::windows()) {
      for (const auto& view : tarlin::test::UiQuery(window).kindOf("KVAlertView").all()) {
        auto found = std::static_pointer_cast<KVAlertView>(view);
        // The search goes on after a match, so with several visible alerts the last one found is
        // returned; null means none is showing.
        if (found->isVisible()) alert = found;
      }
    }
    return alert;
  }
  static void answer(const std::shared_ptr<KVAlertView>& alert, long button) {
    // The alert lives in its own window, so it needs a driver for that window and not the world's.
    // Any value other than 1 presses cancel.
    ASSERT_TRUE(
        tarlin::test::UiDriver(alert->viewWindow()).tap(button == 1 ? alert->buttonFirstOther : alert->buttonCancel));
  }

  tarlin::test::ScreenWorld world;
  std::shared_ptr<platform::location::SimulatedLocationServices> location =
      platform::location::SimulatedLocationServices::create();
  std::shared_ptr<KVRunCameraViewController> camera = std::make_shared<KVRunCameraViewController>();
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVRunCameraViewControllerTest, TheSquarePreviewRunsWhileShownWithTheFocusInItsMiddle) {
  open();
  const double w = 375;
  EXPECT_EQ(camera->captureVideoPreviewLayer->frame(), Rect::make(0, 0, w, w));
  EXPECT_EQ(camera->captureVideoPreviewLayer->videoGravity(), platform::media::VideoGravity::resizeAspectFill);
  EXPECT_EQ(camera->captureSession->sessionPreset(), platform::media::kCaptureSessionPresetHigh);
  EXPECT_TRUE(camera->captureSession->isRunning());
  // Half of 375 less half of 160 puts the indicator at 107.5 on both axes.
  EXPECT_EQ(camera->focusImgView->frame(), Rect::make(w / 2 - 80, w / 2 - 80, 160, 160));
  // The test world has no translations loaded, so labels show their string keys.
  EXPECT_EQ(camera->titleLbl.lock()->text(), "run_watermark_lbl_takePhoto");
  EXPECT_EQ(camera->closeLbl.lock()->text(), "run_watermark_lbl_close");
  EXPECT_EQ(camera->albumLbl.lock()->text(), "run_watermark_lbl_album");
  EXPECT_TRUE(camera->takePhotoBtn.lock()->backgroundImageForState(platform::ui::ControlState::highlighted));
  EXPECT_FALSE(camera->flashBtn.lock()->isHidden());
  EXPECT_EQ(flashImage(), KVRunCameraViewController::kFlashOffImage);
  // The request comes from the start point in the share info, before any picture is taken.
  EXPECT_EQ(location->geocodeRequests().size(), 1u) << "the run's start is looked up";
  ASSERT_TRUE(camera->realPlace);
  EXPECT_EQ(camera->realPlace->locationStr(), "Q CityR District");

  tap(camera->backBtn);
  EXPECT_NE(navigation->topViewController(), camera);
  // Leaving the screen has to stop the session, or the camera would go on running unseen.
  EXPECT_FALSE(camera->captureSession->isRunning());
}

TEST_F(KVRunCameraViewControllerTest, ATapFocusesThereWithTheIndicatorKeptInsideTheFrame) {
  open();
  struct Case {
    const char* name;
    Point tap;
    Rect indicator;
  };
  // The indicator is the tap less 80 on each axis, held between 0 and 375 - 160 = 215. A tap at
  // (370, 372) would give (290, 292) and is held at (215, 215); one at (30, 200) would give (-50,
  // 120) and becomes (0, 120).
  const Case cases[] = {
      {"the middle", {187.5, 187.5}, Rect::make(107.5, 107.5, 160, 160)},
      {"the top-left corner", {5, 5}, Rect::make(0, 0, 160, 160)},
      {"the bottom-right corner", {370, 372}, Rect::make(215, 215, 160, 160)},
      {"the left edge, half way down", {30, 200}, Rect::make(0, 120, 160, 160)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tapFrame(c.tap);
    EXPECT_EQ(camera->focusImgView->frame(), c.indicator);
    EXPECT_EQ(camera->focusImgView->alpha(), 1);
    EXPECT_EQ(back()->focusMode(), CaptureFocusMode::autoFocus);
    // The focus point follows the finger and not the shifted indicator: a tap at x = 30 gives 30 /
    // 375 = 0.08, although the indicator's middle is at 80.
    EXPECT_NEAR(back()->focusPointOfInterest().x, c.tap.x / 375, 1e-9);
    EXPECT_NEAR(back()->focusPointOfInterest().y, c.tap.y / 375, 1e-9);
    // The configuration lock has to be given back after each tap, or later changes to the device
    // could not take it.
    EXPECT_FALSE(back()->isLockedForConfiguration());
  }
}

TEST_F(KVRunCameraViewControllerTest, ACameraThatCannotBeLockedKeepsItsFocusAndFlash) {
  open();
  // Set after open(), so the screen comes up normally and the failure affects the later taps.
  hardware().failConfigurationLock(CaptureDevicePosition::back,
                                   base::Error{platform::media::kCaptureErrorDomain, 2, "in use"});
  tapFrame({30, 30});
  // The device keeps the state it had before the tap: continuous focus on the centre of the
  // picture.
  EXPECT_EQ(back()->focusMode(), CaptureFocusMode::continuousAutoFocus);
  EXPECT_EQ(back()->focusPointOfInterest(), (Point{0.5, 0.5}));
  tap(camera->flashBtn);
  EXPECT_EQ(back()->flashMode(), CaptureFlashMode::off);
  EXPECT_EQ(back()->torchMode(), CaptureTorchMode::off);
  // The button has to follow the device and not the press: with the lock refused, its image and
  // selected state stay off as well.
  EXPECT_EQ(flashImage(), KVRunCameraViewController::kFlashOffImage);
  EXPECT_FALSE(camera->flashBtn.lock()->isSelected());
}

TEST_F(KVRunCameraViewControllerTest, TheFlashButtonTogglesFlashAndTorchAndTheSwitchTurnsThemOffFirst) {
  open();
  tap(camera->flashBtn);
  // One press changes flash and torch together, and the button's image and selected state along
  // with them.
  EXPECT_EQ(back()->flashMode(), CaptureFlashMode::on);
  EXPECT_EQ(back()->torchMode(), CaptureTorchMode::on);
  EXPECT_EQ(flashImage(), KVRunCameraViewController::kFlashOnImage);
  EXPECT_TRUE(camera->flashBtn.lock()->isSelected());

  tap(camera->overturnBtn);
  EXPECT_EQ(camera->captureDevice->position(), CaptureDevicePosition::front);
  // The old input has to leave the session when the new one joins; two would mean the back camera
  // is still attached.
  ASSERT_EQ(camera->captureSession->inputs().size(), 1u);
  EXPECT_EQ(camera->captureSession->inputs().front()->device(), camera->captureDevice);
  // This reads the back camera, no longer in use: a torch left on there could not be turned off
  // from the hidden button.
  EXPECT_EQ(back()->torchMode(), CaptureTorchMode::off);
  EXPECT_EQ(back()->flashMode(), CaptureFlashMode::off);
  EXPECT_TRUE(camera->flashBtn.lock()->isHidden());
  // The front camera has no point of interest: a tap does not focus.
  const Rect indicator = camera->focusImgView->frame();
  tapFrame({30, 30});
  EXPECT_EQ(camera->focusImgView->frame(), indicator);

  // The button is hidden on the front camera, so the test shows it by hand to reach its handler,
  // then hides it again to leave the state the next switch expects.
  camera->flashBtn.lock()->setHidden(false);
  tap(camera->flashBtn);
  EXPECT_EQ(back()->flashMode(), CaptureFlashMode::off) << "no flash on the front camera";
  camera->flashBtn.lock()->setHidden(true);

  tap(camera->overturnBtn);
  EXPECT_EQ(camera->captureDevice->position(), CaptureDevicePosition::back);
  EXPECT_FALSE(camera->flashBtn.lock()->isHidden());
  // The flash was on before the first switch; coming back must not restore it.
  EXPECT_EQ(flashImage(), KVRunCameraViewController::kFlashOffImage);
  EXPECT_FALSE(camera->flashBtn.lock()->isSelected());
}

TEST_F(KVRunCameraViewControllerTest, WithOneCameraTheSwitchDoesNothing) {
  // Set before open(), so the screen never sees a second camera.
  hardware().setCameraCount(1);
  open();
  tap(camera->flashBtn);
  tap(camera->overturnBtn);
  EXPECT_EQ(camera->captureDevice->position(), CaptureDevicePosition::back);
  EXPECT_FALSE(camera->flashBtn.lock()->isHidden());
  // The torch was on before the press. With no other camera to go to, the switch must not get as
  // far as turning it off.
  EXPECT_EQ(back()->torchMode(), CaptureTorchMode::on);
}

TEST_F(KVRunCameraViewControllerTest, APortraitStillGoesToTheEditorAsItsCentredSquare) {
  // Sizes are those of the stored bitmap, lying on its side, and the orientation says how to turn
  // it. The shorter side sets the square: 2448 for the back camera and 1224 for the front.
  hardware().setStill(CaptureDevicePosition::back, {3264, 2448, Orientation::right});
  hardware().setStill(CaptureDevicePosition::front, {1632, 1224, Orientation::leftMirrored});
  open();
  struct Case {
    const char* name;
    bool front;
    int side;
    Orientation shown, album;
  };
  // The front picture is mirrored for the editor one way and for the album the other, so the two
  // orientations differ; for the back camera they are equal.
  const Case cases[] = {
      {"back", false, 2448, Orientation::right, Orientation::right},
      {"front", true, 1224, Orientation::leftMirrored, Orientation::rightMirrored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same camera screen serves both rounds and starts on the back camera, so one switch in
    // the second round is enough. Reordering the cases would break this.
    if (c.front) tap(camera->overturnBtn);
    tap(camera->takePhotoBtn);
    auto editor = std::dynamic_pointer_cast<KVMakeWatermarkViewController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->squareImg);
    EXPECT_EQ(editor->squareImg->pixelWidth(), c.side);
    EXPECT_EQ(editor->squareImg->pixelHeight(), c.side);
    // The crop leaves the pixels unturned and carries the orientation along with the square.
    EXPECT_EQ(editor->squareImg->orientation(), c.shown);
    EXPECT_EQ(editor->locationStr, "Q CityR District");
    EXPECT_EQ(editor->shareInfo().value("kDistance", ""), "5.23");
    EXPECT_TRUE(editor->shareInfo().contains("kLocation"));
    const auto saved = PhotoLibrary::sharedPhotoLibrary().savedImages();
    ASSERT_FALSE(saved.empty());
    // Saved pictures pile up over the rounds, so the newest is the one to check.
    EXPECT_EQ(saved.back().pixelWidth, c.side);
    EXPECT_EQ(saved.back().orientation, c.album);
    // If the flag stayed set, the next round's shutter press would be ignored.
    EXPECT_FALSE(camera->isCapturingImage);
    navigation->popViewControllerAnimated(false);
    world.advance(1);
  }
}

TEST_F(KVRunCameraViewControllerTest, AStillThatCannotBeUsedIsDroppedAndTheShutterIsReadyAgain) {
  open();
  struct Case {
    const char* name;
    platform::media::StillOutcome outcome;
  };
  for (const Case& c : {Case{"no data", platform::media::StillOutcome::noData},
                        Case{"an error", platform::media::StillOutcome::error}}) {
    SCOPED_TRACE(c.name);
    // The error is passed in both cases, but the outcome decides whether the still arrives without
    // data or as a failure.
    hardware().setStillOutcome(c.outcome, base::Error{platform::media::kCaptureErrorDomain, 5, "failed"});
    tap(camera->takePhotoBtn);
    EXPECT_EQ(navigation->topViewController(), camera);
    // A failed still has to clear the flag too, or the shutter would stay blocked until the screen
    // is opened again.
    EXPECT_FALSE(camera->isCapturingImage);
  }
  EXPECT_TRUE(PhotoLibrary::sharedPhotoLibrary().savedImages().empty());

  // Two presses while one still is under way take one picture.
  hardware().setStillOutcome(platform::media::StillOutcome::jpeg);
  // Pressed through the driver directly, since the tap() helper would advance the clock and let
  // the first still finish before the second press.
  ASSERT_TRUE(world.driver().tap(camera->takePhotoBtn.lock()));
  EXPECT_TRUE(camera->isCapturingImage);
  ASSERT_TRUE(world.driver().tap(camera->takePhotoBtn.lock()));
  world.advance(1);
  size_t captures = 0;
  // Finding the text at position 0 makes this a prefix test; each match adds one.
  for (const std::string& record : hardware().records()) captures += record.rfind("capture back", 0) == 0;
  // Two failed stills from the loop and one for the double press; a second picture there would
  // make four.
  EXPECT_EQ(captures, 3u);
  EXPECT_TRUE(std::dynamic_pointer_cast<KVMakeWatermarkViewController>(navigation->topViewController()));
}

TEST_F(KVRunCameraViewControllerTest, StillsAreCutToTheirCentredSquareOrRefused) {
  // A bitmap in three bands along its long side: the square is the middle one.
  const auto banded = [](int w, int h) {
    Image still = Image::blank(w, h, 1).value();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Integer division numbers the bands 0, 1 and 2 along the longer side. At 300 by 100, x
        // from 100 to 199 gives band 1, exactly the centred 100-pixel square.
        const int at = w >= h ? x * 3 / w : y * 3 / h;
        still.setPixel(x, y,
                       at == 1 ? platform::graphics::Rgba{0, 200, 0, 255} : platform::graphics::Rgba{200, 0, 0, 255});
      }
    }
    return still.jpegData(1).value();
  };
  struct Case {
    const char* name;
    std::string data;
    int side;
  };
  // A side of 0 marks data that must be refused. A row of 4096 pixels is still accepted while a
  // width of 4100 is not, so the limit lies between them; the cut case keeps the start of a real
  // JPEG but not its whole picture.
  const Case cases[] = {
      {"stored on its side", banded(300, 100), 100},
      {"stored upright", banded(100, 300), 100},
      {"one pixel", banded(1, 1), 1},
      {"one row", banded(4096, 1), 1},
      {"not a JPEG", "GIF89a", 0},
      {"cut short", banded(300, 100).substr(0, 200), 0},
      {"past the camera's limit", Image::blank(4100, 8, 1).value().jpegData(0.5).value(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The front flag must change just the orientations; size and content of the square stay the
    // same.
    for (bool front : {false, true}) {
      const auto photo = KVRunCameraViewController::squarePhotoFromStill(c.data, front);
      ASSERT_EQ(photo.has_value(), c.side > 0);
      if (!photo) continue;
      EXPECT_EQ(photo->photo->pixelWidth(), c.side);
      EXPECT_EQ(photo->photo->pixelHeight(), c.side);
      EXPECT_EQ(photo->albumCopy->pixelWidth(), c.side);
      // Squares of one pixel are too small to hold the bands, so their colour is not checked.
      if (c.side > 3) {
        const auto middle = photo->photo->pixel(c.side / 2, c.side / 2);
        // JPEG does not keep colours exactly, so these are bounds around the painted green of 200
        // and red of 0. A crop taken from either end would be red here.
        EXPECT_GT(middle.g, 150);
        EXPECT_LT(middle.r, 50);
      }
      EXPECT_EQ(photo->photo->orientation(), front ? Orientation::leftMirrored : Orientation::right);
      EXPECT_EQ(photo->albumCopy->orientation(), front ? Orientation::rightMirrored : Orientation::right);
    }
  }
}

TEST_F(KVRunCameraViewControllerTest, AnAvatarPhotoIsPostedAndTheCameraCloses) {
  std::vector<std::shared_ptr<const Image>> posted;
  const base::ObserverToken observer = base::NotificationCenter::defaultCenter().addObserver(
      nullptr, KVCropPictureViewController::kNotificationCameraImageGet, [&posted](const base::Notification& notice) {
        // any_cast throws unless the notification holds exactly this pointer type, so the type of
        // the posted object is checked as well.
        posted.push_back(std::any_cast<std::shared_ptr<const Image>>(notice.object()));
      });
  // Type 1 gets no share info from open(), hence no geocoding request and no realPlace.
  open(1);
  EXPECT_TRUE(location->geocodeRequests().empty()) << "no run, no place";
  EXPECT_FALSE(camera->realPlace);
  tap(camera->takePhotoBtn);
  // Removed before the first ASSERT, which could leave the test early while the observer still
  // refers to the local vector.
  base::NotificationCenter::defaultCenter().removeObserver(observer);
  ASSERT_EQ(posted.size(), 1u);
  // No still size is set in this test, so 1224 is the shorter side of the simulated camera's
  // default picture.
  EXPECT_EQ(posted.front()->pixelWidth(), 1224);
  EXPECT_EQ(posted.front()->orientation(), Orientation::right);
  EXPECT_NE(navigation->topViewController(), camera) << "closed";
  EXPECT_FALSE(std::dynamic_pointer_cast<KVMakeWatermarkViewController>(navigation->topViewController()));
}

TEST_F(KVRunCameraViewControllerTest, ARefusedCameraAsksForTheSettingsAtEveryTry) {
  for (AuthorizationStatus status : {AuthorizationStatus::denied, AuthorizationStatus::restricted}) {
    SCOPED_TRACE(static_cast<int>(status));
    // Clears the URLs opened in the previous round, so each round can expect none after cancel and
    // exactly one after settings.
    platform::ui::Application::sharedApplication().reset();
    hardware().setAuthorizationStatus(status);
    // A new camera is made after the status is set, so its first appearance already meets the
    // refusal.
    camera = std::make_shared<KVRunCameraViewController>();
    open();
    auto alert = shownAlert();
    ASSERT_TRUE(alert) << "on appearing";
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "run_watermark_alertMessage_canNotStart_camera");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "run_watermark_alertBtn_cancel");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "run_watermark_alertBtn_settings");
    answer(alert, 0);
    world.advance(1);
    EXPECT_TRUE(platform::ui::Application::sharedApplication().openedURLs().empty());

    tap(camera->takePhotoBtn);
    // The assignment inside the assertion is intended: it fetches the new alert and checks that
    // there is one.
    ASSERT_TRUE(alert = shownAlert()) << "on the shutter";
    answer(alert, 1);
    world.advance(1);
    EXPECT_EQ(platform::ui::Application::sharedApplication().openedURLs(),
              (std::vector<std::string>{KVPhotoLibraryViewController::kOpenSettingsURLString}));
    tap(camera->overturnBtn);
    ASSERT_TRUE(alert = shownAlert()) << "on the switch";
    answer(alert, 0);
    world.advance(1);
    // The refused switch must leave the current device alone and not just show the alert.
    EXPECT_EQ(camera->captureDevice->position(), CaptureDevicePosition::back);
    // The refused shutter press must not leave the camera marked as busy.
    EXPECT_FALSE(camera->isCapturingImage);
    navigation->popToRootViewControllerAnimated(false);
    world.advance(1);
  }
  // Not asked yet: the phone asks, and the answer decides.
  for (bool granted : {false, true}) {
    SCOPED_TRACE(granted);
    hardware().setAuthorizationStatus(AuthorizationStatus::notDetermined);
    // Sets the answer the simulated phone gives when the camera asks for access.
    hardware().setAccessGranted(granted);
    camera = std::make_shared<KVRunCameraViewController>();
    open();
    auto refusal = shownAlert();
    // An alert may appear exactly when access was refused; after a grant the screen starts without
    // one.
    EXPECT_EQ(refusal != nullptr, !granted);
    // Closed by hand, because an alert has its own window and would still be found in the next
    // round.
    if (refusal) answer(refusal, 0);
    EXPECT_EQ(camera->captureSession->isRunning(), granted);
    // After a refusal the session stays empty as well as stopped; after a grant it has the one
    // camera input.
    EXPECT_EQ(camera->captureSession->inputs().size(), granted ? 1u : 0u);
    navigation->popToRootViewControllerAnimated(false);
    world.advance(1);
  }
}

TEST_F(KVRunCameraViewControllerTest, TheAlbumOpensTheGridOverTheAlbumListBackToTheCamera) {
  ASSERT_TRUE(PhotoLibrary::sharedPhotoLibrary()
                  .performChanges([](platform::media::PhotoLibraryChangeRequest& r) {
                    // Three photos made 60 seconds apart, p0 the oldest and p2 the newest, so the
                    // grid's order can be read from its first item.
                    for (int i = 0; i < 3; ++i) {
                      platform::media::Asset photo;
                      photo.localIdentifier = "p" + std::to_string(i);
                      photo.creationDate = base::Date{1767225600.0 + i * 60};
                      photo.pixelWidth = photo.pixelHeight = 480;
                      photo.imageFile = platform::Files::bundleResourceDirectory() + "/photos/square.jpg";
                      r.addAsset(photo);
                    }
                  })
                  .ok());
  open();
  tap(camera->albumBtn);
  using tarlin::test::UiDriver;
  // One press adds two screens: the album list goes beneath the grid, so that going back from the
  // grid shows the list first.
  EXPECT_EQ(UiDriver::stackOf(*navigation),
            (std::vector<std::string>{"ViewController", "KVRunCameraViewController", "KVPhotoLibraryViewController",
                                      "KVChosePhotoViewController"}));
  auto grid = std::dynamic_pointer_cast<KVChosePhotoViewController>(navigation->topViewController());
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->chosePhotoType(), 0);
  // The place and the share info are handed on to the album screens, so a picture chosen there can
  // be signed like one just taken.
  EXPECT_EQ(grid->locationStr(), "Q CityR District");
  EXPECT_EQ(grid->albumTitleStr(), "run_watermark_lbl_photos");
  EXPECT_EQ(grid->assetsFetchResults()->count(), 3u);
  EXPECT_EQ(grid->assetsFetchResults()->firstObject()->localIdentifier, "p2") << "newest first";
  EXPECT_EQ(grid->shareInfo().value("kDistance", ""), "5.23");
  // Index 0 is the plain root and 1 the camera, so 2 is the album list and 3 the grid.
  auto list = std::dynamic_pointer_cast<KVPhotoLibraryViewController>(navigation->viewControllers()[2]);
  EXPECT_EQ(list->photoLibraryType(), 0);
  EXPECT_EQ(list->locationStr(), "Q CityR District");

  navigation->popViewControllerAnimated(false);
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), list);
  navigation->popViewControllerAnimated(false);
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), camera);
}

TEST_F(KVRunCameraViewControllerTest, ARefusedOrEmptyAlbumOpensNothing) {
  // Set before open(), though the refusal shows when the album button is pressed; the camera
  // itself is still allowed.
  PhotoLibrary::sharedPhotoLibrary().setAuthorizationStatus(AuthorizationStatus::denied);
  open();
  tap(camera->albumBtn);
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "run_watermark_alertMessage_canNotStart");
  answer(alert, 0);
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), camera);
  // Now access is granted but the library holds no photo, so the second press tests emptiness and
  // not permission.
  PhotoLibrary::sharedPhotoLibrary().setAuthorizationStatus(AuthorizationStatus::authorized);
  tap(camera->albumBtn);
  EXPECT_EQ(navigation->topViewController(), camera) << "no photo, no grid";
  // An empty library is passed over silently; the alert is for a refusal.
  EXPECT_FALSE(shownAlert());
}

}  // namespace
