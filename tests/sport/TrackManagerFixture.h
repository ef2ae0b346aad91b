/*
 * Sets up the run recorder for tests on simulated location, motion and audio, above the temp run
 * store of SportStoreTest. A test makes a recorder, plays a route with matching steps and then
 * moves the virtual clock on, while TrackRecorderLog collects what the recorder reports. The
 * simulated services are installed process-wide, so TearDown has to release the recorder before it
 * takes them away. The store and its console capture come up first and go down last.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SportStoreFixture.h"
#include "base/Format.h"
#include "platform/Dispatch.h"
#include "platform/audio/SimulatedAudio.h"
#include "platform/location/SimulatedLocation.h"
#include "platform/motion/SimulatedMotion.h"
#include "sport/KVSportRunSettings.h"
#include "sport/KVSportTrackManager.h"
#include "sport/KVSportVoiceService.h"
#include "sport/algorithm/sensor_algo_log.h"
#include "support/CallRecorder.h"
#include "support/TestSupport.h"

namespace sporttest {

// Every recorder callback as a line, in order, with the points shown.
class TrackRecorderLog : public KVSportTrackManagerDelegate, public tarlin::test::CallRecorder {
 public:
  // The answer is optional: a test can set allowVoice to true, to false or to no value at all.
  std::optional<bool> kvSportTrackManagerShouldUseVoiceServer() override { return allowVoice; }
  void kvSportTrackManagerDidFailWithError(KVSportTrackManager&, const base::Error& error) override {
    add("error " + error.message);
  }
  void kvSportTrackManagerDidChangeGPSSignalState(KVSportTrackManager&, uint64_t state) override {
    // Signals, locations, points and run times go into their own vectors. The ordered lines keep
    // just errors, state changes, recoveries and kilometres, so a test can compare them without
    // the frequent updates in between.
    signals.push_back(state);
  }
  void kvSportTrackManagerDidChangeState(KVSportTrackManager&, int64_t state) override {
    add(base::stringWithFormat("state %lld", state));
  }
  void kvSportTrackManagerRecoveryDataItems(KVSportTrackManager&,
                                            const std::vector<KVSportActivityDataItem>& items) override {
    recovered = items;
    add(base::stringWithFormat("recovered %zu", items.size()));
  }
  void kvSportTrackManagerDidUpdateLocation(KVSportTrackManager&, const platform::location::Location& l) override {
    locations.push_back(l);
  }
  void kvSportTrackManagerDidUpdateDataItem(KVSportTrackManager&, const KVSportActivityDataItem& item) override {
    points.push_back(item);
  }
  void kvSportTrackManagerDidOptimizingDataItems(KVSportTrackManager&,
                                                 const std::vector<KVSportActivityDataItem>& items) override {
    // Counts the revised lists but keeps just the newest one, since each call overwrites the one
    // before.
    revisedLists += 1;
    lastRevised = items;
  }
  void kvSportTrackManagerUpdateRunTime(KVSportTrackManager&, int64_t runTime) override { runTimes.push_back(runTime); }
  void kvSportTrackManagerDidReachkilometerTimeCostStepSpeedAvgHeartRateLastKilometerTimeConst(KVSportTrackManager&,
                                                                                               int64_t km, int64_t,
                                                                                               int64_t, int64_t,
                                                                                               int64_t) override {
    // Logs the kilometre number alone and drops the other values, so the expected line doesn't
    // depend on timing or heart rate.
    add(base::stringWithFormat("km %lld", km));
  }

  std::optional<bool> allowVoice = true;
  std::vector<uint64_t> signals;
  std::vector<KVSportActivityDataItem> recovered, points, lastRevised;
  std::vector<platform::location::Location> locations;
  std::vector<int64_t> runTimes;
  int revisedLists = 0;
};

// The run store in a temp home, with the phone's location, motion and audio
// simulated; the recorder's voice prompts are off unless a test turns them on.
class TrackManagerTest : public SportStoreTest {
 protected:
  void SetUp() override {
    SportStoreTest::SetUp();
    sensor_algo_setLogSink([](std::string_view) {});
    // Permission is granted before the service is installed, so code that asks the installed
    // service finds it already authorised.
    location->setAuthorizationStatus(platform::location::AuthorizationStatus::AuthorizedAlways);
    platform::location::LocationServices::install(location);
    platform::motion::MotionServices::install(motion);
    platform::audio::AudioSystem::install(audio);
    // Drops a voice service left from an earlier test, now that this test's audio system is in
    // place.
    KVSportVoiceService::resetSharedInstance();
  }
  void TearDown() override {
    // The recorder goes first, and settle() then runs the work it still has queued, while the
    // services and the store are there to take it. A test that keeps its own copy of the pointer
    // keeps the recorder alive past this point.
    recorder.reset();
    settle();
    KVSportVoiceService::resetSharedInstance();
    platform::audio::AudioSystem::install(nullptr);
    platform::motion::MotionServices::install(nullptr);
    platform::location::LocationServices::install(nullptr);
    sensor_algo_setLogSink(nullptr);
    SportStoreTest::TearDown();
  }

  std::shared_ptr<KVSportTrackManager> makeRecorder() {
    // The new recorder isn't stored in the recorder member; the caller does that, and runSeconds()
    // sends no heart rate until it has. Recorders made in one test share the same log.
    auto made = KVSportTrackManager::create(30, 1, 70.8, 175);
    made->setDelegate(log);
    return made;
  }

  // North at 3 m/s from Sydney, with a tunnel from 360 s to 400 s, and a
  // runner making 2.8 steps a second all along.
  void playRun(double seconds = 900) {
    platform::location::Route route;
    route.start = {-33.9, 151.2};
    route.altitude = 20;
    // The first leg covers 360 * 3 = 1080 m and the tunnel 40 * 3 = 120 m. The last leg gets the
    // whole of seconds, so the default route lasts 360 + 40 + 900 = 1300 s and doesn't run out
    // before the given time is over.
    route.legs = {{platform::location::RouteLeg::Kind::Move, 360, 3, 0},
                  {platform::location::RouteLeg::Kind::Tunnel, 40, 3, 0},
                  {platform::location::RouteLeg::Kind::Move, seconds, 3, 0}};
    location->playRoute(route);
    // The steps start at the virtual clock's present time, so call this when the run is due to
    // begin. With the defaults they come to about 900 * 2.8 = 2520.
    motion->walk(tarlin::test::virtualClock().now(), seconds, 2.8);
  }

  // Runs the clock second by second, with a heart rate each second.
  void runSeconds(int seconds, int32_t heartRate = 150) {
    for (int i = 0; i < seconds; ++i) {
      // Goes in steps of one second instead of one long jump, so that heart rates fall between the
      // location and motion updates. The recorder is looked up again each time, as it may be
      // empty.
      platform::runFor(1);
      if (recorder) recorder->updateHeartRate(heartRate);
    }
  }

  // The fixture keeps its own reference to the simulated services and the log, so tests can drive
  // and read them directly, and they outlive being uninstalled.
  std::shared_ptr<platform::location::SimulatedLocationServices> location =
      platform::location::SimulatedLocationServices::create();
  std::shared_ptr<platform::motion::SimulatedMotionServices> motion =
      platform::motion::SimulatedMotionServices::create();
  std::shared_ptr<platform::audio::SimulatedAudioSystem> audio = platform::audio::SimulatedAudioSystem::create();
  std::shared_ptr<TrackRecorderLog> log = std::make_shared<TrackRecorderLog>();
  // Empty until a test assigns the result of makeRecorder().
  std::shared_ptr<KVSportTrackManager> recorder;
};

}  // namespace sporttest
