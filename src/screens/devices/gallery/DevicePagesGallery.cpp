/*
 * Puts device screens into chosen states and registers each as a gallery entry. An entry carries a
 * build step, which may prepare the shared band, watch or preference store, shows a fresh screen
 * in a navigation stack and may schedule a later step on it, and a tear-down. Entries drawn before
 * sign-in fake what they need in those shared stores and undo it in the tear-down, because the
 * next entry reads the same stores. On the development world the binding is left to that world,
 * and a scheduled step waits for its connection.
 */
#include "screens/devices/gallery/DevicePagesGallery.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVWatchInfo.h"
#include "base/Format.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/devices/KVAddDeviceViewController.h"
#include "screens/devices/KVBandViewController.h"
#include "screens/devices/KVDevicesIntroductionViewController.h"
#include "screens/devices/KVDevicesUnbindViewController.h"
#include "screens/devices/KVFunctionReminderErrorView.h"
#include "screens/devices/KVMyDevicesViewController.h"
#include "screens/devices/KVWatchGuideController.h"
#include "shell/KVLoginManger.h"
#include "ui/Gallery.h"
#include "ui/Registrations.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/lists/KVLimitTableView.h"

namespace screens::devices::gallery {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using Build = std::function<std::shared_ptr<void>(const WindowPtr&)>;

// When an entry's own step runs on the development world: after the page
// connected to the band and read its battery.
constexpr double kPagesAfterConnecting = 2;

// A band bound in the store only, for the pictures drawn before anyone signs
// in: nothing connects it and no band state is published.
void bindPictureBand() {
  auto info = KVBandInfo::defaultBandInfo();
  info->updateDeviceIDCurrentMACIDCurrentUUID("0F1E2D3C4B5A6978", "C80F10AABBCC", "");
  // Four version parts are packed one to a byte, highest first: 6, 16, 8 and 10 give 0x0610080A.
  info->updateCurrentFirmwareV((6 << 24) | (16 << 16) | (8 << 8) | 10);
}

// A battery record as the band sends it: charged `hoursAgo` before now.
BandBatteryInfo batteryRecord(int64_t level, int64_t status, double hoursAgo) {
  BandBatteryInfo made;
  made.setBatteryLevel(level);
  made.setBatteryStatus(status);
  // Hours become seconds and are negated to point into the past: 5 gives -18000, and 0 gives the
  // present moment.
  made.setLastChargeDate(platform::Clock::current().now().dateByAddingTimeInterval(-hoursAgo * 3600));
  auto bytes = made.data();
  // The record goes through its byte form and back, so the screen gets one decoded from bytes; if
  // encoding fails, the record as set by hand is returned instead.
  return bytes.ok() ? BandBatteryInfo::initWithBandBatteryData(*bytes) : made;
}

// Fills an entry from its parts. The tear-down given here is optional and gets wrapped, so that
// the entries made through this function take down the progress HUD first and then undo their own
// changes.
ui::GalleryEntry entry(std::string name, std::string screen, std::string state, bool onDataWorld,
                       std::vector<double> instants, Build build, std::function<void()> tearDown = nullptr) {
  ui::GalleryEntry made;
  made.name = std::move(name);
  made.screen = std::move(screen);
  made.state = std::move(state);
  made.opensOnDataWorld = onDataWorld;
  made.instants = std::move(instants);
  made.build = std::move(build);
  made.tearDown = [tearDown] {
    ZRProgressHUD::dismiss();
    if (tearDown) tearDown();
  };
  return made;
}

// Runs `step` on the shown screen `delay` seconds after the build.
template <class Screen>
void later(const std::shared_ptr<Screen>& screen, double delay, std::function<void(Screen&)> step) {
  // Only a weak reference waits in the queue. If the screen is gone when the delay ends, for
  // example because its entry was already torn down, the lock gives null and the step is skipped
  // instead of keeping the screen alive.
  std::weak_ptr<Screen> weak = screen;
  platform::mainQueue().after(delay, [weak, step] {
    if (auto shown = weak.lock()) step(*shown);
  });
}

// ---- band settings ----

ui::GalleryEntry bandEntry(std::string name, std::string state, bool onDataWorld, std::vector<double> instants,
                           std::function<void(KVBandViewController&)> step = nullptr) {
  // Without a step nothing is scheduled. With one, the entry's instant has to lie after the step:
  // on the development world the step runs at 2 seconds, and the entries here ask for 2.3 or 3.
  return entry("band-settings-" + name, "band-settings", std::move(state), onDataWorld, std::move(instants),
               [onDataWorld, step](const WindowPtr& window) -> std::shared_ptr<void> {
                 auto screen = std::make_shared<KVBandViewController>();
                 auto navigation = ui::showInNavigation(window, screen);
                 if (step) later<KVBandViewController>(screen, onDataWorld ? kPagesAfterConnecting : 0.1, step);
                 // Converting to shared_ptr<void> keeps the ownership: the navigation controller
                 // lives as long as the caller holds the result, and is still destroyed as its
                 // real type.
                 return navigation;
               });
}

// The band settings before sign-in, over the band bound in the store only.
ui::GalleryEntry pictureBandEntry(std::string name, std::string state, std::vector<double> instants) {
  return entry(
      "band-settings-" + name, "band-settings", std::move(state), false, std::move(instants),
      [](const WindowPtr& window) -> std::shared_ptr<void> {
        bindPictureBand();
        return ui::showInNavigation(window, std::make_shared<KVBandViewController>());
      },
      [] { KVBandInfo::defaultBandInfo()->clear(); });
}

// Passes a made-up record straight to the page, without animation. The callers run it as a step at
// 2 seconds, after the real battery reading, which could otherwise arrive later and replace the
// made-up one.
void showRecord(KVBandViewController& screen, int64_t level, int64_t status, double hoursAgo) {
  screen.showBatteryInfoAnimated(batteryRecord(level, status, hoursAgo), false);
}

// ---- unbind ----

ui::GalleryEntry unbindEntry(std::string name, std::string state, bool onDataWorld,
                             std::function<void(KVDevicesUnbindViewController&)> step) {
  // The step is required here and is called untested. It runs at 0.1 seconds with the instant at 1
  // before sign-in, or at 2 with the instant at 3 on the development world, which leaves about a
  // second for the alert to come up.
  return entry(
      "unbind-" + name, "unbind", std::move(state), onDataWorld, {onDataWorld ? kPagesAfterConnecting + 1 : 1.0},
      [onDataWorld, step](const WindowPtr& window) -> std::shared_ptr<void> {
        if (!onDataWorld) bindPictureBand();
        auto screen = std::make_shared<KVDevicesUnbindViewController>();
        auto navigation = ui::showInNavigation(window, screen);
        later<KVDevicesUnbindViewController>(screen, onDataWorld ? kPagesAfterConnecting : 0.1, step);
        return navigation;
      },
      [onDataWorld] {
        // The alerts the entry left, each in a window of its own.
        for (const auto& window : platform::ui::Window::windows()) {
          // An alert is recognised by the type of its window's root view. Windows without a root
          // controller, or with another kind of view, give null and are left alone.
          auto root = window->rootViewController();
          auto alert = root ? std::dynamic_pointer_cast<KVAlertView>(root->view()) : nullptr;
          if (alert && alert->isVisible())
            alert->dismissWithClickedButtonIndexAnimated(alert->cancelButtonIndex(), false);
        }
        // Mirrors the build: the binding is cleared only where this entry made it, and the
        // development world keeps its band for the entries that follow.
        if (!onDataWorld) KVBandInfo::defaultBandInfo()->clear();
      });
}

// ---- my devices ----

// The page drawn before sign-in, with the band (only in the store) and the
// watch flag as given; the watch refresh finds nobody signed in and leaves
// the flag. `step` runs once it shows.
ui::GalleryEntry myDevicesEntry(std::string name, std::string state, bool band, bool watch,
                                std::function<void(KVMyDevicesViewController&)> step) {
  return entry(
      "my-devices-" + name, "my-devices", std::move(state), false, {1.0},
      [band, watch, step](const WindowPtr& window) -> std::shared_ptr<void> {
        if (band) bindPictureBand();
        if (watch) KVWatchInfo::defaultWatchInfo()->updateWatchHasBind(true);
        auto screen = std::make_shared<KVMyDevicesViewController>();
        auto navigation = ui::showInNavigation(window, screen);
        if (step) later<KVMyDevicesViewController>(screen, 0.1, step);
        return navigation;
      },
      [band, watch] {
        if (band) KVBandInfo::defaultBandInfo()->clear();
        if (watch) KVWatchInfo::defaultWatchInfo()->updateWatchHasBind(false);
      });
}

// The page on the development world, whose band and scale are connected.
ui::GalleryEntry connectedMyDevicesEntry(std::string name, std::string state,
                                         std::function<void(KVMyDevicesViewController&)> step) {
  return entry("my-devices-" + name, "my-devices", std::move(state), true, {kPagesAfterConnecting + 1},
               [step](const WindowPtr& window) -> std::shared_ptr<void> {
                 auto screen = std::make_shared<KVMyDevicesViewController>();
                 auto navigation = ui::showInNavigation(window, screen);
                 if (step) later<KVMyDevicesViewController>(screen, kPagesAfterConnecting, step);
                 return navigation;
               });
}

// Adds the pages by binding first and by banner second. The banner cases that depend on a failure
// or on Bluetooth being off pass that band state to the page by hand at 0.1 seconds, so no radio
// has to produce it. Results are collected in the caller's `added`, whose status the caller reads.
void addMyDevicesEntries(ui::Registrations& added, ui::Gallery& gallery) {
  added.keep(gallery.add(myDevicesEntry("nothing", "status 7: nothing bound", false, false, nullptr)));
  added.keep(gallery.add(myDevicesEntry("watch-only", "status 2: the watch alone, no banner", false, true, nullptr)));
  added.keep(gallery.add(myDevicesEntry("band-connecting", "status 0: banner 1001, connecting", true, false, nullptr)));
  added.keep(gallery.add(
      myDevicesEntry("band-not-nearby", "status 0: banner 1002 after a failure", true, false,
                     [](KVMyDevicesViewController& page) { page.handleBandState(kBandStateConnectFailed); })));
  added.keep(gallery.add(
      myDevicesEntry("band-bluetooth-off", "status 0: banner 1004, Bluetooth off", true, false,
                     [](KVMyDevicesViewController& page) { page.handleBandState(kBandStateBluetoothOff); })));
  added.keep(gallery.add(
      myDevicesEntry("band-and-watch", "status 3: band and watch, the reminders locked", true, true, nullptr)));
  // The development world's scale is connected too: 1005 is the band's line alone.
  added.keep(gallery.add(connectedMyDevicesEntry(
      "band-connected", "status 0: banner 1005, the band connected", [](KVMyDevicesViewController& page) {
        page.errorView->setErrorType(KVFunctionReminderErrorTypeBandConnected);
      })));
  added.keep(gallery.add(
      connectedMyDevicesEntry("band-scale-connected", "status 0: banner 1007, band and scale connected", nullptr)));
}

// ---- add device, introduction, watch guide ----

ui::GalleryEntry addDeviceEntry(int64_t viewType) {
  return entry(
      base::stringWithFormat("add-device-%d", int(viewType)), "add-device",
      viewType == KVAddDeviceViewController::kViewTypeCompact ? "view type 2, the band marked bound" : "view type 0",
      true, {1.0}, [viewType](const WindowPtr& window) -> std::shared_ptr<void> {
        auto screen = std::make_shared<KVAddDeviceViewController>();
        screen->setViewType(viewType);
        return ui::showInNavigation(window, screen);
      });
}

// Shows the guide as it looks for one login platform, by swapping the stored platform for the time
// of the entry. The tear-down relies on the build having run first: with nothing kept, it would
// take the key for absent and remove it.
ui::GalleryEntry watchGuideEntry(uint64_t loginPlatform) {
  // Shared by the build and the tear-down, which are separate closures and outlive this function.
  // An empty optional means that the key was not stored.
  auto kept = std::make_shared<std::optional<base::json>>();
  return entry(
      base::stringWithFormat("watch-guide-platform-%d", int(loginPlatform)), "watch-guide",
      base::stringWithFormat("signed in with platform %d", int(loginPlatform)), false, {0.5},
      [loginPlatform, kept](const WindowPtr& window) -> std::shared_ptr<void> {
        auto& defaults = platform::Preferences::standard();
        *kept = defaults.objectForKey(KVLoginManger::kPlatformKey);
        (void)defaults.setObjectForKey(loginPlatform, KVLoginManger::kPlatformKey);
        return ui::showInNavigation(window, std::make_shared<KVWatchGuideController>());
      },
      [kept] {
        auto& defaults = platform::Preferences::standard();
        // An absent key is put back by removing it, since storing some default would make the
        // platform look set.
        if (*kept) {
          (void)defaults.setObjectForKey(**kept, KVLoginManger::kPlatformKey);
        } else {
          (void)defaults.removeObjectForKey(KVLoginManger::kPlatformKey);
        }
      });
}

}  // namespace

base::Status addDevicePagesGalleryEntries(ui::Gallery& gallery) {
  ui::Registrations added;
  // Band settings: drawn before sign-in, the band only in the store.
  added.keep(gallery.add(entry("band-settings-not-bound", "band-settings", "no band bound", false, {0.5},
                               [](const WindowPtr& window) -> std::shared_ptr<void> {
                                 // Binds nothing and so counts on a store without a band, which is
                                 // the state the clearing tear-downs of the pre-sign-in entries
                                 // leave behind.
                                 return ui::showInNavigation(window, std::make_shared<KVBandViewController>());
                               })));
  added.keep(gallery.add(pictureBandEntry("reading", "reading the battery, dots", {1.7})));
  // No step is needed: the page is left alone until 61 seconds, one second past the 60 named in
  // the state.
  added.keep(gallery.add(pictureBandEntry("cannot-connect", "cannot connect after 60 s", {61})));
  // On the development world, with the band connected.
  added.keep(gallery.add(bandEntry("80", "connected, 80 %, charged 5 hours ago", true, {kPagesAfterConnecting + 1},
                                   [](KVBandViewController& s) { showRecord(s, 80, 0, 5); })));
  added.keep(gallery.add(bandEntry("15", "connected, 15 %, the low-battery notice", true, {kPagesAfterConnecting + 1},
                                   [](KVBandViewController& s) { showRecord(s, 15, 0, 50); })));
  added.keep(
      gallery.add(bandEntry("charging", "charging", true, {kPagesAfterConnecting + 1},
                            [](KVBandViewController& s) { showRecord(s, 40, BandBatteryInfo::kStatusCharging, 0); })));
  added.keep(
      gallery.add(bandEntry("full", "fully charged", true, {kPagesAfterConnecting + 1},
                            [](KVBandViewController& s) { showRecord(s, 100, BandBatteryInfo::kStatusFull, 0); })));
  // The instant comes just 0.3 seconds after the step, at 2.3, to catch the search while it runs.
  added.keep(gallery.add(bandEntry("finding", "finding the band", true, {kPagesAfterConnecting + 0.3},
                                   [](KVBandViewController& s) { s.findZentrix(); })));
  added.keep(gallery.add(
      bandEntry("collapsed", "header collapsed", true, {kPagesAfterConnecting + 1}, [](KVBandViewController& s) {
        // Stops one point short of the full collapse distance and jumps there without animation,
        // so the offset is final well before the instant.
        s.tableView->setContentOffset({0, KVBandViewController::collapseDistance() - 1}, false);
      })));

  added.keep(gallery.add(unbindEntry("connect-failure", "the band not connected", false,
                                     [](KVDevicesUnbindViewController& s) { s.buttonUnbindTapped(); })));
  added.keep(
      gallery.add(unbindEntry("sync-failure", "the synchronisation failed", true, [](KVDevicesUnbindViewController& s) {
        // The tap has to come first: it starts the unbind, and the band state passed in by hand
        // then plays the outcome of its synchronisation.
        s.buttonUnbindTapped();
        s.handleBandState(kBandStateSyncFailed);
      })));
  added.keep(gallery.add(
      unbindEntry("confirm", "synchronised: confirm the unbind", true, [](KVDevicesUnbindViewController& s) {
        s.buttonUnbindTapped();
        s.handleBandState(kBandStateSyncSucceeded);
      })));
  added.keep(gallery.add(
      unbindEntry("server-failure", "the cloud refused the unbind", false, [](KVDevicesUnbindViewController& s) {
        s.buttonUnbindTapped();
        // Going ahead without the band: nobody is signed in, so the
        // refusal comes from the cloud's side of the operation.
        // A band that answers (the development world's) raises no alert.
        if (auto alert = s.connectFailAlertView()) alert->buttonFirstOtherTapped();
        // Outside the condition, so the refusal is shown whether or not there was an alert to
        // answer.
        s.handleBandState(kBandStateUnbindFailed);
      })));
  addMyDevicesEntries(added, gallery);
  added.keep(gallery.add(addDeviceEntry(KVAddDeviceViewController::kViewTypePlain)));
  added.keep(gallery.add(addDeviceEntry(KVAddDeviceViewController::kViewTypeCompact)));
  added.keep(gallery.add(entry("device-introduction", "device-introduction", "the band", false, {0.5},
                               [](const WindowPtr& window) -> std::shared_ptr<void> {
                                 return ui::showInNavigation(window,
                                                             std::make_shared<KVDevicesIntroductionViewController>());
                               })));
  added.keep(gallery.add(watchGuideEntry(0)));
  added.keep(gallery.add(watchGuideEntry(5)));
  return added.status();
}

}  // namespace screens::devices::gallery
