/*
 * Implements handlers that do no platform work: they log each call, keep what they were given and
 * return the answer set in their behaviour. An operation whose answer is unset returns nothing and
 * logs nothing, as if it were not implemented. The registering class puts a factory for each name
 * into the shared registry, and the handlers it makes write to one common log, so the order of
 * calls across handlers can be checked. Completion blocks are stored and not called here; a test
 * fetches the newest handler and calls them itself.
 */
#include "RecordingHandlers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Format.h"

namespace social::test {

bool RecordingHandler::registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& appKey,
                                                                            const std::string& appSecret,
                                                                            const std::string& redirectURL,
                                                                            const std::string& appDescription) {
  if (!behaviour_.takesRegistration) return false;
  note("register [" + appKey + "][" + appSecret + "][" + redirectURL + "][" + appDescription + "]");
  return true;
}

std::optional<bool> RecordingHandler::applicationHandleOpenURLSourceApplicationAnnotation(
    platform::ui::Application&, const std::string& url, const std::string& sourceApplication,
    const base::json& annotation) {
  // Tests whether an answer is set, not what it is. With the default answer false, the URL is
  // still recorded and the handler then declines it.
  if (!behaviour_.openURL) return std::nullopt;
  urls.push_back(url);
  // Logs only the length, as the exact bytes are in the list of URLs. Invalid UTF-8 in the
  // annotation is replaced, since the dump would otherwise throw.
  note("open " + std::to_string(url.size()) + " bytes from [" + sourceApplication + "] " +
       annotation.dump(-1, ' ', false, base::json::error_handler_t::replace));
  return behaviour_.openURL;
}

std::optional<bool> RecordingHandler::authWithModeControllerHandler(uint64_t mode, ViewController* controller,
                                                                    ZRAuthHandler handler) {
  if (!behaviour_.auth) return std::nullopt;
  note(base::stringWithFormat("auth mode %llu", mode));
  screen = controller ? controller->weak_from_this() : std::weak_ptr<platform::ui::ViewController>();
  // A second call overwrites the first block, so a test that needs both must take the first one in
  // time.
  authHandler = std::move(handler);
  return behaviour_.auth;
}

std::optional<bool> RecordingHandler::getUserInfoWithAuthItemHandler(const std::shared_ptr<ZRAuthItem>& item,
                                                                     ZRUserInfoHandler handler) {
  if (!behaviour_.userInfo) return std::nullopt;
  // A null item is allowed and shows up as "(none)".
  note("userInfo " + (item ? item->thirdId : std::string("(none)")));
  userInfoHandler = std::move(handler);
  return behaviour_.userInfo;
}

std::optional<bool> RecordingHandler::shareWithControllerShareSceneContentTypeProtocolHandler(
    ViewController* controller, uint64_t scene, uint64_t contentType,
    const std::shared_ptr<ZRSocialShareContentProtocol>& sharedContent, ZRShareHandler handler) {
  if (!behaviour_.share) return std::nullopt;
  note(base::stringWithFormat("share scene %llu kind %llu", scene, contentType));
  screen = controller ? controller->weak_from_this() : std::weak_ptr<platform::ui::ViewController>();
  // The content is held strongly, unlike the screen, so a test can inspect it after the call.
  content = sharedContent;
  shareHandler = std::move(handler);
  return behaviour_.share;
}

// There is no block to keep, so the returned value is the whole answer. The item must not be null
// once an answer is set.
std::optional<bool> RecordingHandler::linkupWithItem(const std::shared_ptr<ZRLinkupItem>& item) {
  if (!behaviour_.linkup) return std::nullopt;
  note(base::stringWithFormat("linkup %@ %@ %llu", item->username(), item->extMsg(), item->linkupType()));
  return behaviour_.linkup;
}

void RecordingHandlers::add(const std::string& className, Behaviour behaviour, std::optional<bool> installed) {
  HandlerClass handlerClass;
  handlerClass.name = className;
  // Captures copies and shared pointers, not this object, because the factory sits in a shared
  // registry and may outlive it.
  handlerClass.make = [className, behaviour, log = log, made = made_]() -> std::shared_ptr<ZRSocialHandlerProtocol> {
    auto handler = std::make_shared<RecordingHandler>(className, behaviour, log);
    made->push_back({className, handler});
    return handler;
  };
  // Asks whether a value was given at all: false still registers a check, one that answers "not
  // installed".
  if (installed) {
    (*installed_)[className] = *installed;
    // Looks the state up on every call, so a later change takes effect at once. The entry was
    // written just above, so the lookup finds it.
    handlerClass.isInstalled = [className, states = installed_] { return states->at(className); };
  }
  ASSERT_TRUE(HandlerClassRegistry::shared().registerClass(std::move(handlerClass)).ok()) << className;
}

std::shared_ptr<RecordingHandler> RecordingHandlers::latest(const std::string& className) const {
  // Searches from the newest and stops at the first match, even if that handler is gone. The
  // result is then null, although an older one may still live.
  for (auto it = made_->rbegin(); it != made_->rend(); ++it) {
    if (it->className == className) return it->handler.lock();
  }
  return nullptr;
}

size_t RecordingHandlers::madeCount(const std::string& className) const {
  size_t n = 0;
  // Counts handlers that have since been destroyed too, as records are never removed.
  for (const Made& made : *made_) n += made.className == className;
  return n;
}

}  // namespace social::test
