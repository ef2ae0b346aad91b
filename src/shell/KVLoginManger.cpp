/*
 * Carries a user through sign-in, re-login and sign-out and chooses the screen that follows. A
 * sign-in is a chain of callbacks: the account facade reports, the user's folder, stores and
 * profile are set up, the required data is pulled and the tokens are saved, and only then is
 * completion reported and a route taken. The steps share the kept login block and the stored user
 * id, which is written before the stores are reloaded and emptied again if the sign-in fails
 * later. A sign-out asks the facade first, then clears locally, then shows the sign-in screen.
 */
#include "shell/KVLoginManger.h"

#include <cmath>
#include <map>
#include <utility>

#include <nlohmann/json.hpp>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/email/KVUSLoginTool.h"
#include "foundation/FileHelper.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "push/RvPushSDK.h"
#include "shell/KVAppDelegateServices.h"
#include "shell/KVSyncDataHandle.h"
#include "shell/UserStoreHooks.h"
#include "social/ZRStat.h"
#include "sport/KVSportSDK.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/navigation/OpenScreen.h"

namespace {

constexpr const char* kErrorDomain = "KVLoginManger";
constexpr uint64_t kNoPlatform = 6;
// The response status that is counted as a refusal. It only selects the reason sent to the
// statistics and does not change how the sign-out proceeds.
constexpr int64_t kLogoutFailRefused = 2001;

base::SharedInstance<KVLoginManger>& loginManagerSlot() {
  // Never deleted, so the slot can still be reached while other statics are being destroyed at
  // exit.
  static auto* made = new base::SharedInstance<KVLoginManger>();
  return *made;
}

platform::Preferences& standard() { return platform::Preferences::standard(); }

// A stored whole number of at least 0, or nothing.
std::optional<uint64_t> storedNumber(const char* key) {
  std::optional<base::json> value = standard().objectForKey(key);
  if (!value) return std::nullopt;
  // Text, fractions and negative numbers all end as nothing, so the callers fall back to their
  // defaults: a region stored as the text "2" reads as no region.
  if (value->is_number_unsigned()) return value->get<uint64_t>();
  if (value->is_number_integer() && value->get<int64_t>() >= 0) return static_cast<uint64_t>(value->get<int64_t>());
  return std::nullopt;
}

// The integer value of a routing's user information; 0 for none or anything
// that is no number in range.
uint64_t animationTypeOf(const std::optional<base::json>& userInfo) {
  if (!userInfo || !userInfo->is_number()) return 0;
  if (userInfo->is_number_unsigned()) return userInfo->get<uint64_t>();
  if (userInfo->is_number_integer())
    return userInfo->get<int64_t>() > 0 ? static_cast<uint64_t>(userInfo->get<int64_t>()) : 0;
  const double value = userInfo->get<double>();
  // Fractions are cut off: 2.7 gives 2, while 0.5 and NaN give 0. The upper bound stays below
  // 2^64, about 1.845e19, because converting a larger double to this type is undefined.
  return value >= 1 && value < 1.8e19 ? static_cast<uint64_t>(value) : 0;
}

// The user id names folders: only a plain path segment may (the ID service
// hands out digits; anything that could leave the documents folder is refused).
bool isSafeFolderName(const std::string& userId) {
  if (userId.empty() || userId == "." || userId == "..") return false;
  for (char c : userId) {
    // Without a separator a name such as "a..b" cannot climb out of its folder and passes. The
    // zero character is refused because it would end the path early wherever it is read as a C
    // string.
    if (c == '/' || c == '\\' || c == '\0') return false;
  }
  return true;
}

base::Error unusableUserId(const std::string& userId) {
  return base::Error{kErrorDomain, 1, "the ID service named an unusable user id \"" + userId + "\""};
}

std::optional<base::Error> errorOf(const KVIDErrorItemPtr& item) {
  if (!item) return std::nullopt;
  return item->error();
}

std::string descriptionOf(const KVIDErrorItemPtr& item) { return item ? item->description() : std::string(); }

}  // namespace

// A manager must be owned by a shared_ptr before it is used: sign-in calls shared_from_this, which
// throws when there is no owner.
KVLoginManger::KVLoginManger() : syncDataHandle_(KVSyncDataHandle::create()) {}

std::shared_ptr<KVLoginManger> KVLoginManger::sharedInstance() { return loginManagerSlot().get(); }

// ---- class-level answers

bool KVLoginManger::isLogin() { return KVAccountSDK::isLogin() && !KVUserInfo::defaultUserInfo()->getUserId().empty(); }

bool KVLoginManger::needPerfectProfile() {
  return !(KVUserInfo::defaultUserInfo()->hasSettingProfile() && KVBandInfo::defaultBandInfo()->hasSettingGoal());
}

uint64_t KVLoginManger::currentLoginRegion() { return storedNumber(kRegionKey).value_or(KVLoginRegionNone); }

uint64_t KVLoginManger::currentLoginPlatform() { return storedNumber(kPlatformKey).value_or(kNoPlatform); }

// ---- sign-in

bool KVLoginManger::loginWithViewControllerPlatformLoginBlock(std::shared_ptr<platform::ui::ViewController> screen,
                                                              uint64_t platform, LoginBlock block) {
  return loginWithViewControllerPlatformUserInfoLoginBlock(std::move(screen), platform, base::json(), std::move(block));
}

bool KVLoginManger::loginWithViewControllerPlatformUserInfoLoginBlock(
    std::shared_ptr<platform::ui::ViewController> screen, uint64_t platform, const base::json& userInfo,
    LoginBlock block) {
  // Set before the facade is called, so an event that arrives during the call already finds it.
  // Reports read this member at the time of each event, so from here on an earlier sign-in's block
  // hears nothing more.
  loginBlock_ = std::move(block);
  // The manager and the screen stay until the facade has reported.
  auto self = shared_from_this();
  platform::ui::ViewController* presenting = screen.get();
  return KVAccountSDK::loginWithPlatFormViewControllerUserInfoCompleteHandle(
      platform, presenting, userInfo,
      [self, screen, platform](uint64_t event, const KVIDLoginItemPtr& item, const KVIDErrorItemPtr& error) {
        switch (event) {
          case KVIDLoginEventRequesting:
            self->reportLogin(KVLoginStateRequesting, std::nullopt);
            break;
          case KVIDLoginEventSucceeded:
            KVLOG(base::stringWithFormat("KVAccountSDK login Success LoginInfo:%@", item ? item->description() : ""));
            // The facade's success is only half of the sign-in. The block hears of the pull now,
            // and of completion or failure once the steps started below have ended.
            self->reportLogin(KVLoginStatePulling, std::nullopt);
            // Region and provider are recorded before the user id is judged, and
            // abandonAcceptedSignIn does not take them back.
            self->saveLoginRegionInfo(item);
            self->saveLoginPlatform(platform);
            self->getUserInfoWithViewControllerLoginItem(screen, item);
            if (auto services = KVAppDelegateServices::shared()) services->uploadLoginTagForStatistic();
            break;
          case KVIDLoginEventFailed:
            KVERR(base::stringWithFormat("KVAccountSDK Login Failed Error: %@", descriptionOf(error)));
            self->reportLogin(KVLoginStateFailed, errorOf(error));
            break;
          case KVIDLoginEventCancelled:
            self->reportLogin(KVLoginStateCancelled, std::nullopt);
            break;
          default:  // the facade's start: nothing to tell
            break;
        }
      });
}

void KVLoginManger::reportLogin(uint64_t state, const std::optional<base::Error>& error) const {
  // The block may be empty; the sign-in then runs through all its steps unreported.
  if (loginBlock_) loginBlock_(state, error);
}

void KVLoginManger::getUserInfoWithViewControllerLoginItem(const std::shared_ptr<platform::ui::ViewController>& screen,
                                                           const KVIDLoginItemPtr& loginItem) {
  // A missing item or token becomes an empty id, which the next check refuses. Past that check
  // loginItem is known to be set, which is why it is used below without another test.
  const std::string userId = loginItem && loginItem->appTokenItem ? loginItem->appTokenItem->userid() : "";
  if (!isSafeFolderName(userId)) {
    reportLogin(KVLoginStateFailed, unusableUserId(userId));
    abandonAcceptedSignIn();
    return;
  }
  // Has to come before the reload: reloadAll is given no id, so the new user must already be the
  // current one when the stores look for their files.
  saveFileWithUserId(userId);
  // Every per-user store from the new user's own files: nothing of the last
  // user stays, even in a store whose sign-out clear keeps its values.
  shell::UserStoreHooks::shared().reloadAll();

  // This id comes from the facade, not from the login item, and is judged on its own. If it is
  // unusable only the run store's set-up is skipped, and the sign-in goes on.
  const std::string accountId = KVAccountSDK::userId();
  if (isSafeFolderName(accountId)) {
    FileHelper::createDirectoryAtPath(accountId);
    KVSportSDK::setupStoreDirectoryURL(FileHelper::getContentFilePath(accountId));
  }

  // Filled after the reload, so that values read from files cannot replace the fresh ones. A
  // nickname or picture the service did not send leaves the profile's present value in place.
  auto profile = KVUserInfo::defaultUserInfo();
  profile->updateUserId(userId);
  if (loginItem->userItem) {
    if (loginItem->userItem->nickname) profile->updateUserNickName(*loginItem->userItem->nickname);
    if (loginItem->userItem->avatarURL) profile->updateUserIconURL(*loginItem->userItem->avatarURL);
  }
  // A failed save is logged and no more; the sign-in continues with the profile held in memory.
  if (!profile->saveToFile()) KVERR("the signed-in user's profile was not saved");

  // The pull holds neither manager nor screen. If the manager is gone when it ends, nothing is
  // reported, saved or routed.
  std::weak_ptr<KVLoginManger> weak = weak_from_this();
  std::weak_ptr<platform::ui::ViewController> weakScreen = screen;
  syncDataHandle_->syncRequiredDataFromServer(
      [weak, weakScreen](bool success, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        if (!success) {
          // The block hears of the failure first, while the stores and the stored id are still the
          // new user's; the clearing follows.
          self->reportLogin(KVLoginStateFailed, error);
          self->abandonAcceptedSignIn();
          return;
        }
        // Tried only once the required data has arrived, and completion is reported only if it
        // succeeds. A failure here undoes the sign-in just as a failed pull does.
        if (!KVAccountSDK::save()) {
          self->reportLogin(KVLoginStateFailed, base::Error{kSaveFailedDomain, -1, ""});
          self->abandonAcceptedSignIn();
          return;
        }
        // Started without a completion, so its outcome cannot hold up or fail the sign-in.
        self->syncDataHandle_->syncOptionDataFromServer();
        self->reportLogin(KVLoginStateCompleted, std::nullopt);
        // Completion has already been reported when the delay starts, so the block runs about a
        // second before the screen changes.
        platform::mainQueue().after(kRoutingDelay, [weak, weakScreen] {
          if (auto manager = weak.lock()) manager->routeAfterSignIn(weakScreen);
        });
      });
}

void KVLoginManger::routeAfterSignIn(const std::weak_ptr<platform::ui::ViewController>& screen) {
  if (needPerfectProfile()) {
    // If the screen has gone during the delay, there is no navigation controller and the welcome
    // screen is not pushed. The main page below needs none.
    auto shown = screen.lock();
    viewControllerGotoTypeAnimated(shown ? shown->navigationController() : nullptr, KVLoginGotoTypeWelcome, false);
  } else {
    viewControllerGotoTypeAnimated(nullptr, KVLoginGotoTypeMain, false);
  }
}

void KVLoginManger::abandonAcceptedSignIn() {
  // Forced and without a completion: the clearing below does not wait for the ID service's answer.
  KVAccountSDK::logOutForceComplete(true, nullptr);
  // The refused user is nobody's current user: the stores hold nothing of
  // them and the stored id is empty (their files stay). No sign-out notice:
  // nobody was signed in.
  shell::UserStoreHooks::shared().clearAll();
  standard().setObjectForKey("", kUserIdKey);
  standard().synchronize();
}

// ---- re-login

bool KVLoginManger::reLoginWithCompleteBlock(LoginBlock block) {
  if (!block) return false;
  std::weak_ptr<KVLoginManger> weak = weak_from_this();
  // Reports go to the block given here, not to the kept login block, so a re-login leaves the last
  // sign-in's block untouched.
  return KVAccountSDK::reLoginCompleteHandle(
      [weak, block](uint64_t event, const KVIDAppTokenItemPtr& item, const KVIDErrorItemPtr& error) {
        switch (event) {
          case KVIDReLoginEventStarted:
            block(KVLoginStateRequesting, std::nullopt);
            break;
          case KVIDReLoginEventSucceeded:
            KVLOG(base::stringWithFormat("KVAccountSDK Relogin Success TokenInfo %@", item ? item->description() : ""));
            // Without a manager the chain ends here, and the block hears nothing after the
            // requesting state.
            if (auto self = weak.lock()) self->reLoginGetUserInfoWithTokenItemCompleteBlock(item, block);
            break;
          case KVIDReLoginEventFailed:
            KVERR(base::stringWithFormat("KVAccountSDK Relogin Failed Error: %@", descriptionOf(error)));
            block(KVLoginStateFailed, errorOf(error));
            break;
          default:
            break;
        }
      });
}

void KVLoginManger::reLoginGetUserInfoWithTokenItemCompleteBlock(const KVIDAppTokenItemPtr& tokenItem,
                                                                 LoginBlock block) {
  // The one way out for both an unusable id and a failed pull: report, forced sign-out at the
  // facade, then the sign-in screen. No user information is passed, so that screen gets animation
  // type 0, where a sign-out gives it 1.
  auto failed = [weak = weak_from_this(), block](const std::optional<base::Error>& error) {
    if (block) block(KVLoginStateFailed, error);
    KVAccountSDK::logOutForceComplete(true, nullptr);
    if (auto self = weak.lock())
      self->viewControllerGotoTypeUserInfoAnimated(nullptr, KVLoginGotoTypeLogin, std::nullopt, false);
  };
  const std::string userId = tokenItem ? tokenItem->userid() : "";
  if (!isSafeFolderName(userId)) return failed(unusableUserId(userId));
  // Unlike a sign-in, a re-login does not read the stores anew, and on success it does not route
  // either: the user stays on the screen they have.
  saveFileWithUserId(userId);
  auto profile = KVUserInfo::defaultUserInfo();
  profile->updateUserId(userId);
  if (!profile->saveToFile()) KVERR("the signed-in user's profile was not saved");
  if (block) block(KVLoginStatePulling, std::nullopt);
  // The block is held by the completion itself, so it is told the result even if the manager has
  // gone; only the way to the sign-in screen needs the manager.
  syncDataHandle_->syncRequiredDataFromServer([block, failed](bool success, const std::optional<base::Error>& error) {
    if (!success) return failed(error);
    if (block) block(KVLoginStateCompleted, std::nullopt);
  });
}

// ---- sign-out

void KVLoginManger::logout() { logoutAccountForceCompleteBlock(true, nullptr); }

void KVLoginManger::logoutForceCompleteBlock(bool force, LogoutBlock block) {
  logoutAccountForceCompleteBlock(force, std::move(block));
}

void KVLoginManger::logoutAccountForceCompleteBlock(bool force, LogoutBlock block) {
  if (block) block(KVLogoutStateStarted, std::nullopt);
  std::weak_ptr<KVLoginManger> weak = weak_from_this();
  KVAccountSDK::logOutForceComplete(force, [weak, force, block](const KVIDErrorItemPtr& error) {
    // A failure is logged and counted in either case, and `force` decides what follows. With
    // status 2001 and force, the statistics get reason "1" and the block then hears signed out,
    // not failed. Without force the method ends at the failure, and stores, stored id and screen
    // stay as they are.
    if (error) {
      KVLOG(base::stringWithFormat("KVAccountSDK Logout Error %@", error->description()));
      const bool refused = error->responseStatus() == static_cast<uint64_t>(kLogoutFailRefused);
      ZRStat::logCountEventIDAttributes("LogoutFail", {{"Reason", refused ? "1" : "3"}});
      if (!force) {
        if (block) block(KVLogoutStateFailed, error->error());
        return;
      }
    }
    // Told before the local clearing, so the block can still read the leaving user's data, and
    // told even when the manager no longer exists.
    if (block) block(KVLogoutStateSignedOut, std::nullopt);
    auto self = weak.lock();
    if (!self) return;
    // Clearing comes before routing, so the new sign-in screen is made when the stores are already
    // empty.
    self->didLogout();
    self->viewControllerGotoTypeUserInfoAnimated(nullptr, KVLoginGotoTypeLogin, base::json(1), false);
  });
}

void KVLoginManger::didLogin() { base::NotificationCenter::defaultCenter().postNotificationName(kLoginNotification); }

void KVLoginManger::didLogout() {
  // Must stay first: the alias is the user id, which is read from the profile and may be gone once
  // the stores are cleared.
  RvPushSDK::unsetAlias(KVUserInfo::defaultUserInfo()->getUserId());
  KVUSLoginTool::removeLoginSource();
  // In memory only: the stores' files stay in the user's folder.
  shell::UserStoreHooks::shared().clearAll();
  standard().setObjectForKey("", kUserIdKey);
  standard().removeObjectForKey(kOldPlatformKey);
  standard().synchronize();
  // Posted last, so observers find the stores cleared and the stored id empty.
  base::NotificationCenter::defaultCenter().postNotificationName(kLogoutNotification);
}

// ---- stored values

void KVLoginManger::saveFileWithUserId(const std::string& userId) {
  // An empty id would otherwise lead to the folder "/UserConfig/", which belongs to no user. This
  // is the only check made here: callers have to refuse ids with path separators beforehand, as
  // both sign-in paths do.
  if (userId.empty()) return;
  standard().setObjectForKey(userId, kUserIdKey);
  standard().synchronize();
  const std::string folder = base::stringWithFormat("%@/UserConfig/", userId);
  if (!FileHelper::dirExist(FileHelper::getContentFilePath(folder))) FileHelper::createDirectoryAtPath(folder);
}

void KVLoginManger::saveLoginRegionInfo(const KVIDLoginItemPtr& loginItem) {
  // A login item without registration data counts as no region, and that 0 replaces whatever an
  // earlier sign-in stored. Stored and engine values differ: US is stored as 2 and told to the
  // engine as 1, CN is stored as 1 and told as 0.
  const uint64_t region = loginItem && loginItem->registItem ? loginItem->registItem->region : KVLoginRegionNone;
  KVSportSDK::setupRegion(region == KVLoginRegionUS ? 1 : 0);
  standard().setObjectForKey(region, kRegionKey);
  standard().synchronize();
}

void KVLoginManger::saveLoginPlatform(uint64_t platform) {
  standard().setObjectForKey(platform, kPlatformKey);
  standard().synchronize();
}

// ---- routing

void KVLoginManger::viewControllerGotoTypeAnimated(
    const std::shared_ptr<platform::ui::NavigationController>& navigation, uint64_t type, bool animated) {
  viewControllerGotoTypeUserInfoAnimated(navigation, type, std::nullopt, animated);
}

void KVLoginManger::viewControllerGotoTypeUserInfoAnimated(
    const std::shared_ptr<platform::ui::NavigationController>& navigation, uint64_t type,
    const std::optional<base::json>& userInfo, bool animated) {
  // May be null. The steps that need the services are then left out, while the others still run,
  // such as the sign-in notice for the main page.
  std::shared_ptr<KVAppDelegateServices> services = KVAppDelegateServices::shared();
  switch (type) {
    case KVLoginGotoTypeMain:
      // The sign-in notice goes out here, on the way to the main page, and not when the sign-in
      // completes. A user sent to the welcome screen first causes it only when a later route leads
      // to the main page.
      didLogin();
      if (services) services->gotoMainVC();
      break;
    case KVLoginGotoTypeLogin: {
      // The caller's navigation controller and `animated` play no part in this case: the screen
      // gets a navigation controller of its own that replaces the window's root. If the screen
      // cannot be made, the window keeps what it shows.
      auto made = ui::makeScreen<KVLoginScreen>(kLoginScreenClass, "login manager", [&](KVLoginScreen& screen) {
        screen.setAnimationType(animationTypeOf(userInfo));
      });
      if (!made) return;
      auto root = platform::ui::NavigationController::withRootViewController<KVNavigationController>(made);
      root->setNavigationBarHidden(true);
      if (services) services->setWindowRootViewController(root);
      break;
    }
    case KVLoginGotoTypeWelcome:
      if (services) services->removeSplashSnapshot();
      // Passes no view type, so the welcome screen keeps its own; the two cases below set 1.
      pushScreen(navigation, kWelcomeScreenClass, std::nullopt, animated);
      break;
    case KVLoginGotoTypeProfile:
      if (services) services->removeSplashSnapshot();
      pushScreen(navigation, kProfileScreenClass, 1, animated);
      break;
    case KVLoginGotoTypeBandSearch:
      if (services) services->removeSplashSnapshot();
      pushScreen(navigation, kBandSearchScreenClass, 1, animated);
      break;
    default:
      break;
  }
}

void KVLoginManger::pushScreen(const std::shared_ptr<platform::ui::NavigationController>& navigation,
                               const char* className, std::optional<uint64_t> viewType, bool animated) {
  // Checked before the screen is made, so without a navigation controller no screen is built in
  // vain.
  if (!navigation) return;
  auto made = ui::makeScreen<KVViewTypeScreen>(className, "login manager", [&](KVViewTypeScreen& screen) {
    if (viewType) screen.setViewType(*viewType);
  });
  if (made) navigation->pushViewController(made, animated);
}
