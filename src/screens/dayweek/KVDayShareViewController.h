#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "social/ZRSocialHandlerProtocol.h"
#include "ui/navigation/KVBaseViewController.h"

class KVDayModel;

namespace platform::ui {
class Button;
class ImageView;
class Label;
class LayoutConstraint;
class ScrollView;
class View;
}  // namespace platform::ui

// One day of the day detail as a card to share: avatar, date and nickname,
// the day's sentence, its steps with the share of users beaten (the server's
// rank of this day: "-" until it arrives), its sleep, and the day's histogram
// over a gradient. Five buttons share the card's picture (567 points, or 667
// with the QR strip while it is taken) through the hub; a platform whose app
// is missing gets the HUD "请先安装%@" with its name. Layout from the
// interface file named after the class; filled once when the view loads.
// Main thread.
class KVDayShareViewController : public KVBaseViewController, public ZRSocialShareImageProtocol {
 public:
  UI_CONTROLLER_CLASS(KVDayShareViewController, KVBaseViewController)
  using Text = platform::graphics::AttributedString;
  static constexpr const char* kNibName = "KVDayShareViewController";
  static constexpr const char* kShareEvent = "DayDetailShareWidget";

  static std::shared_ptr<platform::ui::View> buildLayout();

  void setDayModel(std::shared_ptr<const KVDayModel> model) { dayModel = std::move(model); }
  void scrollEnable();
  void isInstallSocial();
  void setTitleLabel();
  Text stepsAttributedString() const;
  Text sleepAttributedString() const;
  static Text spaceAttributedString();

  void WXShareButtonTouch();
  void WXFriendShareButtonTouch();
  void WBShareButtonTouch();
  void QQShareButtonTouch();
  void QQSpaceShareButtonTouch();
  void closeButtonTouch();
  void socialShareWithPlatFormShareScene(uint64_t platform, uint64_t scene);

  // The image content the hub asks for while it shares.
  std::string zrShareImageWithTitle() override;
  std::optional<base::Bytes> zrShareImageWithImageData() override;
  std::string zrShareImageWithDescription() override { return ""; }
  std::string zrShareImageWithWebpageUrl() override;

  std::shared_ptr<const KVDayModel> dayModel;

  // Outlets.
  std::shared_ptr<platform::ui::ScrollView> scrollView;
  std::shared_ptr<platform::ui::View> contentView, histogramView, QRView;
  std::shared_ptr<platform::ui::ImageView> userImageView, QRImageVIew;
  std::shared_ptr<platform::ui::Label> userNameAndTimeLabel, firstTitleLabel, secondTitleLabel, stepsNumLabel,
      percentLabel, sleepTimeLabel, sleepDurationLabel, QRRemindTitleLable;
  std::shared_ptr<platform::ui::Button> WXShareButton, WXFriendShareButton, WBShareButton, QQShareButton, QZShareButton,
      closeButton;
  std::shared_ptr<platform::ui::LayoutConstraint> contentViewHeightConstraint, HeadImageViewConstraint,
      HeadImageBGViewConstraint, userNameLabelConstraint, firstLabelConstraint, seperateViewConstraint,
      cellViewConstraint, histogramVIewConstraint, scrollViewBottomConstraint;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  // The card closes with its own button: the navigation bar is hidden while it shows.
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  void connectOutlets();
  void fillCard();
  void showPercent(const std::string& percent);
};
