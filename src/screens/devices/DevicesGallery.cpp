/*
 * Adds the device area's screens to the gallery, each entry holding a name, a state text and a
 * closure that builds the screen in a given window. Small factories make the entries for the
 * error, search, wear-position and firmware screens; an optional callback then puts the built
 * screen into the state to be pictured. Nothing is built while entries are added: the closures run
 * later, so they capture their values by copy. The last function adds the entries one by one,
 * calls the three sub-galleries and gathers all results into one status.
 */
#include <memory>
#include <string>
#include <vector>

#include "base/Format.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/devices/DevicesScreens.h"
#include "screens/devices/KVBandPairingModeViewController.h"
#include "screens/devices/KVBandSearchViewController.h"
#include "screens/devices/KVBindErrorViewController.h"
#include "screens/devices/KVFirmwareUpdateViewController.h"
#include "screens/devices/gallery/DevicePagesGallery.h"
#include "screens/devices/gallery/ReminderGallery.h"
#include "screens/devices/gallery/ReminderScreensGallery.h"
#include "ui/Gallery.h"
#include "ui/Registrations.h"
#include "ui/hud/KVMDCircularProgressView.h"
#include "ui/hud/ZRProgressHUD.h"

namespace screens::devices {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;

// The type is narrowed to int because %d expects one. Type 3 with scale gives the name
// "bind-error-3-scale" and the state "type 3, scale variant".
ui::GalleryEntry errorEntry(int64_t type, bool scale) {
  ui::GalleryEntry entry;
  entry.name = base::stringWithFormat("bind-error-%d%@", int(type), scale ? "-scale" : "");
  entry.screen = "bind-error";
  entry.state = base::stringWithFormat("type %d%@", int(type), scale ? ", scale variant" : "");
  entry.build = [type, scale](const WindowPtr& window) -> std::shared_ptr<void> {
    auto screen = std::make_shared<KVBindErrorViewController>();
    screen->setIsScaleError(scale);
    screen->setTooManyDevicesReason(4);
    screen->setType(type);
    // All values are set before the screen becomes the root, so it is first shown with its final
    // type.
    window->setRootViewController(screen);
    return screen;
  };
  return entry;
}

// The search screen on the signed-in world, its own bind run silenced so that
// each picture shows the state the entry puts it in.
std::shared_ptr<KVBandSearchViewController> silencedSearch(const WindowPtr& window) {
  auto search = std::make_shared<KVBandSearchViewController>();
  auto navigation = ui::showInNavigation(window, search);
  navigation->setNavigationBarHidden(true);
  // The delegate is removed before the cancel, so whatever the cancel reports no longer reaches
  // the screen. The logic object itself stays, because the entries pass it to the callbacks they
  // call by hand.
  if (const auto& logic = search->bindLogic()) {
    logic->setDelegate({});
    logic->cancelBind();
  }
  return search;
}

ui::GalleryEntry searchEntry(std::string name, std::string state, std::vector<double> instants,
                             std::function<void(KVBandSearchViewController&)> then) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = "band-search";
  entry.state = std::move(state);
  entry.opensOnDataWorld = true;
  entry.instants = std::move(instants);
  entry.build = [then](const WindowPtr& window) -> std::shared_ptr<void> {
    auto search = silencedSearch(window);
    // Entries that need no change pass nullptr, which makes an empty function that tests false.
    // The callback runs after the silencing, so the bind run cannot overwrite the state it sets.
    if (then) then(*search);
    return search;
  };
  // The HUD is dismissed through a static call, not through the screen, so one left showing does
  // not carry over into the next picture.
  entry.tearDown = [] { ZRProgressHUD::dismiss(); };
  return entry;
}

ui::GalleryEntry pairingEntry(std::string name, std::string state, std::vector<double> instants,
                              std::function<void(KVBandPairingModeViewController&)> then) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = "wear-position";
  entry.state = std::move(state);
  entry.instants = std::move(instants);
  entry.build = [then](const WindowPtr& window) -> std::shared_ptr<void> {
    auto screen = std::make_shared<KVBandPairingModeViewController>();
    auto navigation = ui::showInNavigation(window, screen);
    navigation->setNavigationBarHidden(true);
    if (then) then(*screen);
    // The navigation controller is returned here, and it keeps the screen on its stack alive.
    return navigation;
  };
  return entry;
}

// The firmware screen's view in a plain root: laid out without appearing, so
// no upgrade starts and each picture shows the state the entry sets.
ui::GalleryEntry firmwareEntry(std::string name, std::string state,
                               std::function<void(KVFirmwareUpdateViewController&)> then) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = "firmware-update";
  entry.state = std::move(state);
  entry.build = [then](const WindowPtr& window) -> std::shared_ptr<void> {
    auto root = platform::ui::ViewController::create();
    window->setRootViewController(root);
    auto screen = std::make_shared<KVFirmwareUpdateViewController>();
    // Asking for the view loads it, which has to happen before the callback uses the screen's
    // labels and progress view.
    const auto& view = screen->view();
    view->setFrame(root->view()->bounds());
    root->view()->addSubview(view);
    // The state is set before the layout pass and the call to viewDidLayoutSubviews, so both work
    // on the final contents.
    if (then) then(*screen);
    view->layoutIfNeeded();
    screen->viewDidLayoutSubviews();
    // The root holds only the view, so the returned pointer is what keeps the screen itself alive.
    return screen;
  };
  return entry;
}

}  // namespace

// A refused entry does not end the run: each result goes to keep, the later entries are still
// added, and the status tells the outcome at the end.
base::Status addDevicesGalleryEntries(ui::Gallery& gallery) {
  ui::Registrations added;
  for (int64_t type = 1; type <= 8; ++type) added.keep(gallery.add(errorEntry(type, false)));
  // Four of the eight types also get a scale variant, which makes twelve error entries; the
  // "-scale" suffix keeps their names distinct.
  for (int64_t type : {3, 4, 6, 8}) added.keep(gallery.add(errorEntry(type, true)));

  // Tip 0 shows at 1 s, tip 3 at 31 s; frame 9 at the first tick, 31 at the 23rd.
  added.keep(gallery.add(searchEntry("band-search-tips", "searching, tips 0 and 3", {1.0, 31.0}, nullptr)));
  // The instants follow from a tick of 0.06 s: the 23rd tick falls at 23 × 0.06 = 1.38 s, and 22
  // steps after frame 9 give frame 31.
  added.keep(gallery.add(searchEntry(
      "band-search-knock", "knock prompt, frames 9 and 31", {0.06, 1.38},
      [](KVBandSearchViewController& search) { search.BandBindLogicNeedKnock(*search.bindLogic(), nullptr); })));
  // The knock callback comes first, so the registering state is reached by way of the knock
  // prompt, as a change from it.
  added.keep(gallery.add(
      searchEntry("band-search-registering", "registering the binding", {0.5}, [](KVBandSearchViewController& search) {
        search.BandBindLogicNeedKnock(*search.bindLogic(), nullptr);
        search.BandBindLogicWaitingServerForBind(*search.bindLogic());
      })));

  added.keep(gallery.add(pairingEntry("wear-position-choosing", "choosing", {0.5}, nullptr)));
  // The same click is pictured twice: at 0.21 s while the change is still moving, and in the next
  // entry at 1.0 s when it has settled.
  added.keep(gallery.add(pairingEntry("wear-position-wrist-moving", "wrist chosen, at 0.21 s", {0.21},
                                      [](KVBandPairingModeViewController& screen) { screen.wristClick(); })));
  added.keep(gallery.add(pairingEntry("wear-position-wrist", "wrist chosen", {1.0},
                                      [](KVBandPairingModeViewController& screen) { screen.wristClick(); })));
  added.keep(gallery.add(pairingEntry("wear-position-neck", "neck chosen", {1.0},
                                      [](KVBandPairingModeViewController& screen) { screen.neckClick(); })));

  added.keep(gallery.add(firmwareEntry("firmware-update-0", "upgrading, 0 %", nullptr)));
  // The bar and the number are separate views, so 0.37 and "37" must be changed together. The
  // progress is set without animation so that the picture shows the exact value.
  added.keep(gallery.add(firmwareEntry("firmware-update-37", "upgrading, 37 %", [](KVFirmwareUpdateViewController& s) {
    s.progressViewNormal->setProgressAnimated(0.37, false);
    s.labelNormalProgress->setText("37");
  })));
  added.keep(gallery.add(firmwareEntry("firmware-update-low-battery", "battery too low",
                                       [](KVFirmwareUpdateViewController& s) { s.showLowPowerContainer(); })));
  added.keep(gallery.add(firmwareEntry("firmware-update-failed", "the upgrade failed",
                                       [](KVFirmwareUpdateViewController& s) { s.showFailedContainer(); })));
  // The sub-galleries add to the same gallery, so their entry names share one space with those
  // above.
  added.keep(gallery::addReminderGalleryEntries(gallery));
  added.keep(gallery::addReminderScreensGalleryEntries(gallery));
  added.keep(gallery::addDevicePagesGalleryEntries(gallery));
  return added.status();
}

}  // namespace screens::devices
