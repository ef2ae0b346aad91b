/*
 * Drives the band's raw-data pipeline from minute blocks through to stored days, the health store,
 * the partner poster and a fake cloud. A typical test builds blocks, runs them through the
 * fixture's deal(), then reads back table rows, saved samples, recorded requests and posted
 * figures. The tests share the fixture's sign-in flag, last synchronisation date and health
 * writer, which the pipeline reads through callbacks, so they are set before deal() is called. A
 * day's state reads 1 while it waits for upload and 2 once the cloud has it, and a stage's
 * hkSynced marks it as exported. Runs repeat within one test to show that work left undone is
 * picked up later and finished work is not repeated.
 */
#include "banddata/pipeline/BandRawDataPipeline.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <mutex>
#include <nlohmann/json.hpp>

#include "BandBlocks.h"
#include "BandCloudHome.h"
#include "DayMinutes.h"
#include "SyncSpyVfs.h"
#include "support/TestSupport.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/KVSectionalData.h"
#include "banddata/MinuteSample.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/health/KVAppleHealth.h"
#include "base/Base64.h"
#include "base/Format.h"
#include "devcloud/Envelope.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVBaseModel.h"
#include "foundation/KVProductCommon.h"
#include "foundation/NSStringHex.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"

namespace tarlin::test {
namespace {

using platform::health::AuthorizationStatus;
using platform::health::Sample;
using platform::health::SampleType;

// Downloads (GET) and uploads (POST) share this path, so a count from requestsTo(kBand) covers
// both.
constexpr const char* kBand = "/v1/data/band.json";

// Records the partner health posts.
struct Posts : KVQQHealthPoster {
  // One row per post, in parameter order. Index 0 is the day's start in seconds, which tells the
  // rows apart when the order of the days is not known.
  std::vector<std::vector<int32_t>> figures;
  bool postQQStepsWithTimeDistanceStepsDurationCaloriesAchieveTargetCompeletion(int32_t time, int32_t distance,
                                                                                int32_t steps, int32_t duration,
                                                                                int32_t calories, int32_t achieve,
                                                                                int32_t target,
                                                                                std::function<void(bool)>) override {
    // The completion is dropped and only the return value answers, so whatever the pipeline marks
    // after a post rests on this true.
    figures.push_back({time, distance, steps, duration, calories, achieve, target});
    return true;
  }
};

// Holds what the pipeline is built from and the helpers that run it and read its results. The
// inherited fixture supplies the fake cloud, the health store, the console and the virtual clock
// used below.
class BandRawDataPipelineTest : public BandCloudHome {
 protected:
  // The device id must match the one context() answers, since stored rows are checked against it.
  // The writer gets a function that looks up the health store, not the store itself. A test may
  // replace healthWriter afterwards, as long as it does so before deal().
  void SetUp() override {
    BandCloudHome::SetUp();
    KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("band-77", "AABBCCDDEEFF", "uuid-1");
    healthWriter = KVAppleHealth::create([this] { return health; });
    posts = std::make_shared<Posts>();
  }

  // The callbacks capture the fixture and read its fields when called, so a test changes a run by
  // setting signedIn or lastSync beforehand. The context must not outlive the fixture.
  BandPipelineContext context() {
    return BandPipelineContext{[this] { return signedIn; }, [this] { return lastSync; }, [] { return "band-77"; }};
  }

  // Runs the pipeline on the band queue, as the controller does, and lets
  // every request and reply finish; answers what the pipeline answered.
  bool deal(const std::vector<BandRawData>& blocks) {
    // The pipeline and the result are locals captured by reference, so the queue has to be drained
    // before this method returns. The empty sync block waits until the queued run has ended, which
    // also makes it sound to read stored. The second runUntilIdle handles whatever that run left
    // behind in its last steps.
    auto queue = platform::DispatchQueue::create("queue.band");
    BandRawDataPipeline pipeline(context(), healthWriter, posts);
    bool stored = false;
    queue->async([&pipeline, &blocks, &stored] { stored = pipeline.dealRawDataArray(blocks); });
    platform::runUntilIdle();
    queue->sync([] {});
    platform::runUntilIdle();
    return stored;
  }

  // Sharing answers set with setSharingAnswer take effect through this request, so tests that
  // refuse a type set the answer first.
  void grantHealth() {
    healthWriter->requestSharing();
    platform::runUntilIdle();
  }

  // Without this flag a run starts with the two download requests. Setting it leaves the upload as
  // the only traffic, which the request counts rely on.
  void markFirstDownloadDone() { KVAppCommonInfo::defaultAppCommonInfo()->updateFetchAllBandData(true); }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A missing row
  // fails the test and yields an empty model, so callers check summaryOfBand or dataOfBand before
  // relying on them.
  static KVBandDataModel storedDay(const std::string& text) {
    auto row = KVBandDataModel::modelOfDate(day(text));
    EXPECT_TRUE(row.ok() && row.value().has_value()) << text;
    return row.ok() && row.value() ? *row.value() : KVBandDataModel();
  }

  // An empty table, or one that cannot be read, answers false. Otherwise all_of over no sections
  // would be true and a run that stored none would pass.
  static bool allSectionsUploaded() {
    auto sections = KVSectionalDataHandler::allSections().valueOr({});
    return !sections.empty() &&
           std::all_of(sections.begin(), sections.end(), [](const KVSectionalData& s) { return s.uploaded; });
  }

  // The evening of 02-28 and the night and day of 03-01, as two day blocks.
  static std::vector<BandRawData> twoDays() {
    return {bandBlock("2026-02-28", 0, 0, eveningBeforeNight().bytes()),
            bandBlock("2026-03-01", 0, 0, dayAfterNight().bytes())};
  }

  size_t samplesOf(SampleType type) const {
    size_t n = 0;
    for (const Sample& sample : health->savedSamples()) n += sample.type == type ? 1 : 0;
    return n;
  }

  // Read by the pipeline during the run; false makes it stop before export and cloud.
  bool signedIn = true;
  // While empty, the first download reaches back to 2015-08-08; with a date it starts shortly
  // before that date.
  std::optional<base::Date> lastSync;
  std::shared_ptr<KVAppleHealth> healthWriter;
  std::shared_ptr<Posts> posts;
};

TEST_F(BandRawDataPipelineTest, AnEmptyListOrEmptyBlocksStoreNothing) {
  markFirstDownloadDone();
  deal({});
  BandRawData empty = bandBlock("2026-02-28", 10, 0, {});
  // Two bytes are carried while the length claims five, so the block must be dropped whole and not
  // read past its end.
  BandRawData countsMoreThanItCarries = bandBlock("2026-02-28", 10, 0, {0, 1});
  countsMoreThanItCarries.setCurrentLen(5);
  deal({empty, countsMoreThanItCarries});
  EXPECT_TRUE(KVBandDataModel::allModels().valueOr({}).empty());
  // The flag set above rules out a download, so even one request here would mean that an upload
  // was made for nothing.
  EXPECT_TRUE(cloud.requests().empty());
  EXPECT_TRUE(posts->figures.empty());
}

TEST_F(BandRawDataPipelineTest, ABlockAcrossMidnightFillsTwoDaysWithTheirMinutes) {
  markFirstDownloadDone();
  DayBuffer night = DayBuffer::awake().walk(1320, 1439, 90);
  DayBuffer morning = DayBuffer::awake().walk(0, 119, 70);
  // Both bounds are inclusive: 1320 to 1439 is 120 minutes, from 22:00 to the last minute of the
  // day, and 0 to 119 is another 120. Joined, they form one block of 240 minutes that starts on
  // 02-28 and ends at 01:59 on 03-01.
  base::Bytes minutes = minutesOf(night.bytes(), 1320, 1439);
  base::Bytes after = minutesOf(morning.bytes(), 0, 119);
  minutes.insert(minutes.end(), after.begin(), after.end());
  deal({bandBlock("2026-02-28", 22, 0, minutes)});

  KVBandDataModel first = storedDay("2026-02-28");
  KVBandDataModel second = storedDay("2026-03-01");
  // The end index is counted within each day, so the block's last minute is 119 on the second day
  // and not 239.
  EXPECT_EQ(first.newDataEndIndex, 1439);
  EXPECT_EQ(second.newDataEndIndex, 119);
  ASSERT_TRUE(first.dataOfBand && second.dataOfBand);
  EXPECT_EQ(minutesOf(first.dataOfBand->raw(), 1320, 1439), minutesOf(night.bytes(), 1320, 1439));
  // Minutes the block did not cover keep the filling of an empty day, which differs from a day
  // built with awake().
  EXPECT_EQ(minutesOf(first.dataOfBand->raw(), 0, 0), minutesOf(DayBuffer().bytes(), 0, 0));
  EXPECT_EQ(minutesOf(second.dataOfBand->raw(), 0, 119), after);
  for (const KVBandDataModel& row : {first, second}) {
    EXPECT_EQ(row.source, KVBandDataModel::kSourceBand);
    EXPECT_EQ(row.deviceid, "band-77");
    EXPECT_TRUE(row.summaryOfBand);
  }
  // 120 minutes of 90 steps make 10800, and 120 of 70 make 8400. A minute put on the wrong side of
  // midnight would shift both totals.
  EXPECT_EQ(first.summaryOfBand->stepTotalCount, 120 * 90);
  EXPECT_EQ(second.summaryOfBand->stepTotalCount, 120 * 70);
}

TEST_F(BandRawDataPipelineTest, EveryBlockIsDumpedAsTheDumpFormatsPrintIt) {
  markFirstDownloadDone();
  const std::vector<BandRawData> blocks = twoDays();
  deal(blocks);
  const std::string text = console->text();
  for (const BandRawData& block : blocks) {
    // The format yields "} => Dump raw:", a line break and then the block's description. The test
    // compares the exact text, so a change of spacing in the dump breaks it.
    std::string raw = base::stringWithFormat("%@%@ %s:\n%@", "} => ", "Dump", "raw", block.description());
    std::string hex =
        base::stringWithFormat("[DBG] dealRawData:[%@]", NSStringHex::NSDataToByteTohex(block.activityData()));
    EXPECT_NE(text.find(raw), std::string::npos) << block.dateStr();
    EXPECT_NE(text.find(hex + "\n"), std::string::npos) << block.dateStr();
  }
}

TEST_F(BandRawDataPipelineTest, StoredMinutesWinButTheEndStillMovesOn) {
  markFirstDownloadDone();
  // The stored day is awake throughout and walks only from 600 to 609, so minutes 610 to 619
  // already hold rest readings too. The band then brings 99 steps for all of 600 to 619.
  DayBuffer stored = DayBuffer::awake().walk(600, 609, 40);
  KVBandDataModel row(day("2026-02-28"));
  row.dataOfBand = KVBandData::initWithRawData(stored.bytes()).value();
  row.newDataEndIndex = 609;
  row.source = KVBandDataModel::kSourcePhone;
  ASSERT_TRUE(row.save().ok());
  DayBuffer band = DayBuffer().walk(600, 619, 99);
  deal({bandBlock("2026-02-28", 10, 0, minutesOf(band.bytes(), 600, 619))});
  KVBandDataModel merged = storedDay("2026-02-28");
  // None of the band's twenty minutes may replace a stored one, not even the ten past the old end
  // index. The end moves from 609 to 619 and the source turns to the band all the same.
  EXPECT_EQ(minutesOf(merged.dataOfBand->raw(), 600, 619), minutesOf(stored.bytes(), 600, 619));
  EXPECT_EQ(merged.newDataEndIndex, 619);
  EXPECT_EQ(merged.source, KVBandDataModel::kSourceBand);
}

// A store that takes every write and never answers: each day waits the
// limit from when its writes went out, and no day waits for the one before
// it to give up. Nothing is marked exported, so the next run writes again.
TEST_F(BandRawDataPipelineTest, DaysTheHealthStoreNeverAnswersWaitTheLimitOnceAndStayToExport) {
  // Passes other calls on to the real fake, so permissions work as usual; only saves are taken and
  // left unanswered.
  struct SilentStore : platform::health::ForwardingHealthStore {
    using ForwardingHealthStore::ForwardingHealthStore;
    void saveObject(const Sample&, platform::health::Completion completion) override {
      std::lock_guard lock(mutex);
      // Keeping the completion, instead of dropping it, lets the test answer late, after the run
      // has given up.
      held.push_back(std::move(completion));
    }
    std::mutex mutex;  // guards held
    std::vector<platform::health::Completion> held;
  };
  auto silent = std::make_shared<SilentStore>(health);
  // Replaces the writer made in SetUp. This comes before grantHealth() so that the permission is
  // asked through the writer the run will use.
  healthWriter = KVAppleHealth::create([silent] { return silent; });
  markFirstDownloadDone();
  grantHealth();

  std::vector<BandRawData> blocks = twoDays();
  blocks.push_back(bandBlock("2026-03-02", 0, 0, dayAfterNight().bytes()));
  tarlin::test::VirtualStopwatch watch;
  deal(blocks);
  EXPECT_GE(watch.elapsed(), BandRawDataPipeline::kHealthWaitLimit);
  // Three days waiting in turn would need about three limits. Staying under two shows that their
  // waits overlap.
  EXPECT_LT(watch.elapsed(), 2 * BandRawDataPipeline::kHealthWaitLimit) << "the days waited one after the other";

  size_t written = 0;  // days with a write the store took
  for (const char* text : {"2026-02-28", "2026-03-01", "2026-03-02"}) {
    KVBandDataModel row = storedDay(text);
    ASSERT_TRUE(row.summaryOfBand) << text;
    // Sleep stages always need a write, while step stages need one only if they hold steps or
    // calories. A day with neither has nothing to wait for and must not be counted.
    bool wrote = !row.summaryOfBand->sleepStages.empty();
    for (const auto& stage : row.summaryOfBand->sleepStages) EXPECT_FALSE(stage.hkSynced) << text;
    for (const auto& stage : row.summaryOfBand->stepStages) {
      // Writes of nothing are answered at once by the writer itself.
      if (stage.stepCount == 0 && stage.calories == 0) continue;
      wrote = true;
      EXPECT_FALSE(stage.hkSynced) << text;
    }
    if (wrote) {
      EXPECT_TRUE(row.hkUnsynced) << text;
    }
    written += wrote ? 1 : 0;
  }
  EXPECT_GE(written, 2u) << "the days must write to show how they wait";
  std::string console = this->console->text();
  size_t late = 0;
  // Counts occurrences by restarting the search one character past the last hit, until find
  // reports npos.
  for (size_t at = console.find("did not answer every write"); at != std::string::npos;
       at = console.find("did not answer every write", at + 1)) {
    ++late;
  }
  EXPECT_EQ(late, written) << "one line per day given up";

  // Answers that come after the run gave up change nothing stored.
  std::vector<platform::health::Completion> held;
  {
    std::lock_guard lock(silent->mutex);
    // The completions are moved out under the lock and called after it is released, so a callback
    // that led to another save could not deadlock on the mutex.
    held.swap(silent->held);
  }
  ASSERT_FALSE(held.empty());
  // The pipeline that started these writes was a local of deal() and is gone by now, so a late
  // answer must neither need it nor mark a stage.
  for (platform::health::Completion& completion : held) completion(true, std::nullopt);
  for (const char* text : {"2026-02-28", "2026-03-01"}) {
    KVBandDataModel row = storedDay(text);
    for (const auto& stage : row.summaryOfBand->sleepStages) EXPECT_FALSE(stage.hkSynced) << text;
    for (const auto& stage : row.summaryOfBand->stepStages) {
      if (stage.stepCount != 0 || stage.calories != 0) EXPECT_FALSE(stage.hkSynced) << text;
    }
  }
}

TEST_F(BandRawDataPipelineTest, PastDaysGoToTheHealthStoreAndTheCloud) {
  markFirstDownloadDone();
  grantHealth();
  deal(twoDays());

  for (const char* text : {"2026-02-28", "2026-03-01"}) {
    KVBandDataModel row = storedDay(text);
    // State 2 is set by a successful upload, while hkUnsynced is cleared by the health export. The
    // two are independent, and other tests here see one change without the other.
    EXPECT_EQ(row.state, 2) << text;
    EXPECT_FALSE(row.hkUnsynced) << text;
    ASSERT_TRUE(row.summaryOfBand) << text;
    for (const auto& stage : row.summaryOfBand->sleepStages) EXPECT_TRUE(stage.hkSynced) << text;
    for (const auto& stage : row.summaryOfBand->stepStages)
      EXPECT_TRUE(stage.hkSynced) << text << " " << stage.startTime << "-" << stage.endTime << " steps "
                                  << stage.stepCount << " cal " << stage.calories;
  }
  KVBandSummary day2 = *storedDay("2026-03-01").summaryOfBand;
  ASSERT_FALSE(day2.sleepStages.empty());
  ASSERT_FALSE(day2.stepStages.empty());
  // At least as many samples as this day has stages, because the store also holds whatever 02-28
  // exported.
  EXPECT_GE(samplesOf(SampleType::SleepAnalysis), day2.sleepStages.size());
  EXPECT_GE(samplesOf(SampleType::StepCount), 1u);
  EXPECT_GE(samplesOf(SampleType::ActiveEnergyBurned), 1u);
  // The first stage of the night, on its own day's axis.
  const KVSleepStage& stage = day2.sleepStages.front();
  // Stage times are minutes from the day's midnight and the store wants dates, hence the factor
  // 60: a start of 90 would become 5400 seconds, or 01:30.
  Sample first{SampleType::SleepAnalysis, day("2026-03-01").dateByAddingTimeInterval(stage.startTime * 60.0),
               day("2026-03-01").dateByAddingTimeInterval(stage.endTime * 60.0), 1, std::nullopt};
  std::vector<Sample> saved = health->savedSamples();
  EXPECT_NE(std::find(saved.begin(), saved.end(), first), saved.end());

  auto days = band->days(userId);
  ASSERT_EQ(days.count("2026-02-28"), 1u);
  ASSERT_EQ(days.count("2026-03-01"), 1u);
  base::Bytes sent = dayAfterNight().bytes();
  EXPECT_EQ(days.at("2026-03-01").minutes, std::string(sent.begin(), sent.end()));
  // The last synchronised time is the start of the last stored minute: 60 * 1439 = 86340 seconds
  // after midnight, which is 23:59.
  EXPECT_EQ(band->lastSyncDataTime(userId),
            static_cast<int64_t>(day("2026-03-01").timeIntervalSince1970()) + 60 * 1439);
  EXPECT_TRUE(allSectionsUploaded());
  ASSERT_EQ(posts->figures.size(), 2u);

  // A second run with nothing new to send makes no request.
  cloud.clearRequests();
  size_t written = health->savedSamples().size();
  deal({bandBlock("2026-02-28", 0, 0, minutesOf(eveningBeforeNight().bytes(), 0, 9))});
  EXPECT_EQ(requestsTo(kBand).size(), 1u);  // the re-analysed day only
  // The repeated minutes cause 02-28 to be analysed again, yet its stages must keep their exported
  // marks. If the new analysis lost them, the same samples would be saved a second time.
  EXPECT_EQ(health->savedSamples().size(), written);
}

TEST_F(BandRawDataPipelineTest, PartnerHealthFiguresAreTheDaysAndStayUnposted) {
  markFirstDownloadDone();
  deal(twoDays());
  ASSERT_EQ(posts->figures.size(), 2u);
  KVBandDataModel row = storedDay("2026-03-01");
  const KVBandSummary& summary = *row.summaryOfBand;
  // The order in which the two days are posted is not fixed here, so the row is chosen by its
  // time.
  std::vector<int32_t> figures = posts->figures[0][0] == static_cast<int32_t>(day("2026-03-01").timeIntervalSince1970())
                                     ? posts->figures[0]
                                     : posts->figures[1];
  // The duration is the sum of the step stages' lengths in minutes, not the span from the first
  // stage to the last.
  int64_t duration = 0;
  for (const auto& stage : summary.stepStages) duration += stage.endTime - stage.startTime;
  // The achieved share is a whole percentage with the fraction cut off: 4500 steps towards a goal
  // of 8000 give 56.25 and are posted as 56. It is divided as double, since integer division would
  // give 0 for any day below its goal.
  EXPECT_EQ(figures, (std::vector<int32_t>{static_cast<int32_t>(day("2026-03-01").timeIntervalSince1970()),
                                           static_cast<int32_t>(summary.stepDistance),
                                           static_cast<int32_t>(summary.stepTotalCount), static_cast<int32_t>(duration),
                                           static_cast<int32_t>(summary.totalCalories),
                                           static_cast<int32_t>(static_cast<double>(summary.stepTotalCount) /
                                                                static_cast<double>(summary.stepGoal) * 100),
                                           static_cast<int32_t>(summary.stepGoal)}));
  // Set although the poster never called its completion.
  EXPECT_EQ(row.qqHealthState, 1);

  KVQQHealthPlaceholder placeholder;
  bool answered = false;
  // The placeholder accepts the post but never calls back, so code that waited for the completion
  // would hang.
  EXPECT_TRUE(placeholder.postQQStepsWithTimeDistanceStepsDurationCaloriesAchieveTargetCompeletion(
      1, 2, 3, 4, 5, 6, 7, [&answered](bool) { answered = true; }));
  platform::runUntilIdle();
  EXPECT_FALSE(answered);
}

TEST_F(BandRawDataPipelineTest, AFailedUploadIsRetriedByTheNextRun) {
  markFirstDownloadDone();
  cloud.setHandler("POST", kBand, [](const devcloud::Request&) { return devcloud::envelopeReply(2, "busy", nullptr); });
  deal(twoDays());
  // Both days travel in one POST, and a refused one is not repeated within the same run.
  EXPECT_EQ(requestsTo(kBand).size(), 1u);
  EXPECT_EQ(storedDay("2026-02-28").state, 1);
  EXPECT_EQ(storedDay("2026-03-01").state, 1);
  EXPECT_FALSE(allSectionsUploaded());
  EXPECT_TRUE(band->days(userId).empty());

  cloud.restoreHandler("POST", kBand);
  DayBuffer more = DayBuffer::awake().walk(120, 129, 80);
  // This block belongs to a new day and touches neither failed one. They are sent because the run
  // gathers whatever is still in state 1, not just the days it has received.
  deal({bandBlock("2026-03-02", 2, 0, minutesOf(more.bytes(), 120, 129))});
  auto days = band->days(userId);
  EXPECT_EQ(days.count("2026-02-28"), 1u);
  EXPECT_EQ(days.count("2026-03-01"), 1u);
  EXPECT_EQ(days.count("2026-03-02"), 1u);
  for (const char* text : {"2026-02-28", "2026-03-01", "2026-03-02"}) EXPECT_EQ(storedDay(text).state, 2) << text;
  EXPECT_TRUE(allSectionsUploaded());
}

TEST_F(BandRawDataPipelineTest, TheFirstRunDownloadsEverythingBeforeItUploads) {
  std::string summary = nlohmann::json{{"v", 8}, {"goal", 9000}, {"stp", {{"ttl", 4321}}}}.dump();
  // 4320 bytes are a whole day: 1440 minutes of three bytes each.
  std::string minutes(reinterpret_cast<const char*>(DayBuffer::awake().bytes().data()), 4320);
  band->setDay(userId, "2026-01-05", {summary, minutes});
  deal(twoDays());

  auto requests = requestsTo(kBand);
  // Summaries come first, then minutes, then the upload. Sending only after both downloads lets
  // the cloud's days be merged before the band's go out.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].paramOr("query_type"), "summary");
  EXPECT_EQ(requests[0].paramOr("from_date"), "2015-08-08");
  EXPECT_EQ(requests[0].paramOr("to_date"), "2026-03-02");
  EXPECT_EQ(requests[1].paramOr("query_type"), "detail");
  EXPECT_EQ(requests[1].paramOr("from_date"), "2015-08-08");
  EXPECT_EQ(requests[2].method, "POST");
  EXPECT_TRUE(KVAppCommonInfo::defaultAppCommonInfo()->isFetchSuccessAllBandData());
  // Drops the instance in memory, so the next read has to come from what was saved.
  KVAppCommonInfo::resetForTesting();
  EXPECT_TRUE(KVAppCommonInfo::defaultAppCommonInfo()->isFetchSuccessAllBandData());  // saved

  KVBandDataModel downloaded = storedDay("2026-01-05");
  // A downloaded day starts in state 2, because the cloud already has it and sending it back would
  // be wasted.
  EXPECT_EQ(downloaded.state, 2);
  EXPECT_EQ(downloaded.dataOfBand->raw(), DayBuffer::awake().bytes());
  EXPECT_EQ(band->days(userId).count("2026-03-01"), 1u);
}

// A damaged per-user database would fail every synchronisation while the
// band's backlog grows: it is kept aside, and the same synchronisation fills
// a fresh file from the band and, through the first download again, the cloud.
TEST_F(BandRawDataPipelineTest, ADamagedDatabaseIsKeptAsideAndRefilledFromTheBandAndTheCloud) {
  std::string summary = nlohmann::json{{"v", 8}, {"goal", 9000}, {"stp", {{"ttl", 4321}}}}.dump();
  std::string minutes(reinterpret_cast<const char*>(DayBuffer::awake().bytes().data()), 4320);
  band->setDay(userId, "2026-01-05", {summary, minutes});
  // The second pass damages the file that the first pass rebuilt, so it also checks that the kept
  // copies are numbered and the earlier one is not overwritten.
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n == 1 ? "not a database" : "malformed");
    markFirstDownloadDone();
    // Fills the database with a stored day first, so that the damage hits a file in real use and
    // not an empty one.
    ASSERT_TRUE(deal({bandBlock("2026-02-27", 2, 0, minutesOf(DayBuffer::awake().bytes(), 120, 129))}));
    // The stores let go of the database before the file is changed underneath them. A connection
    // left open could go on answering from its cache and miss the damage.
    KVBandDataModel::resetForTesting();
    KVSectionalDataHandler::resetForTesting();
    KVBaseModel::resetForTesting();
    // The write-ahead log folded into the file, so the file alone holds the data the damage hits.
    SQLite::Database(databasePath(), SQLite::OPEN_READWRITE).exec("PRAGMA wal_checkpoint(TRUNCATE)");
    std::string damaged = platform::Files::readFile(databasePath()).value();
    if (n == 1) {
      // Without an SQLite header the file is refused as not being a database at all.
      damaged = std::string(1000, 'x');
    } else {
      // The first 4096 bytes stay as they were, so the header still reads well and the damage
      // shows only when later pages are used.
      std::fill(damaged.begin() + 4096, damaged.end(), '\xA5');
    }
    ASSERT_TRUE(platform::Files::writeFileAtomically(databasePath(), damaged).ok());
    cloud.clearRequests();

    deal(twoDays());
    EXPECT_EQ(platform::Files::readFile(databasePath() + ".corrupt-" + std::to_string(n)).value(), damaged);
    // The flag was set at the top of the loop, so two downloads ahead of the upload prove that
    // replacing the database also cleared it.
    ASSERT_EQ(requestsTo(kBand).size(), 3u) << "the first download ran again, then the upload";
    EXPECT_EQ(requestsTo(kBand)[0].paramOr("from_date"), "2015-08-08");
    EXPECT_EQ(storedDay("2026-01-05").dataOfBand->raw(), DayBuffer::awake().bytes()) << "from the cloud";
    EXPECT_EQ(storedDay("2026-03-01").dataOfBand->raw(), dayAfterNight().bytes()) << "from the band";
    EXPECT_TRUE(KVAppCommonInfo::defaultAppCommonInfo()->isFetchSuccessAllBandData());
  }
}

TEST_F(BandRawDataPipelineTest, TheFirstDownloadStartsFromTheBoundBandsLastSynchronisation) {
  lastSync = day("2026-02-20").dateByAddingTimeInterval(3600);
  deal(twoDays());
  auto requests = requestsTo(kBand);
  ASSERT_GE(requests.size(), 2u);
  // Summaries go back 30 days from 02-20, to 01-21, while the larger minute data goes back only
  // three, to 02-17.
  EXPECT_EQ(requests[0].paramOr("from_date"), "2026-01-21");
  EXPECT_EQ(requests[1].paramOr("from_date"), "2026-02-17");
}

TEST_F(BandRawDataPipelineTest, AFailedDownloadLeavesTheFlagForTheNextRun) {
  // The summary request succeeds with an empty list and only the detail request fails, so the
  // chain breaks halfway.
  cloud.setHandler("GET", kBand, [](const devcloud::Request& request) {
    if (request.paramOr("query_type") == "detail") return devcloud::envelopeReply(9, "down", nullptr);
    return devcloud::envelopeReply(1, "ok", base::json::array());
  });
  deal(twoDays());
  // Just the two downloads: no upload follows a failed one. Sending now could put the band's days
  // over cloud minutes that have not been merged yet.
  EXPECT_EQ(requestsTo(kBand).size(), 2u);
  EXPECT_FALSE(KVAppCommonInfo::defaultAppCommonInfo()->isFetchSuccessAllBandData());
  EXPECT_EQ(storedDay("2026-03-01").state, 1);

  cloud.restoreHandler("GET", kBand);
  cloud.clearRequests();
  deal({bandBlock("2026-03-02", 2, 0, minutesOf(DayBuffer::awake().bytes(), 120, 129))});
  // The whole chain runs again, summary included, and the upload then takes the days left in state
  // 1 by the run before.
  EXPECT_EQ(requestsTo(kBand).size(), 3u);
  EXPECT_TRUE(KVAppCommonInfo::defaultAppCommonInfo()->isFetchSuccessAllBandData());
  EXPECT_EQ(storedDay("2026-03-01").state, 2);
}

TEST_F(BandRawDataPipelineTest, ARefusedHealthPermissionKeepsStagesForLater) {
  markFirstDownloadDone();
  health->setSharingAnswer(SampleType::SleepAnalysis, AuthorizationStatus::SharingDenied);
  grantHealth();
  deal(twoDays());
  EXPECT_EQ(samplesOf(SampleType::SleepAnalysis), 0u);
  EXPECT_GT(samplesOf(SampleType::StepCount), 0u);
  KVBandDataModel row = storedDay("2026-03-01");
  // One waiting stage is enough to keep the whole day flagged, even though its step stages are
  // exported.
  EXPECT_TRUE(row.hkUnsynced);
  for (const auto& stage : row.summaryOfBand->sleepStages) EXPECT_FALSE(stage.hkSynced);
  for (const auto& stage : row.summaryOfBand->stepStages) EXPECT_TRUE(stage.hkSynced);

  // The user allows sleep in the settings; the next run exports what waited.
  health->setAuthorizationStatus(SampleType::SleepAnalysis, AuthorizationStatus::SharingAuthorized);
  // Taken before the second run, to show that only the sleep stages are written then. The new
  // block holds rest minutes and adds no steps of its own.
  size_t steps = samplesOf(SampleType::StepCount);
  deal({bandBlock("2026-03-02", 2, 0, minutesOf(DayBuffer::awake().bytes(), 120, 129))});
  row = storedDay("2026-03-01");
  EXPECT_FALSE(row.hkUnsynced);
  EXPECT_GE(samplesOf(SampleType::SleepAnalysis), row.summaryOfBand->sleepStages.size());
  for (const auto& stage : row.summaryOfBand->sleepStages) EXPECT_TRUE(stage.hkSynced);
  // Stages exported before are not written twice.
  EXPECT_EQ(samplesOf(SampleType::StepCount), steps);
}

// The writer answers a write of nothing with success, whatever the
// permissions: such hours count as exported.
TEST_F(BandRawDataPipelineTest, HoursWithoutStepsAndCaloriesCountAsExportedWithoutPermission) {
  markFirstDownloadDone();
  health->setSharingAnswer(SampleType::StepCount, AuthorizationStatus::SharingDenied);
  health->setSharingAnswer(SampleType::ActiveEnergyBurned, AuthorizationStatus::SharingDenied);
  grantHealth();
  deal(twoDays());
  EXPECT_EQ(samplesOf(SampleType::StepCount) + samplesOf(SampleType::ActiveEnergyBurned), 0u);
  KVBandDataModel row = storedDay("2026-03-01");
  EXPECT_TRUE(row.hkUnsynced);
  size_t empty = 0;
  for (const auto& stage : row.summaryOfBand->stepStages) {
    // Both figures must be zero. A stage with calories but no steps still needs a write and stays
    // unexported while permission is refused.
    bool nothing = stage.stepCount == 0 && stage.calories == 0;
    EXPECT_EQ(stage.hkSynced, nothing) << stage.startTime;
    empty += nothing ? 1 : 0;
  }
  // The day has to contain both kinds of stage, or the comparison in the loop would prove only
  // half of the rule.
  EXPECT_GT(empty, 0u);
  EXPECT_LT(empty, row.summaryOfBand->stepStages.size());
}

TEST_F(BandRawDataPipelineTest, TodaysOpenStagesWaitUntilTheDayIsOver) {
  markFirstDownloadDone();
  grantHealth();
  // 07:30 is minute 450, and the walk fills 420 to 449. The stage holding it is still open, as
  // more steps may follow before it ends.
  virtualClock().setNow(at("2026-03-02", 7, 30));
  DayBuffer today = DayBuffer::awake().walk(420, 449, 100);
  deal({bandBlock("2026-03-02", 0, 0, minutesOf(today.bytes(), 0, 449))});
  KVBandDataModel row = storedDay("2026-03-02");
  EXPECT_TRUE(row.hkUnsynced);
  bool sawOpenStage = false;
  for (const auto& stage : row.summaryOfBand->stepStages) {
    if (stage.endTime >= 450) {
      sawOpenStage = true;
      EXPECT_FALSE(stage.hkSynced);
    }
  }
  EXPECT_TRUE(sawOpenStage);
  // All of the day's steps lie in the open stage, so no step sample may exist yet. Exporting early
  // would leave a sample that later minutes make wrong.
  EXPECT_EQ(samplesOf(SampleType::StepCount), 0u);

  virtualClock().setNow(at("2026-03-03", 0, 30));
  // Half an hour past midnight, a block for the new day is enough to export what the day before
  // had held back.
  deal({bandBlock("2026-03-03", 0, 0, minutesOf(DayBuffer::awake().bytes(), 0, 9))});
  row = storedDay("2026-03-02");
  EXPECT_FALSE(row.hkUnsynced);
  EXPECT_EQ(samplesOf(SampleType::StepCount), 1u);
}

TEST_F(BandRawDataPipelineTest, SignOutDuringTheRunStopsBeforeExportAndCloud) {
  markFirstDownloadDone();
  grantHealth();
  signedIn = false;
  deal(twoDays());
  KVBandDataModel row = storedDay("2026-03-01");
  // Storing and analysing do not depend on the sign-in, so the minutes are kept; the day stays in
  // state 1 and flagged for export by a later run.
  EXPECT_TRUE(row.summaryOfBand);
  EXPECT_EQ(row.state, 1);
  EXPECT_TRUE(row.hkUnsynced);
  EXPECT_TRUE(health->savedSamples().empty());
  EXPECT_TRUE(cloud.requests().empty());
  EXPECT_TRUE(posts->figures.empty());
}

TEST_F(BandRawDataPipelineTest, ARunAnswersWhetherItsSectionsAndDaysWereStored) {
  markFirstDownloadDone();
  // This first run also creates both tables, which must exist before a trigger can be put on them.
  EXPECT_TRUE(deal(twoDays()));
  const BandRawData block = bandBlock("2026-03-02", 2, 0, minutesOf(DayBuffer::awake().bytes(), 120, 129));
  for (std::string table : {"BandData", "SectionalData"}) {
    // Makes SQLite abort inserts for 03-02 into one table at a time, so a failure in either the
    // days or the sections has to turn the answer false.
    execOnFile(databasePath(), "CREATE TRIGGER refuse BEFORE INSERT ON \"" + table +
                                   "\" WHEN NEW.\"date\" = '2026-03-02' BEGIN SELECT RAISE(ABORT, 'injected'); END");
    EXPECT_FALSE(deal({block})) << table;
    execOnFile(databasePath(), "DROP TRIGGER refuse");
  }
  // With the triggers gone the same block stores well, so a refused run leaves nothing behind that
  // blocks a retry.
  EXPECT_TRUE(deal({block}));
}

// The days stored by an earlier run are the neighbours of this run's days,
// read before the analysis (the sections are stored beside it).
TEST_F(BandRawDataPipelineTest, ADayIsAnalysedWithItsStoredNeighbours) {
  markFirstDownloadDone();
  ASSERT_TRUE(deal({bandBlock("2026-02-28", 0, 0, eveningBeforeNight().bytes())}));
  ASSERT_TRUE(deal({bandBlock("2026-03-01", 0, 0, dayAfterNight().bytes())}));
  KVBandDataModel stored = storedDay("2026-03-01");
  ASSERT_TRUE(stored.summaryOfBand);
  EXPECT_EQ(KVSectionalDataHandler::allSections().valueOr({}).size(), 2u);

  KVBandDataModel withStored = stored;
  ASSERT_TRUE(withStored.process().ok());  // reads 02-28 from the table
  EXPECT_EQ(withStored.summaryOfBand->asStored(), *stored.summaryOfBand);
  // The evening before counts: without it the night reads otherwise.
  KVBandDataModel alone = stored;
  // An empty row handed in for 02-28 takes the place of the stored one. The night then lacks its
  // evening, and the summary has to differ from the stored one.
  KVBandDataModel noEvening(day("2026-02-28"));
  ASSERT_TRUE(alone.process({{"2026-02-28", &noEvening}}).ok());
  EXPECT_FALSE(alone.summaryOfBand->asStored() == *stored.summaryOfBand);
}

// The caller moves the band's date on a true answer: by then the run's rows
// are synced, though its commits alone sync nothing; then they are copied
// from the log into the file, off the band queue.
TEST_F(BandRawDataPipelineTest, TheStoredMinutesAreOnDiskWhenTheRunAnswersThenInTheFile) {
  SyncSpyVfs spy;
  KVBandDataModel::resetForTesting();  // the connection opens through the spy
  markFirstDownloadDone();
  // No marks after the upload, so nothing is written after the run answers.
  cloud.setHandler("POST", kBand, [](const devcloud::Request&) { return devcloud::envelopeReply(2, "busy", nullptr); });
  // Baseline of writes to the main file, taken before the run because opening the database may
  // have written to it already.
  const int64_t fileWrites = spy.main(databasePath()).writes;
  auto queue = platform::DispatchQueue::create("queue.band");
  BandRawDataPipeline pipeline(context(), healthWriter, posts);
  const std::vector<BandRawData> blocks = twoDays();
  bool stored = false;
  SyncSpyVfs::File logAtAnswer;
  queue->async([&] {
    stored = pipeline.dealRawDataArray(blocks);
    // Taken in the same queued task, straight after the answer. Measured later, a sync made after
    // the answer would hide one missing before it.
    logAtAnswer = spy.log(databasePath());
  });
  platform::runUntilIdle();
  queue->sync([] {});
  platform::runUntilIdle();
  ASSERT_TRUE(stored);
  EXPECT_GT(logAtAnswer.writes, 0);
  // Writes without unsynced bytes mean that the log was synced before the true answer; otherwise a
  // power cut could lose minutes the band is no longer asked for.
  EXPECT_EQ(logAtAnswer.unsyncedBytes, 0);
  EXPECT_EQ(storedDay("2026-03-01").state, 1);

  // Then the run's pages were copied into the file, all of them.
  const int64_t copied = spy.main(databasePath()).writes;
  EXPECT_GT(copied, fileWrites);
  // A passive checkpoint copies whatever still sits only in the log, so an unchanged write count
  // shows that nothing was left to copy.
  execOnFile(databasePath(), "SELECT count(*) FROM sqlite_master; PRAGMA wal_checkpoint(PASSIVE)");
  EXPECT_EQ(spy.main(databasePath()).writes, copied) << "pages were left in the log";
}

TEST_F(BandRawDataPipelineTest, AStoredDayThatIsNotAWholeDayIsReplacedAndTakesTheNewMinutes) {
  markFirstDownloadDone();
  KVBandDataModel broken(day("2026-02-28"));
  // Four base64 characters decode to three bytes, a single minute where a day needs 4320 bytes.
  broken.dataOfBand = KVBandData::initWithLocalJson(R"({"raw":"fgAA"})").value();
  ASSERT_TRUE(broken.save().ok());
  DayBuffer band = DayBuffer().walk(600, 619, 99);
  EXPECT_TRUE(deal({bandBlock("2026-02-28", 10, 0, minutesOf(band.bytes(), 600, 619))}));
  KVBandDataModel row = storedDay("2026-02-28");
  ASSERT_TRUE(row.dataOfBand);
  // The result is an empty day plus the twenty new minutes. Nothing of the three old bytes is
  // mixed in, and the steps come to 20 * 99 = 1980.
  EXPECT_EQ(row.dataOfBand->raw(), band.bytes());
  EXPECT_EQ(row.summaryOfBand->stepTotalCount, 20 * 99);
  // The unreadable minutes were kept aside first, beside the database.
  const std::string aside = KVProductCommon::userHomePathWithFileName("BandData-2026-02-28.corrupt-1");
  EXPECT_NE(console->text().find("stored minutes of 2026-02-28 unreadable (3 bytes, a day holds 4320); kept in " +
                                 aside + "; replaced by an empty day"),
            std::string::npos)
      << console->text();
  base::Result<std::string> kept = platform::Files::readFile(aside);
  ASSERT_TRUE(kept.ok()) << kept.error().toString();
  // The kept file holds the date beside the original text, so the minutes can still be matched to
  // their day.
  EXPECT_EQ(nlohmann::json::parse(kept.value()), (nlohmann::json{{"date", "2026-02-28"}, {"raw", "fgAA"}}));
}

// The cloud already holds 03-01 (a walk from another phone) when the first
// run brings the band's run of that evening; the upload at the end of the
// download chain fails.
TEST_F(BandRawDataPipelineTest, AFailedUploadAfterTheFirstDownloadLeavesTheBandsMinutesToSend) {
  // The walk lasts 30 minutes at 100 steps, which agrees with the 3000 in the cloud's summary.
  DayBuffer cloudDay = DayBuffer().walk(480, 509, 100);
  std::string cloudSummary = nlohmann::json{{"v", 8}, {"goal", 9000}, {"stp", {{"ttl", 3000}}}}.dump();
  band->setDay(userId, "2026-03-01", {cloudSummary, std::string(cloudDay.bytes().begin(), cloudDay.bytes().end())});
  band->setDay(userId, "2026-02-27", {cloudSummary, std::string(cloudDay.bytes().begin(), cloudDay.bytes().end())});
  DayBuffer evening = DayBuffer::awake().run(1080, 1109, 160);
  cloud.setHandler("POST", kBand, [](const devcloud::Request&) { return devcloud::envelopeReply(2, "busy", nullptr); });
  // 16:40 is minute 1000, so the block runs to minute 1200 and does not overlap the cloud's walk
  // from 480 to 509.
  deal({bandBlock("2026-03-01", 16, 40, minutesOf(evening.bytes(), 1000, 1200))});

  auto requests = requestsTo(kBand);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].method, "POST");
  EXPECT_TRUE(KVAppCommonInfo::defaultAppCommonInfo()->isFetchSuccessAllBandData());
  DayBuffer merged = DayBuffer().walk(480, 509, 100);
  // Rebuilds the expected day: the cloud's walk stays, the band's span becomes rest, and the run
  // is laid over it. Minutes known to neither side remain empty.
  merged.fill(1000, 1200, 0, DayBuffer::kRestIntensity, 0).run(1080, 1109, 160);
  KVBandDataModel both = storedDay("2026-03-01");
  EXPECT_EQ(both.dataOfBand->raw(), merged.bytes()) << "the cloud's walk and the band's run";
  // The download alone would have set state 2. A day that also holds band minutes must stay at 1,
  // or the run would never be sent.
  EXPECT_EQ(both.state, 1) << "the band's run has not reached the cloud";
  EXPECT_FALSE(allSectionsUploaded());
  EXPECT_EQ(storedDay("2026-02-27").state, 2) << "a day wholly from the cloud is in step";

  cloud.restoreHandler("POST", kBand);
  deal({bandBlock("2026-03-02", 2, 0, minutesOf(DayBuffer::awake().bytes(), 120, 129))});
  auto days = band->days(userId);
  ASSERT_TRUE(days.at("2026-03-01").minutes);
  EXPECT_EQ(*days.at("2026-03-01").minutes, std::string(merged.bytes().begin(), merged.bytes().end()));
  both = storedDay("2026-03-01");
  // 3000 steps from the cloud and 30 * 160 = 4800 from the band make 7800, both in the uploaded
  // summary and in the stored one.
  EXPECT_EQ(devcloud::BandDataService::stepsOfSummary(days.at("2026-03-01").summary), 3000 + 30 * 160);
  EXPECT_EQ(both.summaryOfBand->stepTotalCount, 3000 + 30 * 160);
  EXPECT_EQ(both.state, 2);
  EXPECT_TRUE(allSectionsUploaded());
}

}  // namespace
}  // namespace tarlin::test
