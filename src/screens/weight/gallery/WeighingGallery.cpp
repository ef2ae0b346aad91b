/*
 * Builds gallery entries for the weighing's pop-ups and for the family and weight screens. Pop-ups
 * are shown over a plain white root and taken off the window by class name in the tear-down.
 * Entries that depend on family members swap the member table in their set-up through a
 * MembersScope, which has to live until the picture is done, since its destructor brings the
 * former members back. The unit scope and the white root are visible outside, for other gallery
 * code to use.
 */
#include "screens/weight/gallery/WeighingGallery.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/user/KVUserSetting.h"
#include "foundation/KVUserInfo.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "screens/weight/KVFamilyViewController.h"
#include "screens/weight/KVScaleWeightKidPopView.h"
#include "screens/weight/KVScaleWeightOldPersonPrompteView.h"
#include "screens/weight/KVScaleWeightOnlyPromptView.h"
#include "screens/weight/KVScaleWeightSelectMember.h"
#include "screens/weight/KVScaleWeightUnstabilizedView.h"
#include "screens/weight/KVWeightMeasurePopView.h"
#include "screens/weight/KVWeightViewController.h"
#include "ui/hud/ZRProgressHUD.h"

namespace screens::weight::gallery {

namespace {

using platform::ui::Rect;
using WindowPtr = std::shared_ptr<platform::ui::Window>;

constexpr double kDay = 86400;

struct GalleryMember {
  const char* nickname;
  int64_t gender;
  double kg;  // the newest of its weighings
};

// The member table holds only the entry's members (with a few weighings
// each) while the entry is drawn; the data world's own come back afterwards.
class MembersScope {
 public:
  // The initialiser copies the table before the body empties it; that copy is the only record of
  // the former members, so the order must stay.
  explicit MembersScope(const std::vector<GalleryMember>& members) : saved_(KVFamilyMemberHandler::allFamilyMembers()) {
    for (const KVFamilyMember& member : saved_)
      (void)KVFamilyMemberHandler::deleteFamilyMemberWithMemberId(member.memberid());
    // Eight hours before the gallery's date, so the newest weighings, at today + 100 + i seconds,
    // still lie before it.
    const double today = ui::kGalleryWallDate - 8 * 3600;
    for (size_t i = 0; i < members.size(); ++i) {
      const GalleryMember& m = members[i];
      // Ids come from the position, counted from 1, so members with the same nickname stay
      // distinct. The creation time also grows with the position, by one second each.
      const std::string id = "weighing-gallery-" + std::to_string(i + 1);
      (void)KVFamilyMemberHandler::insertFamilyMemberWithMember(
          {{"memberId", id},
           {"nickname", m.nickname},
           {"photoUrl", ""},
           {"birthday", "1988-04"},
           {"careerType", 0},
           {"gender", m.gender},
           {"height", m.gender == 1 ? 176 : 163},
           {"weightGoal", m.kg + 0.3},  // within the curve's range
           {"createTime", today + static_cast<double>(i)},
           {"lastModifyTime", today}});
      ids_.push_back(id);
      // Three weighings per member, oldest first: day 0 is two days before `today`, day 2 is
      // `today` itself.
      for (int day = 0; day < 3; ++day) {
        // A second of the day per member, so no two records share a time.
        const double time = today - (2 - day) * kDay + 100 + static_cast<double>(i);
        // The weight falls by 0.4 kg a day to the member's newest: for 69.2 kg the records are
        // 70.0, 69.6 and 69.2. The goal of 69.5 then lies between them.
        const double kg = m.kg + 0.4 * (2 - day);
        // The measurements are passed as JSON text inside the record, hence the dump below, not as
        // a nested object.
        base::json summary = {{"weight", kg},      {"bodyfatPercentage", 22.5 - day * 0.3},
                              {"bmiValue", 22.8},  {"musclePercentage", 36.4},
                              {"boneValue", 2.9},  {"waterPercentage", 54.6},
                              {"visceralValue", 8}};
        (void)KVBodyfatHandler::insertBodyfatWithServerData(
            {{"summary", summary.dump()}, {"generatedTime", time}, {"memberId", id}});
        // Weighings are deleted by their time alone, so the very value used for the insertion is
        // kept.
        times_.push_back(time);
      }
    }
  }
  // Removes what the constructor added, members by id and weighings by time, and only then inserts
  // the saved members again, so the two sets are never in the table together.
  ~MembersScope() {
    for (const std::string& id : ids_) (void)KVFamilyMemberHandler::deleteFamilyMemberWithMemberId(id);
    for (double time : times_) (void)KVBodyfatHandler::deleteBodyfatWithDate(base::Date{time});
    for (const KVFamilyMember& member : saved_)
      (void)KVFamilyMemberHandler::insertFamilyMemberWithMember(member.toMemberDictionary());
  }

 private:
  // The former members, then what was added: one id for each gallery member and three times for
  // each, so 15 members leave 45 times.
  std::vector<KVFamilyMember> saved_;
  std::vector<std::string> ids_;
  std::vector<double> times_;
};

// Takes `count` members from a fixed list of eight and starts over at its end: 15 gives all eight
// and then the first seven again. A count of 0 gives an empty family.
std::vector<GalleryMember> family(size_t count) {
  static const GalleryMember kFamily[] = {{"Lin", 1, 69.2}, {"Mei", 0, 54.8}, {"Bo", 1, 31.5},  {"Tao", 0, 61.0},
                                          {"Yan", 1, 82.3}, {"Kai", 1, 75.6}, {"Rui", 0, 48.2}, {"Jun", 1, 90.1}};
  std::vector<GalleryMember> out;
  for (size_t i = 0; i < count; ++i) out.push_back(kFamily[i % std::size(kFamily)]);
  return out;
}

// Holds the pop-up and, where the entry asks for one, its unit; `unit` stays null otherwise.
struct Kept {
  std::shared_ptr<void> subject;
  std::shared_ptr<UnitScope> unit;
};

// Takes the weighing's views off the window after the last picture.
void removeWeighingViews() {
  auto window = platform::ui::Window::keyWindow();
  if (!window) return;
  for (const auto& view : window->subviews()) {
    // Views are matched by class name, so a new kind of pop-up has to be added here to be taken
    // off.
    for (const char* name : {"KVWeightMeasurePopView", "WeightNoticeView", "KVScaleWeightSelectMember"}) {
      if (view->isKindOfClass(name)) view->removeFromSuperview();
    }
  }
}

// `unit` is optional: without one the dial uses the unit already in force. These entries need no
// members and leave the member table alone.
ui::GalleryEntry dialEntry(const char* name, const char* state, double kg, std::optional<KVWeightUnit> unit,
                           std::vector<double> instants) {
  ui::GalleryEntry entry;
  entry.name = name;
  entry.screen = "weighing-pop-up";
  entry.state = state;
  entry.instants = std::move(instants);
  entry.build = [kg, unit](const WindowPtr& window) -> std::shared_ptr<void> {
    auto kept = std::make_shared<Kept>();
    // The unit is in place before the pop-up is created, so its scale and figures start out in it.
    if (unit) kept->unit = std::make_shared<UnitScope>(*unit);
    whiteRoot(window);
    auto pop =
        KVWeightMeasurePopView::initWithFrameMeasureType(window->bounds(), KVWeightMeasurePopView::kMeasureTypePopView);
    // Shown first and then started, so the dial's turn runs while the pop-up is on the window.
    pop->show();
    pop->startAnimationWithWeight(kg);
    kept->subject = pop;
    return kept;
  };
  entry.tearDown = removeWeighingViews;
  return entry;
}

// One builder for all notice classes: `show` is a pointer to the method that puts the notice up,
// which must take no arguments, and the class needs an initWithFrame that accepts the window's
// bounds.
template <class Notice>
ui::GalleryEntry noticeEntry(const char* name, const char* state, void (Notice::*show)()) {
  ui::GalleryEntry entry;
  entry.name = name;
  entry.screen = "weighing-notice";
  entry.state = state;
  entry.build = [show](const WindowPtr& window) -> std::shared_ptr<void> {
    whiteRoot(window);
    auto notice = Notice::initWithFrame(window->bounds());
    ((*notice).*show)();
    return notice;
  };
  entry.tearDown = removeWeighingViews;
  return entry;
}

// An entry on the data world whose member table holds `members` members
// while `show` puts the subject into the window.
ui::GalleryEntry membersEntry(const char* name, const char* screen, const char* state, size_t members,
                              std::function<std::shared_ptr<void>(const WindowPtr&)> show) {
  ui::GalleryEntry entry;
  entry.name = name;
  entry.screen = screen;
  entry.state = state;
  entry.opensOnDataWorld = true;
  // The family is made when the set-up runs, and the returned scope keeps it in the table. `show`
  // reads the table, so the build has to come while that scope is alive.
  entry.setUp = [members]() -> std::shared_ptr<void> { return std::make_shared<MembersScope>(family(members)); };
  entry.build = std::move(show);
  // The HUD is shared between entries, so it is cleared along with the pop-ups.
  entry.tearDown = [] {
    removeWeighingViews();
    ZRProgressHUD::sharedView()->clearAll();
  };
  return entry;
}

std::shared_ptr<void> showPicker(const WindowPtr& window) {
  whiteRoot(window);
  auto picker = KVScaleWeightSelectMember::initWithFrame(window->bounds());
  // Opened for a weighing of 63.4 kg with an empty callback, since no member is chosen in the
  // picture.
  picker->showWeightMemberViewWeightCallback(63.4, {});
  return picker;
}

// Serves both the empty and the full entry: a list with fewer than kFullRows rows is left as it
// opened.
std::shared_ptr<void> showFamilyList(const WindowPtr& window) {
  auto screen = std::make_shared<KVFamilyViewController>();
  auto navigation = ui::showInNavigation(window, screen);
  window->layoutIfNeeded();
  // The screen gives only a weak reference to its table, so it may be gone and is checked below.
  auto table = screen->tableView.lock();
  if (table && screen->dataSource().size() >= KVFamilyViewController::kFullRows) {
    // Full: at the end of the list, the add row refuses with its message.
    table->setContentOffset({0, table->maximumContentOffset().y});
    // Laid out again after the scroll, so the last rows are in place before one is selected.
    window->layoutIfNeeded();
    // Rows count from 0, so the last one is the size less one.
    screen->tableViewDidSelectRowAtIndexPath(*table, {0, screen->dataSource().size() - 1});
  }
  return navigation;
}

// The weight screen, showing the member at `shown` when given.
std::function<std::shared_ptr<void>(const WindowPtr&)> showWeightScreen(std::optional<long> shown) {
  return [shown](const WindowPtr& window) -> std::shared_ptr<void> {
    auto screen = std::make_shared<KVWeightViewController>();
    auto navigation = ui::showInNavigation(window, screen);
    window->layoutIfNeeded();
    // Comes after the layout, so the member bar already has its frames when it is told to move.
    if (shown) screen->showMemberInfoAtIndex(*shown);
    return navigation;
  };
}

}  // namespace

// Replaces the reader that the whole application asks for its units. The closure takes the unit by
// value because it outlives the constructor; only the weight code is set, the others keep their
// defaults.
UnitScope::UnitScope(KVWeightUnit unit) {
  KVUserInfo::setUnitSettingsReader([unit]() -> std::optional<KVUserUnitCodes> {
    KVUserUnitCodes codes;
    codes.weight = unit;
    return codes;
  });
}

// Registers the user settings' reader again and does not remember the one it replaced, so scopes
// must not be nested: the end of an inner one would end the outer one's unit as well.
UnitScope::~UnitScope() { KVUserSetting::registerUnitSettingsReader(); }

// Replaces whatever root the window had. The window is given the new root, so callers may ignore
// the result.
std::shared_ptr<platform::ui::ViewController> whiteRoot(const WindowPtr& window) {
  auto root = platform::ui::ViewController::create();
  window->setRootViewController(root);
  root->view()->setBackgroundColor(platform::ui::Color::white());
  return root;
}

std::vector<ui::GalleryEntry> weighingGalleryEntries() {
  std::vector<ui::GalleryEntry> entries;
  // 80 kg is about 176.4 pounds; the two instants catch the dial in motion and after it has
  // stopped.
  entries.push_back(
      dialEntry("weighing-dial-pounds", "80 kg in pounds, turning and at rest", 80, KVWeightUnit::pound, {0.5, 1.5}));
  entries.push_back(
      dialEntry("weighing-dial-250kg", "250 kg: to half a turn, then on", 250, std::nullopt, {0.5, 1.0, 1.5, 2.5}));
  entries.push_back(dialEntry("weighing-dial-clamped", "350 kg shown as 300 kg", 350, std::nullopt, {2.5}));
  entries.push_back(
      noticeEntry<KVScaleWeightUnstabilizedView>("weighing-unstable", "stepped off before the weight was final",
                                                 &KVScaleWeightUnstabilizedView::showWeightUnstabilizedView));
  entries.push_back(noticeEntry<KVScaleWeightOnlyPromptView>("weighing-weight-only", "weight only",
                                                             &KVScaleWeightOnlyPromptView::showWeightOnlyView));
  entries.push_back(noticeEntry<KVScaleWeightKidPopView>("weighing-notice-child", "child notice",
                                                         &KVScaleWeightKidPopView::showWeightKidView));
  entries.push_back(noticeEntry<KVScaleWeightOldPersonPrompteView>(
      "weighing-notice-elderly", "elderly notice", &KVScaleWeightOldPersonPrompteView::showWeightOldView));
  const char* picker = "weighing-member-picker";
  entries.push_back(membersEntry("weighing-picker-empty", picker, "no members: the add entry alone", 0, showPicker));
  entries.push_back(membersEntry("weighing-picker-four", picker, "four members and the add entry", 4, showPicker));
  entries.push_back(
      membersEntry("family-list-empty", "family-list", "no members: the add row alone", 0, showFamilyList));
  entries.push_back(
      membersEntry("family-list-full", "family-list", "15 members: the add row refuses", 15, showFamilyList));
  ui::GalleryEntry three = membersEntry("weight-screen-three", "weight-screen", "three members, the bar centred", 3,
                                        showWeightScreen(std::nullopt));
  // The index counts from 0, so 5 is the sixth member; the entry needs at least six members for it
  // to be in range.
  ui::GalleryEntry six = membersEntry("weight-screen-six", "weight-screen",
                                      "six members, the sixth shown and the bar scrolled", 6, showWeightScreen(5));
  // After the bar's and the cards' moves.
  three.instants = six.instants = {1};
  entries.push_back(std::move(three));
  entries.push_back(std::move(six));
  return entries;
}

}  // namespace screens::weight::gallery
