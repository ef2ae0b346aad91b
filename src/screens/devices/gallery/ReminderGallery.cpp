/*
 * Builds gallery entries for the reminder banner, the Bluetooth hint and the reminder hub. Banner
 * and hint are made once per language: the build switches the app's language before it creates a
 * view, so that the texts come up in that language, and the tear-down switches back to English.
 * The hub comes from its registered layout, and its states differ by what the band store holds or
 * by the world it opens on.
 */
#include "screens/devices/gallery/ReminderGallery.h"

#include <memory>
#include <string>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/devices/KVBluetoothIgnoreHintViewController.h"
#include "screens/devices/KVFunctionReminderErrorView.h"
#include "screens/devices/KVFunctionReminderViewController.h"
#include "ui/Gallery.h"
#include "ui/Registrations.h"

namespace screens::devices::gallery {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;

// The language of an entry's texts; the tear-down puts English back.
struct Language {
  const char* code;
  // The short form used in entry names, while `code` selects the texts: zh-Hans shows up as zh in
  // the name.
  const char* suffix;
};
constexpr Language kLanguages[] = {{"en", "en"}, {"zh-Hans", "zh"}};

ui::GalleryEntry bannerEntry(int64_t type, const Language& language) {
  ui::GalleryEntry entry;
  entry.name = base::stringWithFormat("reminder-banner-%d-%@", int(type), language.suffix);
  entry.screen = "reminder-banner";
  entry.state = base::stringWithFormat("type %d, %@", int(type), language.code);
  // Copied into a string that the closure owns, so the later build does not hold on to the
  // `language` reference.
  const std::string code = language.code;
  entry.build = [type, code](const WindowPtr& window) -> std::shared_ptr<void> {
    base::setLocalizationLanguage(code);
    auto root = platform::ui::ViewController::create();
    window->setRootViewController(root);
    root->view()->setBackgroundColor(platform::ui::Color::white());
    auto banner = KVFunctionReminderErrorView::loadFromNib();
    // Starts 64 points down and spans the root view's width, so the root has to be in place before
    // the banner is framed.
    banner->setFrame(
        platform::ui::Rect::make(0, 64, root->view()->bounds().size.width, KVFunctionReminderErrorView::kHeight));
    root->view()->addSubview(banner);
    banner->setErrorType(type);
    return root;
  };
  entry.tearDown = [] { base::setLocalizationLanguage("en"); };
  return entry;
}

ui::GalleryEntry hintEntry(int32_t type, const Language& language) {
  ui::GalleryEntry entry;
  entry.name = base::stringWithFormat("bluetooth-ignore-hint-%d-%@", int(type), language.suffix);
  entry.screen = "bluetooth-ignore-hint";
  entry.state =
      base::stringWithFormat("type %d (%@), %@", int(type), type == 0 ? "pushed" : "presented", language.code);
  const std::string code = language.code;
  entry.build = [type, code](const WindowPtr& window) -> std::shared_ptr<void> {
    base::setLocalizationLanguage(code);
    auto hint = KVBluetoothIgnoreHintViewController::initWithTypeCompleted(type, nullptr);
    // Type 0 needs a navigation stack because it is shown as pushed; the other type stands
    // directly as the window's root.
    if (type == 0) return ui::showInNavigation(window, hint);
    window->setRootViewController(hint);
    return hint;
  };
  entry.tearDown = [] { base::setLocalizationLanguage("en"); };
  return entry;
}

// The hub as the storyboard makes it, in a navigation stack.
std::shared_ptr<void> showHub(const WindowPtr& window) {
  auto made =
      platform::ui::NibRegistry::shared().instantiateInitialViewController(KVFunctionReminderViewController::kNibName);
  // A layout that cannot be instantiated gives a null result instead of a screen, and `*made` is
  // not read.
  if (!made.ok()) return nullptr;
  return ui::showInNavigation(window, *made);
}

}  // namespace

base::Status addReminderGalleryEntries(ui::Gallery& gallery) {
  ui::Registrations added;
  for (const Language& language : kLanguages) {
    // The loop includes both ends and counts up by one, so it depends on the banner types being
    // consecutive numbers: 1000 to 1007 gives eight banners per language, 16 in total.
    for (int64_t type = KVFunctionReminderErrorTypeNoBind; type <= KVFunctionReminderErrorTypeBandAndScaleConnected;
         ++type) {
      added.keep(gallery.add(bannerEntry(type, language)));
    }
  }
  for (const Language& language : kLanguages) {
    for (int32_t type : {0, 1}) added.keep(gallery.add(hintEntry(type, language)));
  }

  ui::GalleryEntry noBand;
  noBand.name = "reminder-hub-no-band";
  noBand.screen = "reminder-hub";
  noBand.state = "no band bound";
  noBand.build = showHub;
  added.keep(gallery.add(std::move(noBand)));

  // A band recorded as bound that no radio answers: the hub keeps connecting.
  ui::GalleryEntry connecting;
  connecting.name = "reminder-hub-connecting";
  connecting.screen = "reminder-hub";
  connecting.state = "connecting";
  connecting.build = [](const WindowPtr& window) {
    // Written before the hub is created, so that it starts with a band to connect to.
    KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("gallery", "C80F10000000", "");
    return showHub(window);
  };
  connecting.tearDown = [] { KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("", "", ""); };
  added.keep(gallery.add(std::move(connecting)));

  ui::GalleryEntry connected;
  connected.name = "reminder-hub-connected";
  connected.screen = "reminder-hub";
  connected.state = "band connected, the banner slid away";
  connected.opensOnDataWorld = true;
  // Five seconds leave time for the connection and for the banner to slide away.
  connected.instants = {5.0};
  connected.build = showHub;
  added.keep(gallery.add(std::move(connected)));
  return added.status();
}

}  // namespace screens::devices::gallery
