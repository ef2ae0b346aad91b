/*
 * Builds gallery entries that put the scale and member screens into fixed states. Each entry
 * carries a build closure that runs later with a window: it shows the screen in a navigation, lays
 * it out, then drives it into its state through the screen's own methods. The closure returns an
 * owning handle to what it showed. Changes to the unit or the member table are held by scope
 * objects, whose destructors undo them. All entries here come from dataEntry, so they open on the
 * data world and clear the shared HUD at the end.
 */
#include "screens/weight/gallery/ScaleGallery.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "screens/weight/KVDeleteScaleViewController.h"
#include "screens/weight/KVFamilyProfileViewController.h"
#include "screens/weight/KVScaleViewController.h"
#include "screens/weight/KVSearchScaleViewController.h"
#include "screens/weight/gallery/WeighingGallery.h"
#include "screenapi/KVBindErrorEmbedding.h"
#include "ui/hud/RoundedWaitingView.h"
#include "ui/hud/ZRProgressHUD.h"

namespace screens::weight::gallery {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using Build = std::function<std::shared_ptr<void>(const WindowPtr&)>;

// Insertion, lookup and deletion of the gallery's member all go by this id.
constexpr const char* kGalleryMember = "88000001";

// The common base of the entries here; unless told otherwise they use the single instant 1. The
// HUD is one shared view, so a message left on it would stay over the next entry; the tear-down
// clears it.
ui::GalleryEntry dataEntry(std::string name, std::string screen, std::string state, Build build,
                           std::vector<double> instants = {1}) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = std::move(screen);
  entry.state = std::move(state);
  entry.opensOnDataWorld = true;
  entry.build = std::move(build);
  entry.instants = std::move(instants);
  entry.tearDown = [] { ZRProgressHUD::sharedView()->clearAll(); };
  return entry;
}

// Owns what a search entry needs while it shows. Members are destroyed in reverse order, so the
// unit is put back before the hold on the screen is dropped.
struct Kept {
  std::shared_ptr<void> subject;
  std::shared_ptr<UnitScope> unit;
};

// The search stopped at once (the world's scale is bound already), then put
// into the state the entry shows.
ui::GalleryEntry searchEntry(std::string name, std::string state,
                             std::function<void(KVSearchScaleViewController&)> put) {
  return dataEntry(std::move(name), "scale-search", std::move(state),
                   [put](const WindowPtr& window) -> std::shared_ptr<void> {
                     auto kept = std::make_shared<Kept>();
                     // Set before the screen exists, so whatever the screen reads while it is
                     // being built is already in jin.
                     kept->unit = std::make_shared<UnitScope>(KVWeightUnit::jin);
                     auto screen = std::make_shared<KVSearchScaleViewController>();
                     kept->subject = ui::showInNavigation(window, screen);
                     // The layout comes before the state is applied, so `put` works on a screen
                     // whose views have their frames.
                     window->layoutIfNeeded();
                     screen->stopBind();
                     put(*screen);
                     return kept;
                   });
}

// The entry's name is made from the type, so type 3 gives "scale-search-error-3". The number in
// `state` is typed by hand at the call and has to be kept in step.
ui::GalleryEntry errorEntry(int64_t type, const char* state) {
  return searchEntry("scale-search-error-" + std::to_string(type), state, [type](KVSearchScaleViewController& screen) {
    // Without an error view controller the entry simply shows the stopped search.
    if (screen.bindErrorViewController()) screen.bindErrorViewController()->setType(type);
  });
}

// Like searchEntry, but without a unit of its own: the page shows weights in whatever unit is set
// at the time. `put` again runs after the layout.
ui::GalleryEntry pageEntry(std::string name, std::string state, std::function<void(KVScaleViewController&)> put) {
  return dataEntry(std::move(name), "scale-page", std::move(state),
                   [put](const WindowPtr& window) -> std::shared_ptr<void> {
                     auto page = std::make_shared<KVScaleViewController>();
                     auto navigation = ui::showInNavigation(window, page);
                     window->layoutIfNeeded();
                     put(*page);
                     return navigation;
                   });
}

// A member of the gallery's own while the entry shows.
struct MemberScope {
  // Inserts the member the editor entry will look up. Both times lie 86400 seconds, one day,
  // before the gallery's date, so the member is older than the moment shown.
  MemberScope() {
    (void)KVFamilyMemberHandler::insertFamilyMemberWithMember({{"memberId", kGalleryMember},
                                                               {"nickname", "Mei"},
                                                               {"photoUrl", ""},
                                                               {"birthday", "1991-03"},
                                                               {"careerType", 1},
                                                               {"gender", 0},
                                                               {"height", 163},
                                                               {"weightGoal", 52.5},
                                                               {"createTime", ui::kGalleryWallDate - 86400},
                                                               {"lastModifyTime", ui::kGalleryWallDate - 86400}});
  }
  // Takes the member out by the same id, so it does not turn up in the entries that follow.
  ~MemberScope() { (void)KVFamilyMemberHandler::deleteFamilyMemberWithMemberId(kGalleryMember); }
};

// `member` chooses between the editor's two uses: true edits the gallery's member, false opens it
// with no member, as when adding one.
ui::GalleryEntry editorEntry(std::string name, std::string state, bool member,
                             std::function<void(KVFamilyProfileViewController&)> put) {
  ui::GalleryEntry entry =
      dataEntry(std::move(name), "member-editor", std::move(state),
                [member, put](const WindowPtr& window) -> std::shared_ptr<void> {
                  // The lookup sits inside the closure because the member is in the table only
                  // while a MemberScope lives; when the list of entries is made it does not exist
                  // yet. The set-up therefore has to run before the build.
                  auto editor = KVFamilyProfileViewController::initWithMemberInfo(
                      member ? KVFamilyMemberHandler::familyMemberWithMemberId(kGalleryMember) : std::nullopt);
                  auto navigation = ui::showInNavigation(window, editor);
                  window->layoutIfNeeded();
                  put(*editor);
                  // Laid out a second time because `put` may have changed the arrangement, for
                  // example by opening the ruler.
                  window->layoutIfNeeded();
                  return navigation;
                });
  // The pointer to void still remembers how to destroy a MemberScope, so letting go of it runs the
  // destructor and deletes the member. Adding entries get no set-up, as they need no member.
  if (member) entry.setUp = [] { return std::static_pointer_cast<void>(std::make_shared<MemberScope>()); };
  return entry;
}

}  // namespace

// Only collects descriptions: no window, table or unit is touched until an entry's set-up or build
// runs.
std::vector<ui::GalleryEntry> scaleGalleryEntries() {
  std::vector<ui::GalleryEntry> entries;
  entries.push_back(searchEntry("scale-search-reading", "someone on the scale: 60.25 kg shown in jin",
                                [](KVSearchScaleViewController& screen) {
                                  ScaleDataModel reading;
                                  // Both fields take the same figure. A jin is half a kilogram, so
                                  // 60.25 kg reads as 120.5 jin.
                                  reading.kgWeight = reading.weight = 60.25f;
                                  screen.scaleBindSendScaleData(reading);
                                  if (auto waiting = screen.circularProgressView()) waiting->addRotationAnimation();
                                }));
  entries.push_back(errorEntry(KVBindErrorTypeDeviceTooOld, "error 1: the phone is too old"));
  entries.push_back(errorEntry(KVBindErrorTypeNoBluetoothLE, "error 2: no Bluetooth LE"));
  entries.push_back(errorEntry(KVBindErrorTypeNetwork, "error 3: no network"));
  entries.push_back(errorEntry(KVBindErrorTypeBluetoothOff, "error 4: Bluetooth off"));
  entries.push_back(errorEntry(KVBindErrorTypeNearbyError, "error 6: adding failed"));
  entries.push_back(errorEntry(KVBindErrorTypeNotFound, "error 8: no scale found"));
  entries.push_back(
      pageEntry("scale-page-connected", "connected", [](KVScaleViewController& page) { page.handleScaleState(6); }));
  entries.push_back(pageEntry("scale-page-disconnected", "disconnected",
                              [](KVScaleViewController& page) { page.handleScaleState(15); }));
  entries.push_back(pageEntry("scale-page-low-power", "connected, low battery", [](KVScaleViewController& page) {
    // Connected first, as in the entry above, and then the battery report, so the two pictures
    // differ only by the report.
    page.handleScaleState(6);
    page.handleBatteryReport("lowPower");
  }));
  entries.push_back(dataEntry("scale-removal-in-progress", "scale-removal", "removing the scale",
                              [](const WindowPtr& window) -> std::shared_ptr<void> {
                                auto navigation =
                                    ui::showInNavigation(window, std::make_shared<KVDeleteScaleViewController>());
                                window->layoutIfNeeded();
                                // The waiting message is put up by hand with the screen's own
                                // text; no removal is started from here. The entry's tear-down
                                // takes it away again.
                                ZRProgressHUD::showHUDWithStatus(KVDeleteScaleViewController::kDeletingText);
                                return navigation;
                              }));
  entries.push_back(
      editorEntry("member-editor-add", "adding a member: nothing given", false, [](KVFamilyProfileViewController&) {}));
  entries.push_back(editorEntry("member-editor-edit-ruler", "editing a member, height ruler open", true,
                                [](KVFamilyProfileViewController& editor) {
                                  // Opens the ruler by calling the table's selection method for
                                  // row 4 of section 0, as a tap would. Without a table the editor
                                  // stays as it opened.
                                  if (auto table = editor.tableView()) {
                                    editor.tableViewDidSelectRowAtIndexPath(*table, {0, 4});
                                  }
                                }));
  entries.push_back(editorEntry("member-editor-photo-sheet", "the photo sheet", false,
                                [](KVFamilyProfileViewController& editor) { editor.changeIcon(); }));
  return entries;
}

}  // namespace screens::weight::gallery
