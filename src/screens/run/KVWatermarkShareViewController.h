#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "social/ZRSocialHandlerProtocol.h"
#include "ui/navigation/KVBaseViewController.h"

// The signed run photo and five share buttons: WeChat, Moments, Weibo, QQ and
// a fifth that is QZone in region China and Facebook elsewhere. A platform
// whose app is missing is greyed (still tappable: a tap shows the
// please-install message). A share goes through the hub with this screen as
// the image content; its start counts as a use of the share widget and
// earns the two share missions. Back returns to the run detail beneath the
// editor and the camera. From the interface file
// "KVWatermarkShareViewController". Main thread.
class KVWatermarkShareViewController : public KVBaseViewController, public ZRSocialShareImageProtocol {
 public:
  UI_CONTROLLER_CLASS(KVWatermarkShareViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVWatermarkShareViewController";
  static constexpr const char* kBackId = "run.watermarkShare.back";
  static constexpr const char* kTitleId = "run.watermarkShare.title";
  static constexpr const char* kScrollId = "run.watermarkShare.scroll";
  static constexpr const char* kContentId = "run.watermarkShare.content";
  static constexpr const char* kPhotoId = "run.watermarkShare.photo";
  // The buttons' tags, left to right.
  static constexpr long kWeChatTag = 9111030;
  static constexpr long kMomentsTag = 9111031;
  static constexpr long kWeiboTag = 9111032;
  static constexpr long kQQTag = 9111033;
  static constexpr long kFifthTag = 9111034;
  static constexpr const char* kMissingTitleHex = "FFFFFF";
  static constexpr double kMissingTitleAlpha = 0.36;

  KVWatermarkShareViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  // What a button's tag shares to; an unknown tag shares to WeChat's chat
  // with no name.
  struct Target {
    uint64_t platform;
    uint64_t scene;
    std::string nameKey;
    bool operator==(const Target&) const = default;
  };
  static Target targetOfTag(long tag, bool regionChina);
  // The localised name of the tag's platform; empty for an unknown tag.
  static std::string platformNameOfTag(long tag, bool regionChina);

  std::shared_ptr<const platform::graphics::Image> image;

  // Outlets, connected when the view loads; the buttons and icons by tag.
  std::weak_ptr<platform::ui::Button> shareWeChat, shareWeChatFriend, shareWeiBo, shareQQ, shareQQZone, backBtn;
  std::weak_ptr<platform::ui::ImageView> weChatImgView, friendsImgView, weiboImgView, qqImgView, fbOrQZoneImageView;
  std::weak_ptr<platform::ui::ImageView> shareImgView;
  std::weak_ptr<platform::ui::ScrollView> scrollView;
  std::weak_ptr<platform::ui::View> contentView;
  std::weak_ptr<platform::ui::Label> titleLbl;
  // The content view's height beyond the scroll view's.
  double contentViewEquealHeightLC = 0;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void setupLocalizable();
  void isInstallSocial();
  void onShareAction(long tag);
  void onBackBtn();

  std::string zrShareImageWithTitle() override;
  std::optional<base::Bytes> zrShareImageWithImageData() override;
  std::string zrShareImageWithDescription() override { return {}; }
  std::string zrShareImageWithWebpageUrl() override;
};
