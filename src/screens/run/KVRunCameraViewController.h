#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/CaptureSession.h"
#include "platform/media/FetchResult.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "screenapi/KVRunCameraInputs.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"

class KVRealPlace;

// The application's still camera: a square, aspect-filled preview of the
// back or front camera, focus where the preview is tapped, flash and torch
// together, one square photo or the photo album instead. For camera type 0
// (a run photo) the photo goes to the watermark editor with the run's share
// info and the place of its start, looked up once; for any other type it is
// posted as "kNotificationCameraImageGet" and the camera closes. A refused
// camera or album raises an alert whose second button opens the settings.
// From the interface file "KVRunCameraViewController". Main thread; the
// still arrives on the capture queue and is handled on the main queue.
class KVRunCameraViewController : public KVBaseViewController, public KVRunCameraInputs, public KVAlertViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVRunCameraViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVRunCameraViewController";
  static constexpr const char* kBackId = "run.camera.back";
  static constexpr const char* kFlashId = "run.camera.flash";
  static constexpr const char* kOverturnId = "run.camera.overturn";
  static constexpr const char* kTakePhotoId = "run.camera.takePhoto";
  static constexpr const char* kAlbumId = "run.camera.album";
  static constexpr const char* kFrameId = "run.camera.frame";
  static constexpr const char* kTitleId = "run.camera.title";
  static constexpr const char* kCloseId = "run.camera.close";
  static constexpr const char* kAlbumLabelId = "run.camera.albumLabel";
  static constexpr const char* kFlashOnImage = "appbar_run_flashlight_close_icon";
  static constexpr const char* kFlashOffImage = "appbar_run_photo_flashlight_icon";
  static constexpr const char* kFocusImage = "focus_point";
  static constexpr double kFocusSide = 160;
  static constexpr double kFocusDuration = 0.5;

  KVRunCameraViewController() : KVBaseViewController(kNibName) {}
  ~KVRunCameraViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void setShareInfo(const ShareInfo& shareInfo) override { shareInfo_ = shareInfo; }
  void setType(uint64_t type) override { cameraType = static_cast<int64_t>(type); }
  const ShareInfo& shareInfo() const { return shareInfo_; }

  int64_t cameraType = 0;
  std::shared_ptr<KVRealPlace> realPlace;
  bool isCapturingImage = false;
  std::shared_ptr<platform::media::CaptureSession> captureSession;
  std::shared_ptr<platform::media::StillImageOutput> stillImageOutput;
  std::shared_ptr<platform::media::CaptureDevice> captureDevice;
  std::shared_ptr<platform::media::VideoPreviewLayer> captureVideoPreviewLayer;
  std::shared_ptr<platform::ui::ImageView> focusImgView;
  platform::media::AssetFetchResultPtr assetsFetchResults;

  // Outlets, connected when the view loads.
  std::weak_ptr<platform::ui::Button> takePhotoBtn, flashBtn, overturnBtn, backBtn, albumBtn;
  std::weak_ptr<platform::ui::View> cameraFrameView;
  std::weak_ptr<platform::ui::Label> titleLbl, closeLbl, albumLbl;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void onBackBtn();
  void onFlashBtn();
  void onoOverturnBtn();
  void onTakePhotoBtn();
  void onOpenPhotosBtn();
  // A tap at `point` of the camera frame view.
  void tapped(const platform::ui::Point& point);
  void focusAnimation(const platform::ui::Rect& target);
  // Whether the camera may be used; raises the refusal alert when not.
  bool avAuthorizationStatus();
  void preparePhotos();
  void pushChosePhotoVC();
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;
  // A 1 x 1 point image of the colour.
  static std::shared_ptr<const platform::graphics::Image> imageWithColor(const platform::graphics::Color& color);

  // The photo a still gives: the centred square of its bitmap, its side the
  // shorter one, tagged to show upright; the album's copy differs for the
  // front camera (mirrored the other way). None for data that is not a
  // camera still within the camera's limits.
  struct SquarePhoto {
    std::shared_ptr<const platform::graphics::Image> photo;
    std::shared_ptr<const platform::graphics::Image> albumCopy;
  };
  static std::optional<SquarePhoto> squarePhotoFromStill(std::string_view jpeg, bool frontCamera);

 private:
  // The current camera as the session's input, once it may be used.
  void attachCamera();
  void setFlashImage(bool on);
  void raiseRefusal(const char* messageKey);
  void stillTaken(const std::optional<SquarePhoto>& photo);
  std::string placeText() const;

  ShareInfo shareInfo_;
};
