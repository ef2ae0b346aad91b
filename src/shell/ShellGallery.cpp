/*
 * Registers the launch screens' classes with the interface library and fills the gallery with
 * entries for the account alerts, the version-check alerts and the splash screens. An entry's
 * build closure makes its handler or screen when it is called and returns the object, so that the
 * caller can hold it. Stub services and hand-made replies take the place of the network and the
 * login state. Campaign entries go through the real campaign store, so their tearDown empties it,
 * as the alert entries' tearDown closes the alert windows.
 */
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "cloud/account/KVIDErrorItem.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shell/KVNetworkErrorHandle.h"
#include "shell/Shell.h"

#include "platform/ui/Application.h"
#include "platform/ui/NibRegistry.h"
#include "platform/Clock.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "shell/KVAPPUpgradeInfo.h"
#include "shell/KVSplashCustomViewController.h"
#include "shell/KVSplashLocalViewController.h"
#include "shell/KVSplashViewController.h"
#include "shell/LaunchModelManager.h"
#include "ui/Gallery.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/ScreenNames.h"

namespace shell {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;

// The other device's login: 2026-03-02 07:46 in the gallery's time zone.
constexpr double kOtherLoginMilliseconds = 1772408760000;

// A signed-in user on a reachable network, whose re-login fails.
KVNetworkErrorHandleServices signedIn() {
  // None of these closures touches the network or the real login state, so an entry built on them
  // turns out the same on each run.
  KVNetworkErrorHandleServices services;
  services.isLogin = [] { return true; };
  // Both states are reported before the closure returns: first requesting without an error, then
  // failed with one. The handler therefore has its failure inside the very call that asked for the
  // login.
  services.reLogin = [](const KVLoginManger::LoginBlock& block) {
    block(KVLoginStateRequesting, std::nullopt);
    block(KVLoginStateFailed, base::Error{"KVIDErrorDomain", 2, "the login token was refused"});
    return true;
  };
  // The block is dropped uncalled, so a sign-out asked for here reports no result.
  services.logout = [](const KVLoginManger::LogoutBlock&) {};
  services.verifyAppToken = [](const KVIDHandler::ErrorHandler&) { return false; };
  services.isNetworkReachable = [] { return true; };
  services.registerRvPushParametersToServer = [] {};
  return services;
}

// The login time travels in milliseconds: 1772408760000 / 1000 falls at 23:46 UTC, which reads
// 07:46 on the next day in a zone eight hours ahead.
base::Notification conflict() {
  return base::Notification(
      "network_invalidate_auth_notification",
      {{"KVIDError",
        {{"responseStatus", KVIDResponseStatusMutexLogin}, {"code", 108}, {"mutime_long", kOtherLoginMilliseconds}}}});
}

// The alerts the handler shows sit in windows of their own: they go with the entry.
void dismissAlerts() {
  // An alert is recognised by its window's root view being a KVAlertView. Windows without a root
  // controller or with another kind of root view are left alone.
  for (const WindowPtr& window : platform::ui::Window::windows()) {
    auto root = window->rootViewController();
    if (!root) continue;
    if (auto alert = std::dynamic_pointer_cast<KVAlertView>(root->view())) {
      alert->dismissWithClickedButtonIndexAnimated(alert->cancelButtonIndex(), false);
    }
  }
  // The loop above looks for KVAlertView only, so the progress display has to be dismissed
  // separately.
  ZRProgressHUD::dismiss();
}

}  // namespace

// The first refusal is returned at once: later registrations are skipped and the earlier ones are
// not undone.
base::Status registerShellScreens() {
  auto& classes = platform::ui::ClassRegistry::shared();
  if (base::Status added = classes.registerClassOf<KVSplashViewController>(ui::screen::KVSplashViewController);
      !added.ok()) {
    return added;
  }
  if (base::Status added = classes.registerClassOf<KVSplashCustomViewController>("KVSplashCustomViewController");
      !added.ok()) {
    return added;
  }
  return KVSplashCustomViewController::registerNib();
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
    // This alert is not shown. It carries the tag by which the handler can tell that the press
    // belongs to the conflict alert.
    conflictAlert->setTag(KVNetworkErrorHandle::kConflictAlertTag);
    // Index 1 is "sign in again", the button after the cancel button. The press leads to the
    // reLogin of signedIn, whose failure brings up the alert this entry is about.
    handler->alertViewClickedButtonAtIndex(*conflictAlert, 1);
    return handler;
  };
  failed.instants = {1.0};
  failed.tearDown = dismissAlerts;

  // The version check's alerts, as a reply with a change log calls for them.
  auto upgrade = [](const char* name, int64_t state, const char* what) {
    ui::GalleryEntry entry;
    entry.name = name;
    entry.screen = "upgrade-alerts";
    entry.state = what;
    // `state` is captured by value because the closure runs after `upgrade` has returned.
    entry.build = [state](const WindowPtr&) -> std::shared_ptr<void> {
      auto info = std::make_shared<KVAPPUpgradeInfo>();
      // "forceupgrade" decides which alert appears: the calls below pass 2 for the recommended
      // update and 1 for the forced one.
      info->applyReply({{"forceupgrade", state},
                        {"appstoreurl", "https://store.example/app/tarlin"},
                        {"changelog", "Faster band synchronisation.\nSleep charts by the hour."}});
      return info;
    };
    entry.instants = {0.5};
    entry.tearDown = dismissAlerts;
    return entry;
  };

  // A stored campaign over the screen at 0.5 s, then halfway through its fade.
  ui::GalleryEntry splash;
  splash.name = "splash-campaign";
  splash.screen = "splash";
  splash.state = "a campaign image over the window, then fading";
  splash.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    // The campaign starts in this very second and ends 600 seconds later, so startTime <= now <
    // endTime holds at both instants, 0.5 and 2.5.
    const auto now = static_cast<int64_t>(platform::Clock::current().now().secondsSince1970);
    auto image = platform::graphics::Image::blank(60, 100).value();
    image.fill({236, 110, 40, 255});
    // Stored before the splash is made, so that the campaign is there when its view loads. If the
    // encoding fails nothing is stored.
    if (auto png = image.pngData()) LaunchModelManager().insertLaunchModelWithImage({"41", "u", now, now + 600}, *png);
    // The launch shows the key window first; the splash lays its image over it.
    window->makeKeyAndVisible();
    auto splashScreen = std::make_shared<KVSplashViewController>();
    auto navigation = platform::ui::NavigationController::withRootViewController(splashScreen);
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    (void)splashScreen->view();
    return splashScreen;
  };
  splash.instants = {0.5, 2.5};
  // No list of identifiers means that every stored campaign goes, not just "41".
  splash.tearDown = [] { LaunchModelManager().deleteInvalidModelFromNewIDs(std::nullopt); };

  // The local splash as the window's screen: the campaign, then halfway through its fade.
  ui::GalleryEntry local;
  local.name = "splash-local";
  local.screen = "splash";
  local.state = "the local splash showing a stored campaign, then fading";
  local.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    const auto now = static_cast<int64_t>(platform::Clock::current().now().secondsSince1970);
    auto image = platform::graphics::Image::blank(60, 100).value();
    image.fill({40, 150, 220, 255});
    if (auto png = image.pngData()) LaunchModelManager().insertLaunchModelWithImage({"42", "u", now, now + 600}, *png);
    auto screen = std::make_shared<KVSplashLocalViewController>();
    // Must equal the identifier stored above, and is set before the window takes the screen, ahead
    // of the view being loaded.
    screen->lauchID = "42";
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    (void)screen->view();
    return screen;
  };
  local.instants = {0.5, 2.5};
  local.tearDown = [] { LaunchModelManager().deleteInvalidModelFromNewIDs(std::nullopt); };

  // The animated default splash as it loads (label hidden), then as the
  // application went to the background (picture slid, greeting and label
  // shown). Its view only: shown as a screen it would route at once.
  auto custom = [](const char* name, const char* what, bool background) {
    ui::GalleryEntry entry;
    entry.name = name;
    entry.screen = "splash";
    entry.state = what;
    entry.build = [background](const WindowPtr& window) -> std::shared_ptr<void> {
      auto screen = std::make_shared<KVSplashCustomViewController>();
      // Only the view is added, so the window's root controller stays as it was.
      window->addSubview(screen->view());
      // Posted after the screen and its view exist, since a notification reaches only observers
      // that are already registered.
      if (background) {
        base::NotificationCenter::defaultCenter().postNotificationName(
            platform::ui::kApplicationDidEnterBackgroundNotification);
      }
      return screen;
    };
    return entry;
  };
  auto customLoaded = custom("splash-custom", "the animated splash as it loads", false);
  auto customBackground = custom("splash-custom-background", "the animated splash in the background", true);

  // Pointers allow each entry to be moved into the gallery; a braced list of the entries
  // themselves would hold constant copies.
  for (ui::GalleryEntry* entry : {&login, &failed, &local, &customLoaded, &customBackground}) {
    if (base::Status added = gallery.add(std::move(*entry)); !added.ok()) return added;
  }
  for (auto entry : {upgrade("alert-upgrade-recommended", 2, "recommended update (10050)"),
                     upgrade("alert-upgrade-forced", 1, "forced update (10051)")}) {
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return gallery.add(std::move(splash));
}

}  // namespace shell
