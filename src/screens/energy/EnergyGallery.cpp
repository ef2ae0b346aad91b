/*
 * Registers gallery entries that show the energy missions and energy history screens in fixed
 * states with sample data. Each entry pairs a build step, which pushes a screen onto a navigation
 * controller and fills it, with a tear-down. The handle a build returns is that navigation
 * controller, which keeps the screen alive while it is shown. Offline entries change the
 * process-wide network status, so their tear-down has to run before another entry relies on the
 * network.
 */
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "energy/TLEnergyEventManager.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "screens/energy/EnergyScreens.h"
#include "screens/energy/KVEnergyDetailViewController.h"
#include "screens/energy/KVEnergyMissionViewController.h"
#include "screens/energy/detail/EnergyLook.h"
#include "ui/Gallery.h"
#include "ui/Registrations.h"

namespace screens::energy {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;

// The network as the screen reads it at load: entries that show the offline
// state set it and put Wi-Fi back in their tear-down.
void setNetwork(int status) {
  auto& monitor = platform::Reachability::sharedManager();
  monitor.startMonitoring();
  monitor.setStatus(status);
  // Drains the queued work, so that whatever the status change has posted runs before a screen is
  // built or the next entry starts.
  platform::runUntilIdle();
}

template <class Screen>
std::shared_ptr<Screen> pushed(const WindowPtr& window, std::shared_ptr<Screen> screen, std::shared_ptr<void>& keep) {
  // An empty controller serves as the root and the screen is pushed above it. The return value is
  // the screen, so the navigation controller goes out through `keep`, which the caller must hold
  // on to.
  auto navigation = ui::showInNavigation(window, platform::ui::ViewController::create());
  navigation->setNavigationBarHidden(true);
  navigation->pushViewController(screen, false);
  keep = navigation;
  return screen;
}

ui::GalleryEntry entry(std::string name, std::string screen, std::string state,
                       std::function<std::shared_ptr<void>(const WindowPtr&)> build, bool offline = false) {
  ui::GalleryEntry made;
  made.name = std::move(name);
  made.screen = std::move(screen);
  made.state = std::move(state);
  made.build = [build = std::move(build), offline](const WindowPtr& window) {
    // The status has to change before the build, because the screen reads it while loading.
    // Entries that are not offline leave the network as they find it, in both steps.
    if (offline) setNetwork(platform::Reachability::kStatusNotReachable);
    return build(window);
  };
  made.tearDown = [offline] {
    if (offline) setNetwork(platform::Reachability::kStatusReachableViaWiFi);
  };
  return made;
}

// The list after a refresh: claimable, claimed and not done rows.
std::vector<TLEnergyEvent> refreshedList() {
  std::vector<TLEnergyEvent> list = TLEnergyEventManager::tempDefaultsEventArray();
  // Pairs of list index and new status; events not named keep their default. The highest index is
  // 7, so the default list must have at least eight events.
  const std::pair<size_t, int64_t> states[] = {{0, 2}, {1, 1}, {2, 1}, {5, 2}, {7, 1}};
  for (const auto& [index, status] : states) list[index].status = status;
  return list;
}

base::json historyItems(size_t count) {
  base::json items = base::json::array();
  constexpr int64_t kFirst = 1772409600000;  // 2026-03-02 00:00 UTC
  for (size_t i = 0; i < count; ++i) {
    // Items 0, 3, 6 and 9 of twelve are the 42-credit kind and the other eight are worth 5. A
    // count of 0 gives an empty array, not null.
    const bool slot = i % 3 == 0;
    items.push_back({{"eventId", slot ? "1300000" : "1000001"},
                     {"credit", slot ? 42 : 5},
                     {"eventTime", kFirst - static_cast<int64_t>(i) * 5400000},
                     {"description", slot ? "能量槽兑换" : "完成 言出必行 任务"}});
  }
  return items;
}

}  // namespace

base::Status addEnergyGalleryEntries(ui::Gallery& gallery) {
  std::vector<ui::GalleryEntry> entries;
  entries.push_back(entry(
      "energy-missions-offline", "missions", "offline",
      [](const WindowPtr& window) {
        std::shared_ptr<void> keep;
        pushed(window, std::make_shared<KVEnergyMissionViewController>(), keep);
        return keep;
      },
      true));
  entries.push_back(
      entry("energy-missions-refreshed", "missions", "after a refresh, one row expanded", [](const WindowPtr& window) {
        std::shared_ptr<void> keep;
        auto screen = pushed(window, std::make_shared<KVEnergyMissionViewController>(), keep);
        // The list is replaced before reloadData so that the table reads the new rows, and the
        // expansion comes last so that it acts on them.
        screen->datasAry = refreshedList();
        if (auto total = screen->totalScoreLbl.lock()) total->setText("128");
        if (auto table = screen->tableView.lock()) table->reloadData();
        screen->onShowAllBtnClickedWithIndexPath({1, 1});
        return keep;
      }));
  // The replies are handed over as they arrive; the screen is opened with
  // the network reading offline so that it asks the gallery's world nothing.
  for (const auto& [name, state, count] : {std::tuple{"energy-history-records", "records", size_t{12}},
                                           std::tuple{"energy-history-empty", "no records", size_t{0}}}) {
    entries.push_back(entry(
        name, "energy history", state,
        [count = count](const WindowPtr& window) {
          std::shared_ptr<void> keep;
          auto screen = std::make_shared<KVEnergyDetailViewController>();
          // Set before the push, so the total is already there when the screen loads its view.
          screen->totalScoreString = count ? "128" : "0";
          pushed(window, screen, keep);
          // Puts the screen in its loading state by hand, then feeds it a reply with the single
          // key "items". Twelve items give the records state and an empty array the one without
          // records.
          screen->setLoadStyle(KVEnergyDetailViewController::kLoading);
          if (auto top = screen->topImgView.lock()) top->setImage(detail::image("task_p"));
          screen->applyHistoryReply({{"items", historyItems(count)}});
          return keep;
        },
        true));
  }
  // No reply is applied here, so the entry shows what the screen does by itself when it loads
  // without a network.
  entries.push_back(entry(
      "energy-history-offline", "energy history", "offline",
      [](const WindowPtr& window) {
        std::shared_ptr<void> keep;
        auto screen = std::make_shared<KVEnergyDetailViewController>();
        screen->totalScoreString = "128";
        pushed(window, screen, keep);
        return keep;
      },
      true));
  ui::Registrations registrations;
  // The loop does not stop at a failed add: every entry is offered, and the outcome is read from
  // `registrations` at the end.
  for (auto& made : entries) registrations.keep(gallery.add(std::move(made)));
  return registrations.status();
}

}  // namespace screens::energy
