// The sign-in, re-login, verification and sign-out flows of KVIDHandler.
#include "cloud/account/KVIDHandler.h"

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "cloud/account/KVIDHostManager.h"
#include "cloud/account/KVIDNetWorkClient.h"
#include "cloud/account/KVIDSignInRequests.h"
#include "cloud/account/KVIDTokenRequests.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"

namespace {

constexpr const char* kDeviceIdType = "uuid";
// The one provider whose own credential is kept after a search.
constexpr const char* kFacebookThirdName = "facebook";

}  // namespace

bool KVIDHandler::loginWithThirdnameUseCodeOptionsAuthItemEventHandler(const std::string& thirdName, bool useCode,
                                                                       uint64_t options, const KVIDAuthItem& authItem,
                                                                       LoginEventHandler handler) {
  if (!handler) return false;
  // Runs before the outcome is known, so a failed sign-in leaves no earlier tokens behind. The two
  // versioned methods do not clear by themselves.
  clear();
  if (idVersion() != 0) {
    login1_2WithThirdnameUseCodeOptionsAuthItemEventHandler(thirdName, useCode, options, authItem, std::move(handler));
  } else {
    login1_0WithThirdnameAuthItemEventHandler(thirdName, authItem, std::move(handler));
  }
  return true;
}

// Protocol 1.0 makes no host choice: the request goes straight out with thirdToken as the
// provider's code, and thirdId and user_region are not used.
bool KVIDHandler::login1_0WithThirdnameAuthItemEventHandler(const std::string& thirdName, const KVIDAuthItem& authItem,
                                                            LoginEventHandler handler) {
  if (handler) handler(KVIDLoginEventRequesting, nullptr, nullptr);
  auto request = KVIDLoginByTokenRequest::initWithAppNameThirdNameThirdCode(appName(), thirdName, authItem.thirdToken);
  request->device_id = uniqueDeviceIdentifier();
  request->device_id_type = kDeviceIdType;
  auto self = shared_from_this();
  request->loadWithComplateHandle(
      [self, handler](const std::shared_ptr<KVIDBaseRequest>& done, const KVIDErrorItemPtr& error) {
        auto signIn = std::static_pointer_cast<KVIDLoginByTokenRequest>(done);
        self->finishSignIn(signIn->loginItem(), signIn->loginTokenItem(), error, handler);
      });
  return true;
}

bool KVIDHandler::login1_2WithThirdnameUseCodeOptionsAuthItemEventHandler(const std::string& thirdName, bool useCode,
                                                                          uint64_t options,
                                                                          const KVIDAuthItem& authItem,
                                                                          LoginEventHandler handler) {
  if (handler) handler(KVIDLoginEventRequesting, nullptr, nullptr);
  auto self = shared_from_this();
  // The host choice may wait for a search, so it runs off the caller's thread.
  platform::globalAsync([self, thirdName, useCode, options, authItem, handler] {
    self->prepareAndSignIn(thirdName, useCode, options, authItem, handler);
  });
  return true;
}

// Runs on a background queue and must stay off the main thread: it blocks until the search
// answers, and a failure is delivered by a synchronous call onto the main queue. The credential is
// its own copy because a search may replace the token and id in it.
void KVIDHandler::prepareAndSignIn(const std::string& thirdName, bool useCode, uint64_t options,
                                   KVIDAuthItem credential, const LoginEventHandler& handler) {
  auto client = KVIDNetWorkClient::shareClient();
  const bool live = idEnvironment() == 1;
  // Takes precedence over the other bits: options 14 (8 + 4 + 2) sets the US address and goes
  // directly to the sign-in request, with no cache read and no search.
  if (options & KVIDLoginOptionUSHost) {
    cloud::IdServiceHosts hosts = client->serviceHosts();
    client->setBaseURL(live ? hosts.usLive : hosts.usTest);
  } else {
    std::string hostKey;
    std::optional<std::string> cached;
    if (options & KVIDLoginOptionCacheHost) {
      // The environment is part of the key, so test and live hosts stay apart: thirdId 42 gives
      // 42Alive in live and 42Test otherwise.
      hostKey = credential.thirdId + (live ? "Alive" : "Test");
      cached = hostManager().hostWithKey(hostKey);
      // Nothing cached returns the client to its default host.
      client->setBaseURL(cached);
    }
    // With options 6, a cached host skips the search and the caller's credential is sent as given;
    // a miss searches. With 4 alone, a miss signs in on the default host and caches nothing.
    if ((options & KVIDLoginOptionSearch) && !cached) {
      auto search =
          useCode ? KVIDSearchRequest::initWithAppNameThirdNameThirdCode(appName(), thirdName, credential.thirdToken)
                  : KVIDSearchRequest::initWithAppNameThirdNameThirdToken(appName(), thirdName, credential.thirdToken);
      search->device_id = uniqueDeviceIdentifier();
      search->device_id_type = kDeviceIdType;
      struct Outcome {
        platform::Semaphore done;
        KVIDErrorItemPtr error;
      };
      // Shared with the completion, so the semaphore exists for as long as either side may touch
      // it.
      auto outcome = std::make_shared<Outcome>();
      search->loadWithComplateHandle([outcome](const std::shared_ptr<KVIDBaseRequest>&, const KVIDErrorItemPtr& error) {
        // Stored before the signal, since the waiting thread reads it as soon as it wakes.
        outcome->error = error;
        outcome->done.signal();
      });
      // The ID client's time-out bounds this wait.
      outcome->done.wait();
      if (outcome->error) {
        platform::mainQueue().sync([&] {
          if (handler) handler(KVIDLoginEventFailed, nullptr, outcome->error);
        });
        // No sign-in request follows, and the failed search changes neither the base URL nor the
        // cache.
        return;
      }
      client->setBaseURL(search->id_dns());
      // hostKey was built from the caller's thirdId, before the swap below, so the next sign-in
      // with the same id finds this entry. An empty host is not stored.
      if (options & KVIDLoginOptionCacheHost) hostManager().saveHostURLKey(search->id_dns(), hostKey);
      if (thirdName != kFacebookThirdName) {
        // Token and id are replaced together, as the login request below sends them as a pair.
        // user_region stays the caller's.
        credential.thirdToken = search->token();
        credential.thirdId = search->token_id();
      }
    }
  }

  auto request = KVIDLoginRequest::initWithAppNameThirdNameThirdTokenThirdTokenId(
      appName(), thirdName, credential.thirdToken, credential.thirdId);
  request->user_region = credential.user_region;
  request->device_id = uniqueDeviceIdentifier();
  request->device_id_type = kDeviceIdType;
  auto self = shared_from_this();
  request->loadWithComplateHandle(
      [self, handler](const std::shared_ptr<KVIDBaseRequest>& done, const KVIDErrorItemPtr& error) {
        auto signIn = std::static_pointer_cast<KVIDLoginRequest>(done);
        self->finishSignIn(signIn->loginItem(), signIn->loginTokenItem(), error, handler);
      });
}

void KVIDHandler::finishSignIn(const KVIDLoginItemPtr& loginItem, const KVIDLoginTokenItemPtr& loginToken,
                               const KVIDErrorItemPtr& error, const LoginEventHandler& handler) {
  // A reply lacking either item counts as failed too; the event then carries a null error, which
  // handlers must expect.
  if (error || !loginItem || !loginToken) {
    if (handler) handler(KVIDLoginEventFailed, nullptr, error);
    return;
  }
  // Both held items are filled before the notification and the event go out, so listeners that ask
  // the handler read the new tokens.
  appTokenItem()->copyFromItem(*loginItem->appTokenItem);
  loginTokenItem()->copyFromItem(*loginToken);
  // Saved later, through the facade, once the login manager has finished.
  base::NotificationCenter::defaultCenter().postNotificationName(
      "KVIDDidRefreshAppTokenNotification", base::json{{"KVIDAppToken", appTokenItem()->appToken()}});
  if (handler) handler(KVIDLoginEventSucceeded, loginItem, nullptr);
}

bool KVIDHandler::reLoginEventHandler(ReLoginEventHandler handler) {
  if (!handler) return false;
  handler(KVIDReLoginEventStarted, nullptr, nullptr);
  auto request = KVIDReloginRequest::initWithLoginTokenAppName(loginTokenItem()->loginToken(), appName());
  request->device_id = uniqueDeviceIdentifier();
  request->device_id_type = kDeviceIdType;
  auto self = shared_from_this();
  request->loadWithComplateHandle(
      [self, handler](const std::shared_ptr<KVIDBaseRequest>& done, const KVIDErrorItemPtr& error) {
        // The held tokens stay as they were, so a failed re-login changes nothing in the handler.
        if (error) {
          handler(KVIDReLoginEventFailed, nullptr, error);
          return;
        }
        auto relogin = std::static_pointer_cast<KVIDReloginRequest>(done);
        self->appTokenItem()->copyFromItem(*relogin->appTokenItem());
        self->loginTokenItem()->copyFromItem(*relogin->loginTokenItem());
        // Stored here, unlike after a sign-in, and before success is reported.
        self->save();
        handler(KVIDReLoginEventSucceeded, self->appTokenItem(), nullptr);
      });
  return true;
}

bool KVIDHandler::verifyAppTokenEventHandler(ErrorHandler handler) {
  if (!handler) return false;
  auto request = KVIDVerifyAppTokenRequest::initWithAppTokenAppName(appTokenItem()->appToken(), appName());
  auto self = shared_from_this();
  request->loadWithComplateHandle(
      [self, handler](const std::shared_ptr<KVIDBaseRequest>& done, const KVIDErrorItemPtr& error) {
        if (!error) {
          // In memory only, as the service just confirmed it.
          self->appTokenItem()->setUserid(std::static_pointer_cast<KVIDVerifyAppTokenRequest>(done)->user_id());
        }
        handler(error);
      });
  return true;
}

bool KVIDHandler::logOutForceEventHandler(bool force, ErrorHandler handler) {
  // isLogin() needs both items, so a single leftover one also ends here: it is cleared, no request
  // is sent, and the handler is answered before this method returns.
  if (!isLogin()) {
    clear();
    if (handler) handler(nullptr);
    return true;
  }
  auto request = KVIDLogoutRequest::initWithLoginToken(loginTokenItem()->loginToken());
  auto self = shared_from_this();
  request->loadWithComplateHandle(
      [self, force, handler](const std::shared_ptr<KVIDBaseRequest>&, const KVIDErrorItemPtr& error) {
        // Without force, an error keeps the tokens, so the sign-out can be tried again. With force
        // they go, yet the handler still receives the error.
        if (!error || force) self->clear();
        if (handler) handler(error);
      });
  return true;
}
