/*
 * Checks how step totals from the phone's motion service become per-minute band samples and stored
 * days. The first tests call the controller's static conversions directly; the fixture tests then
 * run whole fetches against simulated motion services and a virtual clock. A fetch starts at the
 * time held by KVCoreMotionInfo, asks for steps in chunks, spreads each total over its minutes,
 * fills the KVBandDataModel row of the day and moves the held time forward. Progress arrives as
 * numbers on syncSignal: 1 at the start, 0 on a failure, 2 on success. Answers and timers only
 * advance when a test runs the platform queue, so a test must pump it before it looks at results.
 */
#include "banddata/motion/CoreMotionController.h"

#include <gtest/gtest.h>

#include "BandCloudHome.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/motion/KVCoreMotionInfo.h"
#include "base/Calendar.h"
#include "platform/Dispatch.h"
#include "platform/motion/SimulatedMotion.h"

namespace tarlin::test {
namespace {

using platform::motion::QueryAnswer;
using platform::motion::SimulatedMotionServices;
using Query = SimulatedMotionServices::QueryRecord;

struct SampleCase {
  int64_t count;
  MinuteSample sample;
};

// The three values of a sample are the category, a second value that is 120 throughout this table,
// and the step count. The cases sit on both sides of each limit: 14 gives category 0, 15 gives 1,
// 131 still gives 1 and 132 gives 98. The count has to fit in a byte, so 256 and 300 are held at
// 255 and -5 becomes 0.
TEST(CoreMotionSamples, ACountBecomesOneBandMinute) {
  const SampleCase cases[] = {
      {0, {0, 120, 0}},      {9, {0, 120, 9}},      {14, {0, 120, 14}},    {15, {1, 120, 15}},
      {100, {1, 120, 100}},  {131, {1, 120, 131}},  {132, {98, 120, 132}}, {150, {98, 120, 150}},
      {255, {98, 120, 255}}, {256, {98, 120, 255}}, {300, {98, 120, 255}}, {-5, {0, 120, 0}},
  };
  for (const SampleCase& c : cases) EXPECT_EQ(CoreMotionController::sampleForCount(c.count), c.sample) << c.count;
}

// Integer division gives every minute the same share and the last minute also takes the remainder,
// so no step is lost: 95 over 10 is 9 each with 5 left, which makes the last one 14. With 5 over 3
// the share is 1 and the last gets 1 + 2 = 3. Zero minutes must give an empty list, not a division
// by zero.
TEST(CoreMotionSamples, AChunksStepsAreSpreadWithTheRestInTheLastMinute) {
  using Counts = std::vector<int64_t>;
  EXPECT_EQ(CoreMotionController::spreadSteps(95, 10), (Counts{9, 9, 9, 9, 9, 9, 9, 9, 9, 14}));
  EXPECT_EQ(CoreMotionController::spreadSteps(1000, 10), Counts(10, 100));
  EXPECT_EQ(CoreMotionController::spreadSteps(1500, 10), Counts(10, 150));
  EXPECT_EQ(CoreMotionController::spreadSteps(5, 3), (Counts{1, 1, 3}));
  EXPECT_EQ(CoreMotionController::spreadSteps(0, 2), (Counts{0, 0}));
  EXPECT_TRUE(CoreMotionController::spreadSteps(40, 0).empty());
}

TEST(CoreMotionSamples, TheBlockStartsAtTheFirstMinuteAndCarriesOneSampleACount) {
  base::Date first = base::Calendar::dateFromComponents({2026, 3, 2, 10, 37, 0}).valueOr({});
  BandRawData block = CoreMotionController::fillRawDataWithFetchDataAndStartDate({9, 150, 300}, first);
  EXPECT_EQ(block.year(), 2026);
  EXPECT_EQ(block.month(), 3);
  EXPECT_EQ(block.day(), 2);
  EXPECT_EQ(block.hour(), 10);
  EXPECT_EQ(block.minite(), 37);
  EXPECT_EQ(block.second(), 0);
  // Lengths count minutes, not bytes: three samples take nine bytes in activityData, yet both
  // lengths are 3.
  EXPECT_EQ(block.totalLen(), 3);
  EXPECT_EQ(block.currentLen(), 3);
  EXPECT_EQ(block.activityData(), (base::Bytes{0, 120, 9, 98, 120, 150, 98, 120, 255}));
  EXPECT_EQ(CoreMotionController::fillRawDataWithFetchDataAndStartDate({}, first).totalLen(), 0);
}

TEST(CoreMotionSamples, DateHelpersCompareInstants) {
  base::Date a{100}, b{200};
  EXPECT_TRUE(CoreMotionController::dateIsAfter(b, a));
  // The comparison is strict, so equal instants do not count as after.
  EXPECT_FALSE(CoreMotionController::dateIsAfter(a, a));
  EXPECT_EQ(CoreMotionController::getMinDateWithStartDate(b, a), a);
  EXPECT_EQ(CoreMotionController::getMinDateWithStartDate(a, b), a);
}

// Fixture that joins a controller to simulated motion services on top of the storage and requests
// of BandCloudHome. Tests script the steps and answers, run a fetch, then read the published
// states, the recorded queries and the stored rows.
class CoreMotionControllerTest : public BandCloudHome {
 protected:
  void SetUp() override {
    BandCloudHome::SetUp();
    // Cleared here because one test runs SetUp again for each of its cases on the same fixture
    // object.
    states.clear();
    signedIn = true;
    motion = SimulatedMotionServices::create();
    CoreMotionContext context = CoreMotionContext::standard();
    // Reads the member at each call, so a test can sign out after the controller has been created.
    context.isLogin = [this] { return signedIn; };
    controller = CoreMotionController::create(motion, context);
    subscription = controller->syncSignal().subscribeNext([this](const int64_t& s) { states.push_back(s); });
  }

  void TearDown() override {
    // The callback writes into states through this, so it is detached before the controller goes,
    // and both go before the base class takes down its environment.
    subscription.unsubscribe();
    controller.reset();
    BandCloudHome::TearDown();
  }

  // One fetch from `last` at `now`, run to its end with its requests.
  void fetchAt(base::Date now, std::optional<base::Date> last = std::nullopt) {
    // Without `last`, the fetch goes on from wherever the previous one ended, which is how a test
    // checks a retry. The working flag is set by hand because startCoreMotion, which would also
    // start the timer, is not used here.
    virtualClock().setNow(now);
    if (last) KVCoreMotionInfo::defaultCMInfo()->updateCMLastSyncTime(*last);
    controller->setWorkingOn(true);
    controller->fetchCMDataFromLastSync();
    settle();
  }

  // Long enough for a chunk that never answers, short of the next minute.
  static void settle() {
    platform::runFor(CoreMotionController::kChunkWaitLimit + 1);
    platform::runUntilIdle();
  }

  static base::Date lastFetched() { return KVCoreMotionInfo::defaultCMInfo()->getLastSyncTime(); }

  // Uses EXPECT because ASSERT macros cannot be used in a function that returns a value. On a
  // missing row the failure is recorded and an empty model is returned.
  static KVBandDataModel storedDay(const std::string& text) {
    auto row = KVBandDataModel::modelOfDate(day(text));
    EXPECT_TRUE(row.ok() && row.value().has_value()) << text;
    return row.ok() && row.value() ? *row.value() : KVBandDataModel();
  }

  // The index is the minute of the day, hour * 60 + minute, and each minute takes three bytes:
  // 10:00 is index 600 and starts at byte 1800. The row must hold dataOfBand.
  static MinuteSample minute(const KVBandDataModel& row, int index) {
    const base::Bytes& raw = row.dataOfBand->raw();
    return {raw[index * 3], raw[index * 3 + 1], raw[index * 3 + 2]};
  }

  static base::Date at(int hour, int minute, int second = 0) {
    return BandDataHome::at("2026-03-02", hour, minute).dateByAddingTimeInterval(second);
  }

  std::shared_ptr<SimulatedMotionServices> motion;
  std::shared_ptr<CoreMotionController> controller;
  base::Subscription subscription;
  std::vector<int64_t> states;
  bool signedIn = true;
};

TEST_F(CoreMotionControllerTest, AFetchAsksInTenMinuteChunksAndStoresTheAnalysedDay) {
  motion->addSteps(at(10, 5), 95);
  motion->addSteps(at(10, 15), 1000);
  motion->addSteps(at(10, 33), 70);
  fetchAt(at(10, 37, 20), at(10, 0));

  // The end is cut to the whole minute, 10:37:20 to 10:37, so an unfinished minute is left for the
  // next fetch. That makes the last chunk seven minutes long instead of ten.
  EXPECT_EQ(motion->queries(), (std::vector<Query>{{"stepCounter", at(10, 0), at(10, 10)},
                                                   {"stepCounter", at(10, 10), at(10, 20)},
                                                   {"stepCounter", at(10, 20), at(10, 30)},
                                                   {"stepCounter", at(10, 30), at(10, 37)}}));
  EXPECT_EQ(lastFetched(), at(10, 37));
  EXPECT_EQ(states, (std::vector<int64_t>{1, 2}));
  EXPECT_TRUE(controller->dataArr().empty());

  KVBandDataModel row = storedDay("2026-03-02");
  EXPECT_EQ(row.source, KVBandDataModel::kSourcePhone);
  // Chunk totals are spread, so the minute in which the steps were added does not matter: the 95
  // steps of 10:05 show as 9 in minute 600 and 14 in minute 609.
  EXPECT_EQ(minute(row, 600), (MinuteSample{0, 120, 9}));
  EXPECT_EQ(minute(row, 609), (MinuteSample{0, 120, 14}));
  EXPECT_EQ(minute(row, 610), (MinuteSample{1, 120, 100}));
  // A chunk that was asked and had no steps stores real samples with count 0. Minute 637 was never
  // asked and keeps the no-data category, so the two must stay distinct.
  EXPECT_EQ(minute(row, 625), (MinuteSample{0, 120, 0}));
  // The short chunk divides by its own length: 70 steps over 7 minutes is 10 each.
  EXPECT_EQ(minute(row, 636), (MinuteSample{0, 120, 10}));
  EXPECT_EQ(minute(row, 637).category, MinuteSample::kNoDataCategory);
  EXPECT_EQ(row.newDataEndIndex, 636);
  ASSERT_TRUE(row.summaryOfBand);
  // 95 + 1000 + 70, so spreading and analysis keep the full total.
  EXPECT_EQ(row.summaryOfBand->stepTotalCount, 1165);
  EXPECT_FALSE(requestsTo("/v1/data/band.json").empty());
}

TEST_F(CoreMotionControllerTest, NothingToFetchStillPublishesStartAndSuccess) {
  // The held time equals the current whole minute, so the range is empty. Both states are still
  // published, so a listener waiting for the end gets one.
  fetchAt(at(10, 37, 20), at(10, 37));
  EXPECT_TRUE(motion->queries().empty());
  EXPECT_EQ(states, (std::vector<int64_t>{1, 2}));
  EXPECT_TRUE(KVBandDataModel::allModels().valueOr({}).empty());
}

// Only one last fetched time is kept, so a fetch must not go past a bad chunk: a later chunk would
// move the time over the gap and its minutes would not be asked again. What came before the bad
// chunk is stored and the fetch still ends with 2; a reported failure adds a 0 in between, while a
// late or missing answer does not.
TEST_F(CoreMotionControllerTest, ABadChunkEndsTheFetchAtItsStartAndIsAskedAgain) {
  struct Case {
    const char* name;
    QueryAnswer answer;
    std::vector<int64_t> states;
  };
  const Case cases[] = {
      {"failed", {QueryAnswer::Kind::Fail, 0}, {1, 0, 2}},
      {"late", {QueryAnswer::Kind::Answer, 5}, {1, 2}},
      {"silent", {QueryAnswer::Kind::Never, 0}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so each case first closes that environment and
    // opens a fresh one. The SetUp of the last case is closed by the framework's own TearDown.
    TearDown();
    SetUp();
    motion->addSteps(at(10, 5), 50);
    motion->addSteps(at(10, 15), 200);
    motion->addSteps(at(10, 25), 30);
    // The first chunk gets a normal answer and the second the one under test.
    motion->queueQueryAnswers({QueryAnswer{}, c.answer});
    fetchAt(at(10, 37, 20), at(10, 0));
    EXPECT_EQ(motion->queries().size(), 2u);
    EXPECT_EQ(lastFetched(), at(10, 10));
    EXPECT_EQ(states, c.states);
    platform::runFor(10);  // a late answer arrives now and is dropped
    EXPECT_TRUE(controller->dataArr().empty());
    KVBandDataModel first = storedDay("2026-03-02");
    EXPECT_EQ(first.newDataEndIndex, 609);
    EXPECT_EQ(minute(first, 610).category, MinuteSample::kNoDataCategory);

    states.clear();
    fetchAt(at(10, 38, 0));
    std::vector<Query> queries = motion->queries();
    // Two queries from the first fetch and three from the second: 10:10 to 10:20, 10:20 to 10:30
    // and 10:30 to 10:38.
    ASSERT_EQ(queries.size(), 5u);
    EXPECT_EQ(queries[2], (Query{"stepCounter", at(10, 10), at(10, 20)}));
    EXPECT_EQ(lastFetched(), at(10, 38));
    EXPECT_EQ(states, (std::vector<int64_t>{1, 2}));
    KVBandDataModel second = storedDay("2026-03-02");
    EXPECT_EQ(minute(second, 609), (MinuteSample{0, 120, 5}));
    EXPECT_EQ(minute(second, 610), (MinuteSample{1, 120, 20}));
    EXPECT_EQ(minute(second, 629), (MinuteSample{0, 120, 3}));
    // 50 + 200 + 30: the retry adds the missing chunks to the same day without counting the first
    // chunk twice.
    EXPECT_EQ(second.summaryOfBand->stepTotalCount, 280);
  }
}

TEST_F(CoreMotionControllerTest, StatesAreKeptButNotSentWhileSignedOut) {
  signedIn = false;
  motion->addSteps(at(10, 5), 50);
  motion->setQueryAnswer({QueryAnswer::Kind::Fail, 0});
  fetchAt(at(10, 17, 0), at(10, 0));
  EXPECT_TRUE(states.empty());
  // The fetch runs and its status is kept; only publishing depends on the sign-in.
  EXPECT_EQ(controller->fetchStatus(), CoreMotionController::kFetchSucceeded);
  EXPECT_NE(console->text().find("not login, so we return."), std::string::npos);
}

TEST_F(CoreMotionControllerTest, StartingSkipsThePastAndTheTimerFetchesEveryFiveMinutes) {
  motion->addSteps(at(8, 10), 500);
  virtualClock().setNow(at(8, 15, 40));
  controller->startCoreMotion();
  settle();
  // The start is rounded up, 8:15:40 to 8:16, so the 500 steps from before the start are not asked
  // for.
  EXPECT_EQ(lastFetched(), at(8, 16));
  EXPECT_TRUE(motion->queries().empty());
  EXPECT_EQ(states, (std::vector<int64_t>{1, 2}));
  EXPECT_TRUE(controller->fetchTimerIsValid());

  motion->addSteps(at(8, 17), 40);
  // settle() has already used kChunkWaitLimit + 1 of the period, so this runs exactly the rest of
  // it. The timer then fires at 8:20:40 and the fetch ends at the whole minute 8:20.
  platform::runFor(CoreMotionController::kFetchPeriod - CoreMotionController::kChunkWaitLimit - 1);
  platform::runUntilIdle();
  EXPECT_EQ(motion->queries(), (std::vector<Query>{{"stepCounter", at(8, 16), at(8, 20)}}));
  EXPECT_EQ(storedDay("2026-03-02").summaryOfBand->stepTotalCount, 40);

  virtualClock().setNow(at(8, 23, 10));
  controller->stopCoreMotion();
  settle();
  EXPECT_FALSE(controller->fetchTimerIsValid());
  EXPECT_FALSE(controller->workingOn());
  ASSERT_EQ(motion->queries().size(), 2u);  // the last fetch at the stop
  EXPECT_EQ(motion->queries()[1], (Query{"stepCounter", at(8, 20), at(8, 23)}));
  // Two more periods without a query show that the timer is really gone, not just marked invalid.
  platform::runFor(CoreMotionController::kFetchPeriod * 2);
  EXPECT_EQ(motion->queries().size(), 2u);
}

TEST_F(CoreMotionControllerTest, NotUsedWithABoundBandOrWithoutAStepCounter) {
  KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("band-77", "AABBCCDDEEFF", "uuid-1");
  EXPECT_FALSE(controller->whetherToUseCoreMotion());
  controller->startCoreMotion();
  EXPECT_FALSE(controller->workingOn());
  EXPECT_FALSE(controller->fetchTimerIsValid());
  // Forces the flag that startCoreMotion refused to set, to show that a bound band also keeps a
  // direct fetch from publishing anything.
  controller->setWorkingOn(true);
  controller->fetchCMDataFromLastSync();
  settle();
  EXPECT_TRUE(states.empty());

  KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("", "", "");
  EXPECT_TRUE(controller->whetherToUseCoreMotion());
  motion->setStepCountingAvailable(false);
  EXPECT_FALSE(controller->whetherToUseCoreMotion());
  EXPECT_NE(console->text().find("not support CMStepCounter!!!"), std::string::npos);
}

// The range of 23:50 to 0:10 splits at midnight, so each day gets one chunk: 50 steps make 5 a
// minute up to index 1439, the last minute of the evening, and 60 make 6 a minute from index 0 of
// the morning.
TEST_F(CoreMotionControllerTest, MinutesAcrossMidnightFillTwoDaysAnalysedInOrder) {
  motion->addSteps(BandDataHome::at("2026-03-02", 23, 55), 50);
  motion->addSteps(BandDataHome::at("2026-03-03", 0, 5), 60);
  fetchAt(BandDataHome::at("2026-03-03", 0, 10).dateByAddingTimeInterval(30), BandDataHome::at("2026-03-02", 23, 50));
  KVBandDataModel evening = storedDay("2026-03-02");
  KVBandDataModel morning = storedDay("2026-03-03");
  EXPECT_EQ(evening.newDataEndIndex, 1439);
  EXPECT_EQ(minute(evening, 1439), (MinuteSample{0, 120, 5}));
  EXPECT_EQ(minute(morning, 9), (MinuteSample{0, 120, 6}));
  EXPECT_EQ(evening.source, KVBandDataModel::kSourcePhone);
  EXPECT_EQ(morning.source, KVBandDataModel::kSourcePhone);
  ASSERT_TRUE(evening.summaryOfBand && morning.summaryOfBand);
  EXPECT_EQ(evening.summaryOfBand->stepTotalCount, 50);
  EXPECT_EQ(morning.summaryOfBand->stepTotalCount, 60);
}

// A sign-in during a fetch swaps the store the chunks advance: the fetch
// stops at once instead of asking for the same chunk for ever, and the new
// user's last fetched minute and days stay as they were.
// The chunk asked before a sign-in is answered after it, in time or too late:
// either way the fetch stops and the next user's store stays untouched.
TEST_F(CoreMotionControllerTest, AFetchThatOutlivesItsUserStopsAndLeavesTheNextUserAlone) {
  for (const double latency : {1.5, CoreMotionController::kChunkWaitLimit + 3}) {
    SCOPED_TRACE(latency);
    // The previous round ended as the other user, so each round first goes back to the original
    // one.
    signIn(userId);
    states.clear();
    motion->addSteps(at(10, 5), 95);
    QueryAnswer slow;
    slow.latency = latency;
    motion->queueQueryAnswers({slow});
    virtualClock().setNow(at(10, 37, 20));
    KVCoreMotionInfo::defaultCMInfo()->updateCMLastSyncTime(at(10, 0));
    // The motion services live through both rounds, so queries are counted from here.
    const size_t asked = motion->queries().size();
    controller->setWorkingOn(true);
    // Called directly because fetchAt would wait for the end, and the sign-in has to happen while
    // the answer is pending.
    controller->fetchCMDataFromLastSync();
    platform::runFor(1);  // the first chunk is asked, its answer not in yet
    ASSERT_EQ(motion->queries().size(), asked + 1);

    signIn("2002");
    // Runs past the longer latency as well, so a too-late answer has really arrived before the
    // checks.
    platform::runFor(CoreMotionController::kChunkWaitLimit + 5);
    EXPECT_EQ(motion->queries().size(), asked + 1);
    // The fetch ends with 0 and no 2 follows, unlike a bad chunk for an unchanged user.
    EXPECT_EQ(states, (std::vector<int64_t>{1, 0}));
    // The new user has no stored time, so the default, the start of the day, must still be seen.
    // The old user's 10:00 or 10:10 here would mean the fetch wrote into the wrong store.
    EXPECT_EQ(lastFetched(), day("2026-03-02"));
    EXPECT_TRUE(KVBandDataModel::allModels().valueOr({}).empty());
    EXPECT_TRUE(controller->dataArr().empty());
  }
}

TEST_F(CoreMotionControllerTest, TheLastFetchedMinuteFollowsTheSignedInUser) {
  const base::Date today = day("2026-03-02");
  EXPECT_EQ(lastFetched(), today);  // nothing stored yet
  KVCoreMotionInfo::defaultCMInfo()->updateCMLastSyncTime(at(9, 30));
  // An absent time is ignored and does not erase the stored one.
  KVCoreMotionInfo::defaultCMInfo()->updateCMLastSyncTime(std::nullopt);
  EXPECT_EQ(lastFetched(), at(9, 30));

  signIn("2002");
  EXPECT_EQ(lastFetched(), today);
  KVCoreMotionInfo::defaultCMInfo()->updateCMLastSyncTime(at(9, 45));

  signIn(userId);
  EXPECT_EQ(lastFetched(), at(9, 30));
  // Drops the shared instance, so the next read has to come from storage and not from memory.
  KVCoreMotionInfo::resetForTesting();
  EXPECT_EQ(lastFetched(), at(9, 30));  // read back from "CMCache"
  // clear() does not lose the saved time either: the same minute is read after it.
  KVCoreMotionInfo::defaultCMInfo()->clear();
  EXPECT_EQ(lastFetched(), at(9, 30));
}

}  // namespace
}  // namespace tarlin::test
