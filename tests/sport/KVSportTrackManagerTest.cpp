/*
 * Drives a run recorder through whole runs on simulated time and checks where a run leaves traces:
 * the delegate log, the live activity store and the track store. A typical test plays a route,
 * starts a recorder, lets time pass with runSeconds() and reads the results after settle(),
 * because delegate calls and store answers come later than the calls that cause them. A stop turns
 * the live points into a stored summary and detail, or drops them when no distance was covered. A
 * recorder destroyed without a stop leaves its live data behind, and the next recorder can
 * continue from it. The log outlives a recorder, so it is cleared before a later recorder's calls
 * are compared.
 */
#include "sport/KVSportTrackManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>
#include <functional>
#include <string>
#include <vector>

#include "TrackManagerFixture.h"
#include "sport/KVSportActivityStore.h"
#include "sport/KVSportDetailDecoder.h"
#include "sport/KVSportTrackStore.h"
#include "sport/StringKVSport.h"

namespace {

using sporttest::TrackManagerTest;

// Missing text counts like empty text and a split without a result counts as 0, so callers can
// compare columns without first checking that they are there.
size_t records(const std::optional<std::string>& text) {
  auto parts = kvSport_ComponentsSeparatedBySemicolon(text.value_or(""));
  return parts ? parts->size() : 0;
}

// The handler writes to a local through a reference, so the queue has to run until idle before the
// return. Otherwise the result would still be empty and a late handler would write to a variable
// that is gone. The error argument is ignored.
std::vector<KVSportActivityDataItem> livePoints() {
  std::vector<KVSportActivityDataItem> points;
  KVSportActivityStore().fetchAllTrackRecordCompleteHandle(
      [&](const std::vector<KVSportActivityDataItem>& found, const std::optional<base::Error>&) { points = found; });
  platform::runUntilIdle();
  return points;
}

// States by number: -1 idle, 0 running, 1 paused, 2 resumed, 3 stopped. Resumed is a state of its
// own, but like running it accepts a pause and refuses a start or a further resume.
TEST_F(TrackManagerTest, StateMachineTable) {
  using Op = std::function<bool(KVSportTrackManager&)>;
  const Op start = [](KVSportTrackManager& r) { return r.start(); };
  const Op pause = [](KVSportTrackManager& r) { return r.pause(); };
  const Op resume = [](KVSportTrackManager& r) { return r.resume(); };
  const Op stop = [](KVSportTrackManager& r) { return r.stop(); };
  const Op recover = [](KVSportTrackManager& r) { return r.recoveryFromLastRecord(); };
  // A refused operation returns false and must leave the state as it was, so both are checked
  // after every step.
  struct Step {
    Op op;
    bool result;
    int64_t state;
  };
  // The callbacks are all delegate calls of the case, in order. Stopping a run that covered no
  // distance is not reported, which is why the stopped case expects "state 0" and no "state 3".
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> callbacks;
  };
  const std::vector<Case> cases = {
      {"idle refuses all but start and stop",
       {{pause, false, -1}, {resume, false, -1}, {recover, false, -1}, {start, true, 0}},
       {"state 0"}},
      {"running",
       {{start, true, 0},
        {start, false, 0},
        {resume, false, 0},
        {pause, true, 1},
        {pause, false, 1},
        {resume, true, 2},
        {resume, false, 2},
        {pause, true, 1}},
       {"state 0", "state 1", "state 2", "state 1"}},
      {"stopped stays stopped",
       {{start, true, 0},
        {stop, true, 3},
        {start, false, 3},
        {pause, false, 3},
        {resume, false, 3},
        {recover, false, 3},
        {stop, true, 3}},
       {"state 0"}},
      {"an idle recorder stops without a callback", {{stop, true, 3}, {start, false, 3}}, {}},
  };
  for (const Case& c : cases) {
    // Stopped is final, so a case cannot reuse the recorder of the one before it. The log is
    // shared and would still hold the earlier calls.
    log->clear();
    recorder = makeRecorder();
    for (const Step& s : c.steps) {
      EXPECT_EQ(s.op(*recorder), s.result) << c.name;
      EXPECT_EQ(recorder->state(), s.state) << c.name;
    }
    settle();
    EXPECT_EQ(log->calls(), c.callbacks) << c.name;
    // This looks at the last state of each case, which is 0, 1, 3 and 3: a paused run still counts
    // as started, a stopped one does not.
    EXPECT_EQ(recorder->isStarted(), recorder->state() != -1 && recorder->state() != 3) << c.name;
  }
}

// The run is 300 s running, 60 s paused and 240 s running. Its end time spans all 600 s, while the
// run time is 300 + 240 = 540 s.
TEST_F(TrackManagerTest, AWholeRunIsStoppedStoredAndItsLiveDataCleared) {
  KVSportRunSettings::shareInstance()->setVoiceSwitchOn(true);
  playRun();
  recorder = makeRecorder();
  ASSERT_TRUE(recorder->start());
  // The id is the start time in whole seconds, which is why the end time can be checked as trackId
  // + 600 further down.
  const int64_t trackId = recorder->summaryItem().trackId;
  EXPECT_EQ(trackId, static_cast<int64_t>(tarlin::test::kStartDate.secondsSince1970));
  runSeconds(300);
  ASSERT_TRUE(recorder->pause());
  runSeconds(60);
  ASSERT_TRUE(recorder->resume());
  runSeconds(240);
  // A copy taken before the stop, so that the distance can be compared with what the stop leaves
  // in the summary.
  const KVSportRunSummaryItem beforeStop = recorder->summaryItem();
  ASSERT_TRUE(recorder->stop());
  settle();

  EXPECT_EQ(log->last(), "state 3");
  EXPECT_TRUE(log->has("km 1"));
  // The accelerometer feed ran from the start and again from the resume.
  EXPECT_EQ(motion->accelerometerStarts(), 2);
  // The shown time leaves the pause out.
  EXPECT_EQ(recorder->runTime(), 540);
  EXPECT_EQ(log->runTimes.back(), 540);

  const KVSportRunSummaryItem& summary = recorder->summaryItem();
  EXPECT_GT(summary.dis, 1400);
  EXPECT_EQ(summary.dis, beforeStop.dis);
  EXPECT_EQ(summary.end_time, trackId + 600);
  EXPECT_EQ(summary.location->size(), 12u);
  EXPECT_GT(summary.max_pace, 0);
  EXPECT_GE(summary.max_pace, summary.min_pace);
  auto stored = KVSportTrackStore().summaryItemFetchByTrackIdSource(trackId, KVSportPhoneRunSource);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->dis, summary.dis);

  ASSERT_TRUE(recorder->detailItem());
  const KVSportRunDetailItem& detail = *recorder->detailItem();
  // The coordinates give the number of points. The other per-point columns must have exactly as
  // many records, and a point without coordinates still takes up one, or later values would slide
  // to the wrong point.
  const size_t n = records(detail.longitude_latitude);
  EXPECT_GT(n, 250u);
  for (const auto* text :
       {&detail.altitude, &detail.accuracy, &detail.time, &detail.gait, &detail.pace, &detail.flag}) {
    EXPECT_EQ(records(*text), n);
  }
  // One segment closed at the pause, one at the stop; the tunnel's points
  // have no coordinates.
  EXPECT_EQ(records(detail.pause), 2u);
  EXPECT_NE(detail.longitude_latitude->find(",;"), std::string::npos);
  EXPECT_EQ(detail.flag->back(), '2');
  // Heart rates are sampled on their own and not per point, so this count is not compared with n.
  EXPECT_GT(records(detail.heart_rate), 500u);
  // The distance is past the first kilometre but short of the second: one record for the full
  // kilometre and one for the rest. In miles a single record is enough.
  EXPECT_EQ(records(detail.kilo_pace), 2u);
  EXPECT_EQ(records(detail.mile_pace), 1u);
  auto storedDetail = KVSportTrackStore().detailItemFetchByTrackIdSource(trackId, KVSportPhoneRunSource);
  ASSERT_TRUE(storedDetail);
  EXPECT_EQ(storedDetail->longitude_latitude, detail.longitude_latitude);
  // Live points or a recovery item left here would make a finished run look like one that was cut
  // off and can be continued.
  EXPECT_TRUE(livePoints().empty());
  EXPECT_FALSE(KVSportActivityStore().activityRecoveryItem());

  // The detail decodes back to its points, pauses and splits.
  auto decoded = KVSportDetailDecoder::decodeDetailTexts(detail, summary);
  ASSERT_TRUE(decoded.ok());
  ASSERT_EQ(decoded.value().points.size(), n);
  EXPECT_NEAR(decoded.value().points[0].timestamp(), static_cast<double>(trackId), 3);
  // The points' own time includes the pause: the last one is past 550 s although the recorder
  // shows 540 s.
  EXPECT_GT(decoded.value().points.back().runTime(), 550);
  EXPECT_EQ(std::count_if(decoded.value().points.begin(), decoded.value().points.end(),
                          [](const KVSportActivityDataItem& p) { return p.state() == 2; }),
            2);
  EXPECT_NEAR(decoded.value().region.center.latitude, -33.89, 0.02);
  auto kilometres = KVSportDetailDecoder::decodeKilometerInfoWithKiloPaceString(*detail.kilo_pace);
  ASSERT_TRUE(kilometres);
  // 1000 m in about 333 s is a speed of about 3 m/s.
  EXPECT_NEAR((*kilometres)[0]["time"].get<double>(), 333, 20);

  // Start, pause, resume, the first kilometre and stop were spoken.
  const auto& spoken = audio->startedItems();
  EXPECT_GT(spoken.size(), 5u);
}

// The route stands still, so fixes arrive and points are stored while the distance stays 0. The
// stop then has to clear live data without leaving a summary or detail, and the delegate hears of
// the start but not of the stop.
TEST_F(TrackManagerTest, ARunNotOverTheMinimumDistanceIsDropped) {
  platform::location::Route route;
  route.start = {30, 120};
  route.legs = {{platform::location::RouteLeg::Kind::StandStill, 120, 0, 0}};
  location->playRoute(route);
  recorder = makeRecorder();
  recorder->start();
  runSeconds(60);
  EXPECT_FALSE(livePoints().empty());
  recorder->stop();
  settle();
  EXPECT_EQ(recorder->summaryItem().dis, 0);
  EXPECT_EQ(recorder->summaryItem().end_time, 0);
  EXPECT_EQ(log->calls(), (std::vector<std::string>{"state 0"}));
  EXPECT_FALSE(recorder->detailItem());
  EXPECT_EQ(KVSportTrackStore().totalSummaryCount(), 0);
  EXPECT_TRUE(livePoints().empty());
  EXPECT_FALSE(KVSportActivityStore().activityRecoveryItem());
}

// The delegate receives converted coordinates, while the live store keeps the measured ones.
// Converting a stored point again must therefore give the shown one; if the store held converted
// points, they would be shifted twice.
TEST_F(TrackManagerTest, FixesShownConvertedWhileTheStoreKeepsThemAsMeasured) {
  playRun(120);
  platform::location::Placemark place;
  place.country = "Australia";
  place.locality = "Sydney";
  location->setGeocodeAnswer({place});
  recorder = makeRecorder();
  recorder->start();
  runSeconds(60);
  EXPECT_EQ(recorder->locationConverterType(), KVSportLocationConvertTypeWgs84ToGcj02);
  ASSERT_FALSE(log->points.empty());
  const std::vector<KVSportActivityDataItem> stored = livePoints();
  const KVSportActivityDataItem& shown = log->points.front();
  // The shown and the stored point are separate copies with different coordinates, so the index is
  // what ties them together.
  const auto measured = std::find_if(stored.begin(), stored.end(),
                                     [&](const KVSportActivityDataItem& p) { return p.index() == shown.index(); });
  ASSERT_NE(measured, stored.end());
  const sport::Coordinate2D converted =
      KVSportLocationConverter::wgs84ToGcj02({measured->latitude(), measured->longitude()});
  EXPECT_DOUBLE_EQ(shown.latitude(), converted.latitude);
  EXPECT_NEAR(measured->latitude(), -33.9, 0.01);
  ASSERT_FALSE(log->locations.empty());
  EXPECT_EQ(log->locations.front().speed, -1);
  EXPECT_EQ(log->signals.front(), KVSportGPSSignalStrong);
  EXPECT_EQ(recorder->summaryItem().city, "Australia,Sydney");
  EXPECT_EQ(recorder->summaryItem().location->substr(0, 4), "r3gx");

  // Paused: a fix does nothing at all.
  recorder->pause();
  // Both counts date from before the pause was settled, so a point added by the pause itself would
  // fail the check as well.
  const size_t pointsBefore = stored.size(), shownBefore = log->locations.size();
  platform::location::Location fix = log->locations.back();
  // The fix is dated five seconds after the last shown one, so it is not a repeat and the pause
  // alone explains why it is ignored.
  fix.timestamp = fix.timestamp.dateByAddingTimeInterval(5);
  recorder->kvLocationManagerDidUpdateLocation(recorder->locationManager(), fix);
  settle();
  EXPECT_EQ(livePoints().size(), pointsBefore);
  EXPECT_EQ(log->locations.size(), shownBefore);
}

// Step updates are increments that add up: 5000 + 5010 = 10010. The device step is the latest
// increment, 5010, not the sum. A negative update is ignored and leaves the forefoot ratio at -1,
// its value before any steps are known.
TEST_F(TrackManagerTest, BandStepsAndHeartRates) {
  recorder = makeRecorder();
  recorder->updateHeartRate(120);  // before the start: belongs to no run
  recorder->start();
  recorder->updateStepForefootStep(-1, 0);
  EXPECT_EQ(recorder->totalStep(), 0);
  EXPECT_EQ(recorder->summaryItem().forefoot_ratio, -1);
  recorder->updateStepForefootStep(5000, 0);
  recorder->updateStepForefootStep(5010, 0);
  EXPECT_EQ(recorder->totalStep(), 10010);
  EXPECT_EQ(recorder->currentDeviceStep(), 5010);
  EXPECT_EQ(recorder->summaryItem().forefoot_ratio, 0);
  EXPECT_EQ(recorder->algorithmHandle().begainDeviceStep(), 5010);
  // The ratio is a whole percentage of all steps so far: 990 forefoot steps of 10010 + 990 = 11000
  // are 9 %.
  recorder->updateStepForefootStep(990, 990);
  EXPECT_EQ(recorder->summaryItem().forefoot_ratio, 9);

  recorder->updateHeartRate(-3);
  recorder->pause();
  recorder->updateHeartRate(110);
  recorder->stop();
  recorder->updateHeartRate(100);  // after the stop
  settle();
  std::vector<KVSportActivityHeartRateItem> samples;
  KVSportActivityStore().fetchAllHeartRateCompleteHandle([&](const std::vector<KVSportActivityHeartRateItem>& found,
                                                             const std::optional<base::Error>&) { samples = found; });
  settle();
  // The dropped run cleared its samples; nothing came after.
  EXPECT_TRUE(samples.empty());

  // The first run lost its samples when it was dropped, so a second run, read before its stop,
  // shows that a rate received during a pause is kept and carries the id of its run.
  auto second = makeRecorder();
  second->start();
  second->pause();
  second->updateHeartRate(110);
  settle();
  KVSportActivityStore().fetchAllHeartRateCompleteHandle([&](const std::vector<KVSportActivityHeartRateItem>& found,
                                                             const std::optional<base::Error>&) { samples = found; });
  settle();
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].heartRate, 110);
  EXPECT_EQ(samples[0].trackId, second->summaryItem().trackId);
  second->stop();
}

// A continued run must join on without a seam: same id, same distance at the moment of recovery,
// and point indexes that go on from the last stored one.
TEST_F(TrackManagerTest, AContinuedRunKeepsItsPointsTimeAndNumbering) {
  playRun();
  recorder = makeRecorder();
  recorder->start();
  runSeconds(200);
  const int64_t trackId = recorder->summaryItem().trackId;
  const KVSportRunSummaryItem before = recorder->summaryItem();
  const std::vector<KVSportActivityDataItem> stored = livePoints();
  ASSERT_GT(stored.size(), 50u);
  // The process ends without a stop: the recorder is simply gone.
  recorder.reset();
  settle();

  log->clear();
  recorder = makeRecorder();
  ASSERT_TRUE(recorder->shouldRecovery());
  EXPECT_EQ(recorder->recoveryItem()->trackId, trackId);
  ASSERT_TRUE(recorder->recoveryFromLastRecord());
  EXPECT_EQ(recorder->state(), KVSportTrackStateRecovering);
  EXPECT_EQ(recorder->pause(), false);
  // The time is taken from the recovery item at once, before the stored points have been reloaded.
  // Until the reload answers, the state is recovering and a pause is refused.
  EXPECT_EQ(recorder->runTime(), recorder->recoveryItem()->mTotalTime);
  settle();
  // The number after "recovered" is the count of reloaded points. Running is reported after it, so
  // the delegate has the old points before new ones can come.
  EXPECT_EQ(log->calls(),
            (std::vector<std::string>{"state 4", "recovered " + std::to_string(stored.size()), "state 0"}));
  EXPECT_EQ(recorder->summaryItem().dis, before.dis);
  EXPECT_EQ(recorder->summaryItem().trackId, trackId);
  runSeconds(100);
  const std::vector<KVSportActivityDataItem> after = livePoints();
  // This has to be an assertion that ends the test, because the next line indexes one past the old
  // points.
  ASSERT_GT(after.size(), stored.size());
  EXPECT_EQ(after[stored.size()].index(), stored.back().index() + 1);
  EXPECT_GT(recorder->summaryItem().dis, before.dis);
  recorder->stop();
  settle();
  EXPECT_EQ(log->last(), "state 3");
  // The detail covers the points from before and after the break, and the stop adds none of its
  // own.
  EXPECT_EQ(records(recorder->detailItem()->flag), after.size());
}

// Covers the two ways a recovery can fail to reach running: the fetch fails, or the stop comes
// first. In both the run must still end with "state 3", since it had covered distance before the
// break.
TEST_F(TrackManagerTest, AFailedReloadIsReportedAndAStopDuringTheReloadEndsTheRun) {
  playRun();
  recorder = makeRecorder();
  recorder->start();
  runSeconds(100);
  recorder.reset();
  settle();

  log->clear();
  recorder = makeRecorder();
  ASSERT_TRUE(recorder->shouldRecovery());
  faulty->failAllFetches = true;
  recorder->recoveryFromLastRecord();
  // The fetch is answered while the queue runs, so the fault may be switched off only after
  // settling.
  settle();
  faulty->failAllFetches = false;
  ASSERT_EQ(log->size(), 2u);
  EXPECT_EQ(log->calls()[0], "state 4");
  EXPECT_EQ(log->calls()[1].rfind("error ", 0), 0u);
  // A failed reload does not fall back to idle. The recorder stays in recovering, and a stop is
  // the way out that is tested here.
  EXPECT_EQ(recorder->state(), KVSportTrackStateRecovering);
  EXPECT_TRUE(recorder->stop());
  settle();
  EXPECT_EQ(log->last(), "state 3");

  // Again, stopped before the reload answers: the late reload changes nothing.
  auto third = makeRecorder();
  // The stop above finished the recovered run, so there is nothing left to continue.
  EXPECT_FALSE(third->shouldRecovery());
  recorder = makeRecorder();
  recorder->start();
  runSeconds(100);
  recorder.reset();
  settle();
  log->clear();
  recorder = makeRecorder();
  recorder->shouldRecovery();
  recorder->recoveryFromLastRecord();
  // No settling between the recovery and the stop: the reload is still under way when the run
  // ends, and its answer must not put the recorder back to running.
  recorder->stop();
  settle();
  EXPECT_EQ(recorder->state(), KVSportTrackStateStopped);
  EXPECT_EQ(log->count("state 0"), 0);
  EXPECT_EQ(log->last(), "state 3");
}

// The delegate's answer outranks the settings switch: with the switch on, a "no" keeps the run
// silent. The switch counts when the delegate gives no answer.
TEST_F(TrackManagerTest, VoiceFollowsTheDelegateAndTheSwitch) {
  KVSportRunSettings::shareInstance()->setVoiceSwitchOn(true);
  log->allowVoice = false;
  recorder = makeRecorder();
  recorder->start();
  settle();
  EXPECT_TRUE(audio->startedItems().empty());
  recorder->stop();

  log->allowVoice = std::nullopt;  // no answer: the switch decides
  recorder = makeRecorder();
  recorder->start();
  settle();
  EXPECT_FALSE(audio->startedItems().empty());
  recorder->stop();
}

}  // namespace

namespace {

// The phone's own route plays alongside the replay, so there are real fixes that must be kept out,
// both during the replay and after it.
TEST_F(TrackManagerTest, SimulatedFixesReplaceRealOnesUntilUsedUp) {
  KVSportRunSettings::shareInstance()->simulateGPSPoint = true;
  playRun(120);
  recorder = makeRecorder();
  recorder->start();
  // A few seconds more than the 60 fixes, so that the replay is over before the points are read.
  runSeconds(65);
  const std::vector<KVSportActivityDataItem> replayed = livePoints();
  ASSERT_FALSE(replayed.empty());
  // The replay file's run in Shanghai, not the phone's in Sydney.
  for (const KVSportActivityDataItem& p : replayed) EXPECT_NEAR(p.latitude(), 31.23, 0.01);
  EXPECT_GT(recorder->summaryItem().dis, 100);
  // The 60 replayed fixes are used up: real fixes no longer reach the run.
  runSeconds(20);
  EXPECT_EQ(livePoints().size(), replayed.size());
  recorder->stop();
}

TEST_F(TrackManagerTest, ALocationErrorReachesTheDelegate) {
  playRun(60);
  recorder = makeRecorder();
  recorder->start();
  runSeconds(3);
  // The error goes in through the newest location manager, the one made for this recorder. Its
  // message must reach the delegate unchanged.
  location->managers().back()->deliverError(
      base::Error{platform::location::kErrorDomain, platform::location::kErrorDenied, "location refused"});
  settle();
  EXPECT_EQ(log->last(), "error location refused");
  recorder->stop();
}

}  // namespace
