#pragma once

#include <cstdint>
#include <memory>

// The stages a sign-in or re-login reports, with an error for 3.
enum KVLoginState : uint64_t {
  KVLoginStateRequesting = 0,  // the ID service request is under way
  KVLoginStatePulling = 1,     // signed in at the ID service; the user's data are being pulled
  KVLoginStateCompleted = 2,
  KVLoginStateFailed = 3,
  KVLoginStateCancelled = 4,  // by the user at the provider
};

// The stages a sign-out reports, with an error for 2.
enum KVLogoutState : uint64_t {
  KVLogoutStateStarted = 0,
  KVLogoutStateSignedOut = 1,
  KVLogoutStateFailed = 2,
};

// Where the login manager's routing leads.
enum KVLoginGotoType : uint64_t {
  KVLoginGotoTypeMain = 0,        // the main screens become the window's root
  KVLoginGotoTypeLogin = 1,       // a new sign-in screen becomes the window's root
  KVLoginGotoTypeWelcome = 2,     // the welcome screen, pushed
  KVLoginGotoTypeProfile = 3,     // the profile form, first completion, pushed
  KVLoginGotoTypeBandSearch = 4,  // the band search screen, first completion, pushed
};

// The screens the routing makes by class name ("KVLoginViewController",
// "KVWelcomeViewController", "KVProfileDetailViewController",
// "KVBandSearchViewController") and sets values on through these
// interfaces once the class registry made them. Main thread.

// The sign-in screen: how it appears (0 plain, 1 after a sign-out, 2 from
// the launch screens).
class KVLoginScreen {
 public:
  virtual ~KVLoginScreen() = default;
  virtual void setAnimationType(uint64_t type) = 0;
};

// The profile form and the band search screen: 1 is the first completion
// after a sign-in.
class KVViewTypeScreen {
 public:
  virtual ~KVViewTypeScreen() = default;
  virtual void setViewType(uint64_t type) = 0;
};

class KVBandSearchDelegate;

// The band search screen as the screens that open it see it.
class KVBandSearchScreen : public KVViewTypeScreen {
 public:
  virtual uint64_t viewType() const = 0;
  virtual void setDelegate(std::weak_ptr<KVBandSearchDelegate> delegate) = 0;
  // Whether this screen bound a band; NO when it closed for another reason.
  virtual bool bandSuccess() const = 0;
};

// Told by the band search screen when it closes after binding a band.
class KVBandSearchDelegate {
 public:
  virtual ~KVBandSearchDelegate() = default;
  virtual void bandSearchViewControllerDidDismiss(KVBandSearchScreen& /*screen*/) {}
};
