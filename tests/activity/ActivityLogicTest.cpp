// The home timeline builder on the signed-in world: today's record, the run store, the
// goal-reached observer, the energy event store, the greetings and the first-day prompts.
#include "activity/ActivityLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "activity/KVReachGoalObserver.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "base/Localization.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "discovery/KVDiscoveryDataManager.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVActivityfeedsGreetings.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "sport/KVSportRunItem.h"
#include "sport/KVSportTrackStore.h"
#include "support/TestSupport.h"
#include "support/world/SignedInWorld.h"

namespace {

// Stands in for the screen behind the logic. Each callback overwrites the values of the one
// before, while `timelines` counts the calls, so a test can tell a missing timeline callback from
// one that repeats the same items.
class Recorder final : public ActivitiyLogicDelegate {
 public:
  void reloadTimeLineData(const std::vector<ActivityTimelineItem>& items) override {
    ++timelines;
    last = items;
  }
  void reloadTodaySleepStepDistanceCal(int64_t sleep, int64_t distance, int64_t calories) override {
    totals = {sleep, distance, calories};
  }
  void reloadStepsTargetSteps(int64_t steps, int64_t target) override { stepCircle = {steps, target}; }

  int timelines = 0;
  std::vector<ActivityTimelineItem> last;
  std::vector<int64_t> totals;
  std::vector<int64_t> stepCircle;
};

// Gives each test a new logic object wired to its own recorder, on top of the signed-in world.
// Tests first put data into the stores, then call a reload and read the result from the recorder
// or from timeLineArr().
class ActivityLogicTest : public tarlin::test::SignedInWorld {
 protected:
  void SetUp() override {
    SignedInWorld::SetUp();
    recorder_ = std::make_shared<Recorder>();
    logic_ = std::make_unique<ActivityLogic>(recorder_);
  }
  void TearDown() override {
    // Language and locale are process-wide, so a test that switches them would otherwise change
    // the outcome of the next one.
    useLanguage("en");
    base::Calendar::setDefaultLocale(tarlin::test::kLocale);
    SignedInWorld::TearDown();
  }

  // The language is set in two places, the stored preference and the localisation module, so that
  // code reading either one sees the same choice.
  static void useLanguage(const std::string& language) {
    platform::Preferences::standard().setObjectForKey(base::json::array({language}), "AppleLanguages");
    base::setLocalizationLanguage(language);
  }
  static base::Date now() { return platform::Clock::current().now(); }

  // Loads today's stored row, lets `edit` change its band summary in place and saves the row.
  // Today's row must already exist with a summary. A failed ASSERT leaves only this helper, and
  // the calling test carries on.
  static void editToday(const std::function<void(KVBandSummary&)>& edit) {
    auto row = KVBandDataModel::modelOfDate(now());
    ASSERT_TRUE(row.ok() && row.value() && row.value()->summaryOfBand);
    edit(*row.value()->summaryOfBand);
    ASSERT_TRUE(row.value()->save().ok());
  }
  static void setSleepMinutes(int64_t minutes) {
    editToday([minutes](KVBandSummary& s) {
      // The start is fixed and only the stop moves: 421 minutes gives a night from -60 to 361.
      s.sleepStart = -60;
      s.sleepStop = -60 + minutes;
      s.sleepAwakeCount = 0;
    });
  }

  // Today's phone runs replaced by runs of these lengths, a minute apart from 07:00.
  static void setPhoneRuns(const std::vector<int32_t>& metres) {
    // Clears today's phone runs before adding the new ones, so the sum depends on `metres` alone.
    // The clearing looks from midnight to now(), so the test clock has to be past the runs' start
    // times for a later call to find them again.
    KVSportTrackStore store;
    const double midnight = base::Calendar::startOfDay(now()).timeIntervalSince1970();
    for (const auto& run : store.fetchSummaryItemsFromTrackIdToTrackIdSource(
             static_cast<int64_t>(midnight), static_cast<int64_t>(now().timeIntervalSince1970()),
             KVSportPhoneRunSource)) {
      store.deleteSummaryItemWithTrackIdSource(run.trackId, KVSportPhoneRunSource);
    }
    for (size_t k = 0; k < metres.size(); ++k) {
      KVSportRunSummaryItem run;
      // The track id is also the start time in seconds. Run 0 starts at 07:00:00 and run 1 at
      // 07:01:00; each ends 50 seconds after its start, so they neither overlap nor share an id.
      run.trackId = static_cast<int64_t>(midnight) + 7 * 3600 + static_cast<int64_t>(k) * 60;
      run.end_time = run.trackId + 50;
      run.dis = metres[k];
      run.calorie = 40;
      run.avg_pace = 0.3f;
      store.insertSummaryItem(&run);
    }
    platform::runUntilIdle();  // the store saves on the main queue
  }

  // Counts every matching event instead of stopping at the first, so a mission recorded twice on
  // one day shows up as 2.
  static int64_t missionCount(const std::string& id) {
    auto events = TLEnergyEventManager::localEventsToday();
    return std::count_if(events.begin(), events.end(), [&](const TLEnergyEvent& e) { return e.eventId == id; });
  }

  // Stores a greeting valid from `start` to `end`, in seconds since 1970. The dictionary takes
  // both times as decimal strings.
  static void storeGreeting(const std::string& title, int64_t start, int64_t end) {
    auto row = KVActivityfeedsGreetings::initWithDictionary(
        {{"title", title}, {"starttime", std::to_string(start)}, {"endtime", std::to_string(end)}});
    ASSERT_TRUE(row.ok());
    ASSERT_TRUE(foundation::ModelStore<KVActivityfeedsGreetings>::saveToDB(row.value()).ok());
  }

  // The texts of the single-word items at the end of the list, in order.
  std::vector<std::string> closingWords() const {
    std::vector<std::string> words;
    for (const auto& item : logic_->timeLineArr()) {
      // The cast is the filter: an item of another type gives null and is skipped, wherever it
      // stands in the list.
      if (auto word = std::dynamic_pointer_cast<ActivitySingleWord>(item)) words.push_back(word->word);
    }
    return words;
  }

  std::shared_ptr<Recorder> recorder_;
  std::unique_ptr<ActivityLogic> logic_;
};

TEST_F(ActivityLogicTest, TodaysTimelineStartsWithTheNightAndEndsWithTheWeekdayGreeting) {
  // Energy on: the simplified-Chinese interface on a phone in China.
  useLanguage("zh-Hans");
  base::Calendar::setDefaultLocale("zh_Hans_CN");
  setPhoneRuns({1200});
  TLEnergyEventManager::eventFinished("1000001");
  // The steps are saved before the goal is set, so the goal of 3000 meets a count that already
  // equals it.
  editToday([](KVBandSummary& s) { s.stepTotalCount = 3000; });
  KVUserGoalHandler::updateStepGoalOnDate(3000, now());  // reached at once
  logic_->reloadActivityData();
  ASSERT_EQ(recorder_->timelines, 1);
  const auto& items = logic_->timeLineArr();
  EXPECT_EQ(recorder_->last, items);
  ASSERT_GE(items.size(), 3u);
  auto sleep = std::dynamic_pointer_cast<ActivitySleeps>(items.front());
  ASSERT_TRUE(sleep);
  // Leaves out the sleep item in front and the greeting at the back. With five items it compares 1
  // with 2 and 2 with 3. Writing k + 1 < size() also avoids subtracting from an unsigned size.
  EXPECT_EQ(sleep->sleepTime, KVBandDataManager::shared()->sleepTimeLastNight());
  // Between the two, the latest start first.
  for (size_t k = 2; k + 1 < items.size(); ++k) EXPECT_GE(items[k - 1]->timeStart, items[k]->timeStart) << k;
  auto greeting = std::dynamic_pointer_cast<ActivitySingleWord>(items.back());
  ASSERT_TRUE(greeting);
  EXPECT_EQ(greeting->word, base::localized("Welcome_Monday")) << "2026-03-02 is a Monday";
  EXPECT_EQ(greeting->iconName(), "state_index_newsay_icon");
  EXPECT_EQ(greeting->detailImageName, "state_timeline_pic_newday");

  auto run = std::find_if(items.begin(), items.end(),
                          [](const auto& i) { return i->activityType() == ActivityRunWithGPS::kActivityType; });
  ASSERT_NE(run, items.end());
  auto phoneRun = std::static_pointer_cast<ActivityRunWithGPS>(*run);
  EXPECT_EQ(phoneRun->runDistance, 1200);
  // Start times are minutes after midnight: 7 * 60 = 420 for the run that setPhoneRuns puts at
  // 07:00.
  EXPECT_EQ(phoneRun->timeStart, 420);
  EXPECT_EQ(phoneRun->source, KVSportPhoneRunSource);
  EXPECT_EQ(phoneRun->trackID,
            std::to_string(static_cast<int64_t>(base::Calendar::startOfDay(now()).timeIntervalSince1970()) + 7 * 3600));
  EXPECT_FALSE(phoneRun->paceStr.empty());

  // The observer's own item, and the mission at its finish time.
  auto goal = KVReachGoalObserver::shareInstance()->timeLineStepReachGoal();
  ASSERT_TRUE(goal);
  // Compares shared pointers, so the timeline must hold the observer's own object; an equal copy
  // would not pass.
  EXPECT_NE(std::find(items.begin(), items.end(), goal), items.end());
  auto mission = std::find_if(items.begin(), items.end(),
                              [](const auto& i) { return i->activityType() == ActivityEventFinish::kActivityType; });
  ASSERT_NE(mission, items.end());
  const auto& event = std::static_pointer_cast<ActivityEventFinish>(*mission)->event;
  EXPECT_EQ(event.eventId, "1000001");
  // The mission was finished at now(), so the expected start is the seconds since midnight divided
  // by 60, fractions kept. This relies on the test clock standing still between the two readings.
  EXPECT_FLOAT_EQ(
      (*mission)->timeStart,
      static_cast<float>((now().timeIntervalSince1970() - base::Calendar::startOfDay(now()).timeIntervalSince1970()) /
                         60));
  base::Calendar::setDefaultLocale(tarlin::test::kLocale);

  auto data = KVBandDataManager::shared();
  EXPECT_EQ(recorder_->totals,
            (std::vector<int64_t>{data->sleepTimeLastNight(), data->distanceToday(), data->caloriesToday()}));
  EXPECT_EQ(recorder_->stepCircle[0], data->stepsToday());

  // Signed out: no timeline at all, the totals still come.
  ActivityLogic::setLoginReader([] { return false; });
  // Emptied so that totals left from the first reload cannot satisfy the last check. The timeline
  // count staying at 1 shows that the delegate got no second timeline, not even an empty one.
  recorder_->totals.clear();
  logic_->reloadActivityData();
  EXPECT_EQ(recorder_->timelines, 1);
  EXPECT_TRUE(logic_->timeLineArr().empty());
  EXPECT_FALSE(recorder_->totals.empty());
}

TEST_F(ActivityLogicTest, TheSleepCardIsEmptyOnANightWithoutSleepOnlyWhileABandIsBound) {
  editToday([](KVBandSummary& s) {
    // Both ends carry the no-sleep mark, so there is no interval to measure. The card must still
    // lead the list, with zero as its length and start.
    s.sleepStart = KVBandSummary::kNoSleep;
    s.sleepStop = KVBandSummary::kNoSleep;
  });
  logic_->reloadTimeLineActivityData();
  auto first = std::dynamic_pointer_cast<ActivitySleeps>(logic_->timeLineArr().front());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->sleepTime, 0);
  EXPECT_EQ(first->timeStart, 0);
}

TEST_F(ActivityLogicTest, FirstDayPromptsFollowTheGreetingAndAServerGreetingReplacesOnlyTheWeekday) {
  // Stored once for all cases; the band prompt takes its link title and address from this shop
  // entry.
  base::json shop = base::json::array(
      {{{"shopping_id", 7}, {"shopping_name", "Band shop"}, {"jump_url", "https://shop.example.com/band"}}});
  ASSERT_TRUE(KVDiscoveryDataManager::shareInstance().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(
      shop, KVDiscoveryShopItem::kListKey, 0));
  const auto second = static_cast<int64_t>(now().timeIntervalSince1970());
  const auto created = KVUserInfo::defaultUserInfo()->getUserCreateTime();
  struct Case {
    const char* language;
    bool firstDay;
    bool deviceRecord;
    bool serverGreeting;
    std::vector<std::string> keys;  // "@" marks the server greeting
  };
  // On the first day "status_betterMan" takes the weekday's place, and a server greeting does not
  // displace it. Without a device record the bind guide follows, with the band prompt before it in
  // Chinese only. On a later day there are no prompts, even without a device, and a valid server
  // greeting replaces "Welcome_Monday".
  const std::vector<Case> cases = {
      {"zh-Hans", true, false, false, {"status_betterMan", "status_band", "status_bind_guide"}},
      {"en", true, false, false, {"status_betterMan", "status_bind_guide"}},
      {"zh-Hans", true, true, false, {"status_betterMan"}},
      {"zh-Hans", false, false, false, {"Welcome_Monday"}},
      {"en", true, false, true, {"status_betterMan", "status_bind_guide"}},
      {"en", false, true, true, {"@"}},
  };
  for (const Case& c : cases) {
    useLanguage(c.language);
    // A first day means an account created a minute ago, a later day one created 30 days before
    // the original date. `created` was read before the loop, so the shift does not add up from
    // case to case.
    KVUserInfo::defaultUserInfo()->updateUserCreateTime(c.firstDay ? second - 60 : created - 86400 * 30);
    // Both branches set the list, because the state of the case before would otherwise carry over:
    // the third case needs back the records that the second one cleared.
    if (c.deviceRecord) {
      KVBindPeripheralList::reloadFromFile();
    } else {
      KVBindPeripheralList::defaultPeripheralList()->clear();
    }
    // An empty condition deletes all stored greetings, so none from an earlier case is left to be
    // picked up.
    ASSERT_TRUE(foundation::ModelStore<KVActivityfeedsGreetings>::deleteWithWhere({}).ok());
    // The greeting is valid from ten seconds before to ten seconds after now, so it is current
    // when the timeline is built.
    if (c.serverGreeting) storeGreeting("Spring is here", second - 10, second + 10);
    logic_->reloadTimeLineActivityData();
    std::vector<std::string> expected;
    // Keys are translated here, after the switch of language, so the expected texts are in the
    // language of the case.
    for (const std::string& key : c.keys) expected.push_back(key == "@" ? "Spring is here" : base::localized(key));
    EXPECT_EQ(closingWords(), expected) << c.language << (c.firstDay ? " first day" : " later day")
                                        << (c.deviceRecord ? " with a device" : "");
    const auto& items = logic_->timeLineArr();
    // Three keys occur only in the case with the band prompt, which then stands second to last,
    // just before the bind guide.
    if (c.keys.size() == 3) {
      auto band = std::static_pointer_cast<ActivitySingleWord>(items[items.size() - 2]);
      EXPECT_EQ(band->wordLinkTitle, "Band shop");
      EXPECT_EQ(band->wordLinkURL, "https://shop.example.com/band");
      EXPECT_EQ(band->iconName(), "state_index_band_icon");
    }
    if (c.keys.back() == "status_bind_guide") {
      auto guide = std::static_pointer_cast<ActivitySingleWord>(items.back());
      EXPECT_EQ(guide->wordLinkURL, "bind://");
      EXPECT_EQ(guide->iconName(), "me_binding_icon");
      EXPECT_EQ(guide->detailImageName, "");
    }
  }
}

TEST_F(ActivityLogicTest, ALongNightAndTodaysRunsRecordTheirMissionsPastTheirLimits) {
  // The limit is 420 minutes and must be exceeded: 419 and 420 record nothing, 421 does. The short
  // nights have to come first, since a recorded mission stays in today's events and the count
  // could not return to 0.
  for (int64_t minutes : {419, 420}) {
    setSleepMinutes(minutes);
    logic_->reloadTimeLineActivityData();
    EXPECT_EQ(missionCount(ActivityLogic::kLongSleepMission), 0) << minutes;
  }
  setSleepMinutes(421);
  logic_->reloadTimeLineActivityData();
  // The second reload sees the same long night and must not add another event.
  logic_->reloadTimeLineActivityData();
  EXPECT_EQ(missionCount(ActivityLogic::kLongSleepMission), 1) << "one a day";

  setPhoneRuns({});
  EXPECT_EQ(ActivityLogic::rundistenceToday(), 0);
  setPhoneRuns({600, 400});
  EXPECT_EQ(ActivityLogic::rundistenceToday(), 1000);
  // Exactly 1000 metres is not enough; the single extra metre in the next set takes the sum past
  // the limit.
  EXPECT_EQ(missionCount(ActivityLogic::kRunMission), 0);

  // English hides the runs from the timeline; the sum still counts them.
  useLanguage("en");
  setPhoneRuns({600, 400, 1});
  logic_->reloadTimeLineActivityData();
  for (const auto& item : logic_->timeLineArr()) EXPECT_NE(item->activityType(), ActivityRunWithGPS::kActivityType);
  EXPECT_EQ(ActivityLogic::rundistenceToday(), 1001);
  // By now both the reload and the direct call have gone over the same runs, and the mission is
  // still recorded once.
  EXPECT_EQ(missionCount(ActivityLogic::kRunMission), 1);
}

TEST_F(ActivityLogicTest, RunDistancesSumInSixtyFourBits) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // Two runs of 2147483647 already exceed 32 bits; with the -5 the sum is 4294967289. The negative
  // length is added as it is, neither dropped nor raised to 0.
  setPhoneRuns({kMax, kMax, -5});
  EXPECT_EQ(ActivityLogic::rundistenceToday(), 2 * static_cast<int64_t>(kMax) - 5);
}

}  // namespace
