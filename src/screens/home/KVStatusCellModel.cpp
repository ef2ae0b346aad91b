/*
 * Turns timeline items into display rows, groups those rows into sections and builds the texts
 * shown for them. An item is copied once into plain fields chosen by its activity type; the text
 * getters then format those fields again on each read, so a changed field shows up at the next
 * read. The factory keeps the sections of its latest grouping call, and the two header texts look
 * them up by section index. Grouping therefore has to run before a header is asked for, and an
 * index from an earlier grouping may name a different section. Mixed texts of digits and words end
 * in one styling routine that gives numbers their own face.
 */
#include "screens/home/KVStatusCellModel.h"

#include <cctype>
#include <cmath>

#include "base/Format.h"
#include "base/Localization.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"

namespace {

using Text = KVStatusCellModel::Text;

// Goes through the same truncation as the distances, so 600.75 minutes becomes 600 and is not
// rounded up to 601.
int64_t wholeMinutes(float minutes) { return truncatedMetres(static_cast<double>(minutes)); }

std::string localized(const char* key) { return base::localized(key, "Localizable"); }

// The UTF-8 characters of a text.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the length of the sequence: 0x41 is one byte, 0xEF
    // (binary 1110 1111) starts three. A byte that fits no pattern, such as a stray continuation
    // byte, counts as one, so the loop still moves forward.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off at the end of the text is clamped to the bytes left, which keeps i from
    // passing text.size().
    length = std::min(length, text.size() - i);
    out.push_back(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace

// --- KVStatusCellModel

std::shared_ptr<KVStatusCellModel> KVStatusCellModel::modelWithItem(const ActivityTimelineItem& item) {
  // The item must not be null, as it is dereferenced unchecked; statusCellModelsWithData drops
  // null items before calling. Values the item lacks become 0 or an empty string.
  auto model = std::make_shared<KVStatusCellModel>();
  model->timeLineObject = item;
  const ActivityTimelineBase& i = *item;
  // Shared by the kinds that span a period. Goal and mission rows set timeStart alone, so their
  // timeEnd stays 0.
  auto times = [&] {
    model->timeStart = wholeMinutes(i.timeStart);
    model->timeEnd = wholeMinutes(i.timeEnd);
  };
  switch (i.activityType()) {
    case ActivitySteps::kActivityType:
      model->itemType = kWalk;
      times();
      model->walkStepCount = i.leftValue().value_or(0);
      model->walkDistance = static_cast<double>(i.middleValue().value_or(0));
      model->walkCalories = i.rightValue().value_or(0);
      break;
    case ActivityRunWithBand::kActivityType:
      model->itemType = kBandRun;
      times();
      model->runStepCount = i.leftValue().value_or(0);
      model->runDistance = static_cast<double>(i.middleValue().value_or(0));
      model->runCalories = i.rightValue().value_or(0);
      break;
    case ActivityRunWithGPS::kActivityType:
      model->itemType = kPhoneRun;
      times();
      // A phone run has its values in other places than a walk or band run: the distance is on the
      // left, the middle is a ready-made speed string, and no step count is stored.
      model->runDistance = static_cast<double>(i.leftValue().value_or(0));
      model->runSpeed = i.middleString().value_or("");
      model->runCalories = i.rightValue().value_or(0);
      break;
    case ActivitySleeps::kActivityType:
      model->itemType = kSleep;
      times();
      model->sleepTime = i.leftValue().value_or(0);
      model->sleepDeepTime = i.middleValue().value_or(0);
      model->sleepLightTime = i.rightValue().value_or(0);
      // Must follow the assignment of sleepTime. The limit is inclusive: 120 minutes is short, 121
      // is not, and an item without a sleep value counts as 0 and so as short.
      model->isShortSleep = model->sleepTime <= kShortSleepMinutes;
      break;
    case ActivityStepsReachGoal::kActivityType:
      model->itemType = kStepGoal;
      model->timeStart = wholeMinutes(i.timeStart);
      break;
    case ActivityBurnReachGoal::kActivityType:
      model->itemType = kBurnGoal;
      model->timeStart = wholeMinutes(i.timeStart);
      break;
    case ActivityEventFinish::kActivityType:
      model->itemType = kMission;
      model->timeStart = wholeMinutes(i.timeStart);
      // The cast is unchecked and relies on activityType() having identified the class in this
      // case label.
      model->event = static_cast<const ActivityEventFinish&>(i).event;
      break;
    default:
      model->itemType = kSingleWord;
      model->word = i.singleWord().value_or("");
      model->wordLinkURL = i.singleWordLinkURL().value_or("");
      model->wordLinkTitle = i.singleWordLinkTitle().value_or("");
      model->storedIconName = i.iconName().value_or("");
      // This branch also receives kinds that have no case above, so the class is tested before the
      // picture name is read; for other classes the name stays empty.
      if (const auto* single = dynamic_cast<const ActivitySingleWord*>(&i)) {
        model->detailImageName = single->detailImageName;
      }
      break;
  }
  return model;
}

std::string KVStatusCellModel::iconName() const {
  switch (itemType) {
    case kWalk:
      return "state_index_walk_icon";
    case kBandRun:
      return "state_index_sport_icon";
    case kPhoneRun:
      return "state_index_run_icon";
    case kSleep:
      return "state_index_sleep_icon";
    case kStepGoal:
      return "state_index_standards_icon";
    case kBurnGoal:
      return "state_index_calorie_icon";
    case kMission:
      // The event is optional, so it is tested before its type is read. Without an event, or with
      // another type, the stored name is used.
      if (event && event->eventType() == TLEnergyEventTypeOnce) return "status_specialtask_icon";
      if (event && event->eventType() == TLEnergyEventTypeDaily) return "status_daytodaytask_icon";
      return storedIconName;
    default:
      return storedIconName;
  }
}

std::optional<std::string> KVStatusCellModel::actionDescription() const {
  switch (itemType) {
    case kWalk:
      return localized("hasWalked");
    case kBandRun:
      return localized("hasExercised");
    case kPhoneRun:
      return localized("hasRun");
    default:
      return std::nullopt;
  }
}

std::optional<Text> KVStatusCellModel::leftContent() const {
  switch (itemType) {
    case kWalk:
      return KVMDStyleHelper::stepCountAttributedStringWithStepsStyle(walkStepCount, 0);
    case kBandRun:
      // A band run shows its length here and not its steps: from minute 600 to minute 645 gives
      // 45. The steps are used in the section header's sum.
      return KVMDStyleHelper::timeCountAttributedStringWithMinutesStyle(timeEnd - timeStart, 0);
    case kPhoneRun:
      return KVMDStyleHelper::distanceAttributedStringWithDistanceStyle(truncatedMetres(runDistance), 0);
    case kSleep:
      return KVMDStyleHelper::timeCountAttributedStringWithMinutesStyle(sleepTime, 0);
    default:
      return std::nullopt;
  }
}

std::optional<Text> KVStatusCellModel::middleContent() const {
  switch (itemType) {
    case kWalk:
      return KVMDStyleHelper::distanceAttributedStringWithDistanceStyle(truncatedMetres(walkDistance), 0);
    case kBandRun:
      return KVMDStyleHelper::distanceAttributedStringWithDistanceStyle(truncatedMetres(runDistance), 0);
    case kPhoneRun:
      return KVMDStyleHelper::speedAttributedStringWithSpeedStyle(runSpeed, 0);
    case kSleep:
      return KVMDStyleHelper::timeCountAttributedStringWithMinutesStyle(sleepDeepTime, 0);
    default:
      return std::nullopt;
  }
}

std::optional<Text> KVStatusCellModel::rightContent() const {
  switch (itemType) {
    case kWalk:
      return KVMDStyleHelper::caloriesAttributedStringWithCaloriesStyle(walkCalories, 0);
    case kBandRun:
    case kPhoneRun:
      return KVMDStyleHelper::caloriesAttributedStringWithCaloriesStyle(runCalories, 0);
    case kSleep:
      return KVMDStyleHelper::timeCountAttributedStringWithMinutesStyle(sleepLightTime, 0);
    default:
      return std::nullopt;
  }
}

Text KVStatusCellModel::shortSleepContent() const {
  return KVMDStyleHelper::shortSleepTimeAttributedStringMinutesStyle(sleepTime, 0);
}

// Needs both times, so it suits walks, runs and sleep; rows with a start alone use startTime().
std::string KVStatusCellModel::time() const {
  return KVMDStyleHelper::timeStringWithTimeMinutesStartEnd(timeStart, timeEnd);
}
std::string KVStatusCellModel::startTime() const { return KVMDStyleHelper::timeStringWithTimeMinutes(timeStart); }
std::string KVStatusCellModel::endTime() const { return KVMDStyleHelper::timeStringWithTimeMinutes(timeEnd); }

// --- KVStatusCellModelFactory

KVStatusCellModelFactory& KVStatusCellModelFactory::sharedInstance() {
  // Created on the first call and never deleted, so references to the factory and its section list
  // stay usable until the process ends.
  static auto* factory = new KVStatusCellModelFactory;
  return *factory;
}

const KVStatusCellModelFactory::Sections& KVStatusCellModelFactory::statusCellModelsWithData(
    const std::vector<ActivityTimelineItem>& items) {
  std::vector<KVStatusCellModelPtr> models;
  models.reserve(items.size());
  for (const ActivityTimelineItem& item : items) {
    if (item) models.push_back(KVStatusCellModel::modelWithItem(item));
  }
  return configFoldStatusCellModels(models);
}

// Makes one pass and compares a row with the section before it alone, so equal kinds separated by
// another row stay apart: walk, walk, sleep, walk gives three sections of 2, 1 and 1 rows. The
// models must not be null. The returned reference is to the member list, which the next call
// clears and refills.
const KVStatusCellModelFactory::Sections& KVStatusCellModelFactory::configFoldStatusCellModels(
    const std::vector<KVStatusCellModelPtr>& models) {
  statusNewCellModels_.clear();
  for (const KVStatusCellModelPtr& model : models) {
    const bool groups = model->itemType == KVStatusCellModel::kWalk || model->itemType == KVStatusCellModel::kBandRun;
    // The empty test guards back() for the first row. front() needs no test, because a section is
    // created with one row in it and rows are only added afterwards.
    if (groups && !statusNewCellModels_.empty() && statusNewCellModels_.back().front()->itemType == model->itemType) {
      statusNewCellModels_.back().push_back(model);
    } else {
      statusNewCellModels_.push_back({model});
    }
  }
  return statusNewCellModels_;
}

std::string KVStatusCellModelFactory::foldTimeContentWithSection(size_t section) const {
  if (section >= statusNewCellModels_.size()) return "";
  const auto& rows = statusNewCellModels_[section];
  // Rows run from latest to earliest, so the span is read from both ends: rows 600 to 610 and 540
  // to 560 give the start 540 and the end 610.
  return base::stringWithFormat("%@ - %@", rows.back()->startTime(), rows.front()->endTime());
}

KVStatusCellModelFactory::Text KVStatusCellModelFactory::foldCountAndConsumeContentWithSection(size_t section) const {
  if (section >= statusNewCellModels_.size()) return Text();
  const auto& rows = statusNewCellModels_[section];
  int64_t steps = 0;
  int64_t calories = 0;
  // Walks and band runs keep their totals in separate fields; rows of other kinds add nothing.
  for (const KVStatusCellModelPtr& row : rows) {
    if (row->itemType == KVStatusCellModel::kWalk) {
      steps += row->walkStepCount;
      calories += row->walkCalories;
    } else if (row->itemType == KVStatusCellModel::kBandRun) {
      steps += row->runStepCount;
      calories += row->runCalories;
    }
  }
  // Grouping puts a single kind in a section with several rows, so the last row speaks for all of
  // them.
  const char* action = rows.back()->itemType == KVStatusCellModel::kWalk ? "hasWalked" : "hasExercised";
  const std::string text = base::stringWithFormat(
      "%@ %@%@%@ %@", localized(action), KVMDStyleHelper::stepCountAttributedStringWithStepsStyle(steps, 0).string(),
      localized("statusListSeparator"), localized("burned"),
      KVMDStyleHelper::caloriesAttributedStringWithCaloriesStyle(calories, 0).string());
  // Only the plain strings of the helper's texts went into the sentence, so the fonts and colour
  // are applied here to the whole.
  return digitStyledText(text);
}

bool KVStatusCellModelFactory::isInt(const std::string& character) {
  // Zero needs this test of its own, since the value check below accepts a text only when it finds
  // a digit other than 0. The point is accepted so that "3.5" stays in one face.
  if (character == "." || character == "0") return true;
  // The text's integer value: leading blanks, an optional sign, digits.
  size_t i = 0;
  while (i < character.size() && std::isspace(static_cast<unsigned char>(character[i]))) ++i;
  // A sign alone leads to no digit and gives false, while "-5" gives true.
  if (i < character.size() && (character[i] == '+' || character[i] == '-')) ++i;
  for (; i < character.size() && std::isdigit(static_cast<unsigned char>(character[i])); ++i) {
    if (character[i] != '0') return true;
  }
  return false;
}

// Joins neighbouring characters of the same class into runs and appends a run when the class
// changes: "3.5 km" becomes "3.5" in the number face and " km" in the other. An empty text gives
// an empty result.
KVStatusCellModelFactory::Text KVStatusCellModelFactory::digitStyledText(const std::string& text) {
  platform::graphics::TextAttributes number;
  number.font = KVAppFonts::avenirNextCondensedDemiBoldOfSize(15);
  number.foregroundColor = platform::graphics::Color::fromWhite(0, 0.87);
  // Copied after the colour is set, so both faces share it and differ in font alone.
  platform::graphics::TextAttributes other = number;
  other.font = KVAppFonts::systemFontOfSize(14);
  Text styled;
  std::string run;
  bool runIsNumber = false;
  // Walks whole UTF-8 characters and not bytes, so a run never ends inside a multi-byte character
  // such as the full-width comma.
  for (const std::string& c : characters(text)) {
    const bool isNumber = isInt(c);
    if (!run.empty() && isNumber != runIsNumber) {
      styled.append(Text(run, runIsNumber ? number : other));
      run.clear();
    }
    run += c;
    runIsNumber = isNumber;
  }
  // The loop appends a run only when the next one begins, so the last run is still pending here.
  if (!run.empty()) styled.append(Text(run, runIsNumber ? number : other));
  return styled;
}
