#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/Result.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "social/ZRSocialHandlerProtocol.h"

// What a page hosting the share bar supplies and hears. The optional
// operations are called only when implements() answers yes for them.
class KVShareButtonViewContentProtocol {
 public:
  enum class Optional { qrRemindTitle, sharedStatus };

  virtual ~KVShareButtonViewContentProtocol() = default;
  virtual bool implements(Optional /*operation*/) const { return false; }

  virtual std::string kvShareButtonViewContentShareImageWithTitle() = 0;
  // The image to share (PNG bytes); none when there is none.
  virtual std::optional<base::Bytes> kvShareButtonViewContentImageWithImageData() = 0;
  virtual std::string kvShareButtonViewContentImageWithDescription() = 0;
  virtual std::string kvShareButtonViewContentImageWithWebpageUrl() = 0;
  // The hint to show under the page's QR code, before the image is taken.
  virtual void kvShareButtonViewContentQRRemindTitle(const std::string& /*title*/) {}
  // Each state of a share (0 started, 1 succeeded, 2 failed, 3 cancelled).
  virtual void kvShareButtonViewContentSharedStatusWithshareScene(int64_t /*state*/, uint64_t /*scene*/) {}
};

// A row of share buttons inside a page: WeChat, Moments, QQ, Weibo and a
// fifth that is QZone under the simplified-Chinese interface and Facebook
// otherwise. Under simplified Chinese all five are a fifth of the bar's width
// each; otherwise WeChat, Moments and the fifth a third each, QQ and Weibo
// none. Each button shows whether its app is installed (set once, at
// set-up); a press on a missing app shows the please-install message, on an
// installed one shares an image from the delegate through the hub, the bar
// itself being the content, and passes every state of the share on.
//
// Its layout is the interface file "KVShareButton" (registerInterfaceFile):
// outlets by identifier, the buttons' width constraints by their
// identifiers. Main thread only.
class KVShareButton : public platform::ui::View, public ZRSocialShareImageProtocol {
 public:
  UI_VIEW_CLASS(KVShareButton, View)
  static constexpr const char* kInterfaceFile = "KVShareButton";
  // The title of a shared image when the page gives none.
  static constexpr const char* kDefaultTitle = "Tarlina";
  // The product's public address attached to shared images: the setting
  // "KVProductWebAddress" of the information dictionary, else this.
  static constexpr const char* kWebAddressSetting = "KVProductWebAddress";
  static constexpr const char* kDefaultWebAddress = "https://www.tarlina.example/";
  static std::string webAddress();
  // A picture as the image data of a share: its PNG file; none when it does
  // not encode.
  static std::optional<base::Bytes> imageData(
      const platform::graphics::Image& picture,
      platform::graphics::Image::PngEncoding encoding = platform::graphics::Image::PngEncoding::compact);

  [[nodiscard]] static base::Status registerInterfaceFile();
  // The bar with its set-up done.
  static std::shared_ptr<KVShareButton> initWithFrame(const platform::ui::Rect& frame);

  explicit KVShareButton(const platform::ui::Rect& frame);

  std::weak_ptr<KVShareButtonViewContentProtocol> delegate;
  std::weak_ptr<platform::ui::ViewController> viewController;

  bool isTopLineHidden() const { return isTopLineHidden_; }
  void setIsTopLineHidden(bool hidden);

  void shareWechatButtonClick();
  void shareFriendsButtonClick();
  void shareQQButtonClick();
  void shareWeiboButtonClick();
  void shareQQZoneButtonClick();
  void socialShareWithPlatFormShareScene(uint64_t platform, uint64_t scene);

  // The content the hub asks for: the delegate's, else the defaults.
  std::string zrShareImageWithTitle() override;
  std::optional<base::Bytes> zrShareImageWithImageData() override;
  std::string zrShareImageWithDescription() override;
  std::string zrShareImageWithWebpageUrl() override;

  // Outlets.
  const std::shared_ptr<platform::ui::View>& contentView() const { return contentView_; }
  std::shared_ptr<platform::ui::View> topLineView() const { return topLineView_.lock(); }
  std::shared_ptr<platform::ui::Button> shareWechatButton() const { return shareWechatButton_.lock(); }
  std::shared_ptr<platform::ui::Button> shareFriendsButton() const { return shareFriendsButton_.lock(); }
  std::shared_ptr<platform::ui::Button> shareQQButton() const { return shareQQButton_.lock(); }
  std::shared_ptr<platform::ui::Button> shareWeiboButton() const { return shareWeiboButton_.lock(); }
  std::shared_ptr<platform::ui::Button> shareQQZoneButton() const { return shareQQZoneButton_.lock(); }
  std::shared_ptr<platform::ui::LayoutConstraint> shareWechatWidthConstraint() const { return wechatWidth_.lock(); }
  std::shared_ptr<platform::ui::LayoutConstraint> shareFriendsWidthConstraint() const { return friendsWidth_.lock(); }
  std::shared_ptr<platform::ui::LayoutConstraint> shareQQwidthConstraint() const { return qqWidth_.lock(); }
  std::shared_ptr<platform::ui::LayoutConstraint> shareWeiboWidthConstraint() const { return weiboWidth_.lock(); }
  std::shared_ptr<platform::ui::LayoutConstraint> shareQQZoneWidthConstraint() const { return qqZoneWidth_.lock(); }

 protected:
  // The buttons' widths follow the bar's width, then the layout resolves.
  void layoutSubviews() override;

 private:
  void setUp();
  void setButtonImages();

  bool isTopLineHidden_ = false;
  std::shared_ptr<platform::ui::View> contentView_;
  std::weak_ptr<platform::ui::View> topLineView_;
  std::weak_ptr<platform::ui::Button> shareWechatButton_, shareFriendsButton_, shareQQButton_, shareWeiboButton_,
      shareQQZoneButton_;
  std::weak_ptr<platform::ui::LayoutConstraint> wechatWidth_, friendsWidth_, qqWidth_, weiboWidth_, qqZoneWidth_;
};
