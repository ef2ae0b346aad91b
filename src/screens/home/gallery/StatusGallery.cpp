// The home screen's gallery entries, on the development world's synchronised
// week: today at rest, with the energy bar, the header collapsing, a
// synchronisation part-way and the three toasts.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "base/Json.h"
#include "base/Localization.h"
#include "ble/profile/BandBatteryInfo.h"
#include "platform/Preferences.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "screens/home/KVRotationView.h"
#include "screens/home/KVStatusViewController.h"
#include "screens/home/gallery/TimelineGallery.h"
#include "ui/Gallery.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/navigation/KVNavigationController.h"

namespace screens::home::gallery {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using Drive = std::function<void(KVStatusViewController&)>;

// The preference under which Apple's systems keep the ordered list of preferred languages.
constexpr const char* kLanguagesKey = "AppleLanguages";

// The interface language and locale for one entry, put back afterwards.
struct Language {
  // Empty when the preference was not set before, in which case restore removes the key instead of
  // writing a value.
  std::optional<base::json> languages;
  std::string tables;
  std::string locale;
  // Entries without a language run restore too; this keeps them from writing empty settings over
  // the real ones.
  bool set = false;

  // Saves each setting just before replacing it. Call it once per restore: a second call would
  // save the first call's language as the one to go back to. Neither pointer may be null, as both
  // are turned into strings.
  void use(const char* language, const char* localeId) {
    platform::Preferences& standard = platform::Preferences::standard();
    languages = standard.objectForKey(kLanguagesKey);
    standard.setObjectForKey(base::json::array({language}), kLanguagesKey);
    tables = base::localizationLanguage();
    base::setLocalizationLanguage(language);
    locale = base::Calendar::defaultLocale();
    base::Calendar::setDefaultLocale(localeId);
    set = true;
  }
  void restore() const {
    if (!set) return;
    base::setLocalizationLanguage(tables);
    base::Calendar::setDefaultLocale(locale);
    platform::Preferences& standard = platform::Preferences::standard();
    if (languages) {
      standard.setObjectForKey(*languages, kLanguagesKey);
    } else {
      standard.removeObjectForKey(kLanguagesKey);
    }
  }
};

// The home screen as the launch shows it in English: alone at the root of a
// navigation stack with a hidden bar.
std::shared_ptr<KVStatusViewController> showHome(const WindowPtr& window) {
  auto made =
      platform::ui::NibRegistry::shared().instantiateInitialViewController(KVStatusViewController::kStoryboardName);
  // Null when the storyboard cannot be instantiated, and below when its first controller is of
  // another class. The entry's build then returns null and skips its drive.
  if (!made.ok()) return nullptr;
  auto screen = std::dynamic_pointer_cast<KVStatusViewController>(made.value());
  if (!screen) return nullptr;
  auto navigation = platform::ui::NavigationController::withRootViewController<KVNavigationController>(screen);
  navigation->setNavigationBarHidden(true);
  window->setRootViewController(navigation);
  // Laid out here so that a drive run straight afterwards can measure headers and scroll offsets.
  window->layoutIfNeeded();
  return screen;
}

ui::GalleryEntry statusEntry(std::string name, std::string state, std::vector<double> instants, Drive drive,
                             const char* language = nullptr, const char* locale = nullptr) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = "home-screen";
  entry.state = std::move(state);
  entry.opensOnDataWorld = true;
  entry.instants = std::move(instants);
  // Shared by the build and tearDown closures: what one saves the other puts back, even when the
  // entry and its functions are copied.
  auto switched = std::make_shared<Language>();
  entry.build = [drive = std::move(drive), language, locale,
                 switched](const WindowPtr& window) -> std::shared_ptr<void> {
    // Switched before the screen is made, so that texts looked up while it is built come in the
    // entry's language. An entry that names a language has to name a locale too.
    if (language) switched->use(language, locale);
    auto screen = showHome(window);
    // Entries that show the screen at rest pass no drive.
    if (screen && drive) drive(*screen);
    return screen;
  };
  entry.tearDown = [switched] { switched->restore(); };
  return entry;
}

void scrollTo(KVStatusViewController& screen, double y) {
  screen.tableView->setContentOffset({0, y});
  // Lays out at once, so the next step of a drive measures the scrolled state.
  screen.view()->layoutIfNeeded();
}

// The week's last day in place of the world's today, scrolled to its walks;
// `unfold` opens their section, whose flag goes back when the entry ends.
void showSeededDay(KVStatusViewController& screen, bool unfold) {
  screen.reloadTimeLineData(weekEndTimeline());
  size_t walks = 0;
  for (size_t s = 0; s < screen.dataSource().size(); ++s) {
    // The last section with several rows wins; if there is none, walks stays 0 and the first
    // section is used.
    if (screen.dataSource()[s].size() > 1) walks = s;
  }
  // This flips the flag instead of setting it, so it unfolds only a section that was folded. That
  // is why the unfolded entry clears the flags when it ends.
  if (unfold) screen.foldHeaderInSection(walks);
  screen.view()->layoutIfNeeded();
  const double top = screen.tableView->rectForHeaderInSection(walks).origin.y;
  // Passes through a small offset before the long jump, as the entry scrolled past the last
  // breakpoint does.
  scrollTo(screen, 1);
  // Leaves the header 120 points below the top bar: whatever its position, the offset stops short
  // of it by the bar's height plus 120.
  scrollTo(screen, top - KVStatusHeaderLayout::kTopBarHeight - 120);
}

BandBatteryInfo lowBattery() {
  BandBatteryInfo battery;
  // Within the presenter's low limit of 15, so the toast appears; 16 or more would show nothing.
  battery.setBatteryLevel(12);
  // Must not equal kStatusCharging, for which the presenter hides the toast.
  battery.setBatteryStatus(0);
  return battery;
}

}  // namespace

base::Status addStatusGalleryEntries(ui::Gallery& gallery) {
  std::vector<ui::GalleryEntry> entries;
  entries.push_back(statusEntry("home-screen-today", "today at rest, the circle running up", {0.3, 3.5}, nullptr));
  entries.push_back(statusEntry("home-screen-seeded-day", "a full day: the night, goals, runs, folded walks", {3.5},
                                [](KVStatusViewController& s) { showSeededDay(s, false); }));
  ui::GalleryEntry unfolded = statusEntry("home-screen-seeded-day-unfolded", "the same day, its walks unfolded", {3.5},
                                          [](KVStatusViewController& s) { showSeededDay(s, true); });
  // The capture copies the old tearDown before the assignment replaces it, so the language restore
  // still runs at the end.
  unfolded.tearDown = [previous = unfolded.tearDown] {
    // Flags are stored by section position and outlive the screen, so one left behind would unfold
    // that section in a later entry. This clears positions 0 to 15; a timeline with more sections
    // needs a higher bound.
    for (size_t s = 0; s < 16; ++s)
      platform::Preferences::standard().removeObjectForKey(KVStatusViewController::foldKey(s));
    previous();
  };
  entries.push_back(std::move(unfolded));
  entries.push_back(statusEntry("home-screen-energy", "simplified Chinese with the energy bar", {3.5}, nullptr,
                                "zh-Hans", "zh_Hans_CN"));
  entries.push_back(statusEntry("home-screen-scrolled-30", "scrolled 30 points (first segment)", {3.5},
                                [](KVStatusViewController& s) { scrollTo(s, 30); }));
  entries.push_back(statusEntry("home-screen-scrolled-80", "scrolled 80 points (second segment)", {3.5},
                                [](KVStatusViewController& s) { scrollTo(s, 80); }));
  entries.push_back(statusEntry("home-screen-scrolled-past", "scrolled past the last breakpoint (blurred bar)", {3.5},
                                [](KVStatusViewController& s) {
                                  scrollTo(s, 1);
                                  // 20 points beyond the last breakpoint; offsetYs must not be
                                  // empty, as back() needs an element.
                                  scrollTo(s, s.headerLayout().offsetYs.back() + 20);
                                }));
  entries.push_back(statusEntry("home-screen-syncing", "a pull-to-sync at 37 %", {3.5}, [](KVStatusViewController& s) {
    // Brings the ring in and starts it as the connecting state does, before the percentage is set
    // on it.
    s.rotationView->appearing(s.headerLayout().syncOffsetY);
    s.rotationView->startRotate();
    s.updateSyncWithProgress(37);
  }));
  entries.push_back(statusEntry("home-screen-sync-failed", "the failure toast", {3.5},
                                [](KVStatusViewController& s) { s.updateSyncFailWithReason(); }));
  entries.push_back(statusEntry("home-screen-low-battery", "the low-battery toast at 12 %", {3.5},
                                [](KVStatusViewController& s) { s.handleBatteryInfo(lowBattery()); }));
  // Taken at 0.5 because the toast is short-lived: it has faded in by 0.2 seconds and starts to go
  // after 1, so the 3.5 used elsewhere would miss it.
  entries.push_back(statusEntry("home-screen-no-band", "the no-band toast", {0.5},
                                [](KVStatusViewController& s) { s.showNotBindBandToast(); }));
  for (auto& entry : entries) {
    // Stops at the first entry the gallery refuses and hands its status back. Entries added before
    // it are not taken out again.
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return {};
}

}  // namespace screens::home::gallery
