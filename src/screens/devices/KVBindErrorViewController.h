#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "screenapi/KVBindErrorEmbedding.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// Why binding a device failed and the way out: search again, switch
// Bluetooth on, get help or skip. One type (KVBindErrorType) chooses what
// shows: 0 hides the whole screen, 1 and 2 the not-supported panel, 3 to 8
// the common panel with its usage event logged once per change. The scale
// search switches it to its scale texts (types 3, 4, 6 and 8). Its views come
// from the interface file "KVBindErrorViewController"; a host embeds it over
// its whole view (addToViewInViewController). Main thread only.
class KVBindErrorViewController : public KVBaseViewController, public KVBindErrorEmbedding {
 public:
  UI_CONTROLLER_CLASS(KVBindErrorViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVBindErrorViewController";
  // Accessibility identifiers of the interface file's parts.
  static constexpr const char* kCommonPanelId = "bindError.common";
  static constexpr const char* kTitleId = "bindError.title";
  static constexpr const char* kInfoId = "bindError.info";
  static constexpr const char* kTipId = "bindError.tip";
  static constexpr const char* kIconId = "bindError.icon";
  static constexpr const char* kResolveId = "bindError.resolve";
  static constexpr const char* kResolveLabelId = "bindError.resolveLabel";
  static constexpr const char* kSkipId = "bindError.skip";
  static constexpr const char* kSkipLabelId = "bindError.skipLabel";
  static constexpr const char* kHelpId = "bindError.help";
  static constexpr const char* kHelpLabelId = "bindError.helpLabel";
  static constexpr const char* kUnsupportedPanelId = "bindError.unsupported";
  static constexpr const char* kUnsupportedImageId = "bindError.unsupportedImage";
  static constexpr const char* kUnsupportedTitleId = "bindError.unsupportedTitle";
  static constexpr const char* kUnsupportedSubtitleId = "bindError.unsupportedSubtitle";
  static constexpr const char* kOKId = "bindError.ok";
  // The skip label's text in the band variant, from the interface file.
  static constexpr const char* kBandSkipKey = "bindError_skip";

  KVBindErrorViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<KVBindErrorViewController> initWithBindErrorType(int64_t type);
  // The interface file.
  static std::shared_ptr<platform::ui::View> buildLayout();

  int64_t type() const override { return type_; }
  void setType(int64_t type) override;
  bool isScaleError() const { return isScaleError_; }
  void setIsScaleError(bool scale) override { isScaleError_ = scale; }
  int64_t tooManyDevicesReason() const { return tooManyDevicesReason_; }
  void setTooManyDevicesReason(int64_t reason) override { tooManyDevicesReason_ = reason; }
  void setDelegate(std::weak_ptr<KVBindErrorViewControllerDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }
  void addToViewInViewController(const std::shared_ptr<platform::ui::View>& container,
                                 const std::shared_ptr<platform::ui::ViewController>& host) override;

  void buttonResolveSolutionTapped(platform::ui::Button* sender);
  void buttonSkipBindTapped(platform::ui::Button* sender);
  void buttonGetHelpTapped(platform::ui::Button* sender);
  void configureViewsAccordingToErrorType();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::ui::View> commonPanel, unsupportedPanel;
  std::shared_ptr<platform::ui::Label> labelTitle, labelInfo, labelTip, labelResolve, labelSkip, labelGetHelp;
  std::shared_ptr<platform::ui::Label> labelUnsupportedTitle, labelUnsupportedSubtitle;
  std::shared_ptr<platform::ui::ImageView> imageViewIcon, imageViewUnsupported;
  std::shared_ptr<platform::ui::Button> buttonResolve, buttonSkip, buttonGetHelp, buttonOK;

 private:
  void connectOutlets();
  void setMultiLine(const std::shared_ptr<platform::ui::Label>& label, const std::string& text);
  void configureCommonPanel();

  int64_t type_ = KVBindErrorTypeNone;
  bool isScaleError_ = false;
  int64_t tooManyDevicesReason_ = 0;
  std::weak_ptr<KVBindErrorViewControllerDelegate> delegate_;
};
