/*
 * Routes registration, authorisation, profile, share, link-up and URL calls to one handler object
 * per platform number. Registration finds the class by name, makes a handler and stores it in
 * handlers_, the table the other operations read, so a platform has to be registered before it can
 * be used. Install checks ask the class alone and need no registration. Where a handler answers
 * none, the caller gets false.
 */
#include "social/ZRSocialShareHandler.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "platform/Console.h"

namespace social {

namespace {

// The class name looked up for each platform number (index); 5 and 8 name
// classes the application does not have.
constexpr const char* kHandlerClassNames[] = {
    nullptr,           "ZRWeChatHandler",   "ZRTencentHandler", "ZRSinaHandler",   "ZRRVHandler",
    "ZRDelvanHandler", "ZRFacebookHandler", "ZRTwitterHandler", "ZRGoogleHandler",
};
// Must stay the last index of kHandlerClassNames, which has nine entries, 0 to 8. validPlatform
// and the URL loop rely on it, and through them it bounds the indexes into handlers_ as well.
constexpr uint64_t kLastPlatform = ZRSocialPlatformGoogle;

// The platform each scene belongs to (index: scene).
constexpr uint64_t kSceneOwners[] = {
    ZRSocialPlatformWeChat, ZRSocialPlatformWeChat,   ZRSocialPlatformQQ,
    ZRSocialPlatformQQ,     ZRSocialPlatformWeibo,    ZRSocialPlatformDelvan,
    ZRSocialPlatformDelvan, ZRSocialPlatformFacebook, ZRSocialPlatformTwitter,
};

bool validPlatform(uint64_t platform) { return platform >= 1 && platform <= kLastPlatform; }

// The class name for console lines: "(null)" when the class is absent.
std::string classNameForLine(uint64_t platform) {
  // An invalid number and a class missing from the registry both end as "(null)", so platforms 5
  // and 9 print the same.
  std::optional<HandlerClass> found = ZRSocialShareHandler::classWithPlatForm(platform);
  return found ? found->name : "(null)";
}

void refuse(const char* format, uint64_t platform) {
  platform::Console::write(base::stringWithFormat(format, classNameForLine(platform)));
}

std::string textOf(const base::json& options, const char* key) {
  if (!options.is_object()) return {};
  auto it = options.find(key);
  // The type test comes before get, which throws on a value that is not a string; a number under
  // the key gives an empty string.
  return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::shared_ptr<ZRSocialShareHandler> ZRSocialShareHandler::sharedInstance() {
  // The slot is allocated once and not deleted, so it remains usable while other static objects
  // are destroyed at exit.
  static auto* slot = new base::SharedInstance<ZRSocialShareHandler>();
  return slot->get();
}

std::optional<HandlerClass> ZRSocialShareHandler::classWithPlatForm(uint64_t platform) {
  // This has to precede the lookup, which indexes the name table without a check of its own: 0
  // would give a null name and 9 would read past the end.
  if (!validPlatform(platform)) return std::nullopt;
  return HandlerClassRegistry::shared().classNamed(kHandlerClassNames[platform]);
}

bool ZRSocialShareHandler::isInstalledPlatform(uint64_t platform) {
  std::optional<HandlerClass> found = classWithPlatForm(platform);
  // The check may be unset in a class's entry, so it is tested before being called.
  return found && found->isInstalled && found->isInstalled();
}

bool ZRSocialShareHandler::canShareToScence(uint64_t scene) {
  // Scenes are table indexes from 0 to 8. Scene 3, for example, belongs to platform 2 and so asks
  // the class "ZRTencentHandler"; scene 9 is refused.
  if (scene >= std::size(kSceneOwners)) return false;
  return isInstalledPlatform(kSceneOwners[scene]);
}

bool ZRSocialShareHandler::respondsToSelectorWithProtocolType(
    const std::shared_ptr<ZRSocialShareContentProtocol>& /*content*/, uint64_t type) {
  // The content's conformance is the handler's to test.
  return type == ZRShareContentTypeText || type == ZRShareContentTypeImage || type == ZRShareContentTypeWebPage;
}

void ZRSocialShareHandler::registerPlatform(uint64_t platform) {
  // The shorter forms all end in the full call, with an empty string for each value not given.
  registerPlatformAppKeyAppSecretRedirectURLAppDescription(platform, "", "", "", "");
}

void ZRSocialShareHandler::registerPlatformAppKey(uint64_t platform, const std::string& appKey) {
  registerPlatformAppKeyAppSecretRedirectURLAppDescription(platform, appKey, "", "", "");
}

void ZRSocialShareHandler::registerPlatformAppKeyAppSecret(uint64_t platform, const std::string& appKey,
                                                           const std::string& appSecret) {
  registerPlatformAppKeyAppSecretRedirectURLAppDescription(platform, appKey, appSecret, "", "");
}

void ZRSocialShareHandler::registerPlatformAppKeyRedirectURL(uint64_t platform, const std::string& appKey,
                                                             const std::string& redirectURL) {
  registerPlatformAppKeyAppSecretRedirectURLAppDescription(platform, appKey, "", redirectURL, "");
}

void ZRSocialShareHandler::registerPlatformAppKeyAppSecretRedirectURLAppDescription(uint64_t platform,
                                                                                    const std::string& appKey,
                                                                                    const std::string& appSecret,
                                                                                    const std::string& redirectURL,
                                                                                    const std::string& appDescription) {
  // Each registration makes a fresh handler, which is already in the table when its values reach
  // it. The handler's own true or false is dropped here.
  if (HandlerPtr handler = registerHandlerWithPlatForm(platform)) {
    handler->registerWithAppKeyAppSecretRedirectURLAppDescription(appKey, appSecret, redirectURL, appDescription);
  }
}

ZRSocialShareHandler::HandlerPtr ZRSocialShareHandler::registerHandlerWithPlatForm(uint64_t platform) {
  std::optional<HandlerClass> found = classWithPlatForm(platform);
  if (!found) return nullptr;
  HandlerPtr made = found->make();
  // Leaving before the table is touched keeps the earlier handler in place when no new one can be
  // made.
  if (!made) return nullptr;
  // The earlier handler of the platform is released here.
  handlers_[platform] = made;
  return made;
}

ZRSocialShareHandler::HandlerPtr ZRSocialShareHandler::handlerWithPlatForm(uint64_t platform) const {
  // Null means either an invalid number or a platform not yet registered; callers treat the two
  // alike.
  return validPlatform(platform) ? handlers_[platform] : nullptr;
}

bool ZRSocialShareHandler::applicationHandleOpenURLSourceApplicationAnnotation(Application& application,
                                                                               const std::string& url,
                                                                               const std::string& sourceApplication,
                                                                               const base::json& annotation) {
  // Every handler sees every URL: no stop at the first that takes it.
  bool taken = false;
  for (uint64_t platform = 1; platform <= kLastPlatform; ++platform) {
    HandlerPtr handler = handlers_[platform];  // held through the call
    if (!handler) continue;
    std::optional<bool> answer =
        handler->applicationHandleOpenURLSourceApplicationAnnotation(application, url, sourceApplication, annotation);
    // None counts as not taken, and an earlier yes is kept: answers of none, true and false in
    // turn give true.
    taken = answer.value_or(false) || taken;
  }
  return taken;
}

bool ZRSocialShareHandler::applicationOpenURLOptions(Application& application, const std::string& url,
                                                     const base::json& options) {
  base::json annotation;
  if (options.is_object()) {
    auto it = options.find(kOpenURLOptionsAnnotationKey);
    if (it != options.end()) annotation = *it;
  }
  return applicationHandleOpenURLSourceApplicationAnnotation(
      application, url, textOf(options, kOpenURLOptionsSourceApplicationKey), annotation);
}

bool ZRSocialShareHandler::authWithPlatformAuthModeControllerHandler(uint64_t platform, uint64_t authMode,
                                                                     ViewController* controller,
                                                                     ZRAuthHandler handler) {
  HandlerPtr target = handlerWithPlatForm(platform);
  std::optional<bool> answer =
      target ? target->authWithModeControllerHandler(authMode, controller, std::move(handler)) : std::nullopt;
  // Only none is written to the console; a handler's plain false is passed on silently. An
  // unregistered platform ends up here too, and its block is not called.
  if (!answer) refuse("%@ 暂不支持授权或者未实现registerPlatform方法", platform);
  return answer.value_or(false);
}

bool ZRSocialShareHandler::getUserInfoWithPlatformAuthItemHandler(uint64_t platform,
                                                                  const std::shared_ptr<ZRAuthItem>& item,
                                                                  ZRUserInfoHandler handler) {
  HandlerPtr target = handlerWithPlatForm(platform);
  std::optional<bool> answer = target ? target->getUserInfoWithAuthItemHandler(item, std::move(handler)) : std::nullopt;
  if (!answer) refuse("%@ 暂不支持获取用户信息或者未实现registerPlatform方法", platform);
  return answer.value_or(false);
}

bool ZRSocialShareHandler::shareWithPlatformControllerShareSceneContentTypeProtocolHandler(
    uint64_t platform, ViewController* controller, uint64_t scene, uint64_t contentType,
    const std::shared_ptr<ZRSocialShareContentProtocol>& content, ZRShareHandler handler) {
  // A bad kind or an empty block is refused before the platform is looked up, without a console
  // line.
  if (!respondsToSelectorWithProtocolType(content, contentType) || !handler) return false;
  HandlerPtr target = handlerWithPlatForm(platform);
  if (!target) {
    refuse("%@ 必须实现registerPlatform方法", platform);
    return false;
  }
  // A handler that does not implement sharing gives none, which becomes false; unlike in the
  // authorisation, profile and link-up calls, no console line is written for it here.
  return target
      ->shareWithControllerShareSceneContentTypeProtocolHandler(controller, scene, contentType, content,
                                                                std::move(handler))
      .value_or(false);
}

bool ZRSocialShareHandler::linkupWithPlatformItem(uint64_t platform, const std::shared_ptr<ZRLinkupItem>& item) {
  HandlerPtr target = handlerWithPlatForm(platform);
  // There is no block to report to, so the returned flag is all the caller learns.
  std::optional<bool> answer = target ? target->linkupWithItem(item) : std::nullopt;
  if (!answer) refuse("%@ 暂不支持LinkUP或者未实现registerPlatform方法", platform);
  return answer.value_or(false);
}

}  // namespace social
