/*
 * Runs a still camera screen from live preview to finished square photo. viewDidLoad wires the
 * controls and builds the capture session; attachCamera adds the camera input, at once or after
 * the user's consent, and the session runs while the screen shows. A shot passes from
 * onTakePhotoBtn to squarePhotoFromStill on the capture queue and then to stillTaken on the main
 * queue, which hands it on according to cameraType. isCapturingImage blocks a second shot and a
 * change of camera while a still is pending. captureDevice tells the flash, focus and capture code
 * which camera is current.
 */
#include "screens/run/KVRunCameraViewController.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/NotificationCenter.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/common/KVChosePhotoViewController.h"
#include "screens/common/KVCropPictureViewController.h"
#include "screens/common/KVPhotoLibraryViewController.h"
#include "screens/run/KVRealPlace.h"
#include "screens/run/detail/RunLook.h"
#include "screens/run/detail/ShareInfo.h"
#include "ui/navigation/OpenScreen.h"
#include "ui/navigation/OwnTitleBar.h"

using platform::graphics::Image;
using platform::media::AuthorizationStatus;
using platform::media::CaptureDevice;
using platform::media::CaptureDevicePosition;
using platform::media::CaptureFlashMode;
using platform::media::CaptureTorchMode;
using platform::ui::Color;
using platform::ui::ControlState;
using platform::ui::Rect;
using screens::run::detail::runText;

namespace {

// Height of the bar above the preview: 20 points left free at the top plus the 44 point controls
// that buildLayout places at y = 20.
constexpr double kTopBar = 64;
constexpr double kShutterSide = 70;
constexpr double kSideButton = 44;

// notDetermined is not a refusal, so callers go on while the user has not answered yet. Restricted
// and denied both lead to the alert with the settings button.
bool refused(AuthorizationStatus status) {
  return status == AuthorizationStatus::restricted || status == AuthorizationStatus::denied;
}

// The identifier is how viewDidLoad finds the button again. If the two stop matching, the button
// still shows but gets no action, since missing buttons are passed over there.
std::shared_ptr<platform::ui::Button> pictureButton(const Rect& frame, const char* image, const char* identifier) {
  auto button = platform::ui::Button::create(frame);
  button->setImage(screens::run::detail::image(image), ControlState::normal);
  button->setAccessibilityIdentifier(identifier);
  return button;
}

std::shared_ptr<platform::ui::Label> caption(const Rect& frame, const char* identifier) {
  auto label = platform::ui::Label::create(frame);
  label->setAccessibilityIdentifier(identifier);
  label->setFont(platform::ui::Font::systemFontOfSize(12));
  label->setTextColor(Color::white());
  label->setTextAlignment(platform::ui::TextAlignment::center);
  return label;
}

// The square of `side` pixels at (x, y) of the bitmap, as stored.
base::Result<Image> squareOf(const Image& still, int x, int y, int side) {
  // Precondition: x + side and y + side stay within the still, which squarePhotoFromStill ensures
  // by taking the shorter side. The blank has scale 1, so side counts pixels.
  base::Result<Image> square = Image::blank(side, side, 1);
  if (!square.ok()) return square;
  const size_t rowBytes = static_cast<size_t>(side) * 4;
  for (int row = 0; row < side; ++row) {
    // Rows of the still are longer than those of the square, so the start of each row is worked
    // out anew, at 4 bytes a pixel. For a still 4032 pixels wide with x = 504 and y = 0, row 2
    // starts at byte (2 * 4032 + 504) * 4 = 34272. The product is taken in size_t, beyond the
    // range of int.
    const uint8_t* from = still.rgbaBytes() + (static_cast<size_t>(y + row) * still.pixelWidth() + x) * 4;
    std::memcpy(square.value().mutableRgbaBytes() + static_cast<size_t>(row) * rowBytes, from, rowBytes);
  }
  return square;
}

}  // namespace

KVRunCameraViewController::~KVRunCameraViewController() {
  // viewWillDisappear stops the session as well; this covers a screen destroyed without that call.
  // The session is null if the view was not loaded.
  if (captureSession) captureSession->stopRunning();
}

std::shared_ptr<platform::ui::View> KVRunCameraViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width, h = screen.size.height;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(Color::black());
  auto title = caption(Rect::make(80, 20, w - 160, 44), kTitleId);
  title->setFont(platform::ui::Font::boldSystemFontOfSize(17));
  root->addSubview(title);
  root->addSubview(
      pictureButton(Rect::make(w - 2 * kSideButton - 8, 20, kSideButton, kSideButton), kFlashOffImage, kFlashId));
  root->addSubview(pictureButton(Rect::make(w - kSideButton - 4, 20, kSideButton, kSideButton),
                                 "run_camera_overturn_icon", kOverturnId));
  auto frame = platform::ui::View::create(Rect::make(0, kTopBar, w, w));
  frame->setAccessibilityIdentifier(kFrameId);
  frame->setBackgroundColor(Color::black());
  // Clips to the square, so the focus indicator, which focusAnimation starts at 1.2 times its
  // size, does not draw over the bars after a tap near an edge.
  frame->layer()->setMasksToBounds(true);
  root->addSubview(frame);

  const double panel = kTopBar + w;
  // The controls are centred in the space left under the preview. On a 375 x 667 screen panel is
  // 439 and middle is 439 + 228 / 2 = 553, so the shutter covers y 518 to 588.
  const double middle = panel + (h - panel) / 2;
  auto shutter = platform::ui::Button::create(
      Rect::make((w - kShutterSide) / 2, middle - kShutterSide / 2, kShutterSide, kShutterSide));
  shutter->setAccessibilityIdentifier(kTakePhotoId);
  shutter->setBackgroundColor(screens::run::detail::rgb(250, 93, 37));
  shutter->layer()->setCornerRadius(kShutterSide / 2);
  shutter->layer()->setMasksToBounds(true);
  shutter->layer()->setBorderColor(Color::white());
  shutter->layer()->setBorderWidth(4);
  root->addSubview(shutter);
  // Centres the close button between the left edge and the shutter. With w = 375 this is (187.5 -
  // 35 - 44) / 2 = 54.25, which leaves 54.25 points on either side of it.
  const double sideX = (w / 2 - kShutterSide / 2 - kSideButton) / 2;
  root->addSubview(pictureButton(Rect::make(sideX, middle - kSideButton / 2 - 8, kSideButton, kSideButton),
                                 "run_camera_close_icon", kBackId));
  // The caption is 36 points wider than the button and starts 18 to its left, so both share a
  // centre. It begins 2 points below the button's lower edge.
  root->addSubview(caption(Rect::make(sideX - 18, middle + kSideButton / 2 - 6, kSideButton + 36, 16), kCloseId));
  // Mirrors the close button about the middle of the screen: 375 - 54.25 - 44 = 276.75.
  const double albumX = w - sideX - kSideButton;
  root->addSubview(pictureButton(Rect::make(albumX, middle - kSideButton / 2 - 8, kSideButton, kSideButton),
                                 "run_camera_album_icon", kAlbumId));
  root->addSubview(caption(Rect::make(albumX - 18, middle + kSideButton / 2 - 6, kSideButton + 36, 16), kAlbumLabelId));
  return root;
}

std::shared_ptr<const Image> KVRunCameraViewController::imageWithColor(const Color& color) {
  return screens::run::detail::imageWithColor(color, {1, 1});
}

void KVRunCameraViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  // The outlets are weak because the view tree owns the controls. One whose identifier is missing
  // from the layout stays empty, so users of these fields lock and test them.
  takePhotoBtn = outlet<platform::ui::Button>(root, kTakePhotoId);
  flashBtn = outlet<platform::ui::Button>(root, kFlashId);
  overturnBtn = outlet<platform::ui::Button>(root, kOverturnId);
  backBtn = outlet<platform::ui::Button>(root, kBackId);
  albumBtn = outlet<platform::ui::Button>(root, kAlbumId);
  cameraFrameView = outlet<platform::ui::View>(root, kFrameId);
  titleLbl = outlet<platform::ui::Label>(root, kTitleId);
  closeLbl = outlet<platform::ui::Label>(root, kCloseId);
  albumLbl = outlet<platform::ui::Label>(root, kAlbumLabelId);
  auto weak = weakSelfAs<KVRunCameraViewController>();
  // This helper is used only within viewDidLoad, so it may hold weak by reference; the button's
  // action outlives the call and copies it. A strong pointer in the action would let the button
  // keep its own controller alive.
  const auto on = [&weak](const std::weak_ptr<platform::ui::Button>& button, void (KVRunCameraViewController::*act)()) {
    if (auto shown = button.lock()) {
      shown->addAction([weak, act] {
        if (auto self = weak.lock()) (self.get()->*act)();
      });
    }
  };
  on(backBtn, &KVRunCameraViewController::onBackBtn);
  on(flashBtn, &KVRunCameraViewController::onFlashBtn);
  on(overturnBtn, &KVRunCameraViewController::onoOverturnBtn);
  on(takePhotoBtn, &KVRunCameraViewController::onTakePhotoBtn);
  on(albumBtn, &KVRunCameraViewController::onOpenPhotosBtn);

  // 1. Texts and the shutter's highlight.
  if (auto label = titleLbl.lock()) label->setText(runText("run_watermark_lbl_takePhoto"));
  if (auto label = closeLbl.lock()) label->setText(runText("run_watermark_lbl_close"));
  if (auto label = albumLbl.lock()) label->setText(runText("run_watermark_lbl_album"));
  // The shutter turns white while pressed; the corner mask from buildLayout keeps that image
  // round.
  if (auto shutter = takePhotoBtn.lock())
    shutter->setBackgroundImage(imageWithColor(Color::white()), ControlState::highlighted);

  // 2. and 3. The square preview as wide as the screen, the focus indicator
  // at its centre.
  auto frame = cameraFrameView.lock();
  const double side = platform::ui::Screen::main().bounds().size.width;
  // The session starts without a camera. attachCamera gives it an input and onoOverturnBtn
  // exchanges that input, while the preview layer stays bound to this one session.
  captureSession = platform::media::CaptureSession::create();
  captureSession->setSessionPreset(platform::media::kCaptureSessionPresetHigh);
  captureVideoPreviewLayer = platform::media::VideoPreviewLayer::layerWithSession(captureSession);
  captureVideoPreviewLayer->setVideoGravity(platform::media::VideoGravity::resizeAspectFill);
  captureVideoPreviewLayer->setFrame(Rect::make(0, 0, side, side));
  focusImgView = platform::ui::ImageView::create(Rect::make(0, 0, kFocusSide, kFocusSide));
  focusImgView->setImage(screens::run::detail::image(kFocusImage));
  focusImgView->setCenter({side / 2, side / 2});
  if (frame) {
    // The preview goes in first, so that the focus indicator lies above it.
    frame->layer()->addSublayer(captureVideoPreviewLayer);
    frame->addSubview(focusImgView);
  }

  // 4. The back camera and the still output. Not asked yet, the phone asks
  // the user, and the camera comes in once allowed.
  const std::vector<std::shared_ptr<CaptureDevice>> cameras = CaptureDevice::devices();
  if (!cameras.empty()) {
    // The first device is taken as the back camera here, and onoOverturnBtn takes the second as
    // the other one, so both methods rely on the order of devices().
    captureDevice = cameras.front();
    if (CaptureDevice::authorizationStatus() == AuthorizationStatus::notDetermined) {
      CaptureDevice::requestAccess([weak](bool granted) {
        if (!granted) return;
        // attachCamera reads the view and changes the session that the buttons also use, so it has
        // to run on the main queue. The screen may close before the user answers, hence the weak
        // pointer, locked only at that point.
        platform::mainQueue().async([weak] {
          if (auto self = weak.lock()) self->attachCamera();
        });
      });
    } else {
      attachCamera();
    }
    // The output joins the session without waiting for the user's consent, so only the input is
    // still to come. On a device with no camera it stays null, and onTakePhotoBtn handles that as
    // a missing connection.
    stillImageOutput = platform::media::StillImageOutput::create();
    stillImageOutput->outputSettings = {{platform::media::kVideoCodecKey, platform::media::kVideoCodecJPEG}};
    if (captureSession->canAddOutput(stillImageOutput)) captureSession->addOutput(stillImageOutput);
    using platform::media::CaptureVideoOrientation;
    using platform::ui::DeviceOrientation;
    const DeviceOrientation held = platform::ui::Orientation::deviceOrientation();
    if (held == DeviceOrientation::landscapeLeft) {
      captureVideoPreviewLayer->connection().videoOrientation = CaptureVideoOrientation::landscapeLeft;
    } else if (held == DeviceOrientation::landscapeRight) {
      captureVideoPreviewLayer->connection().videoOrientation = CaptureVideoOrientation::landscapeRight;
    }
  }

  // 5. Tap to focus.
  if (frame) {
    auto tap = platform::ui::TapGestureRecognizer::create();
    // The frame owns the recognizer, so a strong pointer to the frame inside the recognizer's
    // action would form a cycle and keep both alive.
    std::weak_ptr<platform::ui::View> weakFrame = frame;
    tap->addAction([weak, weakFrame](platform::ui::GestureRecognizer& recognizer) {
      auto self = weak.lock();
      auto shown = weakFrame.lock();
      if (self && shown && recognizer.state() == platform::ui::GestureRecognizer::State::ended) {
        self->tapped(recognizer.locationInView(shown.get()));
      }
    });
    frame->addGestureRecognizer(tap);
  }
}

void KVRunCameraViewController::attachCamera() {
  // The test for existing inputs makes a second call do nothing, so the session keeps the camera
  // it has.
  if (!captureDevice || !captureSession || !captureSession->inputs().empty()) return;
  base::Result<std::shared_ptr<platform::media::CaptureDeviceInput>> input =
      platform::media::CaptureDeviceInput::deviceInputWithDevice(captureDevice);
  // A camera that cannot be opened or added leaves the session without an input and the screen
  // open.
  if (!input.ok() || !captureSession->canAddInput(input.value())) return;
  captureSession->addInput(input.value());
  // Allowed while the screen shows: the preview starts now.
  if (isViewLoaded() && view()->window()) captureSession->startRunning();
}

void KVRunCameraViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // Full screen with its own bar.
  ui::hidePlatformBar(*this);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent,
                                                                   animated);
  // Needed on each appearance, as viewWillDisappear stops the session when the editor or the album
  // covers the screen.
  if (captureSession) captureSession->startRunning();
  if (auto flash = flashBtn.lock()) {
    // No camera at all counts as not back, so the flash button is hidden then too. Its image is
    // read from the device's own flash mode and not from the last tap.
    const bool back = captureDevice && captureDevice->position() == CaptureDevicePosition::back;
    flash->setHidden(!back);
    if (captureDevice && captureDevice->hasFlash()) setFlashImage(captureDevice->flashMode() == CaptureFlashMode::on);
  }
  (void)avAuthorizationStatus();
  // Frees the shutter on return, whatever became of a still begun before the screen went away.
  isCapturingImage = false;
  // An existing place is kept, so coming back to the camera starts no new lookup. Share info
  // without a start location leaves realPlace null; the next appearance tries again, and placeText
  // gives an empty string meanwhile.
  if (!realPlace) {
    if (std::optional<platform::location::Location> start = screens::run::detail::shareLocation(shareInfo_)) {
      realPlace = KVRealPlace::initWithLocation(*start);
    }
  }
}

void KVRunCameraViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  if (captureSession) captureSession->stopRunning();
}

void KVRunCameraViewController::onBackBtn() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVRunCameraViewController::setFlashImage(bool on) {
  auto flash = flashBtn.lock();
  if (!flash) return;
  flash->setImage(screens::run::detail::image(on ? kFlashOnImage : kFlashOffImage), ControlState::normal);
}

void KVRunCameraViewController::onFlashBtn() {
  if (!captureDevice || !captureDevice->hasFlash()) return;
  const bool active = captureDevice->flashMode() == CaptureFlashMode::on;
  // A camera that cannot be locked keeps its flash, and the button its look.
  if (!captureDevice->lockForConfiguration().ok()) return;
  // The old mode was read before any change, so flash, torch, image and selected state all turn
  // the same way. The two mode setters need the configuration lock taken above, and the unlock at
  // the end must stay paired with it.
  captureDevice->setFlashMode(active ? CaptureFlashMode::off : CaptureFlashMode::on);
  captureDevice->setTorchMode(active ? CaptureTorchMode::off : CaptureTorchMode::on);
  setFlashImage(!active);
  if (auto flash = flashBtn.lock()) flash->setSelected(!active);
  captureDevice->unlockForConfiguration();
}

void KVRunCameraViewController::onoOverturnBtn() {
  // Changing cameras during a capture would remove the input the pending still is being taken
  // from, so the tap is ignored until stillTaken has run.
  if (!avAuthorizationStatus() || isCapturingImage || !captureDevice || !captureSession) return;
  const std::vector<std::shared_ptr<CaptureDevice>> cameras = CaptureDevice::devices();
  std::shared_ptr<CaptureDevice> next;
  if (captureDevice->position() == CaptureDevicePosition::back) {
    // With a single camera nothing changes, not even the flash button.
    if (cameras.size() < 2) return;
    if (auto flash = flashBtn.lock()) flash->setHidden(true);
    // The light is put out before the back camera is left, because the button that could switch it
    // off is hidden for the front one.
    if (captureDevice->hasFlash() && captureDevice->flashMode() == CaptureFlashMode::on &&
        captureDevice->lockForConfiguration().ok()) {
      captureDevice->setFlashMode(CaptureFlashMode::off);
      captureDevice->setTorchMode(CaptureTorchMode::off);
      setFlashImage(false);
      if (auto flash = flashBtn.lock()) flash->setSelected(false);
      captureDevice->unlockForConfiguration();
    }
    next = cameras[1];
  } else {
    if (cameras.empty()) return;
    if (auto flash = flashBtn.lock()) flash->setHidden(false);
    next = cameras.front();
  }
  base::Result<std::shared_ptr<platform::media::CaptureDeviceInput>> input =
      platform::media::CaptureDeviceInput::deviceInputWithDevice(next);
  // The new input is made before the old one is removed, so a camera that fails to open leaves the
  // session with its present input.
  if (!input.ok()) return;
  // Changes between begin and commit take effect together, so the running session does not pass
  // through a state without a camera.
  captureSession->beginConfiguration();
  // This is a copy, so the removals cannot alter the list while the loop walks it.
  const std::vector<std::shared_ptr<platform::media::CaptureDeviceInput>> inputs = captureSession->inputs();
  for (const auto& old : inputs) captureSession->removeInput(old);
  if (captureSession->canAddInput(input.value())) captureSession->addInput(input.value());
  captureSession->commitConfiguration();
  captureDevice = next;
}

void KVRunCameraViewController::tapped(const platform::ui::Point& point) {
  auto frame = cameraFrameView.lock();
  // A camera without autofocus or a selectable focus point ignores the tap altogether, so the
  // indicator does not move for it either.
  if (!frame || !captureDevice || !captureDevice->isFocusPointOfInterestSupported() ||
      !captureDevice->isFocusModeSupported(platform::media::CaptureFocusMode::autoFocus)) {
    return;
  }
  const platform::ui::Size size = focusImgView->frame().size;
  const platform::ui::Size room = frame->bounds().size;
  // Centres the indicator on the tap along one axis but keeps it inside the frame. With extent 160
  // and limit 375, a tap at 200 gives 120; a tap at 350 would reach 430 and gives 375 - 160 = 215;
  // a tap at 50 gives max(0, -30) = 0.
  const auto place = [](double at, double extent, double limit) {
    return at + extent / 2 > limit ? limit - extent : std::max(0.0, at - extent / 2);
  };
  focusAnimation(Rect::make(place(point.x, size.width, room.width), place(point.y, size.height, room.height),
                            size.width, size.height));
  if (!captureDevice->lockForConfiguration().ok()) return;
  const double side = platform::ui::Screen::main().bounds().size.width;
  captureDevice->setFocusMode(platform::media::CaptureFocusMode::autoFocus);
  captureDevice->setFocusPointOfInterest({point.x / side, point.y / side});
  captureDevice->unlockForConfiguration();
}

void KVRunCameraViewController::focusAnimation(const Rect& target) {
  Rect from = focusImgView->frame();
  // Enlarges the present frame about its centre: 160 points at origin 100 become 192 at 84. From
  // there the indicator fades in while it shrinks to the target. The factor does not build up over
  // several taps, because tapped reads the size before this step and the animation ends at that
  // size.
  from = Rect::make(from.origin.x - from.size.width * 0.1, from.origin.y - from.size.height * 0.1,
                    from.size.width * 1.2, from.size.height * 1.2);
  focusImgView->setAlpha(0);
  focusImgView->setFrame(from);
  std::weak_ptr<platform::ui::ImageView> focus = focusImgView;
  platform::ui::View::animate(kFocusDuration, [focus, target] {
    if (auto shown = focus.lock()) {
      shown->setAlpha(1);
      shown->setFrame(target);
    }
  });
}

// True means not refused, rather than granted: it is also returned while the user has not been
// asked. viewWillAppear ignores the result and calls this for the alert alone.
bool KVRunCameraViewController::avAuthorizationStatus() {
  if (!refused(CaptureDevice::authorizationStatus())) return true;
  raiseRefusal("run_watermark_alertMessage_canNotStart_camera");
  return false;
}

void KVRunCameraViewController::raiseRefusal(const char* messageKey) {
  // The answer comes back to alertViewClickedButtonAtIndex, where index 1 is the settings button,
  // listed here after cancel. The delegate is passed weakly, so an open alert does not keep the
  // screen alive.
  KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      "", runText(messageKey), weakSelfAs<KVRunCameraViewController>(), runText("run_watermark_alertBtn_cancel"),
      {runText("run_watermark_alertBtn_settings")})
      ->show();
}

void KVRunCameraViewController::alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) {
  alertView.dismissWithClickedButtonIndexAnimated(buttonIndex, true);
  if (buttonIndex == 1) {
    platform::ui::Application::sharedApplication().openURL(KVPhotoLibraryViewController::kOpenSettingsURLString);
  }
}

std::optional<KVRunCameraViewController::SquarePhoto> KVRunCameraViewController::squarePhotoFromStill(
    std::string_view jpeg, bool frontCamera) {
  // Called on the capture queue, which is why this function is static and works from its arguments
  // alone.
  base::Result<Image> still = Image::fromCameraStillData(jpeg, 1);
  if (!still.ok()) return std::nullopt;
  const int w = still.value().pixelWidth(), h = still.value().pixelHeight();
  // The middle of the longer side is kept: a 4032 x 3024 still gives side 3024, cut at (504, 0).
  // When the difference is odd, integer division makes the far end lose one pixel more than the
  // near end.
  const int side = std::min(w, h);
  base::Result<Image> square = squareOf(still.value(), (w - side) / 2, (h - side) / 2, side);
  if (!square.ok()) return std::nullopt;
  Image photo = std::move(square).value();
  Image album = photo;
  // The pixels stay as the camera stored them, and the orientation tag alone turns them for
  // display. The copy is made before tagging, so both pictures share the same cut; for the back
  // camera their tags are equal too.
  photo.setOrientation(frontCamera ? Image::Orientation::leftMirrored : Image::Orientation::right);
  album.setOrientation(frontCamera ? Image::Orientation::rightMirrored : Image::Orientation::right);
  return SquarePhoto{std::make_shared<const Image>(std::move(photo)), std::make_shared<const Image>(std::move(album))};
}

void KVRunCameraViewController::onTakePhotoBtn() {
  if (!avAuthorizationStatus() || isCapturingImage) return;
  // Set before the request, so a second tap is turned away above. stillTaken clears it, or the
  // branch below when no request can be made.
  isCapturingImage = true;
  std::shared_ptr<platform::media::CaptureConnection> connection =
      stillImageOutput ? stillImageOutput->connectionWithMediaType(platform::media::MediaType::video) : nullptr;
  if (!connection) {
    // No still can come, so none is waited for.
    isCapturingImage = false;
    return;
  }
  // Noted now on the main thread, because the completion runs on the capture queue and should not
  // read captureDevice there.
  const bool front = captureDevice && captureDevice->position() == CaptureDevicePosition::front;
  auto weak = weakSelfAs<KVRunCameraViewController>();
  stillImageOutput->captureStillImageAsynchronouslyFromConnection(
      connection, [weak, front](std::optional<std::string> jpeg, std::optional<base::Error>) {
        // On the capture queue: the picture is cut here, the screen is
        // touched only on the main queue.
        std::optional<SquarePhoto> photo;
        // Missing or unusable data leaves photo empty. The empty result is still sent to the main
        // queue, because stillTaken has to clear isCapturingImage in that case too.
        if (jpeg) photo = squarePhotoFromStill(*jpeg, front);
        platform::mainQueue().async([weak, photo = std::move(photo)] {
          if (auto self = weak.lock()) self->stillTaken(photo);
        });
      });
}

std::string KVRunCameraViewController::placeText() const {
  // Empty until the lookup has produced a text, so a photo taken quickly goes on without a place.
  return realPlace && realPlace->locationStr() ? *realPlace->locationStr() : std::string();
}

void KVRunCameraViewController::stillTaken(const std::optional<SquarePhoto>& photo) {
  // Cleared before the photo is tested, so a failed still frees the shutter as well.
  isCapturingImage = false;
  if (!photo) return;
  // Saved ahead of the branch below, so the album gets its copy for both kinds of use.
  platform::media::PhotoLibrary::sharedPhotoLibrary().saveImageToSavedPhotosAlbum(*photo->albumCopy);
  auto navigation = navigationController();
  if (cameraType != 0) {
    base::NotificationCenter::defaultCenter().postNotificationNameObject(
        KVCropPictureViewController::kNotificationCameraImageGet, photo->photo);
    if (navigation) navigation->popViewControllerAnimated(true);
    return;
  }
  std::shared_ptr<ViewController> editor = ui::makeScreen(KVCropPictureViewController::kWatermarkEditorClassName,
                                                          "KVRunCameraViewController: no watermark editor");
  if (!editor) return;
  // The editor is made from its class name, so whether it accepts these inputs can be checked only
  // at run time. A class that does not is logged and not pushed.
  auto* inputs = dynamic_cast<KVMakeWatermarkInputs*>(editor.get());
  if (!inputs) {
    platform::Console::write(std::string("KVRunCameraViewController: no watermark editor: ") + editor->className());
    return;
  }
  // The inputs are set before the push, so they are in place when the editor appears. The place is
  // the text known at this moment.
  inputs->setSquareImg(photo->photo);
  inputs->setShareInfo(screens::run::detail::shareInfoJson(shareInfo_));
  inputs->setLocationStr(placeText());
  if (navigation) navigation->pushViewController(editor, true);
}

void KVRunCameraViewController::onOpenPhotosBtn() {
  // The album has a permission of its own, so it can be opened where the camera is refused. A user
  // who has not been asked yet is let through to the fetch.
  if (refused(platform::media::PhotoLibrary::sharedPhotoLibrary().authorizationStatus())) {
    raiseRefusal("run_watermark_alertMessage_canNotStart");
    return;
  }
  preparePhotos();
}

void KVRunCameraViewController::preparePhotos() {
  platform::media::FetchOptions options;
  options.sort = platform::media::FetchOptions::Sort::creationDateDescending;
  platform::media::AssetFetchResultPtr photos =
      platform::media::PhotoLibrary::sharedPhotoLibrary().fetchAssetsWithMediaTypeOptions(
          platform::media::MediaType::image, options);
  // With no result or no pictures nothing opens and the camera stays on screen. Otherwise the
  // result is kept in the field from which pushChosePhotoVC hands it to the grid.
  if (!photos || photos->count() == 0) return;
  assetsFetchResults = std::move(photos);
  pushChosePhotoVC();
}

void KVRunCameraViewController::pushChosePhotoVC() {
  auto navigation = navigationController();
  if (!navigation) return;
  // Both album screens receive one of two purposes: type 0 stays 0, and another type, such as 3,
  // becomes 1. The place text goes along for purpose 0 alone.
  const long purpose = cameraType == 0 ? 0 : 1;
  const std::string place = cameraType == 0 ? placeText() : std::string();
  const base::json info = screens::run::detail::shareInfoJson(shareInfo_);
  auto grid = std::make_shared<KVChosePhotoViewController>();
  auto list = std::make_shared<KVPhotoLibraryViewController>();
  grid->setChosePhotoType(purpose);
  list->setPhotoLibraryType(purpose);
  grid->setLocationStr(place);
  list->setLocationStr(place);
  grid->setShareInfo(info);
  list->setShareInfo(info);
  grid->setAssetsFetchResults(assetsFetchResults);
  grid->setAlbumTitleStr(runText("run_watermark_lbl_photos"));
  navigation->pushViewController(grid, true);
  // Back from the grid shows the album list, and back from there the camera.
  std::vector<std::shared_ptr<ViewController>> stack = navigation->viewControllers();
  auto at = std::find(stack.begin(), stack.end(), grid);
  if (at == stack.end()) return;
  // With a stack of detail, camera, grid, at points to the grid, and inserting there gives detail,
  // camera, list, grid. This has to follow the push, as the grid is not in the stack before it. No
  // animation is asked for, because only what lies beneath the visible grid changes.
  stack.insert(at, list);
  navigation->setViewControllers(stack, false);
}
