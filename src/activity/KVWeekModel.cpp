/*
 * Turns a week's summary dictionary into numbers, lists and two tab models, and formats each tab's
 * titles and its three values. A new KVWeekModel starts zeroed by nullData, and initDataWithDic
 * fills it only for type 0 with a dictionary that is a JSON object. In a tab model, type 0 selects
 * the step texts and another type the sleep texts, with the same left, middle and right places
 * holding different quantities.
 */
#include "activity/KVWeekModel.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailHelper.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "platform/graphics/ImageCatalog.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVMDStyleHelper.h"

namespace {

using Text = KVWeekDetailTabModel::Text;
using platform::graphics::Font;
using platform::graphics::TextAttributes;

// Converting NaN or an out-of-range double to an integer is undefined in C++, so those cases are
// settled first: not finite gives 0, and huge values stop at the integer limits. The rest lose
// their fraction toward zero, 7.9 to 7 and -7.9 to -7.
int64_t whole(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

std::string weekText(const char* key) { return base::localized(key, "Localizable"); }

double floatNumber(const base::json& dic, const char* key) {
  return static_cast<double>(KVDayDetailHelper::floatOf(dic, key));
}

}  // namespace

std::string KVWeekDetailTabModel::titleContent() const {
  return weekText(type == 0 ? "dayShare_weekSteps" : "dayShare_weekSleeps");
}
std::string KVWeekDetailTabModel::titleImageName() const { return type == 0 ? "shose_icon" : "sleep_icon"; }
std::shared_ptr<const platform::graphics::Image> KVWeekDetailTabModel::titleImage() const {
  return platform::graphics::ImageCatalog::shared().named(titleImageName(), 2);
}
std::string KVWeekDetailTabModel::leftTitleLabelStr() const {
  return weekText(type == 0 ? "weekDetail_stepsNum" : "weekDetail_daySleep");
}
std::string KVWeekDetailTabModel::middleTitleLabelStr() const {
  return weekText(type == 0 ? "weekDetail_distance" : "weekDetail_lateSleepTime");
}
std::string KVWeekDetailTabModel::rightTitleLabelStr() const {
  return weekText(type == 0 ? "weekDetail_calory" : "weekDetail_earlySleepTime");
}

Text KVWeekDetailTabModel::leftContent() const {
  return type == 0 ? KVMDStyleHelper::dayStepCountAttributedStringWithStepsFontNum(whole(leftText), kFontSize)
                   : KVMDStyleHelper::dayTimeCountAttributedStringWithMinutesFontNum(whole(leftText), kFontSize);
}

// For sleep the middle and right values are minutes of a day, shown as a clock time, while the
// left one is a length of time.
Text KVWeekDetailTabModel::middleContent() const {
  return type == 0 ? KVMDStyleHelper::dayDistanceAttributedStringWithMinutesFontNum(whole(middleText), kFontSize)
                   : dayTimePointAttributedStringWithMinutesFontNum(whole(middleText), kFontSize);
}

Text KVWeekDetailTabModel::rightContent() const {
  return type == 0 ? KVMDStyleHelper::dayCaloriesAttributedStringWithCaloriesFontNum(whole(rightText), kFontSize)
                   : dayTimePointAttributedStringWithMinutesFontNum(whole(rightText), kFontSize);
}

// Wraps a count of minutes into one day and writes it as two-digit hours and minutes. 1500 becomes
// 60 and reads 01: 00; -30 becomes 1440 - 30 = 1410 and reads 23: 30.
Text KVWeekDetailTabModel::dayTimePointAttributedStringWithMinutesFontNum(int64_t minutes, int64_t fontNum) {
  // A negative count is 1440 - (-m mod 1440), written so the most negative count cannot overflow.
  const int64_t m = minutes < 0 ? 1440 + minutes % 1440 : minutes % 1440;
  // The second modulo matters for negative multiples of a day: -1440 leaves m at 1440, which is
  // hour 24 and has to read 00.
  const int64_t hours = (m / 60) % 24;
  const int64_t rest = m - 60 * (m / 60);
  TextAttributes number;
  number.font = Font::fontWithNameSize("AvenirNextCondensed-DemiBold", static_cast<double>(fontNum));
  number.foregroundColor = KVAppColor::kvDarkTextColor();
  Text out(base::stringWithFormat("%.2ld:", hours), number);
  // The space is a run of its own at a fixed size of 14, so the gap after the colon does not grow
  // with fontNum.
  out.append(spaceAttributedString());
  out.append(Text(base::stringWithFormat("%.2ld", rest), number));
  return out;
}

Text KVWeekDetailTabModel::spaceAttributedString() {
  TextAttributes space;
  space.font = Font::fontWithNameSize("AvenirNextCondensed-Medium", 14);
  return Text(" ", space);
}

std::shared_ptr<KVWeekModel> KVWeekModel::initWithDicWithTypeWithDataDate(const std::optional<base::json>& dic,
                                                                          int64_t type,
                                                                          std::optional<base::Date> dataDate) {
  auto made = std::make_shared<KVWeekModel>();
  // Zeroing first also gives both tab models their types, so a week without data can still be
  // asked for its titles and values.
  made->nullData();
  if (type == 0 && dic && dic->is_object()) {
    made->type = 0;
    made->dataDate = dataDate;
    made->initDataWithDic(*dic);
  } else if (type == 0 || type == 1 || type == 2) {
    // A data week without its dictionary has nothing to show: no data.
    made->type = type == 0 ? 1 : type;
    made->dataDate = dataDate;
  } else {
    // Other types all become 3, and the date passed in is not kept.
    made->type = 3;
  }
  return made;
}

void KVWeekModel::initDataWithDic(const base::json& dic) {
  // A missing key or a value that is not an array gives nothing, while an empty array is kept as
  // an empty array, so the two can be told apart.
  auto list = [&](const char* key) -> std::optional<base::json> {
    auto it = dic.find(key);
    if (it == dic.end() || !it->is_array()) return std::nullopt;
    return *it;
  };
  weekStepsArray = list("weekStepsArray");
  weekSleepArray = list("weekSleepArray");
  weekGoalsArray = list("weekGoalsArray");
  weekStepsNum = floatNumber(dic, "weekStepsNum");
  weekDistanceNum = floatNumber(dic, "weekDistanceNum");
  weekCaloriesNum = floatNumber(dic, "weekCaloriesNum");
  averageSleepTime = floatNumber(dic, "averageSleepTime");
  lastSleepTime = floatNumber(dic, "lastSleepTime");
  earlyWakeTime = floatNumber(dic, "earlyWakeTime");
  // Each tab model takes its type and then the left, middle and right values. They are copies, so
  // the tab models must be built after the numbers above are read, and a later change to those
  // numbers does not reach them.
  stepsModel = KVWeekDetailTabModel{0, weekStepsNum, weekDistanceNum, weekCaloriesNum};
  sleepModel = KVWeekDetailTabModel{1, averageSleepTime, lastSleepTime, earlyWakeTime};
}

// Clears lists, numbers and tab models but leaves type and dataDate as they are.
void KVWeekModel::nullData() {
  weekStepsArray.reset();
  weekSleepArray.reset();
  weekGoalsArray.reset();
  weekStepsNum = weekDistanceNum = weekCaloriesNum = averageSleepTime = lastSleepTime = earlyWakeTime = 0;
  stepsModel = KVWeekDetailTabModel{0, 0, 0, 0};
  sleepModel = KVWeekDetailTabModel{1, 0, 0, 0};
}
