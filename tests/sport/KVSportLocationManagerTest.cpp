/*
 * Runs the location source against simulated location services in virtual time and checks what its
 * delegate is told. The services must be installed before a source is made, because the source
 * creates its platform manager from them. Fixes come either from a scripted route or straight from
 * a test, pass through the source, and end up in a recorder that keeps fixes, lost-signal markers,
 * signal changes and errors in one timed list. Tests advance the clock with platform::runFor and
 * use platform::runUntilIdle for work that is already due.
 */
#include "sport/KVSportLocationManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/location/SimulatedLocation.h"
#include "support/TestSupport.h"

namespace {

using platform::location::AuthorizationStatus;
using platform::location::Location;
using platform::location::RouteLeg;
using platform::location::SimulatedLocationManager;
using platform::location::SimulatedLocationServices;
using tarlin::test::VirtualStopwatch;

// What the run recorder would see, stamped with virtual seconds since the
// recorder's creation.
struct Event {
  double at;
  std::string kind;  // "fix", "lost", "signal", "error"
  double value;      // latitude, signal level or error code

  // Times and values are compared exactly. That works because virtual time falls on whole seconds
  // here and the values are passed through without arithmetic.
  bool operator==(const Event&) const = default;
};

// Lets a failed comparison print its events as "14 lost 0" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Event& e) { return os << e.at << " " << e.kind << " " << e.value; }

class Recorder : public KVSportLocationManagerDelegate {
 public:
  void kvLocationManagerDidFailWithError(KVSportLocationManager&, const base::Error& error) override {
    events.push_back({watch.elapsed(), "error", static_cast<double>(error.code)});
  }
  void kvLocationManagerDidUpdateLocation(KVSportLocationManager&, const Location& location) override {
    // Both coordinates at 181 mark a lost signal. Such an event gets the value 0, so expected
    // lists need not repeat the marker.
    const bool lost = location.coordinate.latitude == 181 && location.coordinate.longitude == 181;
    events.push_back({watch.elapsed(), lost ? "lost" : "fix", lost ? 0 : location.coordinate.latitude});
    // Markers are kept here as well, so an index into this list counts them along with the real
    // fixes.
    locations.push_back(location);
  }
  void kvLocationManagerDidChangeSignal(KVSportLocationManager&, KVSportGPSSignal signal) override {
    events.push_back({watch.elapsed(), "signal", static_cast<double>(signal)});
  }

  // Picks one kind and keeps the order of arrival.
  std::vector<Event> of(const std::string& kind) const {
    std::vector<Event> picked;
    for (const Event& e : events) {
      if (e.kind == kind) picked.push_back(e);
    }
    return picked;
  }

  VirtualStopwatch watch;
  std::vector<Event> events;
  std::vector<Location> locations;
};

class KVSportLocationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // New services for every test, so managers and their start and stop counts begin empty.
    services_ = SimulatedLocationServices::create();
    services_->setAuthorizationStatus(AuthorizationStatus::AuthorizedAlways);
    platform::location::LocationServices::install(services_);
  }
  void TearDown() override {
    // Queued work is finished while the simulated services are still installed; only then are they
    // taken away.
    platform::runUntilIdle();
    platform::location::LocationServices::install(nullptr);
  }

  // A source as the recorder makes it: compensation on, delegate set.
  std::unique_ptr<KVSportLocationManager> makeSource() {
    auto source = std::make_unique<KVSportLocationManager>();
    source->setShouldCompensateWhenLoseLocation(true);
    source->setDelegate(recorder_);
    return source;
  }

  // The manager of the source made last. A source has to exist first, and once a test makes
  // another one this no longer refers to the earlier manager.
  SimulatedLocationManager& platformManager() { return *services_->managers().back(); }

  // Stamped with the current virtual time. The latitude can be varied to tell the fixes of one
  // batch apart.
  static Location fixWithAccuracy(double accuracy, double latitude = 31.2) {
    Location l;
    l.coordinate = {latitude, 121.5};
    l.horizontalAccuracy = accuracy;
    l.timestamp = platform::Clock::current().now();
    return l;
  }

  std::shared_ptr<SimulatedLocationServices> services_;
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
};

// Plays a whole run through one source. The accuracy is 8 m except for the leg after the tunnel,
// where 50 m makes the signal weak.
TEST_F(KVSportLocationManagerTest, RouteWithTunnelPauseAndErrorGivesFixesLostSignalAndStops) {
  services_->playRoute({{31.2, 121.5},
                        4,
                        2.0,
                        7,
                        {
                            {RouteLeg::Kind::Move, 10, 3.0, 45, 8},
                            {RouteLeg::Kind::Tunnel, 12},
                            {RouteLeg::Kind::Move, 5, 3.0, 45, 50},
                            {RouteLeg::Kind::StandStill, 5, 0, 0, 8},
                            {RouteLeg::Kind::Error, 3, 0, 0, 8, platform::location::kErrorNetwork},
                            {RouteLeg::Kind::Move, 20, 3.0, 45, 8},
                        }});
  auto source = makeSource();
  source->startUpdatingLocation();
  // Longer than the route, so the silence after the error at 32 seconds is watched too.
  platform::runFor(60);

  // One fix a second outside the tunnel and the error; the tunnel's 12 s
  // without a fix bring lost-signal fixes 5 and 10 s after the last fix.
  std::vector<double> fixTimes;
  for (const Event& e : recorder_->of("fix")) fixTimes.push_back(e.at);
  // The last fix before the tunnel is at 9 and the next at 22, which puts the markers at 9 + 5 =
  // 14 and 9 + 10 = 19. The fix at 22 arrives before a third would be due at 24.
  const std::vector<double> expectedFixes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
  EXPECT_EQ(fixTimes, expectedFixes);
  EXPECT_EQ(recorder_->of("lost"), (std::vector<Event>{{14, "lost", 0}, {19, "lost", 0}}));
  // The level changes only with real fixes: weak from 22, when the 50 m leg begins, and strong
  // again from 27. The markers in the tunnel report no change.
  EXPECT_EQ(recorder_->of("signal"), (std::vector<Event>{{1, "signal", 2}, {22, "signal", 1}, {27, "signal", 2}}));
  // The error ends the updates: no fix and no lost-signal fix after it.
  EXPECT_EQ(recorder_->of("error"), (std::vector<Event>{{32, "error", platform::location::kErrorNetwork}}));
  EXPECT_EQ(recorder_->events.back().kind, "error");
  EXPECT_FALSE(source->isRunning());
  EXPECT_FALSE(source->gpsCountdownTimerIsValid());
  // The source stops its platform manager itself when the error arrives; the test never asks it
  // to.
  EXPECT_EQ(platformManager().stopCount(), 1);
  // While standing still the fixes stay within the noise of one place.
  const Location& standing = recorder_->locations.back();
  // The last five locations all come from the leg that stands still, so the third from the end is
  // one of them. Dividing by 111320 m per degree turns the 4 m into degrees of latitude.
  EXPECT_NEAR(standing.coordinate.latitude, recorder_->locations[recorder_->locations.size() - 3].coordinate.latitude,
              4.0 / 111320.0);
  EXPECT_EQ(standing.speed, 0);
}

// Stopping must also end the countdown; otherwise the 20 seconds of pause would bring lost-signal
// markers at the usual 5 second interval.
TEST_F(KVSportLocationManagerTest, PauseStopsFixesAndLostSignalUntilTheRunResumes) {
  services_->playRoute({{31.2, 121.5}, 0, 0, 1, {{RouteLeg::Kind::Move, 100, 3.0, 0, 8}}});
  auto source = makeSource();
  source->startUpdatingLocation();
  platform::runFor(5);
  source->stopUpdatingLocation();
  platform::runFor(20);
  source->startUpdatingLocation();
  source->startUpdatingLocation();  // nothing while running
  platform::runFor(3);
  std::vector<double> fixTimes;
  for (const Event& e : recorder_->of("fix")) fixTimes.push_back(e.at);
  // The run resumes at 5 + 20 = 25 and its first fix comes a second later, at 26.
  EXPECT_EQ(fixTimes, (std::vector<double>{1, 2, 3, 4, 5, 26, 27, 28}));
  EXPECT_TRUE(recorder_->of("lost").empty());
  // Three calls to start, but the last found the source running and did not reach the platform
  // manager.
  EXPECT_EQ(platformManager().startCount(), 2);
  EXPECT_TRUE(source->isRunning());
}

TEST_F(KVSportLocationManagerTest, TwelveSecondsWithoutAnyFixBringTwoLostSignalFixes) {
  auto source = makeSource();
  source->startUpdatingLocation();
  platform::runFor(12);
  // With no route played there is never a fix, so the countdown runs from the start itself. The
  // full list is compared, which also shows that no signal change was sent.
  EXPECT_EQ(recorder_->events, (std::vector<Event>{{5, "lost", 0}, {10, "lost", 0}}));
  EXPECT_EQ(source->gpsSignalState(), KVSportGPSSignalNone) << "lost-signal fixes leave the level alone";
  EXPECT_TRUE(source->gpsCountdownTimerIsValid());
}

TEST_F(KVSportLocationManagerTest, WithoutCompensationSilenceBringsNoLostSignalFix) {
  // Made without the fixture's helper, because that turns compensation on and the default is off.
  auto source = std::make_unique<KVSportLocationManager>();
  source->setDelegate(recorder_);
  source->startUpdatingLocation();
  platform::runFor(30);
  EXPECT_TRUE(recorder_->events.empty());
  EXPECT_FALSE(source->gpsCountdownTimerIsValid());
}

TEST_F(KVSportLocationManagerTest, SignalLevelsFollowTheAccuracyAndAreReportedOnChange) {
  struct Case {
    double accuracy;
    KVSportGPSSignal expected;
  };
  // Strong means above 0 and below 35; both limits are weak. NaN fails every comparison and so
  // ends up weak as well.
  const Case cases[] = {
      {34.9, KVSportGPSSignalStrong},
      {35, KVSportGPSSignalWeak},
      {0, KVSportGPSSignalWeak},
      {-1, KVSportGPSSignalWeak},
      {0.1, KVSportGPSSignalStrong},
      {std::numeric_limits<double>::quiet_NaN(), KVSportGPSSignalWeak},
      {std::numeric_limits<double>::infinity(), KVSportGPSSignalWeak},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KVSportLocationManager::signalForAccuracy(c.accuracy), c.expected) << c.accuracy;

  auto source = makeSource();
  source->startUpdatingLocation();
  for (double accuracy : {10.0, 20.0, 40.0, 50.0, 5.0}) {
    platformManager().deliverLocations({fixWithAccuracy(accuracy)});
  }
  platform::runUntilIdle();
  std::vector<double> levels;
  for (const Event& e : recorder_->of("signal")) levels.push_back(e.value);
  // Five fixes but three reports: 10 and 20 m are both strong, 40 and 50 m both weak, and 5 m is
  // strong again. The first one counts as a change because the level starts at none.
  EXPECT_EQ(levels, (std::vector<double>{2, 1, 2}));
  EXPECT_EQ(recorder_->of("fix").size(), 5u);
  EXPECT_EQ(source->gpsSignalState(), KVSportGPSSignalStrong);
}

TEST_F(KVSportLocationManagerTest, OnlyTheLastFixOfABatchIsHandedOn) {
  auto source = makeSource();
  source->startUpdatingLocation();
  // The middle fix is weak. If it were looked at, the signal would go strong, weak, strong instead
  // of being reported once.
  platformManager().deliverLocations({fixWithAccuracy(5, 31.1), fixWithAccuracy(50, 31.2), fixWithAccuracy(8, 31.3)});
  platform::runUntilIdle();
  EXPECT_EQ(recorder_->of("fix"), (std::vector<Event>{{0, "fix", 31.3}}));
  EXPECT_EQ(recorder_->of("signal"), (std::vector<Event>{{0, "signal", 2}}));
  EXPECT_EQ(source->location()->coordinate.latitude, 31.3);
}

// The source does not filter: fixes with NaN, infinite, negative or out-of-date values are handed
// on unchanged, and the delegate has to cope with them.
TEST_F(KVSportLocationManagerTest, FixesTheMeasurementCouldNotHaveMadeReachTheDelegateAsDelivered) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto source = makeSource();
  source->startUpdatingLocation();
  Location notANumber = fixWithAccuracy(nan, nan);
  Location infinite = fixWithAccuracy(5, inf);
  infinite.altitude = -inf;
  Location negative = fixWithAccuracy(-20);
  Location earlier = fixWithAccuracy(5);
  earlier.timestamp = earlier.timestamp.dateByAddingTimeInterval(-3600);
  // Delivered one by one, since from a single batch only the last would reach the delegate.
  for (const Location& l : {notANumber, infinite, negative, earlier}) platformManager().deliverLocations({l});
  platform::runUntilIdle();
  ASSERT_EQ(recorder_->locations.size(), 4u);
  EXPECT_TRUE(std::isnan(recorder_->locations[0].coordinate.latitude));
  EXPECT_TRUE(std::isinf(recorder_->locations[1].altitude));
  EXPECT_EQ(recorder_->locations[2].horizontalAccuracy, -20);
  EXPECT_EQ(recorder_->locations[3].timestamp, earlier.timestamp);
  // NaN accuracy is weak, then 5 m strong, then -20 m weak again.
  std::vector<double> levels;
  for (const Event& e : recorder_->of("signal")) levels.push_back(e.value);
  // The fourth fix is an hour old but has 5 m accuracy, and that alone makes the level strong
  // again.
  EXPECT_EQ(levels, (std::vector<double>{1, 2, 1, 2}));
}

TEST_F(KVSportLocationManagerTest, AuthorizationIsAnsweredExactlyOnce) {
  struct Case {
    const char* name;
    AuthorizationStatus current;
    std::vector<std::string> keys;
    int systemVersion;
    std::optional<AuthorizationStatus> userAnswer;
    bool answeredAtOnce;
    AuthorizationStatus expected;
    std::vector<std::string> requests;
  };
  using S = AuthorizationStatus;
  const std::string always = platform::location::kAlwaysUsageKey;
  const std::string whenInUse = platform::location::kWhenInUseUsageKey;
  // With both keys declared, the request is for "always". Without a key the newer system is sent
  // no request, so waiting would never end and the current status is given at once; version 7
  // needs no key and is answered later.
  const Case cases[] = {
      {"already allowed", S::AuthorizedWhenInUse, {always}, 17, {}, true, S::AuthorizedWhenInUse, {}},
      {"already denied", S::Denied, {always}, 17, {}, true, S::Denied, {}},
      {"always key", S::NotDetermined, {always, whenInUse}, 17, S::Denied, false, S::Denied, {"always"}},
      {"when-in-use key", S::NotDetermined, {whenInUse}, 17, {}, false, S::AuthorizedWhenInUse, {"whenInUse"}},
      {"no key: no request", S::NotDetermined, {}, 17, {}, true, S::NotDetermined, {}},
      {"old system prompts on start", S::NotDetermined, {}, 7, {}, false, S::AuthorizedAlways, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own services, so requests and managers of the case before cannot leak in.
    services_ = SimulatedLocationServices::create();
    platform::location::LocationServices::install(services_);
    services_->setAuthorizationStatus(c.current);
    services_->setDeclaredKeys(c.keys);
    services_->setSystemMajorVersion(c.systemVersion);
    services_->setPromptAnswer(c.userAnswer);
    KVSportLocationManager source;
    std::vector<AuthorizationStatus> answers;
    source.requireAuthorization([&answers](AuthorizationStatus s) { answers.push_back(s); });
    // Checked before the queue is drained, to tell an immediate answer from one that waits for the
    // prompt.
    EXPECT_EQ(answers.size(), c.answeredAtOnce ? 1u : 0u);
    platform::runUntilIdle();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], c.expected);
    EXPECT_EQ(platformManager().authorizationRequests(), c.requests);
    // A later change of the permission does not call the handle again.
    services_->setAuthorizationStatus(AuthorizationStatus::Restricted);
    platform::runUntilIdle();
    EXPECT_EQ(answers.size(), 1u);
  }
}

TEST_F(KVSportLocationManagerTest, SetUpForFitnessAndBackgroundOnlyWhereAllowed) {
  KVSportLocationManager source;
  const SimulatedLocationManager::Settings& s = platformManager().settings();
  EXPECT_EQ(s.activityType, platform::location::ActivityType::Fitness);
  EXPECT_EQ(s.desiredAccuracy, platform::location::kLocationAccuracyBest);
  EXPECT_EQ(s.headingFilter, 1);
  EXPECT_EQ(s.distanceFilter, 5);
  EXPECT_EQ(s.pausesAutomatically, false);
  EXPECT_EQ(s.allowsBackgroundUpdates, true);
  EXPECT_TRUE(source.allowsBackgroundLocationUpdates());
  EXPECT_FALSE(source.shouldCompensateWhenLoseLocation());
  EXPECT_EQ(source.minTimeIntervalByLoseLocation(), 5);
  EXPECT_EQ(source.gpsSignalState(), KVSportGPSSignalNone);
  source.setMinDistanceFilter(12);
  EXPECT_EQ(platformManager().settings().distanceFilter, 12);

  // The version is set before the source is made, because background updates are decided during
  // construction.
  services_->setSystemMajorVersion(8);
  KVSportLocationManager oldSystem;
  EXPECT_FALSE(oldSystem.allowsBackgroundLocationUpdates());
  // An empty value means that the setting was never touched, which is different from being set to
  // false.
  EXPECT_FALSE(platformManager().settings().allowsBackgroundUpdates.has_value());

  services_->setSystemMajorVersion(17);
  // The system is new enough again, so only the undeclared location mode can be what keeps
  // background updates off.
  services_->setBackgroundModes({"audio"});
  KVSportLocationManager noLocationMode;
  EXPECT_FALSE(platformManager().settings().allowsBackgroundUpdates.has_value());
}

TEST_F(KVSportLocationManagerTest, ALostSignalFixIsMarkedAndStampedNow) {
  const Location lost = KVSportLocationManager::lostSignalLocation();
  // No real place has a latitude or longitude of 181, so the marker cannot be confused with a fix.
  EXPECT_EQ(lost.coordinate, (platform::location::Coordinate2D{181, 181}));
  EXPECT_EQ(lost.altitude, -1);
  EXPECT_EQ(lost.horizontalAccuracy, 0);
  EXPECT_EQ(lost.verticalAccuracy, 0);
  // Virtual time stands still between the two calls, so the stamps can be compared for equality.
  EXPECT_EQ(lost.timestamp, platform::Clock::current().now());
}

TEST_F(KVSportLocationManagerTest, ASourceGoneWithItsTimerPendingIsForgotten) {
  auto source = makeSource();
  source->startUpdatingLocation();
  // Leaves the countdown 3 seconds short of its first marker when the source is destroyed. The 20
  // seconds that follow would show any call made for it afterwards.
  platform::runFor(2);
  source.reset();
  platform::runFor(20);
  EXPECT_TRUE(recorder_->events.empty());
}

TEST_F(KVSportLocationManagerTest, DeniedLocationReportsAnErrorAndStops) {
  services_->setAuthorizationStatus(AuthorizationStatus::Denied);
  auto source = makeSource();
  source->startUpdatingLocation();
  // Long enough for two markers, were the countdown still running. The error at 0 has to be the
  // only event.
  platform::runFor(10);
  EXPECT_EQ(recorder_->events, (std::vector<Event>{{0, "error", platform::location::kErrorDenied}}));
  EXPECT_FALSE(source->isRunning());
}

}  // namespace
