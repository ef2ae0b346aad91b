/*
 * Sets up the window, kit and, on request, the development world that a screen test runs in. With
 * signedInWeek the constructor starts the data world and then makes its own window key again;
 * without it, it registers the kit and stops there. Screens enter through setRoot or
 * showInNavigation, both of which settle the layout before returning, so queries and the driver
 * find finished views.
 */
#include "support/ui/ScreenWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "devworld/DataWorld.h"
#include "platform/Dispatch.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/TableView.h"
#include "ui/Kit.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/navigation/KVNavigationController.h"

namespace tarlin::test {

namespace {

// Null leaves the usual measuring in place. The member holding this is declared before the UI
// world, so it is built first and destroyed last, covering every layout in between.
std::unique_ptr<ScopedFixedMetrics> fixedMetricsIf(bool wanted) {
  return wanted ? std::make_unique<ScopedFixedMetrics>() : nullptr;
}

}  // namespace

// The UI world comes first: it forgets the preferences, where the world keeps
// who is signed in.
ScreenWorld::ScreenWorld(Options options)
    : fixedMetrics_(fixedMetricsIf(options.fixedMetrics)), ui_(options.profile), driver_(ui_.keyWindow()) {
  if (!options.signedInWeek) {
    EXPECT_TRUE(ui::registerKit().ok()) << "the kit is registered already";
    return;
  }
  devworld::WorldOptions world;
  world.startUp.logFile = "log.txt";  // as the application logs: the live log shows the world's lines
  world.bandBound = options.bandBound;
  world.olderFirmware = options.olderFirmware;
  world.runRecordedOnce = true;
  auto started = devworld::DataWorld::start(std::move(world));
  EXPECT_TRUE(started.ok()) << started.error().toString();
  if (started.ok()) data_ = std::move(started.value());
  // The launch showed the application's own window; the screens under test
  // live in this one.
  ui_.keyWindow()->makeKeyAndVisible();
  ui_.settle();
}

ScreenWorld::~ScreenWorld() {
  // Order matters: the screens leave the window and the queue runs dry while the data world still
  // exists, so late work can still reach it. Only then is it destroyed, ahead of the UI world.
  keyWindow()->setRootViewController(nullptr);
  platform::runUntilIdle();
  data_.reset();
}

devworld::DataWorld& ScreenWorld::data() const {
  if (!data_) ADD_FAILURE() << "the screen world was not opened on the development world";
  return *data_;
}

void ScreenWorld::setRoot(const std::shared_ptr<platform::ui::ViewController>& screen) {
  keyWindow()->setRootViewController(screen);
  settle();
}

std::shared_ptr<platform::ui::NavigationController> ScreenWorld::showInNavigation(
    const std::shared_ptr<platform::ui::ViewController>& screen) {
  auto navigation = platform::ui::NavigationController::withRootViewController<KVNavigationController>(
      platform::ui::ViewController::create());
  // The stack is in the window and laid out before the push, so the screen arrives on a navigation
  // controller already showing.
  setRoot(navigation);
  navigation->pushViewController(screen, false);
  settle();
  return navigation;
}

bool ScreenWorld::chooseInActionSheet(const std::string& title) {
  auto sheet = query().kindOf("KVActionSheet").one<KVActionSheet>();
  if (!sheet) return false;
  const auto& titles = sheet->otherButtonTitles();
  const auto found = std::find(titles.begin(), titles.end(), title);
  if (found == titles.end()) {
    ADD_FAILURE() << "the action sheet has no option \"" << title << "\"";
    return false;
  }
  // The title's position is the row: with options "A" and "B", choosing "B" taps row 1 of section
  // 0. Of equal titles the first is taken.
  const bool tapped = driver_.selectRow(sheet->tableView(), platform::ui::IndexPath{0, size_t(found - titles.begin())});
  advance(0.5);
  return tapped;
}

}  // namespace tarlin::test
