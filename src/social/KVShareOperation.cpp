/*
 * Runs a share from one static call to the hub. The call stores the presenting screen, the
 * content, its kind and the block on the shared object, then shows a sheet that has this object as
 * its delegate. The pick comes back as a target type, which the route table turns into a platform
 * and a scene, and these go to the hub with the stored values. That state belongs to the latest
 * share, so a pick uses whatever the last call left there.
 */
#include "social/KVShareOperation.h"

#include "base/SharedInstance.h"
#include "platform/ui/ViewController.h"
#include "social/ZRShareActivityViewItem.h"
#include "social/ZRSocialShareHandler.h"

namespace {

struct Route {
  uint64_t type;
  uint64_t platform;
  uint64_t scene;
};

// WeChat and Moments share a platform and differ only by scene, and so do QQ and QZone: the
// platform alone does not identify a target.
constexpr Route kRoutes[] = {
    {ZRShareActivityTypeWeChat, ZRSocialPlatformWeChat, ZRShareSceneWeChatSession},
    {ZRShareActivityTypeMoments, ZRSocialPlatformWeChat, ZRShareSceneWeChatTimeline},
    {ZRShareActivityTypeWeibo, ZRSocialPlatformWeibo, ZRShareSceneWeibo},
    {ZRShareActivityTypeQQ, ZRSocialPlatformQQ, ZRShareSceneQQFriend},
    {ZRShareActivityTypeQZone, ZRSocialPlatformQQ, ZRShareSceneQZone},
    {ZRShareActivityTypeFacebook, ZRSocialPlatformFacebook, ZRShareSceneFacebook},
};
constexpr Route kOtherRoute = {0, ZRSocialPlatformQQ, ZRShareSceneQQFriend};

// The reference outlives the call because the table and the fallback both have static storage. An
// unknown type gets the fallback, so callers need no failure path.
const Route& routeOf(uint64_t type) {
  for (const Route& route : kRoutes) {
    if (route.type == type) return route;
  }
  return kOtherRoute;
}

}  // namespace

std::shared_ptr<KVShareOperation> KVShareOperation::sharedInstance() {
  static auto* slot = new base::SharedInstance<KVShareOperation>();
  return slot->get();
}

void KVShareOperation::shareInViewControllerProtocolContentTypeEventHandler(
    platform::ui::ViewController& viewController, const std::shared_ptr<ZRSocialShareContentProtocol>& content,
    uint64_t contentType, ZRShareHandler eventHandler) {
  sharedInstance()->share(viewController, content, contentType, std::move(eventHandler));
}

uint64_t KVShareOperation::platformWithType(uint64_t type) { return routeOf(type).platform; }

uint64_t KVShareOperation::sceneWithType(uint64_t type) { return routeOf(type).scene; }

void KVShareOperation::share(platform::ui::ViewController& viewController,
                             const std::shared_ptr<ZRSocialShareContentProtocol>& content, uint64_t contentType,
                             ZRShareHandler eventHandler) {
  // All four are stored before the sheet appears, because the pick handler receives only a type
  // and reads the rest from here.
  viewController_ = viewController.weak_from_this();
  shareProtocol_ = content;
  contentType_ = contentType;
  shareEventHandler_ = std::move(eventHandler);
  auto item =
      ZRShareActivityViewItem::initWithShareActivityTypeEnablePlatform(shareActivityType(), shareActivityPlatform());
  auto sheet = ZRShareActivityView::initWithActivityViewItemDelegate(item, weak_from_this());
  sheet->showInView(viewController.view());
}

uint64_t KVShareOperation::shareActivityType() const { return ZRShareActivityTypeAll; }

uint64_t KVShareOperation::shareActivityPlatform() const {
  using Hub = social::ZRSocialShareHandler;
  // The first bit is set unconditionally, so the mask is not zero on a phone without these apps.
  // With only QQ and Weibo installed it is 1 + 4 + 8 = 13.
  uint64_t mask = ZRShareEnablePlatformAlways;
  if (Hub::isInstalledPlatform(ZRSocialPlatformQQ)) mask |= ZRShareEnablePlatformQQ;
  if (Hub::isInstalledPlatform(ZRSocialPlatformWeChat)) mask |= ZRShareEnablePlatformWeChat;
  if (Hub::isInstalledPlatform(ZRSocialPlatformWeibo)) mask |= ZRShareEnablePlatformWeibo;
  if (Hub::isInstalledPlatform(ZRSocialPlatformFacebook)) mask |= ZRShareEnablePlatformFacebook;
  return mask;
}

void KVShareOperation::shareActivityViewShareItemPressWithType(uint64_t type) {
  // Resolved before the content check because the failure report names the platform and scene too.
  const Route& route = routeOf(type);
  std::shared_ptr<ZRSocialShareContentProtocol> content = shareProtocol_.lock();
  if (!content) {
    // Nothing to share any more: the caller hears it rather than silence.
    if (shareEventHandler_) {
      shareEventHandler_(route.platform, route.scene, ZRSocialEventStateFailed,
                         base::Error{kErrorDomain, -1, kShareFormatError});
    }
    return;
  }
  // A screen that has gone does not stop the share here: the hub then gets a null controller. The
  // local pointer keeps a living screen alive during the call.
  std::shared_ptr<platform::ui::ViewController> screen = viewController_.lock();
  social::ZRSocialShareHandler::sharedInstance()->shareWithPlatformControllerShareSceneContentTypeProtocolHandler(
      route.platform, screen.get(), route.scene, contentType_, content, shareEventHandler_);
}
