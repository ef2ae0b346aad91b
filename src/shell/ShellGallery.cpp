#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "cloud/account/KVIDErrorItem.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shell/KVNetworkErrorHandle.h"
#include "shell/Shell.h"

#include "platform/ui/NibRegistry.h"
#include "shell/KVSplashViewController.h"
#include "ui/Gallery.h"
#include "ui/hud/ZRProgressHUD.h"

namespace shell {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;

// The other device's login: 2026-03-02 07:46 in the gallery's time zone.
constexpr double kOtherLoginMilliseconds = 1772408760000;

// A signed-in user on a reachable network, whose re-login fails.
KVNetworkErrorHandleServices signedIn() {
  KVNetworkErrorHandleServices services;
  services.isLogin = [] { return true; };
  services.reLogin = [](const KVLoginManger::LoginBlock& block) {
    block(KVLoginStateRequesting, std::nullopt);
    block(KVLoginStateFailed, base::Error{"KVIDErrorDomain", 2, "the login token was refused"});
    return true;
  };
  services.logout = [](const KVLoginManger::LogoutBlock&) {};
  services.verifyAppToken = [](const KVIDHandler::ErrorHandler&) { return false; };
  services.isNetworkReachable = [] { return true; };
  services.registerRvPushParametersToServer = [] {};
  return services;
}

base::Notification conflict() {
  return base::Notification(
      "network_invalidate_auth_notification",
      {{"KVIDError",
        {{"responseStatus", KVIDResponseStatusMutexLogin}, {"code", 108}, {"mutime_long", kOtherLoginMilliseconds}}}});
}

// The alerts the handler shows sit in windows of their own: they go with the entry.
void dismissAlerts() {
  for (const WindowPtr& window : platform::ui::Window::windows()) {
    auto root = window->rootViewController();
    if (!root) continue;
    if (auto alert = std::dynamic_pointer_cast<KVAlertView>(root->view())) {
      alert->dismissWithClickedButtonIndexAnimated(alert->cancelButtonIndex(), false);
    }
  }
  ZRProgressHUD::dismiss();
}

}  // namespace

base::Status registerShellScreens() {
  return platform::ui::ClassRegistry::shared().registerClassOf<KVSplashViewController>("KVSplashViewController");
}

base::Status addShellGalleryEntries(ui::Gallery& gallery) {
  ui::GalleryEntry login;
  login.name = "alert-login-conflict";
  login.screen = "account-alerts";
  login.state = "signed in on another device (1001)";
  login.build = [](const WindowPtr&) -> std::shared_ptr<void> {
    auto handler = KVNetworkErrorHandle::create(signedIn());
    handler->networkErrorHanle(conflict());
    return handler;
  };
  login.instants = {0.5};
  login.tearDown = dismissAlerts;

  ui::GalleryEntry failed;
  failed.name = "alert-relogin-failed";
  failed.screen = "account-alerts";
  failed.state = "sign-in again failed (2000)";
  failed.build = [](const WindowPtr&) -> std::shared_ptr<void> {
    auto handler = KVNetworkErrorHandle::create(signedIn());
    // The conflict alert's "sign in again", answered with a failed re-login.
    auto conflictAlert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        "", "", {}, "sign out", {"sign in again"});
    conflictAlert->setTag(KVNetworkErrorHandle::kConflictAlertTag);
    handler->alertViewClickedButtonAtIndex(*conflictAlert, 1);
    return handler;
  };
  failed.instants = {1.0};
  failed.tearDown = dismissAlerts;

  base::Status added = gallery.add(std::move(login));
  if (!added.ok()) return added;
  return gallery.add(std::move(failed));
}

}  // namespace shell
