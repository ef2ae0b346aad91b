#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "base/Json.h"
#include "base/Subject.h"
#include "cloud/account/KVIDAppTokenItem.h"
#include "cloud/account/KVIDLoginItem.h"
#include "screenapi/KVLoginScreens.h"
#include "ui/navigation/ScreenNames.h"

class KVSyncDataHandle;
namespace platform::ui {
class NavigationController;
class ViewController;
}  // namespace platform::ui

// Decides whether a user is signed in and carries out sign-in, re-login and
// sign-out for the whole application. A sign-in goes through the account
// facade; once the ID service accepted it, the manager records the region
// and provider, makes the user current (the stored id and the user's folder),
// reads every per-user store anew from the user's files, points the run store
// at the user, fills the profile, runs the required pull, saves the tokens
// and routes one second later. A failure after the acceptance signs the
// account out at the ID service, sets the stored id to "" and clears the
// per-user stores in memory, without the sign-out notice. A sign-out ends the
// sign-in at the ID service, removes the push alias, forgets the e-mail login
// source, clears the per-user stores, sets the stored id to "", posts
// "KVDidLogOutNotification" and makes a new sign-in screen the window's root.
//
// Preferences: "KVIDLoginRegion" (1 CN, 2 US) and "KVIDLoginPlatform" are
// written at sign-in and survive sign-out; "TARLIN_USERINFO_SAVE_STR" holds
// the current user id ("" after a sign-out); "TLLoginPlatForm" is removed at
// sign-out.
//
// Main thread: the screens call it there, and the facade's events, the
// pull's completions and the delayed routing arrive there. Blocks that
// outlive a call hold the manager weakly.
class KVLoginManger : public std::enable_shared_from_this<KVLoginManger> {
 public:
  // (KVLoginState, the error for state 3).
  using LoginBlock = std::function<void(uint64_t state, const std::optional<base::Error>& error)>;
  // (KVLogoutState, the error for state 2).
  using LogoutBlock = std::function<void(uint64_t state, const std::optional<base::Error>& error)>;

  static constexpr const char* kLoginNotification = "KVDidLoginNotification";
  static constexpr const char* kLogoutNotification = "KVDidLogOutNotification";
  static constexpr const char* kRegionKey = "KVIDLoginRegion";
  static constexpr const char* kPlatformKey = "KVIDLoginPlatform";
  static constexpr const char* kUserIdKey = "TARLIN_USERINFO_SAVE_STR";
  static constexpr const char* kOldPlatformKey = "TLLoginPlatForm";
  static constexpr const char* kSaveFailedDomain = "保存登录信息失败";
  static constexpr const char* kLoginScreenClass = ui::screen::KVLoginViewController;
  static constexpr const char* kWelcomeScreenClass = ui::screen::KVWelcomeViewController;
  static constexpr const char* kProfileScreenClass = ui::screen::KVProfileDetailViewController;
  static constexpr const char* kBandSearchScreenClass = ui::screen::KVBandSearchViewController;
  // From the acceptance of a sign-in's data to its routing.
  static constexpr double kRoutingDelay = 1;

  // Made on first use; forgotten between tests.
  static std::shared_ptr<KVLoginManger> sharedInstance();

  // Both tokens held and the profile's user id not empty.
  static bool isLogin();
  // YES unless the profile is complete and a step goal is set.
  static bool needPerfectProfile();
  // The number under "KVIDLoginRegion", 0 when absent.
  static uint64_t currentLoginRegion();
  // The number under "KVIDLoginPlatform", 6 (none) when absent.
  static uint64_t currentLoginPlatform();

  // --- sign-in; the answer is the facade's (NO: nothing will be reported).
  bool loginWithViewControllerPlatformLoginBlock(std::shared_ptr<platform::ui::ViewController> screen,
                                                 uint64_t platform, LoginBlock block);
  // `userInfo`: the e-mail credential for platform 5 ("access", "region").
  bool loginWithViewControllerPlatformUserInfoLoginBlock(std::shared_ptr<platform::ui::ViewController> screen,
                                                         uint64_t platform, const base::json& userInfo,
                                                         LoginBlock block);
  // For a stored login token the cloud no longer accepts. NO without a block.
  bool reLoginWithCompleteBlock(LoginBlock block);

  // --- sign-out
  // Forced, without a block.
  void logout();
  void logoutForceCompleteBlock(bool force, LogoutBlock block);
  // Without force a failure at the ID service ends it (state 2, nothing
  // cleared); with force the local sign-out goes on.
  void logoutAccountForceCompleteBlock(bool force, LogoutBlock block);

  // --- routing: types 0 and 1 need no navigation controller; 2 to 4 push on
  // the one given. `userInfo` of type 1: the sign-in screen's animation type.
  void viewControllerGotoTypeAnimated(const std::shared_ptr<platform::ui::NavigationController>& navigation,
                                      uint64_t type, bool animated);
  void viewControllerGotoTypeUserInfoAnimated(const std::shared_ptr<platform::ui::NavigationController>& navigation,
                                              uint64_t type, const std::optional<base::json>& userInfo, bool animated);

  // Posts "KVDidLoginNotification".
  void didLogin();
  // The local sign-out: push alias, e-mail login source, per-user stores,
  // stored id, then "KVDidLogOutNotification".
  void didLogout();

  // After the ID service accepted a sign-in.
  void getUserInfoWithViewControllerLoginItem(const std::shared_ptr<platform::ui::ViewController>& screen,
                                              const KVIDLoginItemPtr& loginItem);
  void reLoginGetUserInfoWithTokenItemCompleteBlock(const KVIDAppTokenItemPtr& tokenItem, LoginBlock block);
  // Stores the id as the current user's and makes "<id>/UserConfig/"; an
  // empty id does nothing.
  void saveFileWithUserId(const std::string& userId);
  // The run engine told 1 for a US registration and 0 otherwise; the region
  // stored under "KVIDLoginRegion".
  void saveLoginRegionInfo(const KVIDLoginItemPtr& loginItem);
  void saveLoginPlatform(uint64_t platform);

  // The "me" page publishes its sign-out procedure here (1 started, 2 ended
  // without a sign-out, 3 signed out); the manager publishes nothing.
  const base::Subject<int64_t>& logoutProcessSignal() const { return logoutProcessSignal_; }
  void setLogoutProcessSignal(base::Subject<int64_t> signal) { logoutProcessSignal_ = std::move(signal); }
  const std::shared_ptr<KVSyncDataHandle>& syncDataHandle() const { return syncDataHandle_; }
  void setSyncDataHandle(std::shared_ptr<KVSyncDataHandle> handle) { syncDataHandle_ = std::move(handle); }
  // The last sign-in's block, kept after it completed.
  const LoginBlock& loginBlock() const { return loginBlock_; }
  void setLoginBlock(LoginBlock block) { loginBlock_ = std::move(block); }

  KVLoginManger();

 private:
  void reportLogin(uint64_t state, const std::optional<base::Error>& error) const;
  // The pull or the token save failed after the ID service's acceptance.
  void abandonAcceptedSignIn();
  void routeAfterSignIn(const std::weak_ptr<platform::ui::ViewController>& screen);
  void pushScreen(const std::shared_ptr<platform::ui::NavigationController>& navigation, const char* className,
                  std::optional<uint64_t> viewType, bool animated);

  base::Subject<int64_t> logoutProcessSignal_;
  std::shared_ptr<KVSyncDataHandle> syncDataHandle_;
  LoginBlock loginBlock_;
};
