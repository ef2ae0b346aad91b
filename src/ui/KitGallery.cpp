/*
 * Fills the gallery with pictures of the kit's tab bar, progress rings, waiting animation, table
 * cells and HUDs, then adds the platform controls and dialogs. The functions here only describe
 * entries; their build closures run later, when the gallery draws, and most return the subject so
 * that it lives until its last picture. The tab bar, the shared HUD and the HUD in its own window
 * also get a tear-down, since all entries are drawn in one process. The first refused entry ends
 * the registration and its error is passed up.
 */
#include "ui/KitGallery.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "ui/Gallery.h"
#include "ui/hud/KVMDCircularProgressView.h"
#include "ui/lists/KVMDTableViewCell.h"
#include "ui/hud/KVRotationHUD.h"
#include "ui/navigation/KVTabbarViewController.h"
#include "ui/hud/RoundedWaitingView.h"
#include "ui/hud/ZRProgressHUD.h"

namespace ui {

namespace {

using platform::ui::Rect;
using platform::ui::Window;
using WindowPtr = std::shared_ptr<Window>;

// Takes the list by value because each entry is moved out of it. Entries added before a refusal
// stay in the gallery.
base::Status addAll(Gallery& gallery, std::vector<GalleryEntry> entries) {
  for (GalleryEntry& entry : entries) {
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return base::Status{};
}

// A square of `side` points in the middle of the window.
Rect centred(const Window& window, double side) {
  // Splits the leftover space evenly: a side of 120 in a window of 320 by 568 gives the origin
  // (100, 224).
  const Rect bounds = window.bounds();
  return Rect::make((bounds.size.width - side) / 2, (bounds.size.height - side) / 2, side, side);
}

base::Status addTabBar(Gallery& gallery) {
  GalleryEntry entry;
  entry.name = "tab-bar";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    auto tabbar = KVTabbarViewController::newTabbarViewController();
    window->setRootViewController(tabbar);
    return tabbar;
  };
  // The tab bar is one per process; each picture starts from a new one.
  entry.tearDown = [] { KVTabbarViewController::resetForTesting(); };
  return gallery.add(std::move(entry));
}

// The ring's track is white: it is shown on the home screen's dark header.
void darken(Window& window) { window.setBackgroundColor(platform::ui::Color::fromWhite(0.2)); }

base::Status addRings(Gallery& gallery) {
  std::vector<GalleryEntry> entries;
  for (int percent : {0, 35, 70, 100}) {
    GalleryEntry entry;
    entry.name = "progress-ring-" + std::to_string(percent);
    // The percentage is captured by value, as the build runs long after this loop has ended.
    entry.build = [percent](const WindowPtr& window) -> std::shared_ptr<void> {
      darken(*window);
      auto ring = KVMDCircularProgressView::create(centred(*window, 120));
      window->addSubview(ring);
      // Set without animation, so the picture shows the final arc and not a stage on the way.
      // Dividing by 100.0 keeps the fraction: 35 gives 0.35, where whole-number division would
      // give 0.
      ring->setProgressAnimated(percent / 100.0, false);
      return ring;
    };
    entries.push_back(std::move(entry));
  }
  GalleryEntry turning;
  turning.name = "progress-ring-indeterminate";
  turning.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    darken(*window);
    auto ring = KVMDCircularProgressView::create(centred(*window, 120));
    window->addSubview(ring);
    ring->setIndeterminate(true);
    return ring;
  };
  // Two pictures, because a single still cannot show that the ring turns.
  turning.instants = {0.5, 1.5};
  entries.push_back(std::move(turning));
  return addAll(gallery, std::move(entries));
}

base::Status addWaitingAnimation(Gallery& gallery) {
  GalleryEntry entry;
  entry.name = "waiting-animation";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    const Rect bounds = window->bounds();
    // Leaves 20 points free at each side and centres a height of 160: in a window of 320 by 568
    // the frame is x 20, y 204, width 280.
    auto waiting = RoundedWaitingView::create(Rect::make(20, bounds.size.height / 2 - 80, bounds.size.width - 40, 160));
    window->addSubview(waiting);
    waiting->addRotationAnimation();
    return waiting;
  };
  // Replaces the default single instant, so that the movement is sampled at four points within two
  // seconds.
  entry.instants = {0.25, 0.75, 1.25, 2.0};
  return gallery.add(std::move(entry));
}

// Grouped rows whose lines follow their place in the group.
class CellGroups : public platform::ui::TableViewDataSource, public platform::ui::TableViewDelegate {
 public:
  // Two groups are enough for the four places a row can have: alone, first, in the middle and
  // last.
  std::vector<std::vector<std::string>> sections = {{"Lonely row"}, {"First row", "Middle row", "Last row"}};

  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView&) override { return sections.size(); }
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) override {
    return sections[section].size();
  }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override {
    // The cast is unchecked and relies on cells under "line" being made as KVMDTableViewCell just
    // below; another class under this identifier would break it. A null from the queue stays null
    // and leads to a new cell.
    auto cell = std::static_pointer_cast<KVMDTableViewCell>(table.dequeueReusableCellWithIdentifier("line"));
    if (!cell)
      cell = platform::ui::TableViewCell::make<KVMDTableViewCell>(platform::ui::TableViewCellStyle::plain, "line");
    cell->textLabel()->setText(sections[path.section][path.row]);
    // Applied to reused cells as well as new ones, because a cell from the queue may still carry
    // the lines of its former place.
    cell->applyStyleAtIndexPathInDataSource(path, sections[path.section]);
    return cell;
  }
};

base::Status addCells(Gallery& gallery) {
  GalleryEntry entry;
  entry.name = "cells-line-styles";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    struct Shown {
      // Owned together with the table by the object the build returns, so the source of the rows
      // lives until the last picture, whatever hold the table has on it.
      std::shared_ptr<CellGroups> groups = std::make_shared<CellGroups>();
      std::shared_ptr<platform::ui::TableView> table;
    };
    auto shown = std::make_shared<Shown>();
    shown->table = platform::ui::TableView::create(window->bounds(), platform::ui::TableViewStyle::grouped);
    shown->table->dataSource = shown->groups;
    shown->table->delegate = shown->groups;
    window->addSubview(shown->table);
    return shown;
  };
  return gallery.add(std::move(entry));
}

// The shared HUD over the gallery's window, cleared after each picture.
base::Status addProgressHud(Gallery& gallery) {
  struct Shown {
    const char* name;
    // Kept as a function so that the HUD comes up when its entry is drawn, not while the entries
    // are being registered.
    std::function<void()> request;
    std::vector<double> instants;
  };
  const Shown shown[] = {
      {"hud-spinner", [] { ZRProgressHUD::showHUDWithStatus("Synchronising"); }, {0.5, 0.75}},
      {"hud-message", [] { ZRProgressHUD::showWithStatus("Your profile was saved"); }, {0.5}},
      {"hud-message-long",
       [] {
         ZRProgressHUD::showWithStatus(
             "The band could not be reached. Keep it close to the phone, make sure Bluetooth is on and try again.");
       },
       {0.5}},
      {"hud-success", [] { ZRProgressHUD::showSucessWithStatus("Unbound"); }, {0.5}},
      {"hud-error", [] { ZRProgressHUD::showErrorWithStatus("Network error"); }, {0.5}},
  };
  std::vector<GalleryEntry> entries;
  for (const Shown& one : shown) {
    GalleryEntry entry;
    entry.name = one.name;
    // Copies the request alone, since the array it comes from is local and gone when the build
    // runs. The window is not used, and null is returned because there is no subject for the
    // gallery to keep alive.
    entry.build = [request = one.request](const WindowPtr&) -> std::shared_ptr<void> {
      request();
      return nullptr;
    };
    entry.instants = one.instants;
    // The gallery holds nothing for this entry whose release could take the HUD down, so it is
    // cleared explicitly before the next window opens.
    entry.tearDown = [] { ZRProgressHUD::sharedView()->clearAll(); };
    entries.push_back(std::move(entry));
  }
  return addAll(gallery, std::move(entries));
}

// The rotation HUD over a view and in its own window, and toasts, each
// picture taken while it is fully faded in.
base::Status addRotationHud(Gallery& gallery) {
  std::vector<GalleryEntry> entries;
  GalleryEntry overView;
  overView.name = "rotation-hud";
  // This HUD is added to the entry's own window and goes away with it, so it has no tear-down,
  // unlike the one below.
  overView.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    return KVRotationHUD::showHUDAddToViewTitle(window, "Synchronising your band");
  };
  overView.instants = {0.6, 0.9};
  entries.push_back(std::move(overView));

  GalleryEntry ownWindow;
  ownWindow.name = "rotation-hud-default";
  ownWindow.build = [](const WindowPtr&) -> std::shared_ptr<void> {
    return KVRotationHUD::showDefaultHUDWithTitle("Loading");
  };
  ownWindow.instants = {0.6};
  ownWindow.tearDown = [] {
    if (!KVRotationHUD::hasSharedWindow()) return;
    // A copy of the list, because dismissing a HUD may take it out of the window while the loop is
    // still running.
    const auto shown = KVRotationHUD::HUDSharedWindow()->subviews();
    for (const auto& view : shown) {
      // Views of other kinds in the shared window give null here and are left alone.
      if (auto hud = std::dynamic_pointer_cast<KVRotationHUD>(view)) hud->dismiss();
    }
  };
  entries.push_back(std::move(ownWindow));

  struct Toast {
    const char* name;
    const char* title;
  };
  for (const Toast& toast :
       {Toast{"toast", "Goal reached"}, Toast{"toast-long",
                                              "The band's battery is low. Charge it soon so that it keeps "
                                              "counting your steps and sleep through the night."}}) {
    GalleryEntry entry;
    entry.name = toast.name;
    // The title is copied into the closure, as the Toast it comes from is a temporary of this
    // loop.
    entry.build = [title = std::string(toast.title)](const WindowPtr&) -> std::shared_ptr<void> {
      return KVRotationHUD::makeToast(title);
    };
    entry.instants = {0.6};
    entries.push_back(std::move(entry));
  }
  return addAll(gallery, std::move(entries));
}

}  // namespace

base::Status addKitGalleryEntries(Gallery& gallery) {
  // The order of this list is the order of the entries in the gallery and its index. A second call
  // on the same gallery fails at "tab-bar", since that name is taken by then.
  for (auto add : {addTabBar, addRings, addWaitingAnimation, addCells, addProgressHud, addRotationHud}) {
    if (base::Status added = add(gallery); !added.ok()) return added;
  }
  // Called outside the loop, so these entries follow the kit's own, with the dialogs last; neither
  // is reached after a refusal above.
  if (base::Status added = addPlatformControlsGalleryEntries(gallery); !added.ok()) return added;
  return addDialogGalleryEntries(gallery);
}

}  // namespace ui
