/*
 * Describes gallery pictures as entries whose build closure puts a screen into the window and
 * whose tear-down, where set, undoes changes to shared state. The overlay and bar entries replace
 * the installed activity source with fixed steps before showing anything, and put the earlier
 * source back afterwards. The laboratory entry instead types its figures into the screen and
 * triggers the conversion itself. addEnergyViewsGalleryEntries builds the entries and hands them
 * over in order.
 */
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "energy/EnergyViews.h"
#include "energy/KVEnergyConvertionTestsViewController.h"
#include "energy/TLEnergyActivitySource.h"
#include "energy/TLEnergyBar.h"
#include "energy/TLEnergyCenter.h"
#include "energy/TLEnergyConvertView.h"
#include "platform/Preferences.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "ui/Gallery.h"

namespace energy {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using platform::ui::Rect;

// A header of the home screen's kind, for the bar and the overlay to sit on.
std::shared_ptr<platform::ui::ViewController> homeBackdrop(const WindowPtr& window) {
  auto screen = platform::ui::ViewController::create();
  window->setRootViewController(screen);
  auto root = screen->view();
  root->setBackgroundColor(platform::ui::Color::fromWhite(0.95));
  auto header = platform::ui::View::create(Rect::make(0, 0, root->bounds().size.width, 240));
  header->setBackgroundColor(platform::ui::Color{0.16, 0.55, 0.86, 1});
  root->addSubview(header);
  return screen;
}

// Today's activity fixed for a picture.
class FixedActivity final : public TLEnergyActivitySource {
 public:
  explicit FixedActivity(int64_t steps) : steps_(steps) {}
  int64_t stepsToday() override { return steps_; }
  int64_t rundistenceToday() override { return 0; }

 private:
  int64_t steps_;
};

// What the overlay and the bar leave in the energy centre goes with the entry.
void forgetCredit() {
  TLEnergyCenter::shareInstance()->clear();
  (void)platform::Preferences::standard().removeObjectForKey(TLEnergyCenter::creditInfoKey());
}

// The entry's activity in place of the installed one, which the tear-down puts back.
struct ActivityForEntry {
  // install() must run before restore(), which otherwise installs a null source. restore() moves
  // `previous` away, so each restore needs its own install.
  std::shared_ptr<TLEnergyActivitySource> previous;
  void install(int64_t steps) {
    previous = TLEnergyActivitySource::installed();
    TLEnergyActivitySource::install(std::make_shared<FixedActivity>(steps));
  }
  void restore() { TLEnergyActivitySource::install(std::move(previous)); }
};

ui::GalleryEntry overlayEntry() {
  ui::GalleryEntry entry;
  entry.name = "energy-exchange-overlay";
  entry.screen = "energy exchange overlay";
  entry.state = "the timeline after an exchange of 15";
  entry.instants = {0, 0.2, 0.44, 0.8, 1.4};
  // Shared by both closures, so the tear-down sees the source that the build saved.
  auto activity = std::make_shared<ActivityForEntry>();
  entry.build = [activity](const WindowPtr& window) -> std::shared_ptr<void> {
    auto screen = homeBackdrop(window);
    activity->install(1875);
    // 1875 steps at 125 a unit make 15, which takes the total from 30 to the 45 passed below.
    TLEnergyCenter::shareInstance()->setTotalCredic(30);
    auto shown = TLEnergyConvertView::showOver(window, base::json{{"totalCredit", 45}, {"step", 1875}});
    // If the overlay cannot be shown, the entry still returns its backdrop.
    return shown.ok() ? std::static_pointer_cast<void>(shown.value()) : std::static_pointer_cast<void>(screen);
  };
  entry.tearDown = [activity] {
    forgetCredit();
    activity->restore();
  };
  return entry;
}

// `value` only names the entry; the bar is driven by `steps` through the installed activity.
ui::GalleryEntry barEntry(int64_t value, int64_t steps) {
  ui::GalleryEntry entry;
  entry.name = "energy-bar-" + std::to_string(value);
  entry.screen = "energy bar";
  entry.state = std::to_string(value);
  auto activity = std::make_shared<ActivityForEntry>();
  entry.build = [activity, steps](const WindowPtr& window) -> std::shared_ptr<void> {
    auto screen = homeBackdrop(window);
    activity->install(steps);
    auto bar = TLEnergyBar::shareInstance();
    const double side = 56;
    // Lower right corner of the 240-point header with margins of 16: the top is 240 - 56 - 16 =
    // 168 and the bottom 224.
    bar->setFrame(Rect::make(screen->view()->bounds().size.width - side - 16, 240 - side - 16, side, side));
    screen->view()->addSubview(bar);
    // Comes after the activity is installed, so the update can draw on the fixed steps.
    TLEnergyBar::updateEnergyBarValue();
    return screen;
  };
  entry.tearDown = [activity] {
    // The bar is a shared instance and outlives the entry, so it has to be detached from this
    // screen.
    TLEnergyBar::shareInstance()->removeFromSuperview();
    activity->restore();
  };
  return entry;
}

ui::GalleryEntry laboratoryEntry() {
  ui::GalleryEntry entry;
  entry.name = "laboratory-energy-conversion";
  entry.screen = "laboratory energy conversion test";
  entry.state = "after a conversion";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    auto screen = std::make_shared<KVEnergyConvertionTestsViewController>();
    auto navigation = ui::showInNavigation(window, screen);
    screen->currentStepsField->setText("6000");
    screen->baseStepsField->setText("2000");
    screen->currentDistanceField->setText("3250");
    screen->baseDistanceField->setText("0");
    // Under KVEnergyConvertion's rules, 4000 new steps give 32 and 3250 metres give 6.5, rounded
    // to 7: 39 together. The fields must be filled before this call.
    screen->onConvertBtn();
    return navigation;
  };
  return entry;
}

}  // namespace

base::Status addEnergyViewsGalleryEntries(ui::Gallery& gallery) {
  for (ui::GalleryEntry entry :
       {overlayEntry(), barEntry(0, 0), barEntry(35, 4375), barEntry(70, 12000), laboratoryEntry()}) {
    // Stops at the first refusal; entries added before it stay in the gallery.
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return {};
}

}  // namespace energy
