/*
 * Gathers today's activity from the band data, the phone's run store, the goal observer and the
 * energy events into one list of timeline rows, and passes totals and goals to the delegate. A
 * rebuild runs in a fixed order: rows with a time are collected, then sorted, and only then are
 * the greeting and prompts appended, so these stay at the bottom. The list is a member that the
 * helper methods extend in place, and the delegate receives a reference to it. The login check is
 * one callback shared by the whole process and guarded by a mutex.
 */
#include "activity/ActivityLogic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "activity/KVReachGoalObserver.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "base/Localization.h"
#include "base/SharedInstance.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "discovery/KVDiscoveryDataManager.h"
#include "energy/TLEnergyCenter.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVActivityfeedsGreetings.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "sport/KVSportTrackStore.h"
#include "sport/KVSportUnitsTool.h"

namespace {

struct LoginReader {
  std::mutex mutex;  // guards isLogin
  std::function<bool()> isLogin;
};

// The reader is created on first use and never deleted here, so it stays usable during shutdown.
// Its reset hook clears the callback, after which isLogin() answers false.
LoginReader& loginReader() {
  static auto* reader = base::withResetHook(new LoginReader, [] { ActivityLogic::setLoginReader(nullptr); });
  return *reader;
}

bool isLogin() {
  std::function<bool()> read;
  {
    // The callback is copied under the lock and called after it is released. The mutex is not
    // recursive, so a callback that itself called setLoginReader would otherwise deadlock.
    std::lock_guard lock(loginReader().mutex);
    read = loginReader().isLogin;
  }
  return read && read();
}

// A value of a day list's entry as a whole number: missing or non-numeric
// reads 0, fractions are cut toward zero.
int64_t integerOf(const base::json& entry, const char* key) {
  auto found = entry.find(key);
  if (found == entry.end() || !found->is_number()) return 0;
  if (found->is_number_integer()) return found->get<int64_t>();
  if (found->is_number_unsigned()) {
    uint64_t value = found->get<uint64_t>();
    return value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                              : static_cast<int64_t>(value);
  }
  // Used here for its clamping, whatever the unit: casting a double outside the 64-bit range is
  // undefined. For example 12.9 gives 12 and 1e300 gives the largest int64_t.
  return truncatedMetres(found->get<double>());
}

float minutesIntoDay(base::Date date) {
  // Seconds survive as a fraction, so 07:30:30 on a day without a clock change gives 450.5. That
  // lets missions within the same minute still sort by time.
  return static_cast<float>((date.timeIntervalSince1970() - base::Calendar::startOfDay(date).timeIntervalSince1970()) /
                            60.0);
}

// Today's phone runs, newest first.
std::vector<KVSportRunSummaryItem> phoneRunsToday() {
  // The clock is read once, so both ends of the range belong to the same day even when midnight
  // passes during the call.
  const base::Date now = platform::Clock::current().now();
  // The store is queried by track id, which is the run's start in whole seconds since 1970; the
  // day's bounds are therefore floored to seconds too.
  const auto midnight = static_cast<int64_t>(std::floor(base::Calendar::startOfDay(now).timeIntervalSince1970()));
  const auto until = static_cast<int64_t>(std::floor(now.timeIntervalSince1970()));
  return KVSportTrackStore().fetchSummaryItemsFromTrackIdToTrackIdSource(midnight, until, KVSportPhoneRunSource);
}

// The greeting of a weekday, 1 Sunday to 7 Saturday.
std::string weekdayGreeting(int weekday) {
  switch (weekday) {
    case 2:
      return base::localized("Welcome_Monday");
    case 3:
      return base::localized("Welcome_Tuesday");
    case 4:
      return base::localized("Welcome_Wednsday");
    case 5:
      return base::localized("Welcome_Thursday");
    case 6:
      return base::localized("Welcome_Friday");
    case 7:
      return base::localized("Welcome_Saturday");
    // Takes Sunday (1) and also any number outside 1 to 7, so a text is returned in every case.
    default:
      return base::localized("Welcome_Sunday");
  }
}

// The first shop entry of the discovery data, as a copy. Absent data, a list holding another kind
// of item and an empty list all give nullopt, so callers have a single case to handle.
std::optional<KVDiscoveryShopItem> firstShopItem() {
  std::optional<KVDiscoveryList> list =
      KVDiscoveryDataManager::shareInstance().getRecoveryDataConfigWithKey(ActivityLogic::kShopListKey);
  if (!list) return std::nullopt;
  const auto* shops = std::get_if<std::vector<KVDiscoveryShopItem>>(&*list);
  if (!shops || shops->empty()) return std::nullopt;
  return shops->front();
}

}  // namespace

void ActivityLogic::setLoginReader(std::function<bool()> isLogin) {
  std::lock_guard lock(loginReader().mutex);
  loginReader().isLogin = std::move(isLogin);
}

ActivityLogic::ActivityLogic(std::weak_ptr<ActivitiyLogicDelegate> delegate) : delegate_(std::move(delegate)) {}

void ActivityLogic::reloadActivityData() {
  reloadTimeLineActivityData();
  // Unlike the timeline, the totals and the circle are not tied to the login and are handed over
  // while signed out as well.
  reloadTodayTotalActivity();
  reloadBigCircleActivity();
}

void ActivityLogic::reloadTimeLineActivityData() {
  // Cleared before the login check, so a signed-out user's list is empty even though the delegate
  // is not called.
  timeLineArr_.clear();
  if (!isLogin()) return;
  auto data = KVBandDataManager::shared();
  // Reported ahead of the build because appendMissions reads today's events further down. The
  // comparison is strict: 420 minutes do not count, 421 do.
  if (data->sleepTimeLastNight() > kLongSleepMinutes) TLEnergyEventManager::eventFinished(kLongSleepMission);
  // The callback captures a bare this and refers to the member list, which relies on the final
  // argument: it has to run before this method returns.
  data->timelineOnDayWithCallbackIsSynchronous(
      platform::Clock::current().now(),
      [this](int64_t /*code*/, const std::optional<base::json>& items, const std::string& /*message*/) {
        timeLineArr_.clear();
        // Without band data the rebuild goes on, and the list then consists of the rows from the
        // other sources.
        if (items) timeLineArr_ = itemsOfTimeline(*items);
        if (KVAPPLanguage::isSimplifiedChinese()) appendPhoneRuns();
        auto observer = KVReachGoalObserver::shareInstance();
        // A null item means there is no goal row to show. Otherwise the observer's own item is
        // shared, not copied, so it must not be altered here.
        if (auto step = observer->timeLineStepReachGoal()) timeLineArr_.push_back(step);
        if (auto burn = observer->timeLineBurnReachGoal()) timeLineArr_.push_back(burn);
        if (TLEnergyCenter::isEnergyEnabled()) appendMissions();
        // Has to follow every timed row and precede fillWelcomeInfo: text rows keep timeStart 0
        // and would be sorted in as if they happened at midnight.
        timeLineArr_ = sortOutModelArray(timeLineArr_, KVBandInfo::defaultBandInfo()->hasBindedBand());
        fillWelcomeInfo();
        if (auto delegate = delegate_.lock()) delegate->reloadTimeLineData(timeLineArr_);
      },
      true);
}

void ActivityLogic::reloadTodayTotalActivity() {
  auto data = KVBandDataManager::shared();
  const int64_t sleep = data->sleepTimeLastNight();
  const int64_t distance = data->distanceToday();
  const int64_t calories = data->caloriesToday();
  if (auto delegate = delegate_.lock()) delegate->reloadTodaySleepStepDistanceCal(sleep, distance, calories);
}

void ActivityLogic::reloadBigCircleActivity() {
  auto data = KVBandDataManager::shared();
  const int64_t steps = data->stepsToday();
  // The circle's step goal is the band configuration's, while the goal-reached
  // rows use the goal history's; the two may differ.
  const int64_t stepGoal = KVBandInfo::defaultBandInfo()->getCurrentGoal();
  const int64_t calories = data->caloriesToday();
  const int64_t calorieGoal = KVUserGoalHandler::consumptionGoalOnDate(platform::Clock::current().now());
  // The delegate is locked once for both calls, so it cannot disappear between the steps and the
  // calories.
  if (auto delegate = delegate_.lock()) {
    delegate->reloadStepsTargetSteps(steps, stepGoal);
    delegate->reloadCalorieTargetcalorie(calories, calorieGoal);
  }
}

int64_t ActivityLogic::rundistenceToday() {
  int64_t metres = 0;
  for (const KVSportRunSummaryItem& run : phoneRunsToday()) metres += run.dis;
  // Nothing here remembers an earlier report, so each call above the threshold reports the mission
  // again.
  if (metres > kRunMissionMetres) TLEnergyEventManager::eventFinished(kRunMission);
  return metres;
}

std::vector<ActivityTimelineItem> ActivityLogic::itemsOfTimeline(const base::json& list) {
  std::vector<ActivityTimelineItem> items;
  if (!list.is_array()) return items;
  for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
    if (!entry->is_object()) continue;
    auto type = entry->find("type");
    if (type == entry->end() || !type->is_string()) continue;
    // get_ref throws on a type mismatch, so the string check above has to come first.
    const std::string& kind = type->get_ref<const std::string&>();
    if (kind == "sleepCount" || kind == "sleepSummary") {
      auto sleep = std::make_shared<ActivitySleeps>();
      sleep->sleepTime = integerOf(*entry, "sleepAllTime");
      sleep->sleepDeepTime = integerOf(*entry, "deepSleepTime");
      sleep->sleepLightTime = integerOf(*entry, "lightSleepTime");
      items.push_back(sleep);
    } else if (kind == "walkSummary") {
      auto walk = std::make_shared<ActivitySteps>();
      walk->walkStepCount = integerOf(*entry, "stepsNum");
      // The value is cut to whole metres before it becomes a double: 812.7 is stored as 812.0.
      walk->walkDistance = static_cast<double>(integerOf(*entry, "distanceNum"));
      walk->walkCalories = integerOf(*entry, "caloriesNum");
      items.push_back(walk);
    } else if (kind == "runSummary") {
      auto run = std::make_shared<ActivityRunWithBand>();
      run->runDistance = static_cast<double>(integerOf(*entry, "distanceNum"));
      run->runCalories = integerOf(*entry, "caloriesNum");
      run->runStepCount = integerOf(*entry, "stepsNum");
      items.push_back(run);
    } else {
      // Skips the two assignments below. Without this, an unknown type would overwrite the times
      // of the previous row, or call back() on an empty vector.
      continue;
    }
    items.back()->timeStart = static_cast<float>(integerOf(*entry, "startTime"));
    items.back()->timeEnd = static_cast<float>(integerOf(*entry, "endTime"));
  }
  return items;
}

std::vector<ActivityTimelineItem> ActivityLogic::sortOutModelArray(const std::vector<ActivityTimelineItem>& items,
                                                                   bool hasBindedBand) {
  std::vector<ActivityTimelineItem> ordered;
  // One extra place for the empty sleep item that may be added at the end.
  ordered.reserve(items.size() + 1);
  for (const ActivityTimelineItem& item : items) {
    // Finds the first placed item that starts strictly earlier and inserts before it. Starts 480,
    // 600, 480 become 600, 480, 480 with the two equal ones in arrival order; using <= would
    // reverse them. Items must not be null.
    auto before = std::find_if(ordered.begin(), ordered.end(),
                               [&](const ActivityTimelineItem& placed) { return placed->timeStart < item->timeStart; });
    ordered.insert(before, item);
  }
  // The last sleep item met in arrival order goes first.
  ActivityTimelineItem sleep;
  for (const ActivityTimelineItem& item : items) {
    if (std::dynamic_pointer_cast<ActivitySleeps>(item)) sleep = item;
  }
  if (sleep) {
    // The search compares pointers, not contents, and succeeds because every input item was
    // inserted above. Other sleep items keep their sorted places.
    ordered.erase(std::find(ordered.begin(), ordered.end(), sleep));
    ordered.insert(ordered.begin(), sleep);
  } else if (hasBindedBand) {
    ordered.insert(ordered.begin(), std::make_shared<ActivitySleeps>());
  }
  return ordered;
}

int64_t ActivityLogic::getHourTimeWithTime(double seconds) {
  // Seconds are dropped: 07:05:59 gives 7 × 60 + 5 = 425.
  base::DateComponents c = base::Calendar::components(base::Date{seconds});
  return c.hour * 60 + c.minute;
}

std::shared_ptr<ActivitySingleWord> ActivityLogic::createSingleWord(const std::string& word) {
  auto item = std::make_shared<ActivitySingleWord>();
  item->word = word;
  return item;
}

bool ActivityLogic::isUseAppFirstTime() {
  const auto created = static_cast<double>(KVUserInfo::defaultUserInfo()->getUserCreateTime());
  const base::Date today = base::Calendar::startOfDay(platform::Clock::current().now());
  // Calendar days are compared, not elapsed time: an account created at 23:50 is no longer on its
  // first day at 00:10.
  return base::Calendar::startOfDay(base::Date{created}).timeIntervalSince1970() == today.timeIntervalSince1970();
}

void ActivityLogic::appendPhoneRuns() {
  const bool miles = KVUserInfo::defaultUserInfo()->getUserDistanceUnit() == KVDistanceUnit::mile;
  // The pace formatter is given no unit, so the unit has to be set before the loop formats the
  // first run.
  KVSportUnitsTool::setupUnitType(miles ? KVSportUnitsTool::kUnitMile : 0);
  for (const KVSportRunSummaryItem& summary : phoneRunsToday()) {
    auto run = std::make_shared<ActivityRunWithGPS>();
    run->paceStr = KVSportUnitsTool::paceStringByAveragePace(summary.avg_pace);
    run->runCalories = summary.calorie;
    run->runDistance = summary.dis;
    // The track id doubles as the start time. Both ends are turned into minutes of the day, the
    // scale the sort compares.
    run->timeStart = static_cast<float>(getHourTimeWithTime(static_cast<double>(summary.trackId)));
    run->timeEnd = static_cast<float>(getHourTimeWithTime(static_cast<double>(summary.end_time)));
    run->trackID = std::to_string(summary.trackId);
    run->source = summary.source.value_or("");
    timeLineArr_.push_back(run);
  }
}

void ActivityLogic::appendMissions() {
  for (const TLEnergyEvent& event : TLEnergyEventManager::localEventsToday()) {
    auto mission = std::make_shared<ActivityEventFinish>();
    mission->event = event;
    // An event without a time keeps timeStart 0 and is sorted as if it happened at midnight.
    if (event.standardEventTime) mission->timeStart = minutesIntoDay(*event.standardEventTime);
    timeLineArr_.push_back(mission);
  }
}

void ActivityLogic::fillWelcomeInfo() {
  const bool firstDay = isUseAppFirstTime();
  if (firstDay) {
    auto word = createSingleWord(base::localized("status_betterMan"));
    word->setIconName("state_timeline_pic_newday");
    timeLineArr_.push_back(word);
  } else {
    const int weekday = base::Calendar::components(platform::Clock::current().now()).weekday;
    std::string text = weekdayGreeting(weekday);
    // An online greeting, when there is one, replaces the weekday text; the icon and detail image
    // stay the same.
    if (std::optional<std::string> greeting = KVActivityfeedsGreetings::OnlineGreetings()) text = *greeting;
    auto word = createSingleWord(text);
    word->setIconName("state_index_newsay_icon");
    word->detailImageName = "state_timeline_pic_newday";
    timeLineArr_.push_back(word);
  }
  // The prompts need both conditions: the account's first day and no record of a peripheral.
  if (!firstDay || KVBindPeripheralList::defaultPeripheralList()->lastUpdatePeriphralRecord()) return;
  if (KVAPPLanguage::isSimplifiedChinese()) {
    auto band = createSingleWord(base::localized("status_band"));
    band->setIconName("state_index_band_icon");
    // Without a shop item the row is still added, with its link title and URL left empty.
    if (std::optional<KVDiscoveryShopItem> shop = firstShopItem()) {
      band->wordLinkTitle = shop->shoppingName.value_or("");
      band->wordLinkURL = shop->jumpUrl.value_or("");
    }
    timeLineArr_.push_back(band);
  }
  auto guide = createSingleWord(base::localized("status_bind_guide"));
  guide->wordLinkURL = kBindGuideURL;
  guide->setIconName("me_binding_icon");
  timeLineArr_.push_back(guide);
}
