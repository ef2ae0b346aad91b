/*
 * Turns the dictionary of one day into a read-only model, or into an empty one that tells why
 * there is no data. For a past day the step buckets are first completed with filler hours, and the
 * step and consumption models are built from that completed list. The sleep scores pick one kind
 * of advice, and the row found for it is shared by the sleep, step and consumption models. The
 * scores must therefore be read before the advice is looked up.
 */
#include "activity/KVDayModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "platform/Clock.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"

namespace {

// A number of the dictionary as the platform reads it: a 32-bit float kept as a double;
// 0 when missing, no number or not finite.
double numberOf(const base::json& dic, const char* key) {
  auto it = dic.find(key);
  if (it == dic.end() || !it->is_number()) return 0;
  // Going through a float costs precision: 16777217 comes back as 16777216. A number too large for
  // a float becomes infinite and reads 0.
  const float value = static_cast<float>(it->get<double>());
  return std::isfinite(value) ? static_cast<double>(value) : 0;
}

// A bucket's minute as a whole number within what a day can hold, so that a minute out of
// range still gives a bounded filler count.
int64_t minuteOf(const base::json& bucket, const char* key) {
  double value = bucket.is_object() ? numberOf(bucket, key) : 0;
  // Two days either way. The clamp runs before the cast, so a huge value cannot overflow the
  // integer.
  return static_cast<int64_t>(std::clamp(value, -2880.0, 2880.0));
}

// Compares calendar fields, so two times on the same date match however far apart they are.
bool sameCalendarDay(base::Date a, base::Date b) {
  const base::DateComponents x = base::Calendar::components(a), y = base::Calendar::components(b);
  return x.year == y.year && x.month == y.month && x.day == y.day;
}

base::json bucket(int64_t start, int64_t stop, const base::json& steps, double calories) {
  return {{"startTime", start}, {"stopTime", stop}, {"stepsNum", steps}, {"calories", calories}};
}

}  // namespace

// Walks the buckets in order and tracks the last covered minute in prevStop, adding hour-long
// fillers before, between and after them. It expects buckets sorted by start.
base::json KVDayModel::completedSteps(const base::json& buckets, double basalCalories, base::Date day, base::Date now) {
  // Today stays as it is, because filling runs to minute 1439 and would add hours that have yet to
  // come.
  if (sameCalendarDay(day, now) || !buckets.is_array() || buckets.empty()) return buckets;
  // 24 buckets with calories in the first are taken as already complete.
  if (buckets.size() == 24 && buckets[0].is_object() && numberOf(buckets[0], "calories") > 0) return buckets;

  // The basal share of an hour, cut to a whole number: 1500 / 24 = 62.5 gives 62.
  const double hourly = std::isfinite(basalCalories) ? std::trunc(basalCalories / 24) : 0;
  int fillers = 0;
  base::json out = base::json::array();
  // Inserts up to `count` fillers, each an hour from `from` on.
  auto addFillers = [&](int64_t count, int64_t from) {
    // The fillers count lives outside the lambda, so kMaxFillers limits the whole day and not one
    // gap.
    for (int64_t i = 0; i < count && fillers < kMaxFillers; ++i, ++fillers) {
      out.push_back(bucket(from + 60 * i, from + 60 * i + 59, 0, hourly));
    }
  };
  int64_t prevStop = 0;
  for (size_t index = 0; index < buckets.size(); ++index) {
    const base::json& given = buckets[index];
    const int64_t start = minuteOf(given, "startTime");
    const bool noCalories = !given.is_object() || numberOf(given, "calories") == 0;
    // A first bucket at 420 gets seven fillers for 0 to 419 and sets prevStop to 419, so the gap
    // test below finds nothing more to fill.
    if (index == 0 && start > 0) {
      const int64_t hours = start / 60;
      addFillers(hours, 0);
      prevStop = 60 * hours - 1;
    }
    base::json kept = given;
    // A bucket with no calories, or with 0, gets the basal share, while an entry that is no object
    // is kept unchanged.
    if (noCalories && given.is_object()) kept["calories"] = hourly;
    if (start - prevStop > 1) {
      // With prevStop 479 and a start at 600, 120 / 60 gives two fillers, 480 to 539 and 540 to
      // 599. prevStop then moves on by three hours to 659, the end of the bucket's own hour.
      const int64_t gaps = (start - prevStop - 1) / 60;
      addFillers(gaps, prevStop + 1);
      // The bucket is taken to fill the hour after the fillers. A bucket off the hour
      // (say 30-89) thus leaves the next filler overlapping it (60-119), as the band's
      // stored days have always been completed.
      prevStop += 60 * (gaps + 1);
    } else {
      prevStop = minuteOf(given, "stopTime");
    }
    out.push_back(std::move(kept));
  }
  // Fills whole hours up to midnight: prevStop 1319 gives two fillers, 1320 to 1379 and 1380 to
  // 1439. A rest shorter than an hour stays open.
  if (prevStop != 1439 && prevStop < 1439) addFillers((1439 - prevStop) / 60, prevStop + 1);
  return out;
}

std::shared_ptr<const KVDayModel> KVDayModel::initWithDicWithTypeWithDataDate(const std::optional<base::json>& dic,
                                                                              int64_t type,
                                                                              std::optional<base::Date> dataDate) {
  auto made = std::make_shared<KVDayModel>();
  // Data needs both an object and a date; if either is missing, the model falls through and is
  // marked as having no data.
  if (type == KVDetailModelTypeData && dic && dic->is_object() && dataDate) {
    made->initDataWithDic(*dic, *dataDate);
    return made;
  }
  // Clears the date too, so the date is set only afterwards.
  made->nullData();
  if (type == KVDetailModelTypeData || type == KVDetailModelTypeNoData || type == KVDetailModelTypeFailed) {
    made->type = type == KVDetailModelTypeData ? KVDetailModelTypeNoData : type;
    made->dataDate = dataDate;
    return made;
  }
  // Other type values count as loading, and the model then carries no date.
  made->type = KVDetailModelTypeLoading;
  return made;
}

// Leaves type alone; the caller sets it.
void KVDayModel::nullData() {
  dataDate.reset();
  stepsArray = base::json::array();
  sleepArray = base::json::array();
  dayStepsNum = targetStepsNum = distanceNum = caloriesNum = 0;
  walkCaloriesNum = runCaloriesNum = basalCaloriesNum = 0;
  sleepStartTime = sleepStopTime = sleepAllTime = deepSleepTime = lightSleepTime = 0;
  awakeTime = sleepQualityIndex = 0;
  sleepDurationScore = sleepStartScore = deepSleepRatioScore = awakeDurationScore = 0;
  awakeNumScore = remRatioScore = questionaireScore = 0;
  dayDetailStepModel.reset();
  dayDetailConsumeModel.reset();
  dayDetailSleepModel.reset();
  fillerCount = 0;
}

void KVDayModel::initDataWithDic(const base::json& dic, base::Date date) {
  dataDate = date;
  type = KVDetailModelTypeData;
  // Read ahead of the other numbers because completing the steps needs it.
  basalCaloriesNum = numberOf(dic, "basalCaloriesNum");
  const base::json given = dic.contains("stepsArray") ? dic["stepsArray"] : base::json::array();
  stepsArray = completedSteps(given, basalCaloriesNum, date, platform::Clock::current().now());
  if (stepsArray.is_array() && given.is_array()) {
    // Stays 0 when the buckets were returned unchanged.
    fillerCount = static_cast<int>(stepsArray.size()) - static_cast<int>(given.size());
  }
  sleepArray = dic.contains("sleepArray") && dic["sleepArray"].is_array() ? dic["sleepArray"] : base::json::array();
  dayStepsNum = numberOf(dic, "dayStepsNum");
  targetStepsNum = numberOf(dic, "targetStepsNum");
  distanceNum = numberOf(dic, "distanceNum");
  caloriesNum = numberOf(dic, "caloriesNum");
  walkCaloriesNum = numberOf(dic, "walkCaloriesNum");
  runCaloriesNum = numberOf(dic, "runCaloriesNum");
  sleepStartTime = numberOf(dic, "sleepStartTime");
  sleepStopTime = numberOf(dic, "sleepStopTime");
  sleepAllTime = numberOf(dic, "sleepAllTime");
  deepSleepTime = numberOf(dic, "deepSleepTime");
  lightSleepTime = numberOf(dic, "lightSleepTime");
  // Filled from the key "awakeCount", so field and key differ in name.
  awakeTime = numberOf(dic, "awakeCount");
  sleepQualityIndex = numberOf(dic, "sleepQualityIndex");
  sleepDurationScore = numberOf(dic, "sleepDurationScore");
  sleepStartScore = numberOf(dic, "sleepStartScore");
  deepSleepRatioScore = numberOf(dic, "deepSleepRatioScore");
  awakeDurationScore = numberOf(dic, "awakeDurationScore");
  awakeNumScore = numberOf(dic, "awakeNumScore");
  remRatioScore = numberOf(dic, "remRatioScore");
  questionaireScore = numberOf(dic, "questionaireScore");

  std::shared_ptr<const KVSuggestionLogicModel> row;
  // row stays null when no advice is found, and the three models below are then given that null.
  if (auto tips = KVDayDetailSuggestPercentDispose::kvgetDayDetailSuggestionWithDateWithMertric(
          date, getBadSleepMetricType())) {
    row = std::make_shared<const KVSuggestionLogicModel>(std::move(*tips));
  }
  dayDetailSleepModel = KVDayDetailSleepModel::initDataWithSleepDictionaryWithModel(dic, row);
  dayDetailStepModel =
      KVDayDetailStepModel::initStepArrayWithTotalStepsWithDateWithModel(stepsArray, dayStepsNum, date, row);
  dayDetailConsumeModel = KVDayDetailConsumeModel::initConsumeArrayWithTotalConsumeWithBaseConsumeWithDateWithModel(
      stepsArray, caloriesNum, basalCaloriesNum, date, row);
}

// The first low score wins, with sleep duration ahead of the rest. A low duration score with 350
// minutes gives 1, with 600 gives 2, and with 480 gives 0 without looking at the other scores. A
// day with no sleep numbers reads all zeros and gives 1.
int64_t KVDayModel::getBadSleepMetricType() const {
  if (sleepDurationScore < 15) {
    if (sleepAllTime / 60 < 6) return 1;
    if (sleepAllTime / 60 >= 10) return 2;
    return 0;
  }
  if (sleepStartScore < 10) return 3;
  if (awakeDurationScore < 10) return 4;
  if (deepSleepRatioScore < 3) return 5;
  return 0;
}

std::shared_ptr<const KVDayModel> makeDayModel(const std::optional<base::json>& dict, int64_t type, base::Date date) {
  return KVDayModel::initWithDicWithTypeWithDataDate(dict, type, date);
}

std::function<void(const std::optional<base::json>&, int64_t, base::Date)> dayModelCallback(
    std::function<void(std::shared_ptr<const KVDayModel>)> onModel) {
  // The returned function owns onModel, so it may outlive the caller. With an empty onModel no
  // model is built.
  return [onModel = std::move(onModel)](const std::optional<base::json>& dict, int64_t type, base::Date date) {
    if (onModel) onModel(makeDayModel(dict, type, date));
  };
}
