#pragma once

#include <memory>
#include <string>

#include "base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/ScreenNames.h"
#include "screens/common/KVSquareImageScrollView.h"

namespace platform::graphics {
class Image;
}

// What the crop hands the run photo watermark editor. The editor belongs to
// the run screens: the crop makes it by its class name,
// "KVMakeWatermarkViewController", from platform::ui::ClassRegistry, and the
// made controller takes the inputs through this interface.
class KVMakeWatermarkInputs {
 public:
  virtual ~KVMakeWatermarkInputs() = default;
  virtual void setShareInfo(const base::json& shareInfo) = 0;
  virtual void setSquareImg(std::shared_ptr<const platform::graphics::Image> image) = 0;
  virtual void setLocationStr(const std::string& location) = 0;
};

// The last step of the photo picker: the chosen photo in a movable,
// zoomable square as wide as the screen. Next takes the visible square: for
// a run watermark (purpose 0) to the watermark editor, pushed; for an
// avatar (any other purpose) it is posted as the object of
// "kNotificationCameraImageGet" (a std::shared_ptr<const Image>) and the
// screen pops to the first form of the stack from the bottom that takes
// avatars (the profile form "KVProfileDetailViewController" or the family
// member editor "KVFamilyProfileViewController"), staying when there is
// none. Main thread only.
class KVCropPictureViewController : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVCropPictureViewController, KVBaseViewController)
  static constexpr const char* kNotificationCameraImageGet = "kNotificationCameraImageGet";
  static constexpr const char* kWatermarkEditorClassName = ui::screen::KVMakeWatermarkViewController;
  static constexpr const char* kProfileFormClassName = ui::screen::KVProfileDetailViewController;
  static constexpr const char* kMemberEditorClassName = ui::screen::KVFamilyProfileViewController;

  KVCropPictureViewController();

  // Inputs, before the screen is shown.
  const std::shared_ptr<const platform::graphics::Image>& squareImg() const { return squareImg_; }
  void setSquareImg(std::shared_ptr<const platform::graphics::Image> image) { squareImg_ = std::move(image); }
  long cropPhotoType() const { return cropPhotoType_; }
  void setCropPhotoType(long type) { cropPhotoType_ = type; }
  const std::string& locationStr() const { return locationStr_; }
  void setLocationStr(std::string location) { locationStr_ = std::move(location); }
  const base::json& shareInfo() const;
  void setShareInfo(const base::json& shareInfo);

  // Outlets, made when the view loads.
  std::shared_ptr<KVSquareImageScrollView> sqImgView;
  std::shared_ptr<platform::ui::Label> titleLbl;
  std::shared_ptr<platform::ui::Button> nextBtn;
  std::shared_ptr<platform::ui::Button> backBtn;

  void loadView() override;
  void viewWillAppear(bool animated) override;

  void onBackBtn();
  void onNextBtn();

 private:
  std::shared_ptr<const platform::graphics::Image> squareImg_;
  long cropPhotoType_ = 0;
  std::string locationStr_;
  std::shared_ptr<const base::json> shareInfo_;
};
