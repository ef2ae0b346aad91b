/*
 * Shows a bar of up to five share buttons and passes a press on to the share hub. initWithFrame
 * makes the bar and setUp loads the registered layout, finds the buttons and width constraints by
 * identifier and connects the presses. The app language decides the widths and what the fifth
 * button stands for. A press goes through socialShareWithPlatFormShareScene, which hands the bar
 * itself to the hub as the source of the content; the zrShareImage methods then answer from the
 * delegate, or with defaults when it is gone.
 */
#include "social/KVShareButton.h"

#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVAPPLanguage.h"
#include "platform/BundleInfo.h"
#include "platform/Console.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "social/ZRSocialShareHandler.h"
#include "platform/ui/Outlets.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVAppColor.h"

using platform::ui::Button;
using platform::ui::ControlState;
using platform::ui::LayoutConstraint;
using platform::ui::View;
using Attribute = LayoutConstraint::Attribute;

namespace {

constexpr double kTopLineHeight = 0.5;

// The bar's buttons left to right, with the identifiers of their outlets and
// width constraints.
struct Slot {
  const char* button;
  const char* width;
};
// These names must match the strings in setUp letter for letter, including the small "w" in
// "shareQQwidthConstraint". A width constraint that is not found stays null and layoutSubviews
// passes over it.
constexpr Slot kSlots[] = {
    {"shareWechatButton", "shareWechatWidthConstraint"}, {"shareFriendsButton", "shareFriendsWidthConstraint"},
    {"shareQQButton", "shareQQwidthConstraint"},         {"shareWeiboButton", "shareWeiboWidthConstraint"},
    {"shareQQZoneButton", "shareQQZoneWidthConstraint"},
};

// Ties the two attributes together with multiplier 1 and constant 0. The constraint is stored on
// `holder`, which in each call here is the parent of `view`.
std::shared_ptr<LayoutConstraint> equal(const std::shared_ptr<View>& holder, const std::shared_ptr<View>& view,
                                        Attribute attribute, const std::shared_ptr<View>& to, Attribute toAttribute) {
  auto made = LayoutConstraint::make(view, attribute, LayoutConstraint::Relation::equal, to, toAttribute, 1, 0);
  holder->addConstraint(made);
  return made;
}

// The layout resource: a top line and the five buttons side by side, each
// the full height, their widths set by the bar.
std::shared_ptr<View> buildBar() {
  auto content = View::create();
  std::shared_ptr<View> previous;
  for (const Slot& slot : kSlots) {
    auto button = Button::create();
    button->setAccessibilityIdentifier(slot.button);
    button->imageView()->setContentMode(platform::ui::ContentsGravity::center);
    // A button of no width shows nothing of its icon.
    button->setClipsToBounds(true);
    content->addSubview(button);
    equal(content, button, Attribute::top, content, Attribute::top);
    equal(content, button, Attribute::bottom, content, Attribute::bottom);
    // The buttons form a chain: the first starts at the bar's left edge, each later one at the
    // right edge of the one before. Nothing ties the last to the right edge, so the widths must
    // add up to the bar's width.
    if (previous) {
      equal(content, button, Attribute::left, previous, Attribute::right);
    } else {
      equal(content, button, Attribute::left, content, Attribute::left);
    }
    // Zero is only the starting value; layoutSubviews sets the real one. The constraint goes on
    // the content view because constraintNamed searches that view's own list.
    auto width = LayoutConstraint::fixed(button, Attribute::width, 0);
    width->identifier = slot.width;
    content->addConstraint(width);
    previous = button;
  }
  // Added after the buttons, so that the line lies over their top edge.
  auto line = View::create();
  line->setAccessibilityIdentifier("topLineView");
  line->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  content->addSubview(line);
  equal(content, line, Attribute::top, content, Attribute::top);
  equal(content, line, Attribute::left, content, Attribute::left);
  equal(content, line, Attribute::right, content, Attribute::right);
  content->addConstraint(LayoutConstraint::fixed(line, Attribute::height, kTopLineHeight));
  return content;
}

// Looks only at constraints held by `holder` itself, not by its subviews, and returns null when
// none has the identifier.
std::shared_ptr<LayoutConstraint> constraintNamed(const View& holder, const char* identifier) {
  for (const auto& constraint : holder.constraints()) {
    if (constraint->identifier == identifier) return constraint;
  }
  return nullptr;
}

std::shared_ptr<const platform::graphics::Image> named(const std::string& name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

// Asked afresh at each use. The icons, the widths and the press on the fifth button all follow
// this one answer and have to agree.
bool simplifiedChinese() { return KVAPPLanguage::getCurrentAppLanguage() == KVAppLanguageCodeSimplifiedChinese; }

// Gives the name put into the "please_install" message. The four cases cover the platforms that
// the bar's buttons pass.
std::string platformName(uint64_t platform) {
  switch (platform) {
    case ZRSocialPlatformWeChat:
      return base::localized("share_blog_weixin");
    case ZRSocialPlatformFacebook:
      return base::localized("share_blog_facebook");
    case ZRSocialPlatformWeibo:
      return base::localized("share_blog_weibo");
    case ZRSocialPlatformQQ:
      return base::localized("share_blog_qq");
    default:
      return "";
  }
}

}  // namespace

// Has to run before the first bar is made, since setUp loads the layout under this same name.
base::Status KVShareButton::registerInterfaceFile() {
  return platform::ui::NibRegistry::shared().registerNib(kInterfaceFile, buildBar);
}

// Made in two steps because setUp calls shared_from_this, which works only once a shared pointer
// owns the bar, so not in the constructor.
std::shared_ptr<KVShareButton> KVShareButton::initWithFrame(const platform::ui::Rect& frame) {
  auto bar = std::make_shared<KVShareButton>(frame);
  bar->setUp();
  return bar;
}

KVShareButton::KVShareButton(const platform::ui::Rect& frame) : View(frame) {}

void KVShareButton::setUp() {
  setBackgroundColor(platform::ui::Color::clear());
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kInterfaceFile);
  // Without the layout the bar stays empty: buttons, line and constraints remain null, which is
  // why the methods below test them before use.
  if (!loaded.ok()) {
    platform::Console::write("KVShareButton: " + loaded.error().message);
    return;
  }
  contentView_ = loaded.value();
  contentView_->setBackgroundColor(platform::ui::Color::clear());
  auto self = shared_from_this();
  addSubview(contentView_);
  equal(self, contentView_, Attribute::width, self, Attribute::width);
  equal(self, contentView_, Attribute::height, self, Attribute::height);
  equal(self, contentView_, Attribute::centerX, self, Attribute::centerX);
  equal(self, contentView_, Attribute::centerY, self, Attribute::centerY);

  using platform::ui::outlet;
  topLineView_ = outlet<View>(contentView_, "topLineView");
  shareWechatButton_ = outlet<Button>(contentView_, "shareWechatButton");
  shareFriendsButton_ = outlet<Button>(contentView_, "shareFriendsButton");
  shareQQButton_ = outlet<Button>(contentView_, "shareQQButton");
  shareWeiboButton_ = outlet<Button>(contentView_, "shareWeiboButton");
  shareQQZoneButton_ = outlet<Button>(contentView_, "shareQQZoneButton");
  wechatWidth_ = constraintNamed(*contentView_, "shareWechatWidthConstraint");
  friendsWidth_ = constraintNamed(*contentView_, "shareFriendsWidthConstraint");
  qqWidth_ = constraintNamed(*contentView_, "shareQQwidthConstraint");
  weiboWidth_ = constraintNamed(*contentView_, "shareWeiboWidthConstraint");
  qqZoneWidth_ = constraintNamed(*contentView_, "shareQQZoneWidthConstraint");

  // The bar owns its buttons through the content view, so an action holding a strong pointer to
  // the bar would form a cycle and keep both alive for good.
  std::weak_ptr<KVShareButton> weak = std::static_pointer_cast<KVShareButton>(self);
  // `weak` is taken by reference here, but the action inside copies it, since the action outlives
  // setUp.
  auto connect = [&weak](const std::shared_ptr<Button>& button, void (KVShareButton::*action)()) {
    if (!button) return;
    button->addAction([weak, action] {
      if (auto bar = weak.lock()) (bar.get()->*action)();
    });
  };
  connect(shareWechatButton(), &KVShareButton::shareWechatButtonClick);
  connect(shareFriendsButton(), &KVShareButton::shareFriendsButtonClick);
  connect(shareQQButton(), &KVShareButton::shareQQButtonClick);
  connect(shareWeiboButton(), &KVShareButton::shareWeiboButtonClick);
  connect(shareQQZoneButton(), &KVShareButton::shareQQZoneButtonClick);
  setButtonImages();
}

// Chooses each icon by whether the platform's app is installed: "wechat" becomes
// "zr_share_wechat_icon" if it is and "zr_share_wechat_dis_icon" if not.
void KVShareButton::setButtonImages() {
  using Hub = social::ZRSocialShareHandler;
  // The buttons stay enabled either way: a press on a missing app explains.
  auto show = [](const std::shared_ptr<Button>& button, bool installed, const std::string& stem) {
    if (!button) return;
    button->setImage(named("zr_share_" + stem + (installed ? "_icon" : "_dis_icon")), ControlState::normal);
  };
  // Both the chat and the friends button depend on the one WeChat app, so the answer serves twice.
  const bool wechat = Hub::isInstalledPlatform(ZRSocialPlatformWeChat);
  show(shareWechatButton(), wechat, "wechat");
  show(shareFriendsButton(), wechat, "friends");
  show(shareQQButton(), Hub::isInstalledPlatform(ZRSocialPlatformQQ), "qq");
  show(shareWeiboButton(), Hub::isInstalledPlatform(ZRSocialPlatformWeibo), "weibo");
  // The fifth button is QQ Zone in Simplified Chinese, which needs the QQ app, and Facebook in
  // other languages. shareQQZoneButtonClick makes the same choice, and the two must stay in step.
  const bool chinese = simplifiedChinese();
  const std::string fifth = chinese ? "qqzone" : "facebook";
  const bool fifthInstalled = Hub::isInstalledPlatform(chinese ? ZRSocialPlatformQQ : ZRSocialPlatformFacebook);
  show(shareQQZoneButton(), fifthInstalled, fifth);
  if (fifthInstalled && shareQQZoneButton()) {
    shareQQZoneButton()->setImage(named("zr_share_" + fifth + "_highlighted_icon"), ControlState::highlighted);
  }
}

// The wish is remembered even when there is no line to hide.
void KVShareButton::setIsTopLineHidden(bool hidden) {
  isTopLineHidden_ = hidden;
  if (auto line = topLineView()) line->setHidden(hidden);
}

// Shares the width out by language. At a width of 375, Simplified Chinese gives five buttons of
// 75; other languages give WeChat, friends and the fifth button 125 each, while QQ and Weibo
// shrink to 0. Both cases fill the bar exactly.
void KVShareButton::layoutSubviews() {
  const double w = bounds().size.width;
  const bool chinese = simplifiedChinese();
  const double wide = chinese ? w / 5 : w / 3;
  const double narrow = chinese ? w / 5 : 0;
  for (const auto& [constraint, width] :
       {std::pair{shareWechatWidthConstraint(), wide}, std::pair{shareFriendsWidthConstraint(), wide},
        std::pair{shareQQwidthConstraint(), narrow}, std::pair{shareWeiboWidthConstraint(), narrow},
        std::pair{shareQQZoneWidthConstraint(), wide}}) {
    if (constraint) constraint->setConstant(width);
  }
  // Comes last, so that the base class lays out with the constants just set.
  View::layoutSubviews();
}

void KVShareButton::shareWechatButtonClick() {
  socialShareWithPlatFormShareScene(ZRSocialPlatformWeChat, ZRShareSceneWeChatSession);
}

void KVShareButton::shareFriendsButtonClick() {
  socialShareWithPlatFormShareScene(ZRSocialPlatformWeChat, ZRShareSceneWeChatTimeline);
}

void KVShareButton::shareQQButtonClick() {
  socialShareWithPlatFormShareScene(ZRSocialPlatformQQ, ZRShareSceneQQFriend);
}

void KVShareButton::shareWeiboButtonClick() {
  socialShareWithPlatFormShareScene(ZRSocialPlatformWeibo, ZRShareSceneWeibo);
}

// One button serves two platforms, so the target is settled at the press, by the language of that
// moment.
void KVShareButton::shareQQZoneButtonClick() {
  if (simplifiedChinese()) {
    socialShareWithPlatFormShareScene(ZRSocialPlatformQQ, ZRShareSceneQZone);
  } else {
    socialShareWithPlatFormShareScene(ZRSocialPlatformFacebook, ZRShareSceneFacebook);
  }
}

// Each button ends here with its platform and scene. The app is checked first, then the delegate
// may be given the QR hint, and only then does the hub start the share.
void KVShareButton::socialShareWithPlatFormShareScene(uint64_t platform, uint64_t scene) {
  using Hub = social::ZRSocialShareHandler;
  if (!Hub::isInstalledPlatform(platform)) {
    // A missing app ends the press with a message: the delegate hears nothing and no share begins.
    ZRProgressHUD::showWithStatus(base::stringWithFormat(base::localized("please_install"), platformName(platform)));
    return;
  }
  auto host = delegate.lock();
  // The scene is needed as well as the platform, because a chat share is WeChat too and does get
  // the hint.
  const bool moments = platform == ZRSocialPlatformWeChat && scene == ZRShareSceneWeChatTimeline;
  // Moments shows no QR code: the hint is for the other targets only.
  if (!moments && host && host->implements(KVShareButtonViewContentProtocol::Optional::qrRemindTitle)) {
    host->kvShareButtonViewContentQRRemindTitle(base::localized("dayShare_QRRemind"));
  }
  auto self = selfAs<KVShareButton>();
  // The result may arrive after the bar has gone; the callback then finds no bar and tells nobody.
  std::weak_ptr<KVShareButton> weak = self;
  // The strong pointer keeps the controller alive during the call, which receives a plain pointer,
  // null when there is no controller.
  std::shared_ptr<platform::ui::ViewController> screen = viewController.lock();
  Hub::sharedInstance()->shareWithPlatformControllerShareSceneContentTypeProtocolHandler(
      platform, screen.get(), scene, ZRShareContentTypeImage, self,
      [weak](uint64_t, uint64_t sharedScene, uint64_t state, const std::optional<base::Error>&) {
        auto bar = weak.lock();
        // The delegate is read when the result arrives, so one set after the press is the one
        // told. It gets the state and the scene, but not the error.
        auto listener = bar ? bar->delegate.lock() : nullptr;
        if (listener && listener->implements(KVShareButtonViewContentProtocol::Optional::sharedStatus)) {
          listener->kvShareButtonViewContentSharedStatusWithshareScene(static_cast<int64_t>(state), sharedScene);
        }
      });
}

std::string KVShareButton::zrShareImageWithTitle() {
  auto host = delegate.lock();
  return host ? host->kvShareButtonViewContentShareImageWithTitle() : kDefaultTitle;
}

// Without a delegate there is no picture to share, and the answer is none rather than empty bytes.
std::optional<base::Bytes> KVShareButton::zrShareImageWithImageData() {
  auto host = delegate.lock();
  return host ? host->kvShareButtonViewContentImageWithImageData() : std::nullopt;
}

std::string KVShareButton::zrShareImageWithDescription() {
  auto host = delegate.lock();
  return host ? host->kvShareButtonViewContentImageWithDescription() : "";
}

// Falls back to the build's web address when no delegate is left; an address given by the delegate
// is passed on as it is, even if empty.
std::string KVShareButton::zrShareImageWithWebpageUrl() {
  auto host = delegate.lock();
  return host ? host->kvShareButtonViewContentImageWithWebpageUrl() : webAddress();
}

std::string KVShareButton::webAddress() {
  return platform::BundleInfo::stringForKey(kWebAddressSetting).value_or(kDefaultWebAddress);
}

// Encodes the picture as PNG and copies the text buffer into bytes. A failed encoding gives none,
// and its error is dropped.
std::optional<base::Bytes> KVShareButton::imageData(const platform::graphics::Image& picture,
                                                    platform::graphics::Image::PngEncoding encoding) {
  base::Result<std::string> png = picture.pngData(encoding);
  if (!png.ok()) return std::nullopt;
  return base::Bytes(png.value().begin(), png.value().end());
}
