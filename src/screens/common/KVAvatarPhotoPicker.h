#pragma once

#include <memory>

#include "platform/media/FetchResult.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/dialogs/KVAlertView.h"

namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui

// Where a form that shows an avatar (the profile form, the family member
// editor) gets a new photo: the sheet (tag 99: "profileDetail_takePhoto",
// "profileDetail_selectPhoto", cancel), the camera screen made by class name
// with camera type 1, or the album path: the photo-library permission (a
// restricted or denied library shows the settings alert, tag 100, and
// nothing else), then every image newest first and, when there is one, the
// photo grid pushed with the album list slid in below it, both for the
// avatar purpose. The photo itself comes back to the form through
// "kNotificationCameraImageGet" (the camera, or the crop after the grid).
// Only the photo library of system 8 and later is built here. Main thread.
class KVAvatarPhotoPicker : public KVActionSheetDelegate,
                            public KVAlertViewDelegate,
                            public std::enable_shared_from_this<KVAvatarPhotoPicker> {
 public:
  static constexpr long kSheetTag = 99;
  static constexpr long kSettingsAlertTag = 100;
  // The photo grid's and album list's purpose: an avatar.
  static constexpr long kAvatarPurpose = 1;
  // The camera screen's type that hands the photo to its caller.
  static constexpr uint64_t kCameraTypePhotoForCaller = 1;
  static constexpr const char* kNotificationCameraImageGet = "kNotificationCameraImageGet";
  static constexpr const char* kSettingsURLString = "app-settings:";

  // For the form whose navigation stack the screens go on (held weakly).
  static std::shared_ptr<KVAvatarPhotoPicker> forForm(std::weak_ptr<platform::ui::ViewController> form);

  // changeIcon: the sheet over `view`.
  void changeIcon(const std::shared_ptr<platform::ui::View>& view);
  // Choice 0: the camera screen, pushed; nothing when its class is missing.
  void pushCameraViewController();
  // Choice 1.
  void pushPhotoChoseViewControllerAndInsertPhotoLibrary();
  // The image assets newest first; whether there was one (then the grid opens).
  bool preparePhotos();
  void pushChosePhotoVC();

  const platform::media::AssetFetchResultPtr& assetsFetchResults() const { return assetsFetchResults_; }

  void actionSheetClickedButtonAtIndex(KVActionSheet& actionSheet, long buttonIndex) override;
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

 private:
  KVAvatarPhotoPicker() = default;

  std::weak_ptr<platform::ui::ViewController> form_;
  platform::media::AssetFetchResultPtr assetsFetchResults_;
};
