#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/Error.h"

namespace platform::ui {
class ViewController;
}

// The result of a provider's authorisation.
struct ZRAuthItem {
  ZRAuthItem() = default;
  ZRAuthItem(std::string token, std::string id, std::shared_ptr<void> raw = nullptr)
      : thirdToken(std::move(token)), thirdId(std::move(id)), rawObject(std::move(raw)) {}

  std::string thirdToken;  // the authorisation code or access token
  std::string thirdId;     // the user's identifier at the provider
  // The platform library's own response, which a later profile request of
  // the same platform may need; null when the platform gives none.
  std::shared_ptr<void> rawObject;

  // "thirdToken:%@\nthirdId:%@\nrawObject:%@".
  std::string description() const;
};

// The social platform hub, as the account facade calls it. The hub belongs to
// the partner sign-in and social platforms subsystem, which registers its
// implementation at start-up; until then there is none and every
// authorisation is refused.
class ZRSocialShareHandler {
 public:
  // The states an authorisation handler receives.
  enum AuthState : uint64_t {
    AuthStateStarted = 0,
    AuthStateAuthorized = 1,
    AuthStateFailed = 2,
    AuthStateCancelled = 3
  };
  // Hub platform numbers.
  enum Platform : uint64_t { WeChat = 1, QQ = 2, Weibo = 3, PartnerAccount = 4, Facebook = 6 };

  using AuthHandler = std::function<void(uint64_t platform, uint64_t state, const std::shared_ptr<ZRAuthItem>& item,
                                         const std::optional<base::Error>& error)>;

  virtual ~ZRSocialShareHandler();

  // The registered hub, or null.
  static std::shared_ptr<ZRSocialShareHandler> sharedInstance();
  // Registers the hub (start-up, or a test's double); null removes it.
  static void registerSharedInstance(std::shared_ptr<ZRSocialShareHandler> hub);

  // Runs the provider's authorisation on `platform` in `authMode` (0: the
  // provider returns an authorisation code, 1: an access token), presenting
  // from `controller`, which the platform's handler holds weakly. False when
  // the hub has no handler for the platform or it cannot authorise;
  // otherwise the handler hears the states, on the thread the hub reports on.
  virtual bool authWithPlatformAuthModeControllerHandler(uint64_t platform, uint64_t authMode,
                                                         platform::ui::ViewController* controller,
                                                         AuthHandler handler) = 0;
};
