#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cloud/account/KVIDAppTokenItem.h"
#include "cloud/account/KVIDAuthItem.h"
#include "cloud/account/KVIDErrorItem.h"
#include "cloud/account/KVIDLoginItem.h"
#include "cloud/account/KVIDLoginTokenItem.h"

class KVIDHostManager;
class KVIDKeyChainStore;

// The events a sign-in handler receives, with (event, item, error item).
enum KVIDLoginEvent : uint64_t {
  KVIDLoginEventStarted = 0,     // sent by the facade
  KVIDLoginEventRequesting = 1,  // first thing in every sign-in
  KVIDLoginEventSucceeded = 2,   // with the login item
  KVIDLoginEventFailed = 3,      // with the error item
  KVIDLoginEventCancelled = 4,   // authorisation cancelled at the provider (facade)
};

// The events a re-login handler receives, with (event, app token item, error item).
enum KVIDReLoginEvent : uint64_t {
  KVIDReLoginEventStarted = 0,
  KVIDReLoginEventSucceeded = 1,
  KVIDReLoginEventFailed = 2,
};

// Bits of a sign-in's options (protocol 1.2).
enum KVIDLoginOption : uint64_t {
  KVIDLoginOptionSearch = 2,     // look up the home host, sign in with the credential it returns
  KVIDLoginOptionCacheHost = 4,  // use the cached home host; cache the one a search finds
  KVIDLoginOptionUSHost = 8,     // sign in on the US host; the other bits are ignored
};

// The core of the account client: the login and app tokens of this
// installation, fresh app tokens on demand (one renewal for all callers that
// ask meanwhile), sign-in, re-login, verification and sign-out at the ID
// service.
//
// Threads: getAppTokenEventHandler may be called from any thread; a handler is
// answered on the caller's thread when the tokens are fresh (or missing) and
// on the main thread after a renewal. The sign-in flows are started on the
// main thread; their events and every other handler arrive on the main thread
// (event 1 of a sign-in and event 0 of a re-login on the calling thread). A
// request in flight keeps the handler alive until it is answered.
class KVIDHandler : public std::enable_shared_from_this<KVIDHandler> {
 public:
  using AppTokenHandler = std::function<void(const KVIDAppTokenItemPtr& appTokenItem, const KVIDErrorItemPtr& error)>;
  using LoginEventHandler =
      std::function<void(uint64_t event, const KVIDLoginItemPtr& loginItem, const KVIDErrorItemPtr& error)>;
  using ReLoginEventHandler =
      std::function<void(uint64_t event, const KVIDAppTokenItemPtr& appTokenItem, const KVIDErrorItemPtr& error)>;
  using ErrorHandler = std::function<void(const KVIDErrorItemPtr& error)>;

  static std::shared_ptr<KVIDHandler> sharedInstance();
  // Tests: a new handler (read again from the stores) on the next sharedInstance().
  static void resetSharedInstance();

  KVIDHandler();
  ~KVIDHandler();
  KVIDHandler(const KVIDHandler&) = delete;
  KVIDHandler& operator=(const KVIDHandler&) = delete;

  // --- tokens
  // Answers with a fresh app token; see the class comment for the threads.
  // Without a login token: at once, the 2001 error "The login token loss".
  void getAppTokenEventHandler(AppTokenHandler handler);
  // Fetches a new app token; false (and nothing happens) without a handler.
  bool refreshAppTokenEventHandler(AppTokenHandler handler);
  // Both token items held.
  bool isLogin();
  // Saves both items; false when one is not held or cannot be stored.
  bool save();
  // Clears the login token item, then the app token item.
  void clear();

  // --- sign-in flows
  // Clears the tokens, then runs protocol 1.2 (idVersion not 0) or 1.0;
  // false (and nothing happens) without a handler.
  bool loginWithThirdnameUseCodeOptionsAuthItemEventHandler(const std::string& thirdName, bool useCode,
                                                            uint64_t options, const KVIDAuthItem& authItem,
                                                            LoginEventHandler handler);
  bool login1_0WithThirdnameAuthItemEventHandler(const std::string& thirdName, const KVIDAuthItem& authItem,
                                                 LoginEventHandler handler);
  bool login1_2WithThirdnameUseCodeOptionsAuthItemEventHandler(const std::string& thirdName, bool useCode,
                                                               uint64_t options, const KVIDAuthItem& authItem,
                                                               LoginEventHandler handler);
  // Trades the login token for fresh tokens and saves them.
  bool reLoginEventHandler(ReLoginEventHandler handler);
  // Asks whose the app token is; the reply's user id becomes the item's.
  bool verifyAppTokenEventHandler(ErrorHandler handler);
  // Ends the sign-in at the service; the tokens are cleared on success, and
  // with `force` also on failure. Signed out already: cleared, handler(nil).
  bool logOutForceEventHandler(bool force, ErrorHandler handler);

  // --- accessors
  std::string appName();
  void setAppName(const std::string& appName);
  std::string userId();
  std::string uniqueDeviceIdentifier();
  uint64_t idVersion() const;
  // Also sets the ID client's host version: 0, 1, or 2 for any other value.
  void setIdVersion(uint64_t version);
  uint64_t idEnvironment() const;
  // Also sets the ID client's environment for 0 (test) and 1 (live).
  void setIdEnvironment(uint64_t environment);
  KVIDKeyChainStore& keyChainStore();
  KVIDHostManager& hostManager();
  KVIDLoginTokenItemPtr loginTokenItem() const;
  void setLoginTokenItem(KVIDLoginTokenItemPtr item);
  KVIDAppTokenItemPtr appTokenItem() const;
  void setAppTokenItem(KVIDAppTokenItemPtr item);
  // The handlers waiting for a renewal, in arrival order.
  std::vector<AppTokenHandler> getAppTokenBlockArray() const;

 private:
  void startRenewal();
  void refreshThenHandOut();
  void handOut(const KVIDErrorItemPtr& error);
  void prepareAndSignIn(const std::string& thirdName, bool useCode, uint64_t options, KVIDAuthItem credential,
                        const LoginEventHandler& handler);
  void finishSignIn(const KVIDLoginItemPtr& loginItem, const KVIDLoginTokenItemPtr& loginToken,
                    const KVIDErrorItemPtr& error, const LoginEventHandler& handler);

  mutable std::mutex mutex_;  // guards the fields below but the queue
  uint64_t idVersion_ = 2;
  uint64_t idEnvironment_ = 1;
  std::optional<std::string> appName_;
  bool appNameRead_ = false;
  std::unique_ptr<KVIDKeyChainStore> keyChainStore_;
  std::unique_ptr<KVIDHostManager> hostManager_;
  KVIDLoginTokenItemPtr loginTokenItem_;
  KVIDAppTokenItemPtr appTokenItem_;

  mutable std::mutex queueMutex_;  // guards getAppTokenBlockArray_: one renewal, no handler lost
  std::vector<AppTokenHandler> getAppTokenBlockArray_;
};
