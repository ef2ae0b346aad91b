/*
 * Builds the gallery entries that show the run screens in chosen states: home, running, pause
 * ring, settings, help, history, run detail and splits. Each helper wraps a build function through
 * `entry`, which installs a simulated phone before the screen is made and gives the entry a
 * tear-down that puts the shared state back. A state that needs a touch or a call is reached by a
 * delayed action timed before the instant it is shown at. Stored runs, the voice switch, the
 * default locale and the raised alerts outlive a single entry and are kept in file-level variables
 * or shared stores. An entry must therefore be torn down before the next is built.
 */
#include "screens/run/gallery/RunScreenGallery.h"

#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "base/Calendar.h"
#include "base/Format.h"
#include "platform/Dispatch.h"
#include "platform/location/SimulatedLocation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/run/KVRunDetailBasicViewController.h"
#include "screens/run/KVRunDetailMoreViewController.h"
#include "screens/run/KVRunHomeViewController.h"
#include "screens/run/KVRunningInfoView.h"
#include "screens/run/KVRunHistorySectionView.h"
#include "screens/run/KVRunHistoryViewController.h"
#include "screens/run/KVRunHistoryTableViewHeader.h"
#include "screens/run/KVRunSettingsViewController.h"
#include "screens/run/KVSportHistoryTableViewCell.h"
#include "sport/KVSportStatItem.h"
#include "screens/run/KVSportHelpContentViewController.h"
#include "screens/run/KVRunningViewController.h"
#include "sport/KVSportActivityStore.h"
#include "sport/KVSportRunSettings.h"
#include "sport/KVSportTrackStore.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/navigation/KVTabbarViewController.h"

namespace screens::run::gallery {

namespace {

using platform::location::AuthorizationStatus;
using platform::location::RouteLeg;
using platform::ui::ViewController;
using WindowPtr = std::shared_ptr<platform::ui::Window>;

// The phone's location for one entry: a permission and, when given, fixes
// of one accuracy along a northward jog through the data world's park.
struct Phone {
  // The defaults describe a phone that has permission but delivers no fixes, which is enough for
  // screens that don't follow a position. The speed matters only once an accuracy is given.
  AuthorizationStatus status = AuthorizationStatus::AuthorizedAlways;
  std::optional<double> accuracy;
  double speed = 3;
};

// Makes a new simulated service each time, so that no route or permission carries over from an
// earlier entry. Both are set before the service is installed, so a screen built afterwards finds
// it complete. With an accuracy of 5 the route is a single moving leg at speed 3 whose fixes carry
// that 5; without an accuracy no route is played at all.
void installPhone(const Phone& phone) {
  auto location = platform::location::SimulatedLocationServices::create();
  location->setAuthorizationStatus(phone.status);
  if (phone.accuracy) {
    platform::location::Route route;
    route.start = {31.2304, 121.4737};
    route.noiseMetres = 1.5;
    route.legs = {{RouteLeg::Kind::Move, 3600, phone.speed, 20, *phone.accuracy}};
    location->playRoute(route);
  }
  platform::location::LocationServices::install(location);
}

// The alert an entry raised, put away before the next entry.
std::weak_ptr<platform::ui::AlertView> raisedAlert;
// Weak, like the other alert: the screen may already have let it go by tear-down, and then the
// lock gives null and there is nothing to dismiss.
std::weak_ptr<KVAlertView> raisedFinishAlert;

// The common tear-down. Alerts and the progress notice are put away without animation, so nothing
// is still moving when the next entry opens. A tear-down that replaces this one has to call it as
// well, or the alerts, the unfinished run and the simulated location would stay behind.
void restorePhone() {
  if (auto alert = raisedAlert.lock()) alert->dismissWithClickedButtonIndexAnimated(0, false);
  if (auto alert = raisedFinishAlert.lock()) alert->dismissWithClickedButtonIndexAnimated(0, false);
  ZRProgressHUD::dismiss();
  // The entry's run is left unfinished; the next entry starts a run of its own.
  KVSportActivityStore().clearActivityRecord();
  // The heart rates of the unfinished run are cleared by a call of their own, next to the activity
  // record.
  KVSportActivityStore().clearActivityHeartRate();
  // Takes the entry's simulated location out again; the next entry installs its own in its build.
  platform::location::LocationServices::install(nullptr);
}

// Makes the screen the root of a new navigation controller and that controller the window's root.
// Callers that want a screen pushed pass a plain controller here first and push the real one on
// top, so that it has something to go back to.
std::shared_ptr<platform::ui::NavigationController> inNavigation(const WindowPtr& window,
                                                                 const std::shared_ptr<ViewController>& screen) {
  auto navigation = platform::ui::NavigationController::withRootViewController<KVNavigationController>(screen);
  window->setRootViewController(navigation);
  return navigation;
}

// The one place where entries are put together. `instants` are the moments, in seconds, at which
// the state is looked at, so a delayed action in `build` has to come before the instant that
// should show it.
ui::GalleryEntry entry(std::string name, std::string screen, std::string state, std::vector<double> instants,
                       Phone phone, std::function<std::shared_ptr<void>(const WindowPtr&)> build) {
  ui::GalleryEntry made;
  made.name = std::move(name);
  made.screen = std::move(screen);
  made.state = std::move(state);
  made.opensOnDataWorld = true;
  made.instants = std::move(instants);
  // The phone is captured by value and installed when the entry is built, not when the list is
  // made. Otherwise the last entry listed would decide the location for all of them. It also has
  // to come before `build`, whose screens may ask for the location as soon as they exist.
  made.build = [phone, build = std::move(build)](const WindowPtr& window) {
    installPhone(phone);
    return build(window);
  };
  // Only the default: settings, the history notices, the history sections and the run detail put
  // their own function here, undo their own changes and then call this one.
  made.tearDown = &restorePhone;
  return made;
}

ui::GalleryEntry runHome(std::string name, std::string state, double instant, Phone phone,
                         std::function<void(KVRunHomeViewController&)> then = {}) {
  return entry(std::move(name), "run-home", std::move(state), {instant}, phone,
               [then](const WindowPtr& window) -> std::shared_ptr<void> {
                 auto screen = std::make_shared<KVRunHomeViewController>();
                 auto navigation = inNavigation(window, screen);
                 // 0.8 s lets the screen appear first and still falls before the instants in use:
                 // the permission alert is raised at 0.8 and looked at at 1.5.
                 later(screen, 0.8, then);
                 return navigation;
               });
}

// The running screen, pushed as the run home pushes it, and `then` after
// `after` seconds of the run's virtual time.
ui::GalleryEntry running(std::string name, std::string state, std::vector<double> instants, double after,
                         std::function<void(KVRunningViewController&)> then = {}) {
  // An accuracy of 5 gives the run steady fixes to follow. `after` and the instants count on the
  // same clock: the finish alert is raised at 31 and looked at at 33, the map mode is chosen at 90
  // and looked at at 92.5.
  return entry(std::move(name), "run-running", std::move(state), std::move(instants), Phone{.accuracy = 5},
               [after, then](const WindowPtr& window) -> std::shared_ptr<void> {
                 auto screen = std::make_shared<KVRunningViewController>();
                 // As the run home leaves the stack: without a bar.
                 auto navigation = inNavigation(window, std::make_shared<ViewController>());
                 navigation->setNavigationBarHidden(true);
                 navigation->pushViewController(screen, false);
                 later(screen, after, then);
                 return navigation;
               });
}

// The info panel alone, its ring touched or paused by `touch`.
ui::GalleryEntry pauseRing(std::string name, std::string state, std::function<void(KVLongPressCircleButton&)> touch) {
  // The panel is placed on a plain controller, so the ring can be shown without a run being
  // started. One instant, 0.8, serves all three states, since the touch is made during the build
  // itself.
  return entry(std::move(name), "run-pause-ring", std::move(state), {0.8}, Phone{},
               [touch](const WindowPtr& window) -> std::shared_ptr<void> {
                 auto screen = std::make_shared<ViewController>();
                 window->setRootViewController(screen);
                 auto panel = KVRunningInfoView::initWithFrame(screen->view()->bounds());
                 // If the panel can't be made, the entry still opens, with the bare screen.
                 if (!panel) return screen;
                 screen->view()->addSubview(panel);
                 // The panel holds its ring weakly, so it is locked here and checked before the
                 // touch. An empty `touch` is allowed and leaves the ring at rest.
                 auto ring = panel->pauseBtn.lock();
                 if (touch && ring) touch(*ring);
                 return screen;
               });
}

ui::GalleryEntry settings(std::string name, std::string state, bool voiceOn) {
  auto made = entry(std::move(name), "run-settings", std::move(state), {0.5}, Phone{},
                    [voiceOn](const WindowPtr& window) -> std::shared_ptr<void> {
                      // The switch belongs to the shared run settings, not to the screen, so it is
                      // set before the screen is made and reads it.
                      KVSportRunSettings::shareInstance()->setVoiceSwitchOn(voiceOn);
                      auto navigation = inNavigation(window, std::make_shared<ViewController>());
                      navigation->setNavigationBarHidden(true);
                      navigation->pushViewController(std::make_shared<KVRunSettingsViewController>(), false);
                      return navigation;
                    });
  // Turns the switch on whichever way the entry had set it, so the voice-off entry doesn't leave
  // later entries with the voice off.
  made.tearDown = [] {
    KVSportRunSettings::shareInstance()->setVoiceSwitchOn(true);
    restorePhone();
  };
  return made;
}

ui::GalleryEntry help(std::string name, std::string state, uint64_t type) {
  return entry(std::move(name), "run-help", std::move(state), {0.5}, Phone{},
               [type](const WindowPtr& window) -> std::shared_ptr<void> {
                 auto screen = std::make_shared<KVSportHelpContentViewController>();
                 // Chosen before the push, so the screen has its tab by the time its view loads: 0
                 // opens cadence and 1 heart rate.
                 screen->type = type;
                 auto navigation = inNavigation(window, std::make_shared<ViewController>());
                 navigation->pushViewController(screen, false);
                 return navigation;
               });
}

// The history's parts stacked as the history shows them: the totals, a
// month bar and rows of each source marker and of three run types.
class HistoryPartsScreen : public ViewController {
 public:
  const char* className() const override { return "HistoryPartsScreen"; }

 protected:
  // Lays the parts out by hand from the top: the header, a month bar of height 32 starting at the
  // header's height, then the rows, with `y` moving down by one row height each time. A header or
  // a cell that can't be loaded ends the layout there, and what was already added stays.
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(platform::ui::Color::white());
    const double w = view()->bounds().size.width;
    auto header = KVRunHistoryTableViewHeader::fromNib();
    if (!header) return;
    KVSportStatItem totals;
    totals.dis = 42195;
    totals.count = 7;
    totals.calorie = 2830;
    header->updateWithItem(totals);
    view()->addSubview(header);
    auto bar =
        KVRunHistorySectionView::create(platform::ui::Rect::make(0, KVRunHistoryTableViewHeader::kHeight, w, 32));
    bar->setDateString("2026-03");
    bar->setDistance(21340);
    view()->addSubview(bar);
    struct Row {
      const char* source;
      bool synced;
      uint64_t type;
      int32_t metres;
    };
    double y = KVRunHistoryTableViewHeader::kHeight + 32;
    for (const Row& row : {Row{KVSportPhoneRunSource, true, 1, 5230}, Row{KVSportPhoneRunSource, false, 6, 3120},
                           Row{KVSportWatchRunSource, true, 7, 12990}}) {
      KVSportRunSummaryItem run;
      // Derived from the row's position so that each row gets an id of its own, and a lower one
      // the further down it stands, as in a list with the newest first. A row 60 points further
      // down would get an id 36,000 lower.
      run.trackId = 1772431500 - static_cast<int64_t>(y) * 600;
      run.source = std::string(row.source);
      run.isSynced = row.synced;
      run.type = row.type;
      run.dis = row.metres;
      // Whole-number division that keeps time and distance in step: 5230 metres give 1743, or
      // about 0.33 for each metre, which is the average pace set on the next line.
      run.run_time = row.metres / 3;
      run.avg_pace = 0.33f;
      auto cell = KVSportHistoryTableViewCell::fromNib();
      if (!cell) return;
      cell->setFrame(platform::ui::Rect::make(0, y, w, KVSportHistoryTableViewCell::kRowHeight));
      cell->updateWithItem(run);
      view()->addSubview(cell);
      y += KVSportHistoryTableViewCell::kRowHeight;
    }
  }
};

// The history on the data world's runs; `swipe` swipes the first row.
ui::GalleryEntry history(std::string name, std::string state, bool swipe) {
  return entry(std::move(name), "run-history", std::move(state), {3.5}, Phone{},
               [swipe](const WindowPtr& window) -> std::shared_ptr<void> {
                 auto screen = std::make_shared<KVRunHistoryViewController>();
                 auto navigation = inNavigation(window, std::make_shared<ViewController>());
                 navigation->pushViewController(screen, false);
                 if (swipe) {
                   std::weak_ptr<KVRunHistoryViewController> weak = screen;
                   // The swipe waits until 3 s so that the rows can load, and the entry is looked
                   // at at 3.5. The screen is held weakly, so an entry closed earlier is simply
                   // skipped.
                   platform::mainQueue().after(3, [weak] {
                     auto shown = weak.lock();
                     auto table = shown ? shown->tableView.lock() : nullptr;
                     // Without a section there is no first row to swipe, so an empty history is
                     // left as it is.
                     if (table && table->numberOfSections() > 0) table->userSwipedRow({0, 0});
                   });
                 }
                 return navigation;
               });
}

// The history with nothing stored and no first page asked for, showing one
// of its notices; the stored runs come back afterwards.
std::vector<KVSportRunSummaryItem> setAsideRuns;

// Both notices need an empty store, so the stored summaries are moved to `setAsideRuns` and put
// back by the tear-down. That list has a single slot: building a second notice before the first is
// torn down would set aside the emptied store and lose the real runs.
ui::GalleryEntry historyNotice(std::string name, std::string state, bool weakNetwork) {
  auto made = entry(std::move(name), "run-history", std::move(state), {1.0}, Phone{},
                    [weakNetwork](const WindowPtr& window) -> std::shared_ptr<void> {
                      KVSportTrackStore store;
                      // Has to come before the store is cleared. The range runs from 0 to the
                      // largest id and no source is named, so the fetch isn't narrowed to phone or
                      // watch runs.
                      setAsideRuns = store.fetchSummaryItemsFromTrackIdToTrackIdSource(
                          0, std::numeric_limits<int64_t>::max(), std::nullopt);
                      store.clearTrackStoreAndInsertSummaryItems({});
                      auto screen = std::make_shared<KVRunHistoryViewController>();
                      // Set before the push, so the screen treats its first appearance as already
                      // past and doesn't ask for a first page, which could replace the notice.
                      screen->viewDidAppearOnce = true;
                      auto navigation = inNavigation(window, std::make_shared<ViewController>());
                      navigation->pushViewController(screen, false);
                      std::weak_ptr<KVRunHistoryViewController> weak = screen;
                      // Called at 0.5, after the screen has been pushed and before the instant at
                      // 1.0. The weak-network notice is loaded directly, while the empty one comes
                      // from the screen's own check of what the store holds.
                      platform::mainQueue().after(0.5, [weak, weakNetwork] {
                        auto shown = weak.lock();
                        if (!shown) return;
                        if (weakNetwork) return shown->loadWeakNetworkView();
                        shown->reloadDataAndCheckEmpty();
                      });
                      return navigation;
                    });
  made.tearDown = [] {
    // The runs go back into the store before the list is emptied, and the common tear-down
    // follows.
    KVSportTrackStore().clearTrackStoreAndInsertSummaryItems(setAsideRuns);
    setAsideRuns.clear();
    restorePhone();
  };
  return made;
}

// The history over three stored runs in three months, with more on the
// service: month bars, rows and the load-more label under them.
std::vector<std::pair<int64_t, std::string>> addedRuns;

ui::GalleryEntry historySections(std::string name, std::string state) {
  auto made = entry(std::move(name), "run-history", std::move(state), {1.0}, Phone{},
                    [](const WindowPtr& window) -> std::shared_ptr<void> {
                      KVSportTrackStore store;
                      const auto stored = store.fetchSummaryItemsFromTrackIdToTrackIdSource(
                          0, std::numeric_limits<int64_t>::max(), std::nullopt);
                      // The fetch gives the newest run first, so the front one is the date to
                      // count back from. A fixed id stands in when nothing is stored.
                      const int64_t newest = stored.empty() ? 1772431500 : stored.front().trackId;
                      // Adds only as many runs as are needed to reach three. With one stored, 1 +
                      // 0 and 1 + 1 are both below three and two are added; with two stored, one
                      // is added and 2 + 1 ends the loop. `stored` is a copy taken beforehand, so
                      // `addedRuns` does the counting and has to be empty when the entry opens.
                      for (int months = 1; months <= 2 && stored.size() + addedRuns.size() < 3; ++months) {
                        KVSportRunSummaryItem older;
                        // Goes back 31 days for each step. No month is longer than that, so each
                        // added run falls into an earlier month than the one before and gets a
                        // month bar of its own.
                        older.trackId = newest - months * 31 * 86400;
                        older.source = std::string(months == 2 ? KVSportWatchRunSource : KVSportPhoneRunSource);
                        older.isSynced = true;
                        // Gives the added rows different distances: 7000 metres for the first and
                        // 8770 for the second.
                        older.dis = 5230 + months * 1770;
                        older.run_time = older.dis / 3;
                        older.avg_pace = 0.33f;
                        store.insertSummaryItem(&older);
                        // A summary is deleted by its id together with its source, so both are
                        // noted for the tear-down.
                        addedRuns.emplace_back(older.trackId, *older.source);
                      }
                      auto screen = std::make_shared<KVRunHistoryViewController>();
                      screen->viewDidAppearOnce = true;
                      auto navigation = inNavigation(window, std::make_shared<ViewController>());
                      navigation->pushViewController(screen, false);
                      std::weak_ptr<KVRunHistoryViewController> weak = screen;
                      platform::mainQueue().after(0.5, [weak] {
                        auto shown = weak.lock();
                        if (!shown) return;
                        // Stands for an answer from the service saying that older runs remain. It
                        // is set before the table's end-of-change callback is called by hand, so
                        // that the callback already finds it when it deals with the load-more
                        // label.
                        shown->hasMore = true;
                        shown->kvSportTableViewDidEndChanged(shown->tableView.lock().get());
                      });
                      return navigation;
                    });
  // Deletes only the runs added here, so those stored before stay untouched. Emptying the list
  // afterwards lets the entry count from zero when it is opened again.
  made.tearDown = [] {
    for (const auto& [trackId, source] : addedRuns)
      KVSportTrackStore().deleteSummaryItemWithTrackIdSource(trackId, source);
    addedRuns.clear();
    restorePhone();
  };
  return made;
}

// The data world's newest phone run (none before the world records one).
std::optional<KVSportRunSummaryItem> newestRun() {
  // Limited to phone runs on purpose: the watch entry stores a copy under the same id, and this
  // search still gives the original while that copy exists.
  const auto runs = KVSportTrackStore().fetchSummaryItemsFromTrackIdToTrackIdSource(
      0, std::numeric_limits<int64_t>::max(), KVSportPhoneRunSource);
  if (runs.empty()) return std::nullopt;
  return runs.front();
}

// The default locale from before a run detail entry, kept from its build to its tear-down. It has
// one slot, so two such entries can't be open together.
std::string keptLocale;

// The run detail of the data world's run as a history row opens it; `watch`
// stores a copy of it as a watch run and opens that; the phone's clock reads
// 12 hours (American) or 24 (British).
ui::GalleryEntry runDetail(std::string name, std::string state, bool watch, bool twelveHour) {
  auto made = entry(std::move(name), "run-detail", std::move(state), {3.0}, Phone{},
                    [watch, twelveHour](const WindowPtr& window) -> std::shared_ptr<void> {
                      keptLocale = base::Calendar::defaultLocale();
                      // The locale is a process-wide default, so it is changed before the screen
                      // is made and formats its date.
                      base::Calendar::setDefaultLocale(twelveHour ? "en_US" : "en_GB");
                      auto screen = std::make_shared<KVRunDetailBasicViewController>();
                      // Without a phone run in the store the screen is still opened, but with no
                      // summary set.
                      if (std::optional<KVSportRunSummaryItem> run = newestRun()) {
                        if (watch) {
                          KVSportTrackStore store;
                          // The detail is fetched under the phone source, where the original lies.
                          // Summary and detail then get the watch source and are stored again
                          // under the same id, which leaves the phone run in place beside its
                          // copy.
                          auto detail = store.detailItemFetchByTrackIdSource(run->trackId, KVSportPhoneRunSource);
                          run->source = std::string(KVSportWatchRunSource);
                          store.insertSummaryItem(&*run);
                          // A run may have a summary and no detail; then only the summary is
                          // copied.
                          if (detail) {
                            detail->source = std::string(KVSportWatchRunSource);
                            store.insertDetailItem(&*detail);
                          }
                        }
                        screen->setSummaryItem(*run);
                      }
                      auto navigation = inNavigation(window, std::make_shared<ViewController>());
                      // After the store has written the watch copy.
                      std::weak_ptr<platform::ui::NavigationController> weak = navigation;
                      // The callback owns the screen, since nothing else holds it until it is
                      // pushed. The navigation controller is held weakly, so nothing is pushed if
                      // the entry has closed within the 0.3 s.
                      platform::mainQueue().after(0.3, [weak, screen] {
                        if (auto shown = weak.lock()) shown->pushViewController(screen, false);
                      });
                      return navigation;
                    });
  made.tearDown = [watch] {
    base::Calendar::setDefaultLocale(keptLocale);
    // The newest phone run is looked up again for its id, which the copy shares. The delete names
    // the watch source, so the original is kept, and the phone entries delete nothing.
    if (auto run = newestRun(); run && watch) {
      KVSportTrackStore().deleteSummaryItemWithTrackIdSource(run->trackId, KVSportWatchRunSource);
    }
    restorePhone();
  };
  return made;
}

// A 12.4 km run of the data world's day: twelve kilometre splits and the
// unfinished one.
std::shared_ptr<KVRunDetailMoreViewController> splitsScreen() {
  auto screen = std::make_shared<KVRunDetailMoreViewController>();
  // Uses the stored run's id, so the splits belong to the same day as the other entries, or a
  // fixed id when there is no run.
  const int64_t trackId = newestRun() ? newestRun()->trackId : 1772431500;
  auto detail = std::make_shared<KVSportRunDetailItem>();
  detail->trackId = trackId;
  std::string splits;
  // Mostly values around 300, with a 0 and a 6100 among them so that the rows also show the two
  // extremes. The last, 120, belongs to the unfinished kilometre.
  int64_t times[] = {318, 305, 311, 296, 322, 340, 0, 301, 299, 315, 6100, 288, 120};
  for (size_t k = 0; k < std::size(times); ++k) {
    // Writes one record per split with its fields parted by commas: the first is
    // "0,318,wtw3sj,0,148" and the second "1,305,wtw3sj,300,148". Semicolons go between records
    // only, so none follows the last.
    splits += base::stringWithFormat("%zu,%lld,wtw3sj,%zu,148", k, static_cast<long long>(times[k]), k * 300);
    if (k + 1 < std::size(times)) splits += ";";
  }
  detail->kilo_pace = splits;
  screen->detailItem = detail;
  KVSportRunSummaryItem summary;
  summary.trackId = trackId;
  summary.dis = 12400;
  summary.avg_pace = 0.31f;
  screen->summaryItem = summary;
  return screen;
}

ui::GalleryEntry splits(std::string name, std::string state, bool shared) {
  return entry(std::move(name), "run-splits", std::move(state), {1.0}, Phone{},
               [shared](const WindowPtr& window) -> std::shared_ptr<void> {
                 auto screen = splitsScreen();
                 auto navigation = inNavigation(window, std::make_shared<ViewController>());
                 navigation->pushViewController(screen, false);
                 if (!shared) return navigation;
                 std::weak_ptr<KVRunDetailMoreViewController> weak = screen;
                 std::weak_ptr<platform::ui::Window> weakWindow = window;
                 // The picture is made at 0.5, once the pushed screen has had time to lay itself
                 // out, and is on the window before the instant at 1.0. Screen and window are both
                 // held weakly, and if either has gone nothing is added.
                 platform::mainQueue().after(0.5, [weak, weakWindow] {
                   auto shown = weak.lock();
                   auto into = weakWindow.lock();
                   // `destineImage` is read only after the combining call has reported success;
                   // otherwise the entry goes on showing the splits screen.
                   if (!shown || !into || !shown->combineImges()) return;
                   // The shared picture, whole, on a dark backdrop.
                   auto picture = platform::ui::ImageView::create(into->bounds());
                   picture->setBackgroundColor(platform::ui::Color::fromWhite(0.2));
                   picture->setContentMode(platform::ui::ContentsGravity::resizeAspect);
                   picture->setImage(shown->destineImage);
                   // Added to the window itself, so it covers the navigation bar as well as the
                   // screen.
                   into->addSubview(picture);
                 });
                 return navigation;
               });
}

}  // namespace

// Appends to the caller's list and builds no screen yet; the work happens when an entry's `build`
// is called. Entries of one screen share its screen name and differ in their own name and state.
void addRunScreenEntries(std::vector<ui::GalleryEntry>& entries) {
  entries.push_back(
      runHome("run-home-unavailable", "location denied", 1.0, Phone{.status = AuthorizationStatus::Denied}));
  // Permission without fixes keeps the home screen looking for a position.
  entries.push_back(runHome("run-home-locating", "locating", 1.5, Phone{}));
  entries.push_back(runHome("run-home-strong", "strong signal", 2.0, Phone{.accuracy = 5}));
  // Fixes of accuracy 80 arrive from the start, and the instant at 6.5 lies past the 5 s after
  // which the signal is called weak.
  entries.push_back(runHome("run-home-weak", "weak after 5 s", 6.5, Phone{.accuracy = 80}));
  entries.push_back(runHome("run-home-permission-alert", "permission alert", 1.5,
                            Phone{.status = AuthorizationStatus::Denied}, [](KVRunHomeViewController& screen) {
                              screen.goRunBtnClicked();
                              // Kept so that `restorePhone` can dismiss the alert, which would
                              // otherwise stay over the next entry.
                              raisedAlert = screen.permissionAlert();
                            }));
  // From the tab bar: 0, 0.5 d, d and 1.5 d of the 0.35 s presentation.
  entries.push_back(entry("run-home-transition", "run-home", "circle from the run button", {0, 0.175, 0.35, 0.525},
                          Phone{}, [](const WindowPtr& window) -> std::shared_ptr<void> {
                            // The running screen is presented during the build, so the instants
                            // count from the start of the animation: 0.175 is half of its 0.35 s,
                            // and 0.525 lies past its end.
                            auto tabs = KVTabbarViewController::newTabbarViewController();
                            window->setRootViewController(tabs);
                            tabs->showRunningInterface();
                            return tabs;
                          }));
  entries.push_back(pauseRing("run-pause-ring-rest", "at rest", {}));
  entries.push_back(pauseRing("run-pause-ring-touched", "touched",
                              [](KVLongPressCircleButton& ring) { ring.touchesBegan({platform::ui::Touch{}}); }));
  // A touch that begins and ends at once is a tap, which pauses, while the entry before it leaves
  // the finger down.
  entries.push_back(pauseRing("run-pause-ring-paused", "paused", [](KVLongPressCircleButton& ring) {
    ring.touchesBegan({platform::ui::Touch{}});
    ring.touchesEnded({platform::ui::Touch{}});
  }));
  entries.push_back(settings("run-settings-voice-on", "voice on", true));
  entries.push_back(settings("run-settings-voice-off", "voice off, slider dimmed", false));
  entries.push_back(history("run-history", "runs by month under the totals", false));
  entries.push_back(history("run-history-swiped", "a swiped row", true));
  entries.push_back(entry("run-history-parts", "run-history", "totals, month bar and rows", {0.5}, Phone{},
                          [](const WindowPtr& window) -> std::shared_ptr<void> {
                            auto screen = std::make_shared<HistoryPartsScreen>();
                            window->setRootViewController(screen);
                            return screen;
                          }));
  entries.push_back(historySections("run-history-sections", "three months of runs and the load-more label"));
  entries.push_back(historyNotice("run-history-empty", "nothing stored: the empty notice", false));
  entries.push_back(historyNotice("run-history-weak-network", "the weak-network notice", true));
  entries.push_back(runDetail("run-detail-phone", "phone run: track, veil and markers, 24-hour date", false, false));
  entries.push_back(runDetail("run-detail-watch", "watch run, 24-hour date", true, false));
  entries.push_back(runDetail("run-detail-12-hour", "12-hour date", false, true));
  entries.push_back(splits("run-splits", "kilometre splits", false));
  entries.push_back(splits("run-splits-shared", "the shared picture", true));
  entries.push_back(help("run-help-cadence", "cadence tab", 0));
  entries.push_back(help("run-help-heart-rate", "heart-rate tab", 1));
  // No action is passed here, so the countdown runs by itself and is looked at twice.
  entries.push_back(running("run-countdown", "3, then 1", {0.5, 2.0}, 0));
  entries.push_back(running("run-running-info", "info mode after a minute", {62.5}, 0));
  entries.push_back(running("run-running-map", "map mode with the live track", {92.5}, 90,
                            [](KVRunningViewController& screen) { screen.runningInfoViewDelegateChangeInfoMode(); }));
  // The press is made without a sender, and the alert it raises is kept for the tear-down just as
  // the permission alert is.
  entries.push_back(running("run-running-finish-alert", "finish alert", {33}, 31, [](KVRunningViewController& screen) {
    screen.finishedPressed(nullptr);
    raisedFinishAlert = screen.finishAlert();
  }));
}

}  // namespace screens::run::gallery
