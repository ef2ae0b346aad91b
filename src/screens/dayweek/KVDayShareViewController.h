#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "screens/dayweek/detail/ShareCardController.h"
#include "social/ZRSocialHandlerProtocol.h"

class KVDayModel;

// One day of the day detail as a card to share: avatar, date and nickname,
// the day's sentence, its steps with the share of users beaten (the server's
// rank of this day: "-" until it arrives), its sleep, and the day's histogram
// over a gradient. Five buttons share the card's picture (567 points, or 667
// with the QR strip while it is taken) through the hub; a platform whose app
// is missing gets the HUD "请先安装%@" with its name. Layout from the
// interface file named after the class; filled once when the view loads.
// Main thread.
class KVDayShareViewController : public screens::dayweek::ShareCardController, public ZRSocialShareImageProtocol {
 public:
  // The class chain runs on through KVBaseViewController: the card base adds no class name.
  UI_CONTROLLER_CLASS(KVDayShareViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVDayShareViewController";
  static constexpr const char* kShareEvent = "DayDetailShareWidget";

  KVDayShareViewController() : ShareCardController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  void setDayModel(std::shared_ptr<const KVDayModel> model) { dayModel = std::move(model); }
  void isInstallSocial();
  void setTitleLabel();
  Text stepsAttributedString() const;
  Text sleepAttributedString() const;

  void WXShareButtonTouch();
  void WXFriendShareButtonTouch();
  void WBShareButtonTouch();
  void QQShareButtonTouch();
  void QQSpaceShareButtonTouch();
  void socialShareWithPlatFormShareScene(uint64_t platform, uint64_t scene);

  // The image content the hub asks for while it shares.
  std::string zrShareImageWithTitle() override;
  std::optional<base::Bytes> zrShareImageWithImageData() override;
  std::string zrShareImageWithDescription() override { return ""; }
  std::string zrShareImageWithWebpageUrl() override;

  std::shared_ptr<const KVDayModel> dayModel;

  // Outlets besides the frame's.
  std::shared_ptr<platform::ui::ImageView> QRImageVIew;
  std::shared_ptr<platform::ui::Label> stepsNumLabel, percentLabel, sleepTimeLabel, sleepDurationLabel,
      QRRemindTitleLable;
  std::shared_ptr<platform::ui::Button> WXShareButton, WXFriendShareButton, WBShareButton, QQShareButton, QZShareButton;
  std::shared_ptr<platform::ui::LayoutConstraint> HeadImageBGViewConstraint;

 protected:
  // The five buttons spread over their bar.
  void viewDidLayoutSubviews() override;
  void connectOutlets() override;
  bool outletsConnected() const override;
  void connectActions() override;
  void fillCard() override;

 private:
  void showPercent(const std::string& percent);
};
