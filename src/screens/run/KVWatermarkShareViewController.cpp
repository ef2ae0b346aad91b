/*
 * Shows a picture with five share buttons and sends it to the network behind the one tapped. A
 * button's tag ties the parts together: it forms the identifiers that buildLayout() sets and
 * viewDidLoad() looks up, and it picks the row of the route table that gives platform, scene and
 * app name. The fifth button changes with the region, QZone in China and Facebook elsewhere, so
 * title, icon and route have to agree on it. The controller is itself the content handed to the
 * share hub, supplying title, image and address through its zrShare methods.
 */
#include "screens/run/KVWatermarkShareViewController.h"

#include <iterator>

#include "base/Format.h"
#include "base/Localization.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVAPPLanguage.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/run/detail/PhotoScreenLayout.h"
#include "screens/run/detail/RunLook.h"
#include "screenapi/KVRunDetailInputs.h"
#include "social/KVShareButton.h"
#include "social/ZRSocialShareHandler.h"
#include "social/ZRStat.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/UIColorExtension.h"

using platform::ui::Color;
using platform::ui::ControlState;
using platform::ui::Rect;
using Hub = social::ZRSocialShareHandler;

namespace {

constexpr double kBar = screens::run::detail::PhotoScreenLayout::kBarHeight;
constexpr double kMargin = 20;
constexpr double kIconSide = 40;
constexpr double kButtonHeight = 72;
constexpr double kShortScreen = 568;
constexpr double kScrollingScreen = 603;

// Layout and outlet lookup both build their identifiers here, so a tag of 3 gives
// "run.watermarkShare.icon.3" in both places.
std::string iconId(long tag) { return base::stringWithFormat("run.watermarkShare.icon.%ld", tag); }
std::string buttonId(long tag) { return base::stringWithFormat("run.watermarkShare.button.%ld", tag); }

struct Slot {
  long tag;
  const char* titleKey;
  const char* icon;
};

// The order is the order of the columns from left to right. The fifth slot starts out as QZone;
// setupLocalizable() and isInstallSocial() change its title and icon outside China.
constexpr Slot kSlots[] = {
    {KVWatermarkShareViewController::kWeChatTag, "share_blog_weixin", "share_icon_weixin"},
    {KVWatermarkShareViewController::kMomentsTag, "share_blog_pengyouquan", "share_icon_pengyouquan"},
    {KVWatermarkShareViewController::kWeiboTag, "share_blog_weibo", "share_icon_weibo"},
    {KVWatermarkShareViewController::kQQTag, "share_blog_qq", "share_icon_qq"},
    {KVWatermarkShareViewController::kFifthTag, "share_blog_qq_zone", "share_icon_qqkongjian"},
};
constexpr size_t kSlotCount = std::size(kSlots);

// Where each button shares to, by region where the region matters.
enum class Region { any, china, elsewhere };
struct Route {
  long tag;
  Region region;
  uint64_t platform;
  uint64_t scene;
  const char* nameKey;
};

// The name key names the app that has to be installed, not the button: Moments uses WeChat's name
// and QZone uses QQ's. The fifth tag has one row for each region, the others a single row for
// both.
constexpr Route kRoutes[] = {
    {KVWatermarkShareViewController::kWeChatTag, Region::any, ZRSocialPlatformWeChat, ZRShareSceneWeChatSession,
     "share_blog_weixin"},
    {KVWatermarkShareViewController::kMomentsTag, Region::any, ZRSocialPlatformWeChat, ZRShareSceneWeChatTimeline,
     "share_blog_weixin"},
    {KVWatermarkShareViewController::kWeiboTag, Region::any, ZRSocialPlatformWeibo, ZRShareSceneWeibo,
     "share_blog_weibo"},
    {KVWatermarkShareViewController::kQQTag, Region::any, ZRSocialPlatformQQ, ZRShareSceneQQFriend, "share_blog_qq"},
    {KVWatermarkShareViewController::kFifthTag, Region::china, ZRSocialPlatformQQ, ZRShareSceneQZone, "share_blog_qq"},
    {KVWatermarkShareViewController::kFifthTag, Region::elsewhere, ZRSocialPlatformFacebook, ZRShareSceneFacebook,
     "share_blog_facebook"},
};

// Changes only the look. The button keeps its action, and a tap then gets the install message from
// onShareAction().
void grey(const std::weak_ptr<platform::ui::Button>& button, const std::weak_ptr<platform::ui::ImageView>& icon,
          const char* greyIcon) {
  if (auto shown = button.lock()) {
    shown->setTitleColor(UIColorExtension::colorWithHEXStrAlpha(KVWatermarkShareViewController::kMissingTitleHex,
                                                                KVWatermarkShareViewController::kMissingTitleAlpha),
                         ControlState::normal);
  }
  if (auto shown = icon.lock()) shown->setImage(screens::run::detail::image(greyIcon));
}

}  // namespace

std::shared_ptr<platform::ui::View> KVWatermarkShareViewController::buildLayout() {
  const double w = platform::ui::Screen::main().bounds().size.width;
  const screens::run::detail::PhotoScreenLayout layout =
      screens::run::detail::photoScreenLayout(kBackId, kTitleId, kScrollId, kContentId);
  const auto& content = layout.content;
  // The photo is a square within the margins: on a 375-point screen it is 335 a side, which puts
  // the buttons at 20 + 335 + 30 = 385.
  const double side = w - 2 * kMargin;
  auto photo = platform::ui::ImageView::create(Rect::make(kMargin, kMargin, side, side));
  photo->setAccessibilityIdentifier(kPhotoId);
  photo->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  content->addSubview(photo);
  const double column = w / kSlotCount;
  const double top = kMargin + side + 30;
  size_t i = 0;
  for (const Slot& slot : kSlots) {
    auto button = platform::ui::Button::create(Rect::make(i * column, top, column, kButtonHeight));
    button->setTag(slot.tag);
    button->setAccessibilityIdentifier(buttonId(slot.tag));
    button->setTitle(base::localized(slot.titleKey), ControlState::normal);
    button->setTitleColor(Color::white(), ControlState::normal);
    button->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(12));
    button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
    // Pushes the title below the icon: 40 + 8 = 48 of the button's 72 points are kept clear at the
    // top.
    button->setContentEdgeInsets({kIconSide + 8, 0, 0, 0});
    content->addSubview(button);
    // The icon is a sibling centred over its column, not the button's own image; a 75-point column
    // leaves (75 - 40) / 2 = 17.5 at either side.
    auto icon =
        platform::ui::ImageView::create(Rect::make(i * column + (column - kIconSide) / 2, top, kIconSide, kIconSide));
    icon->setAccessibilityIdentifier(iconId(slot.tag));
    icon->setImage(screens::run::detail::image(slot.icon));
    content->addSubview(icon);
    ++i;
  }
  return layout.root;
}

namespace {

const Route* routeOf(long tag, bool regionChina) {
  for (const Route& route : kRoutes) {
    // Skips the rows of the opposite region, so rows for any region match in both: the fifth tag
    // finds QZone when regionChina is true and Facebook when it is false.
    if (route.tag == tag && route.region != (regionChina ? Region::elsewhere : Region::china)) return &route;
  }
  return nullptr;
}

}  // namespace

KVWatermarkShareViewController::Target KVWatermarkShareViewController::targetOfTag(long tag, bool regionChina) {
  if (const Route* route = routeOf(tag, regionChina)) return {route->platform, route->scene, route->nameKey};
  // A tag without a route falls back to a WeChat chat with an empty name.
  return {ZRSocialPlatformWeChat, ZRShareSceneWeChatSession, ""};
}

std::string KVWatermarkShareViewController::platformNameOfTag(long tag, bool regionChina) {
  // Through the table, so every name the buttons show is a key the tables hold.
  for (const Route& route : kRoutes) {
    // Compares addresses within the table. For an unknown tag routeOf() gives null, which equals
    // no row, and the name comes back empty.
    if (&route == routeOf(tag, regionChina)) return base::localized(route.nameKey);
  }
  return {};
}

void KVWatermarkShareViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  titleLbl = outlet<platform::ui::Label>(root, kTitleId);
  backBtn = outlet<platform::ui::Button>(root, kBackId);
  scrollView = outlet<platform::ui::ScrollView>(root, kScrollId);
  contentView = outlet<platform::ui::View>(root, kContentId);
  shareImgView = outlet<platform::ui::ImageView>(root, kPhotoId);
  shareWeChat = outlet<platform::ui::Button>(root, buttonId(kWeChatTag));
  shareWeChatFriend = outlet<platform::ui::Button>(root, buttonId(kMomentsTag));
  shareWeiBo = outlet<platform::ui::Button>(root, buttonId(kWeiboTag));
  shareQQ = outlet<platform::ui::Button>(root, buttonId(kQQTag));
  shareQQZone = outlet<platform::ui::Button>(root, buttonId(kFifthTag));
  weChatImgView = outlet<platform::ui::ImageView>(root, iconId(kWeChatTag));
  friendsImgView = outlet<platform::ui::ImageView>(root, iconId(kMomentsTag));
  weiboImgView = outlet<platform::ui::ImageView>(root, iconId(kWeiboTag));
  qqImgView = outlet<platform::ui::ImageView>(root, iconId(kQQTag));
  fbOrQZoneImageView = outlet<platform::ui::ImageView>(root, iconId(kFifthTag));

  // The buttons belong to this controller's own view, so a strong capture in their actions would
  // keep the controller alive through itself.
  auto weak = weakSelfAs<KVWatermarkShareViewController>();
  for (const auto& button : {shareWeChat, shareWeChatFriend, shareWeiBo, shareQQ, shareQQZone}) {
    auto shown = button.lock();
    if (!shown) continue;
    const long tag = shown->tag();
    shown->addAction([weak, tag] {
      if (auto self = weak.lock()) self->onShareAction(tag);
    });
  }
  if (auto back = backBtn.lock()) {
    back->addAction([weak] {
      if (auto self = weak.lock()) self->onBackBtn();
    });
  }
  if (auto title = titleLbl.lock()) title->setText(screens::run::detail::runText("run_watermark_lbl_share"));
  setupLocalizable();
  isInstallSocial();
  if (auto scroll = scrollView.lock()) scroll->alwaysBounceVertical = false, scroll->setBounces(false);
  ZRStat::logCountEventID("RunShareMarkPage");
}

void KVWatermarkShareViewController::setupLocalizable() {
  if (auto fifth = shareQQZone.lock()) {
    fifth->setTitle(base::localized(KVAPPLanguage::isLocalChina() ? "share_blog_qq_zone" : "share_blog_facebook"),
                    ControlState::normal);
  }
}

void KVWatermarkShareViewController::isInstallSocial() {
  const bool china = KVAPPLanguage::isLocalChina();
  // One missing app can grey two buttons: WeChat serves chat and Moments, and QQ serves friends
  // and, in China, QZone.
  if (!Hub::isInstalledPlatform(ZRSocialPlatformWeChat)) {
    grey(shareWeChat, weChatImgView, "share_icon_weixin_dis");
    grey(shareWeChatFriend, friendsImgView, "share_icon_pengyouquan_dis");
  }
  const bool qq = Hub::isInstalledPlatform(ZRSocialPlatformQQ);
  if (!qq) {
    grey(shareQQ, qqImgView, "share_icon_qq_dis");
    if (china) grey(shareQQZone, fbOrQZoneImageView, "share_icon_qqkongjian_dis");
  }
  if (!Hub::isInstalledPlatform(ZRSocialPlatformWeibo)) grey(shareWeiBo, weiboImgView, "share_icon_weibo_dis");
  if (china) return;
  // Outside China the fifth icon still shows QZone from buildLayout(), so it is replaced whether
  // or not Facebook is installed.
  if (Hub::isInstalledPlatform(ZRSocialPlatformFacebook)) {
    if (auto icon = fbOrQZoneImageView.lock()) icon->setImage(screens::run::detail::image("zr_share_facebook_icon"));
  } else {
    grey(shareQQZone, fbOrQZoneImageView, "share_icon_facebook_dis");
  }
}

void KVWatermarkShareViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // Full screen with its own bar.
  ui::hidePlatformBar(*this);
  // The photo view gets its image here, and zrShareImageWithImageData() reads it back from that
  // view, so image has to be set before the screen appears.
  if (auto photo = shareImgView.lock()) photo->setImage(image);
}

void KVWatermarkShareViewController::viewDidLayoutSubviews() {
  KVBaseViewController::viewDidLayoutSubviews();
  const platform::ui::Size screen = platform::ui::Screen::main().bounds().size;
  auto scroll = scrollView.lock();
  auto content = contentView.lock();
  if (!scroll || !content) return;
  if (screen.height < kShortScreen) {
    scroll->setContentSize({screen.width, screen.height + kBar});
    scroll->setScrollEnabled(true);
  }
  // Adds the missing height to the content: a 568-point screen gets 603 - 568 = 35 more. Screens
  // of 603 points or more leave the stored value as it is.
  if (screen.height < kScrollingScreen) contentViewEquealHeightLC = kScrollingScreen - screen.height;
  content->setFrame(Rect::make(0, 0, screen.width, scroll->bounds().size.height + contentViewEquealHeightLC));
}

// The shared pointer handed to the hub shares this controller's ownership but points at its
// protocol base, so the controller lives as long as the hub holds it as content.
void KVWatermarkShareViewController::onShareAction(long tag) {
  const bool china = KVAPPLanguage::isLocalChina();
  const Target target = targetOfTag(tag, china);
  // Asked again at the tap, so an app installed or removed since the page loaded is judged by its
  // present state.
  if (!Hub::isInstalledPlatform(target.platform)) {
    ZRProgressHUD::showWithStatus(
        base::stringWithFormat(base::localized("please_install"), platformNameOfTag(tag, china)));
    return;
  }
  (void)Hub::sharedInstance()->shareWithPlatformControllerShareSceneContentTypeProtocolHandler(
      target.platform, this, target.scene, ZRShareContentTypeImage,
      std::shared_ptr<ZRSocialShareContentProtocol>(shared_from_this(),
                                                    static_cast<ZRSocialShareContentProtocol*>(this)),
      [](uint64_t, uint64_t scene, uint64_t state, const std::optional<base::Error>&) {
        // A start is logged with its scene and a success earns the energy; other states do nothing
        // here.
        if (state == ZRSocialEventStateStarted) {
          ZRStat::logShareActionWithScene("ShareMarkPageShareWidget", scene);
        } else if (state == ZRSocialEventStateSucceeded) {
          // Energy for a share is earned once it succeeds.
          TLEnergyEventManager::eventFinished("1000004");
          TLEnergyEventManager::eventFinished("1100004");
        }
      });
  // Counts the requests passed to the hub, whatever their outcome; a missing app returns before
  // this.
  ZRStat::logCountEventID("RunShareMark");
}

void KVWatermarkShareViewController::onBackBtn() {
  auto navigation = navigationController();
  if (!navigation) return;
  // Goes back past the screens in between to the first run detail in the stack, matched by class
  // name; without one the tap does nothing. The return also ends the loop over a stack the pop has
  // just changed.
  for (const auto& shown : navigation->viewControllers()) {
    if (shown->isKindOfClass(KVRunDetailInputs::kClassName)) {
      navigation->popToViewController(shown, true);
      return;
    }
  }
}

std::string KVWatermarkShareViewController::zrShareImageWithTitle() { return KVShareButton::kDefaultTitle; }

std::optional<base::Bytes> KVWatermarkShareViewController::zrShareImageWithImageData() {
  auto photo = shareImgView.lock();
  // A missing photo view or image gives no data rather than an empty buffer.
  if (!photo || !photo->image()) return std::nullopt;
  return KVShareButton::imageData(*photo->image(), platform::graphics::Image::PngEncoding::fast);
}

std::string KVWatermarkShareViewController::zrShareImageWithWebpageUrl() { return KVShareButton::webAddress(); }
