/*
 * Builds the gallery entries for the weight screens: the member card, the dial, the index pop-ups
 * and the history, each in several states. An entry carries a build closure that does its work
 * only when it is called with a window, so units, language and stored data are set there and not
 * while the list is put together. The card and history closures go in a fixed order: open the unit
 * or language scope if one is asked for, seed the members, then create the view that reads them.
 * The returned pointer keeps the shown object and its scopes alive together.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Localization.h"
#include "cloud/user/KVUserSetting.h"
#include "foundation/KVUserInfo.h"
#include "platform/Preferences.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "scale/KVScaleIndexStandard.h"
#include "scale/ScaleEnvironment.h"
#include "scale/KVWeightUnitHelper.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVBodyfatSuggestionTable.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "screens/common/KVScaleTipPopView.h"
#include "screens/weight/KVScaleCircleView.h"
#include "screens/weight/KVWeightHistoryCell.h"
#include "screens/weight/KVWeightHistoryViewController.h"
#include "screens/weight/KVWeightTableView.h"
#include "screens/weight/WeightScreens.h"
#include "screens/weight/gallery/ScaleGallery.h"
#include "screens/weight/gallery/WeighingGallery.h"
#include "ui/Gallery.h"

namespace screens::weight {

namespace {

using platform::ui::Rect;
using WindowPtr = std::shared_ptr<platform::ui::Window>;
using gallery::UnitScope;
using gallery::whiteRoot;

constexpr double kDay = 86400;
constexpr const char* kLanguagesKey = "AppleLanguages";
constexpr const char* kAdviceId = "gallery-advice";

// Filled by position in the tables below, so the field order must not change; a new field belongs
// at the end.
struct Weighing {
  double kg, fat, bmi, muscle, bone, water;
  int64_t visceral;
};

// The seeded members: ids, and the second of the day their weighings fall on
// (the record time is unique across members).
struct Seed {
  const char* memberId;
  const char* nickname;
  // Added to the time of each of the member's records, so the newest ones lie 11, 12, 13 and 14
  // seconds after the same base.
  double secondOfDay;
  std::vector<Weighing> weighings;  // oldest first
  // Links the newest weighing, and no earlier one, to the seeded advice.
  bool advice;
};

// The first and last rows back the advice text in seedMembers: 71.8 − 69.2 = 2.6 kg over ten
// weighings, and fat falls from about 16.6 kg (23.1 % of 71.8) to 14.6 kg (21.1 % of 69.2). Change
// them together.
const std::vector<Weighing>& fullWeighings() {
  static const std::vector<Weighing> list = {
      {71.8, 23.1, 23.4, 36.2, 2.9, 54.1, 9}, {71.2, 22.8, 23.2, 36.4, 2.9, 54.3, 9},
      {70.9, 22.6, 23.1, 36.5, 2.9, 54.6, 8}, {71.4, 22.9, 23.3, 36.3, 2.9, 54.2, 9},
      {70.6, 22.3, 23.0, 36.6, 2.9, 54.8, 8}, {70.1, 21.9, 22.9, 36.9, 3.0, 55.1, 8},
      {70.4, 22.1, 23.0, 36.8, 3.0, 55.0, 8}, {69.8, 21.6, 22.8, 37.0, 3.0, 55.3, 8},
      {69.5, 21.4, 22.7, 37.2, 3.0, 55.6, 7}, {69.2, 21.1, 22.6, 37.4, 3.0, 55.8, 7},
  };
  return list;
}

std::vector<Seed> seeds() {
  // A copy, because the list is shared by later calls. Only its newest weighing loses the body
  // values; the nine before it stay full, so the history still has data.
  std::vector<Weighing> weightOnly = fullWeighings();
  weightOnly.back() = {69.0, 0, 22.5, 0, 0, 0, 0};
  return {
      {"gallery-full", "Lin", 11, fullWeighings(), true},
      {"gallery-weight-only", "Mei", 12, weightOnly, false},
      {"gallery-single", "Bo", 13, {{58.3, 27.4, 21.4, 31.0, 2.4, 51.2, 4}}, false},
      {"gallery-empty", "Tao", 14, {}, false},
  };
}

// Writes the advice first, then each member followed by that member's weighings. The card and
// history builds call it before they create a view, since those views are given nothing but a
// member id.
void seedMembers() {
  KVBodyfatSuggestion advice;
  advice.metric = "bodyfat";
  advice.value = "1";
  advice.suggestionId = kAdviceId;
  advice.suggestionV = "1";
  advice.title = "Keep the pace";
  advice.content =
      "You lost 2.6 kg over the last ten weighings, most of it fat. Keep your evening walks and weigh "
      "yourself at the same time of day for comparable readings.";
  advice.languageType = scale::environment().appLanguage();
  (void)KVBodyfatSuggestionTable::replaceRows({advice});
  // Comes after the row is replaced, so that the advice read back includes it.
  KVDayDetailSuggestPercentDispose::getBodyfatSuggestionDataFromSql();
  // Derived from the gallery's fixed date, not from the clock, so the seeded times are the same on
  // every run.
  const double today = ui::kGalleryWallDate - 8 * 3600;
  for (const Seed& seed : seeds()) {
    (void)KVFamilyMemberHandler::insertFamilyMemberWithMember({{"memberId", seed.memberId},
                                                               {"nickname", seed.nickname},
                                                               {"photoUrl", ""},
                                                               {"birthday", "1990-05"},
                                                               {"careerType", 0},
                                                               {"gender", 1},
                                                               {"height", 175},
                                                               {"weightGoal", 68},
                                                               {"createTime", today},
                                                               {"lastModifyTime", today}});
    const size_t n = seed.weighings.size();
    // A member without weighings skips the loop, so n − 1 − i is worked out only for i below n and
    // the unsigned subtraction cannot wrap.
    for (size_t i = 0; i < n; ++i) {
      const Weighing& w = seed.weighings[i];
      // The summary is stored as JSON text inside the record, hence the dump. Times count back
      // from the newest: with n = 10 and second 11, i = 0 gives today − 9 · 86400 + 11 and i = 9
      // gives today + 11.
      base::json record = {{"summary", base::json{{"weight", w.kg},
                                                  {"bodyfatPercentage", w.fat},
                                                  {"bmiValue", w.bmi},
                                                  {"musclePercentage", w.muscle},
                                                  {"boneValue", w.bone},
                                                  {"waterPercentage", w.water},
                                                  {"visceralValue", w.visceral}}
                                           .dump()},
                           {"generatedTime", today - static_cast<double>(n - 1 - i) * kDay + seed.secondOfDay},
                           {"memberId", seed.memberId}};
      if (seed.advice && i + 1 == n) {
        record["suggestionId"] = kAdviceId;
        record["suggestionV"] = "1";
      }
      (void)KVBodyfatHandler::insertBodyfatWithServerData(record);
    }
  }
}

// The interface language for one entry, put back afterwards.
struct LanguageScope {
  // Both old values are read before either is overwritten, as the destructor needs them.
  explicit LanguageScope(const std::string& language) {
    platform::Preferences& standard = platform::Preferences::standard();
    previous = standard.objectForKey(kLanguagesKey);
    previousTables = base::localizationLanguage();
    standard.setObjectForKey(base::json::array({language}), kLanguagesKey);
    // The preference takes the language as given, while the text tables know two cases here:
    // "zh-Hans" stays and everything else uses "en". With "zh-Hant" the preference therefore says
    // "zh-Hant" and the tables say "en".
    base::setLocalizationLanguage(language == "zh-Hans" ? language : "en");
  }
  ~LanguageScope() {
    platform::Preferences& standard = platform::Preferences::standard();
    // No previous value means the key was absent, so it is removed again instead of being left
    // with a value.
    if (previous) {
      standard.setObjectForKey(*previous, kLanguagesKey);
    } else {
      standard.removeObjectForKey(kLanguagesKey);
    }
    base::setLocalizationLanguage(previousTables);
  }
  std::optional<base::json> previous;
  std::string previousTables;
};

// What a build closure hands back. Members are destroyed in reverse order, so the language and
// unit scopes end before the subject is released; a scope that was not asked for stays null.
struct Kept {
  std::shared_ptr<void> subject;
  std::shared_ptr<UnitScope> unit;
  std::shared_ptr<LanguageScope> language;
};

// The closure captures the member id as a bare pointer, so it must outlive the entry; the callers
// pass string literals. Without a unit the current setting is left alone.
ui::GalleryEntry cardEntry(const char* name, const char* state, const char* memberId,
                           std::optional<KVWeightUnit> unit) {
  ui::GalleryEntry entry;
  entry.name = name;
  entry.screen = "weight-card";
  entry.state = state;
  entry.opensOnDataWorld = true;
  entry.build = [memberId, unit](const WindowPtr& window) -> std::shared_ptr<void> {
    auto kept = std::make_shared<Kept>();
    // Opened before the card exists, so the card is configured with this unit already in force.
    if (unit) kept->unit = std::make_shared<UnitScope>(*unit);
    seedMembers();
    auto root = whiteRoot(window);
    const Rect bounds = window->bounds();
    // Leaves 20 points free at the top and takes them off the height, so the card ends at the
    // window's bottom edge.
    auto card = KVWeightTableView::initWithFrame(Rect::make(0, 20, bounds.size.width, bounds.size.height - 20));
    root->view()->addSubview(card);
    card->configWeightDataWithMemberId(memberId);
    kept->subject = root;
    return kept;
  };
  return entry;
}

ui::GalleryEntry dialEntry() {
  ui::GalleryEntry entry;
  entry.name = "weight-dial";
  entry.screen = "weight-dial";
  entry.state = "68.9 kg: start, middle of the sweep, at rest";
  // One instant for each phase named in the state text, in the same order.
  entry.instants = {0, 0.5, 1.5};
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    auto root = whiteRoot(window);
    const Rect bounds = window->bounds();
    constexpr double kSide = 240;
    auto dial = KVScaleCircleView::initWithFrame(
        Rect::make((bounds.size.width - kSide) / 2, (bounds.size.height - kSide) / 2, kSide, kSide));
    root->view()->addSubview(dial);
    // As the measuring pop-up drives it for a weighing of 68.9 kg.
    dial->startAngle = 225;
    // 0.9 degrees per kilogram, turning down from 225: 68.9 kg gives a sweep of 62.01 and an end
    // angle of 162.99.
    dial->endAngle = 225 - 0.9 * 68.9;
    // A sixtieth of the sweep, here about 1.03 degrees, so the sweep takes the same number of
    // steps whatever the weight. It needs both angles set first.
    dial->speed = (225 - dial->endAngle) / 60;
    dial->startAnimation();
    return root;
  };
  return entry;
}

// The value is in kilograms for bone mass and the plain index or percentage for other types. A
// colour type of 0 keeps the pop-up's own colour.
ui::GalleryEntry popEntry(const char* name, const char* state, int64_t colorType, int64_t type, double valueKgOrIndex,
                          std::optional<KVWeightUnit> unit) {
  ui::GalleryEntry entry;
  entry.name = name;
  entry.screen = "weight-index-pop-up";
  entry.state = state;
  entry.opensOnDataWorld = true;
  entry.build = [colorType, type, valueKgOrIndex, unit](const WindowPtr& window) -> std::shared_ptr<void> {
    auto kept = std::make_shared<Kept>();
    if (unit) kept->unit = std::make_shared<UnitScope>(*unit);
    auto root = whiteRoot(window);
    constexpr int64_t kMale = 1, kAge = 36;
    // The weight of the newest full weighing; the index bands are looked up for it.
    constexpr double kWeightKg = 69.2;
    auto pop = KVScaleTipPopView::initWithFrame(window->bounds());
    pop->scaleArray =
        KVScaleIndexStandard::getIndexStandardDataArrayWithGenderAgeWeightItemType(kMale, kAge, kWeightKg, type);
    if (colorType != 0) pop->setColorType(colorType);
    // Bone mass is the one value here that is a weight, so it alone goes through the unit
    // conversion. The helper is passed no unit, which is why the unit scope is opened first.
    const double shown = type == BodyIndexItemTypeBone
                             ? KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(valueKgOrIndex)
                             : valueKgOrIndex;
    pop->scaleSegmentPopTypeWithResultGenderAge(type, shown, kMale, kAge);
    pop->showScaleSegmentPopView();
    kept->subject = pop;
    return kept;
  };
  // The pop-up is not added to the root view here, so it is looked for among the key window's
  // subviews and taken off there.
  entry.tearDown = [] {
    if (auto window = platform::ui::Window::keyWindow()) {
      for (const auto& view : window->subviews()) {
        if (view->isKindOfClass("KVScaleTipPopView")) view->removeFromSuperview();
      }
    }
  };
  return entry;
}

// Gives the first history cell on screen, or null when the table is gone or shows no such cell.
std::shared_ptr<KVWeightHistoryCell> historyCell(const KVWeightHistoryViewController& screen) {
  auto table = screen.tableView.lock();
  if (!table) return nullptr;
  for (const auto& cell : table->visibleCells()) {
    if (auto history = std::dynamic_pointer_cast<KVWeightHistoryCell>(cell)) return history;
  }
  return nullptr;
}

// scrolledBack counts weighings, not points; 0 leaves the curve where the screen puts it.
ui::GalleryEntry historyEntry(const char* name, const char* state, const char* memberId, int scrolledBack,
                              std::optional<std::string> language) {
  ui::GalleryEntry entry;
  entry.name = name;
  entry.screen = "weight-history";
  entry.state = state;
  entry.opensOnDataWorld = true;
  entry.instants = {1};
  entry.build = [memberId, scrolledBack, language](const WindowPtr& window) -> std::shared_ptr<void> {
    auto kept = std::make_shared<Kept>();
    if (language) kept->language = std::make_shared<LanguageScope>(*language);
    seedMembers();
    auto screen = KVWeightHistoryViewController::initWithMemberId(memberId);
    auto navigation = ui::showInNavigation(window, screen);
    // Forces the layout now, because the table has no visible cells to search before it.
    window->layoutIfNeeded();
    if (auto cell = historyCell(*screen); cell && cell->curveScrollView && scrolledBack > 0) {
      // The distance between two points follows from the cell's width, so three weighings back
      // means 3 · d off the current horizontal offset, whatever the window size.
      const double d = KVWeightHistoryCell::pointDistance(cell->bounds().size.width);
      const auto offset = cell->curveScrollView->contentOffset();
      cell->curveScrollView->setContentOffset({offset.x - scrolledBack * d, offset.y});
    }
    // Holding the navigation controller also holds the screen inside it.
    kept->subject = navigation;
    return kept;
  };
  return entry;
}

}  // namespace

// Entries are added in list order. The first one refused ends the call with its status; those
// added before it stay in the gallery.
base::Status addWeightGalleryEntries(ui::Gallery& gallery) {
  std::vector<ui::GalleryEntry> entries;
  entries.push_back(cardEntry("weight-card-full", "full record with advice", "gallery-full", std::nullopt));
  entries.push_back(cardEntry("weight-card-weight-only", "weight-only record", "gallery-weight-only", std::nullopt));
  entries.push_back(cardEntry("weight-card-single", "a single record", "gallery-single", std::nullopt));
  entries.push_back(cardEntry("weight-card-pounds", "full record in pounds", "gallery-full", KVWeightUnit::pound));
  entries.push_back(cardEntry("weight-card-empty", "no weighings", "gallery-empty", std::nullopt));
  entries.push_back(dialEntry());
  // The pop-up values repeat the newest full weighing: BMI 22.6, body fat 21.1 %, bone 3.0 kg.
  entries.push_back(popEntry("weight-pop-bmi", "BMI 22.6, green", 0, BodyIndexItemTypeBMI, 22.6, std::nullopt));
  entries.push_back(popEntry("weight-pop-bmi-orange", "BMI 22.6, orange", 1, BodyIndexItemTypeBMI, 22.6, std::nullopt));
  entries.push_back(popEntry("weight-pop-body-fat", "body fat 21.1 %, four named bands", 0, BodyIndexItemTypeBodyfat,
                             21.1, std::nullopt));
  entries.push_back(
      popEntry("weight-pop-bone-jin", "bone mass 3.0 kg in jin", 0, BodyIndexItemTypeBone, 3.0, KVWeightUnit::jin));
  entries.push_back(historyEntry("weight-history", "at the right end", "gallery-full", 0, std::nullopt));
  entries.push_back(
      historyEntry("weight-history-scrolled", "scrolled back by three weighings", "gallery-full", 3, std::nullopt));
  entries.push_back(historyEntry("weight-history-empty", "no weighings", "gallery-empty", 0, std::nullopt));
  entries.push_back(
      historyEntry("weight-history-chinese", "title in simplified Chinese", "gallery-full", 0, std::string("zh-Hans")));
  entries.push_back(historyEntry("weight-history-other-language", "title in another language (month names)",
                                 "gallery-full", 0, std::string("zh-Hant")));
  for (ui::GalleryEntry& entry : gallery::weighingGalleryEntries()) entries.push_back(std::move(entry));
  for (ui::GalleryEntry& entry : gallery::scaleGalleryEntries()) entries.push_back(std::move(entry));
  for (ui::GalleryEntry& entry : entries) {
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return {};
}

}  // namespace screens::weight
