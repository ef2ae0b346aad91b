/*
 * Hands out app tokens, renewing them first when they are stale. getAppTokenEventHandler() answers
 * at once if both tokens are fresh; otherwise it queues the caller, and the first in the queue
 * starts a login token renewal or an app token refresh. Both end in handOut(), which answers the
 * whole queue. mutex_ guards the members and queueMutex_ the waiting handlers, and neither is held
 * while a handler runs. Renewed tokens stay in memory until save() is called.
 */
#include "cloud/account/KVIDHandler.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "platform/BundleInfo.h"
#include "cloud/account/KVIDDebugManager.h"
#include "cloud/account/KVIDHostManager.h"
#include "cloud/account/KVIDKeyChainStore.h"
#include "cloud/account/KVIDNetWorkClient.h"
#include "cloud/account/KVIDTokenRequests.h"
#include "cloud/account/detail/TokenClock.h"

// The token side of the handler: items, freshness, the renewal queue and
// saving. The sign-in flows are in KVIDHandlerSignIn.cpp.

namespace {

base::SharedInstance<KVIDHandler>& sharedHandler() {
  // Allocated once and never deleted, so the holder outlives static destruction and late callbacks
  // can still reach it.
  static auto* shared = new base::SharedInstance<KVIDHandler>;
  return *shared;
}

bool appTokenFresh(KVIDAppTokenItem& item) {
  // hasLogin() alone ignores the expiry, so the clock check is what catches a token that is
  // present but stale.
  return item.hasLogin() && cloud::detail::isFresh(item.appTokenExpiresIn(), item.appTokenTTL());
}

std::optional<std::string> appNameFromBundle() {
  base::json types = platform::BundleInfo::valueForKey("CFBundleURLTypes");
  if (!types.is_array()) return std::nullopt;
  for (const auto& type : types) {
    if (!type.is_object()) continue;
    auto name = type.find("CFBundleURLName");
    if (name == type.end() || *name != "KVAccount") continue;
    auto schemes = type.find("CFBundleURLSchemes");
    // The first "KVAccount" entry settles the result: schemes ["a", "b"] give "a", and a malformed
    // list ends the search without trying later entries.
    if (schemes == type.end() || !schemes->is_array() || schemes->empty() || !schemes->front().is_string()) {
      return std::nullopt;
    }
    return schemes->front().get<std::string>();
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<KVIDHandler> KVIDHandler::sharedInstance() { return sharedHandler().get(); }

void KVIDHandler::resetSharedInstance() { sharedHandler().reset(); }

KVIDHandler::KVIDHandler()
    : keyChainStore_(std::make_unique<KVIDKeyChainStore>()),
      hostManager_(std::make_unique<KVIDHostManager>()),
      loginTokenItem_(std::make_shared<KVIDLoginTokenItem>()),
      appTokenItem_(std::make_shared<KVIDAppTokenItem>()) {
  // The setters are used rather than plain initialisation because they also pass the values on to
  // the shared network client.
  setIdVersion(2);
  setIdEnvironment(1);
  hostManager_->loadAllHosts();
}

KVIDHandler::~KVIDHandler() = default;

// --- tokens

void KVIDHandler::getAppTokenEventHandler(AppTokenHandler handler) {
  if (!handler) return;
  // Both items are fetched once, so the checks and the immediate answer concern the same objects
  // even if a setter swaps them meanwhile.
  KVIDLoginTokenItemPtr login = loginTokenItem();
  KVIDAppTokenItemPtr app = appTokenItem();
  if (!login->hasLogin()) {
    auto error = KVIDErrorItem::initWithError(
        base::Error{"ID System Local Error", KVIDResponseStatusLoginInvalid, "The login token loss"});
    // initWithError() always sets status 2000, so the missing login has to be reclassified as 2001
    // afterwards.
    error->setResponseStatus(KVIDResponseStatusLoginInvalid);
    handler(app, error);
    return;
  }
  bool loginFresh = cloud::detail::isFresh(login->loginTokenExpiresIn(), login->loginTokenTTL());
  if (loginFresh && appTokenFresh(*app)) {
    handler(app, nullptr);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    // The queue doubles as the "renewal running" flag. Of three calls during one renewal, the
    // first brings the size to 1 and starts the work, while the second and third find 2 and 3 and
    // only wait. Every path started below must therefore reach handOut(); otherwise the queue
    // never empties and later callers wait for ever.
    getAppTokenBlockArray_.push_back(std::move(handler));
    if (getAppTokenBlockArray_.size() > 1) return;  // a renewal runs; it answers this one too
  }
  if (!loginFresh) {
    KVIDDebugManager::log("loginToken 将要过期 开始renew");
    startRenewal();
  } else {
    refreshThenHandOut();
  }
}

void KVIDHandler::startRenewal() {
  auto request = KVIDRenewLoginTokenRequest::initWithLoginToken(loginTokenItem()->loginToken());
  auto self = shared_from_this();
  request->loadWithComplateHandle([self](const std::shared_ptr<KVIDBaseRequest>& done, const KVIDErrorItemPtr& error) {
    if (KVIDDebugManager::listening()) {
      KVIDDebugManager::log(
          base::stringWithFormat("loginToken 重新生成 Error:%@", error ? error->description() : std::string("(null)")));
    }
    if (error) {
      self->handOut(error);
      return;
    }
    // The cast holds because a request passes itself to its own completion block, so `done` is the
    // renewal request made above.
    auto renewal = std::static_pointer_cast<KVIDRenewLoginTokenRequest>(done);
    // Copied into the existing item rather than replacing it, so anyone holding that item sees the
    // new login token.
    self->loginTokenItem()->copyFromItem(*renewal->loginTokenItem());
    // The waiters asked for a fresh app token: when it is stale as well, it
    // is fetched with the new login token before anyone is answered.
    if (!appTokenFresh(*self->appTokenItem())) {
      self->refreshThenHandOut();
      return;
    }
    self->handOut(nullptr);
  });
}

void KVIDHandler::refreshThenHandOut() {
  auto self = shared_from_this();
  // The item passed in is ignored, since handOut() fetches the current one itself.
  refreshAppTokenEventHandler(
      [self](const KVIDAppTokenItemPtr&, const KVIDErrorItemPtr& error) { self->handOut(error); });
}

void KVIDHandler::handOut(const KVIDErrorItemPtr& error) {
  std::vector<AppTokenHandler> waiting;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    // Swapping under the lock empties the queue before anyone is answered, so a handler that asks
    // for a token again starts a new round instead of joining a finished one.
    waiting.swap(getAppTokenBlockArray_);
  }
  KVIDAppTokenItemPtr app = appTokenItem();
  // Runs outside the lock, as a handler may re-enter getAppTokenEventHandler(). On failure the
  // waiters still receive the item, together with the error.
  for (const AppTokenHandler& handler : waiting) handler(app, error);
}

// Returns whether a request was started, not whether it succeeded. It neither checks freshness nor
// joins the queue, so each direct call sends its own request.
bool KVIDHandler::refreshAppTokenEventHandler(AppTokenHandler handler) {
  if (!handler) return false;
  auto request = KVIDRequireAppTokenRequest::initWithLoginTokenAppName(loginTokenItem()->loginToken(), appName());
  auto self = shared_from_this();
  request->loadWithComplateHandle(
      [self, handler](const std::shared_ptr<KVIDBaseRequest>& done, const KVIDErrorItemPtr& error) {
        if (!error) {
          auto refresh = std::static_pointer_cast<KVIDRequireAppTokenRequest>(done);
          self->appTokenItem()->copyFromItem(*refresh->appTokenItem());
          // Posted after the copy and before the handler, so observers that read the item already
          // find the new token.
          base::NotificationCenter::defaultCenter().postNotificationName(
              "KVIDDidRefreshAppTokenNotification", base::json{{"KVIDAppToken", self->appTokenItem()->appToken()}});
        }
        handler(self->appTokenItem(), error);
      });
  return true;
}

bool KVIDHandler::isLogin() { return loginTokenItem()->hasLogin() && appTokenItem()->hasLogin(); }

bool KVIDHandler::save() {
  KVIDLoginTokenItemPtr login = loginTokenItem();
  KVIDAppTokenItemPtr app = appTokenItem();
  if (!login->hasLogin() || !app->hasLogin()) {
    KVIDDebugManager::log("账号系统需要登录");
    return false;
  }
  // The two results read in opposite ways: the login item returns an error on failure, the app
  // item returns true on success. If the second save fails, the login token stays stored.
  if (auto error = login->save()) {
    if (KVIDDebugManager::listening())
      KVIDDebugManager::log(base::stringWithFormat("存储loginToken信息失败:%@", *error));
    return false;
  }
  if (!app->save()) {
    KVIDDebugManager::log("存储appToken信息失败");
    return false;
  }
  return true;
}

void KVIDHandler::clear() {
  loginTokenItem()->clear();
  appTokenItem()->clear();
}

// --- accessors

std::string KVIDHandler::appName() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The flag remembers a search that found nothing, so the bundle is scanned once at most. A name
  // given through setAppName() takes precedence.
  if (!appName_ && !appNameRead_) {
    appName_ = appNameFromBundle();
    appNameRead_ = true;
  }
  return appName_.value_or("");
}

void KVIDHandler::setAppName(const std::string& appName) {
  std::lock_guard<std::mutex> lock(mutex_);
  appName_ = appName;
}

std::string KVIDHandler::userId() { return appTokenItem()->userid(); }

std::string KVIDHandler::uniqueDeviceIdentifier() { return keyChainStore().uniqueDeviceIdentifier(); }

uint64_t KVIDHandler::idVersion() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return idVersion_;
}

void KVIDHandler::setIdVersion(uint64_t version) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    idVersion_ = version;
  }
  // Called after the lock is released, so mutex_ is not held while the client runs. Versions above
  // 2 are sent as 2, though idVersion() keeps the number given: 5 is recorded as 5 and sent as 2.
  KVIDNetWorkClient::shareClient()->setHostVersion(version == 0 ? 0 : version == 1 ? 1 : 2);
}

uint64_t KVIDHandler::idEnvironment() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return idEnvironment_;
}

void KVIDHandler::setIdEnvironment(uint64_t environment) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    idEnvironment_ = environment;
  }
  // Only 0 and 1 are forwarded; a larger value is recorded, but the client keeps its earlier
  // environment.
  if (environment <= 1) KVIDNetWorkClient::shareClient()->setHostEnvironment(environment);
}

KVIDKeyChainStore& KVIDHandler::keyChainStore() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The lock covers the lookup only, not the caller's later use of the returned store.
  return *keyChainStore_;
}

KVIDHostManager& KVIDHandler::hostManager() {
  std::lock_guard<std::mutex> lock(mutex_);
  return *hostManager_;
}

KVIDLoginTokenItemPtr KVIDHandler::loginTokenItem() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loginTokenItem_;
}

void KVIDHandler::setLoginTokenItem(KVIDLoginTokenItemPtr item) {
  // Null is ignored because the other methods dereference loginTokenItem() without checking it.
  if (!item) return;
  std::lock_guard<std::mutex> lock(mutex_);
  loginTokenItem_ = std::move(item);
}

KVIDAppTokenItemPtr KVIDHandler::appTokenItem() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return appTokenItem_;
}

void KVIDHandler::setAppTokenItem(KVIDAppTokenItemPtr item) {
  if (!item) return;
  std::lock_guard<std::mutex> lock(mutex_);
  appTokenItem_ = std::move(item);
}

std::vector<KVIDHandler::AppTokenHandler> KVIDHandler::getAppTokenBlockArray() const {
  std::lock_guard<std::mutex> lock(queueMutex_);
  // Returns a copy, so the caller can walk it while handOut() empties the real queue.
  return getAppTokenBlockArray_;
}
