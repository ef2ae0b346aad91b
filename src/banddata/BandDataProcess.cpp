#include "banddata/BandDataProcess.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "analysis/ActivityMonitor.h"
#include "analysis/BandMonitor.h"
#include "analysis/PersonInfo.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/KVDayGoalSource.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "foundation/LogMask.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"

namespace banddata {

namespace {

constexpr int32_t kHourlyBucket = 60;
constexpr const char* kErrorDomain = "banddata.analysis";

int32_t toInt32(double value) {
  double t = std::trunc(value);
  if (!(t > INT32_MIN)) return INT32_MIN;
  if (!(t < INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(t);
}

int64_t toInt64(double value) {
  double t = std::trunc(value);
  if (!(t > -9.2e18)) return INT64_MIN;
  if (!(t < 9.2e18)) return INT64_MAX;
  return static_cast<int64_t>(t);
}

// A neighbour that is not a whole day does not line up with today's minutes.
std::span<const uint8_t> wholeDayOrAbsent(std::span<const uint8_t> day) {
  return day.size() == kDayBytes ? day : std::span<const uint8_t>();
}

// A debug line's text, put together directly: a day's analysis writes
// dozens of them. Numbers print as "%d" prints 32-bit values and "%@" prints
// whole numbers.
class LineText {
 public:
  explicit LineText(std::string_view text) : text_(&own_) {
    own_.reserve(text.size() + 64);
    own_ += text;
  }
  // Written into `buffer`, whose memory is kept from the line before.
  LineText(std::string& buffer, std::string_view text) : text_(&buffer) { buffer.assign(text); }
  LineText(const LineText&) = delete;
  LineText& operator=(const LineText&) = delete;

  LineText& operator()(std::string_view text) {
    *text_ += text;
    return *this;
  }
  LineText& operator()(int64_t value) {
    char digits[24];
    auto written = std::to_chars(digits, digits + sizeof digits, value);
    text_->append(digits, static_cast<size_t>(written.ptr - digits));
    return *this;
  }
  const std::string& text() const { return *text_; }

 private:
  std::string own_;
  std::string* text_;
};

// KVDBG for the lines every analysed day writes: the caller's part of the
// line ("{file:line function} => ") is made once per line of code, and the
// appends of LineText given as the argument follow it, in a buffer of that
// line of code which keeps its memory from one day to the next.
#define DAY_DBG(...)                                                                                           \
  do {                                                                                                         \
    static const std::string dayDbgCaller = ::KVLogCallerMessage(__FILE__, __LINE__, __PRETTY_FUNCTION__, ""); \
    static thread_local std::string dayDbgLine;                                                                \
    ::KVLogger::dbg(::banddata::LineText(dayDbgLine, dayDbgCaller) __VA_ARGS__.text());                        \
  } while (false)

// What KVLogger::dump prints for the record's figures (members in key
// order, texts quoted as they are), without building the value first.
std::string describeRecord(const KVBandDataModel& record) {
  auto flag = [](bool value) { return value ? "true" : "false"; };
  const int64_t minuteBytes = record.dataOfBand ? static_cast<int64_t>(record.dataOfBand->raw().size()) : -1;
  return LineText("{\n  \"date\" : \"")(record.dateText())("\",\n  \"deviceid\" : \"")(
             foundation::maskedIdentity(record.deviceid))("\",\n  \"hasSummary\" : ")(
             flag(record.summaryOfBand.has_value()))(",\n  \"hkUnsynced\" : ")(flag(record.hkUnsynced))(
             ",\n  \"minuteBytes\" : ")(minuteBytes)(",\n  \"newDataEndIndex\" : ")(record.newDataEndIndex)(
             ",\n  \"newDataStartIndex\" : ")(record.newDataStartIndex)(",\n  \"qqHealthState\" : ")(
             record.qqHealthState)(",\n  \"source\" : ")(record.source)(",\n  \"state\" : ")(record.state)("\n}")
      .text();
}

void logResults(const SleepResult& sleep, const ActivityResult& activity) {
  DAY_DBG(("start Sleep: ")(sleep.sleepStart));
  DAY_DBG(("stop Sleep: ")(sleep.sleepStop));
  DAY_DBG(("has Sleep: ")(sleep.hasSleep));
  for (const SleepStageNode& node : sleep.stages) {
    DAY_DBG(("sleep stage: start = ")(node.start)(", stop = ")(node.end)(", mode = ")(node.mode));
  }
  DAY_DBG(("[******DATA PROCESS******]steps: ")(activity.steps));
  DAY_DBG(("walktime: ")(activity.walkMinutes));
  DAY_DBG(("runtime: ")(activity.runMinutes));
  for (const ActivitySegment& segment : activity.segments) {
    DAY_DBG(("active list: start = ")(segment.start)(", stop = ")(segment.end)(", mode = ")(segment.kind)(", flag = ")(
        int64_t{0})(", distance = ")(segment.distance));
  }
  for (const HourlyActivity& hour : activity.hourly) {
    DAY_DBG(("stage steps: hour = ")(hour.hour)(", steps = ")(hour.steps));
  }
}

void writeSleep(KVBandSummary& summary, const SleepResult& sleep) {
  // Without a night found, the figures of an earlier analysis stay.
  if (sleep.hasSleep != 0) {
    summary.sleepStart = sleep.sleepStart;
    summary.sleepStop = sleep.sleepStop;
    summary.sleepAwakeCount = sleep.awakeMinutes;
    summary.sleepDeepCount = sleep.deepMinutes;
    summary.sleepLightCount = sleep.lightMinutes;
    summary.sleepQualityIndex = sleep.qualityIndex;
    summary.sleepDurationScore = sleep.durationScore;
    summary.sleepStartScore = sleep.startScore;
    summary.deepSleepRatioScore = sleep.deepRatioScore;
    summary.awakeDurationScore = sleep.awakeDurationScore;
    summary.awakeNumScore = sleep.awakeNumScore;
    summary.remRatioScore = sleep.remRatioScore;
    summary.questionaireScore = sleep.questionaireScore;
  }
  std::vector<KVSleepStage> stages;
  for (const SleepStageNode& node : sleep.stages) {
    if (node.mode != MinuteMode::kLightSleep && node.mode != MinuteMode::kDeepSleep) continue;
    // The library counts today's midnight as minute 1440.
    KVSleepStage stage = KVSleepStage::initWithStartEndIsDeep(
        node.start - int64_t{kMinutesPerDay}, node.end - int64_t{kMinutesPerDay}, node.mode == MinuteMode::kDeepSleep);
    // A stage already written to the health store is the same sample only
    // when it has the same bounds and kind; a shifted list must not pass
    // marks to the wrong stages.
    for (const KVSleepStage& previous : summary.sleepStages) {
      if (previous.startTime == stage.startTime && previous.endTime == stage.endTime &&
          previous.isDeepSleep == stage.isDeepSleep) {
        stage.hkSynced = previous.hkSynced;
        break;
      }
    }
    stages.push_back(stage);
  }
  summary.sleepStages = std::move(stages);
  summary.sleepSections.clear();
}

void writeStepStages(KVBandSummary& summary, const ActivityResult& activity, bool today,
                     const base::DateComponents& now) {
  int32_t lastHour = today ? now.hour : 23;
  std::vector<KVStepStage> stages;
  // With invalid data the library gives no hourly records; none are read then.
  for (int32_t h = 0; h <= lastHour && h < static_cast<int32_t>(activity.hourly.size()); ++h) {
    const HourlyActivity& hour = activity.hourly[static_cast<size_t>(h)];
    double calories = hour.calories;
    if (today && h == lastHour) calories *= static_cast<double>(static_cast<float>(now.minute) / 60.0f);
    KVStepStage stage = KVStepStage::initWithStartEndStepsCalories(int64_t{60} * h, int64_t{60} * h + 59, hour.steps,
                                                                   toInt64(calories));
    for (const KVStepStage& previous : summary.stepStages) {
      if (previous.startTime == stage.startTime) {
        stage.hkSynced = previous.hkSynced;
        break;
      }
    }
    stages.push_back(stage);
  }
  summary.stepStages = std::move(stages);
}

void writeActiveStages(KVBandSummary& summary, const ActivityResult& activity, const std::string& day) {
  std::vector<KVActiveStage> stages;
  for (const ActivitySegment& segment : activity.segments) {
    int64_t calories = int64_t{segment.activityCalories} + segment.activeBasal + segment.restBasal;
    KVActiveStage stage = KVActiveStage::initWithStartEndStepsDistanceCaloriesIsRun(
        segment.start, segment.end, segment.steps, segment.distance, calories, segment.kind == ActivitySegment::kRun);
    DAY_DBG((day)(" active:")(stage.startTime)("-")(stage.endTime)(" ")(stage.stepCount));
    stages.push_back(stage);
  }
  summary.activeStages = std::move(stages);
}

// The profile saves of this thread's open batches.
struct PendingProfileSave {
  int batches = 0;
  bool due = false;
};
thread_local PendingProfileSave pendingProfileSave;

void writeProfile(KVUserInfo& profile) {
  if (!profile.saveToFile()) KVDBG("the profile was not saved (no user folder)");
}

void saveProfile(KVUserInfo& profile) {
  if (pendingProfileSave.batches > 0) {
    pendingProfileSave.due = true;
    return;
  }
  writeProfile(profile);
}

}  // namespace

ProfileSaveBatch::ProfileSaveBatch() { ++pendingProfileSave.batches; }

ProfileSaveBatch::~ProfileSaveBatch() {
  if (--pendingProfileSave.batches > 0 || !pendingProfileSave.due) return;
  pendingProfileSave.due = false;
  writeProfile(*KVUserInfo::defaultUserInfo());
}

PersonInfo personFromProfile(int32_t goal) {
  std::shared_ptr<KVUserInfo> profile = KVUserInfo::defaultUserInfo();
  std::string ageText = profile->getUserAge();
  int32_t age = 0;
  std::from_chars(ageText.data(), ageText.data() + ageText.size(), age);
  PersonInfo person;
  person.gender = toInt32(static_cast<double>(profile->getUserGender()));
  person.height = toInt32(profile->getUserHeight());
  person.weight = toInt32(profile->getUserWeight());
  person.age = age;
  person.goal = goal;
  return person;
}

int64_t roundDownToTens(double calories) { return toInt64(calories) / 10 * 10; }

}  // namespace banddata

base::Status new_data_post_process(KVBandDataModel& dayRecord, std::span<const uint8_t> yesterday,
                                   std::span<const uint8_t> today, std::span<const uint8_t> tomorrow) {
  // "%d" prints the low 32 bits.
  auto size = [](std::span<const uint8_t> day) { return static_cast<int32_t>(day.size()); };
  DAY_DBG(("[ALGO PROCESS] yDataSize = ")(size(yesterday))(", tDataSize = ")(size(today))(", toDataSize = ")(
      size(tomorrow)));
  DAY_DBG((banddata::describeRecord(dayRecord)));
  // The library refuses a day that is not whole; running it anyway would
  // write an empty analysis over the day's summary.
  if (today.size() != banddata::kDayBytes) {
    return base::Error{
        banddata::kErrorDomain, 1,
        base::stringWithFormat("day %@ holds %d bytes of minutes, not %d", dayRecord.dateText(),
                               static_cast<int64_t>(today.size()), static_cast<int64_t>(banddata::kDayBytes))};
  }

  int32_t goal = static_cast<int32_t>(KVBandInfo::defaultBandInfo()->getGoalOnDate(dayRecord.date));
  PersonInfo person = banddata::personFromProfile(goal);
  DAY_DBG(("[ALGO PROCESS] persion info: gender = ")(person.gender)(", goal = ")(person.goal)(", height = ")(
      person.height)(", weight = ")(person.weight));

  SleepResult sleep;
  ActivityResult activity;
  {
    BandMonitor monitor;
    monitor.set_data(&person, banddata::kHourlyBucket, banddata::wholeDayOrAbsent(yesterday), today,
                     banddata::wholeDayOrAbsent(tomorrow));
    monitor.run();
    monitor.get_results(sleep, activity);
  }
  banddata::logResults(sleep, activity);

  if (!dayRecord.summaryOfBand) dayRecord.summaryOfBand = KVBandSummary();
  KVBandSummary& summary = *dayRecord.summaryOfBand;
  // The summary is rebuilt in the current layout, whatever layout it was stored in.
  summary.version = KVBandSummary::kCurrentVersion;
  // Today as the calendar day of the one reading of the clock the scaling
  // below uses: the day's text need not be made for it.
  base::DateComponents now = base::Calendar::components(platform::Clock::current().now());
  base::DateComponents day = base::Calendar::components(dayRecord.date);
  bool isToday = day.year == now.year && day.month == now.month && day.day == now.day;

  banddata::writeSleep(summary, sleep);

  summary.stepTotalCount = activity.steps;
  summary.stepDistance = activity.distance;
  summary.runCalories = activity.runCalories;
  summary.walkCalories = activity.walkCalories;
  double basal = activity.basalCalories;
  if (isToday) {
    // Today's basal calories so far: the share of the day that has passed.
    float share = static_cast<float>(now.hour * 60 + now.minute) / 1440.0f;
    basal *= static_cast<double>(share);
  }
  summary.basalCalories = basal;
  summary.totalCalories = basal + (activity.activityCalories + activity.activeBasalCalories);
  summary.stepWalkTime = activity.walkMinutes;
  summary.stepRunTime = activity.runMinutes;
  summary.stepRunDistance = activity.runDistance;
  summary.stepGoal = goal;
  summary.caloriesGoal = static_cast<double>(KVDayGoalSource::current()->consumptionGoalOnDate(dayRecord.date));

  std::shared_ptr<KVUserInfo> profile = KVUserInfo::defaultUserInfo();
  profile->updateDefaultDailyCaloriesGoal(banddata::roundDownToTens(activity.dailyCalories));
  banddata::saveProfile(*profile);

  banddata::writeStepStages(summary, activity, isToday, now);
  banddata::writeActiveStages(summary, activity, dayRecord.dateText());
  return {};
}

void update_default_calories_goal() {
  PersonInfo person = banddata::personFromProfile(0);
  double daily = ActivityMonitor::daily_calories(&person);
  KVUserInfo::defaultUserInfo()->updateDefaultDailyCaloriesGoal(banddata::roundDownToTens(daily));
}
