/*
 * Plays scripted routes and hand-fed fixes through a simulated location manager on virtual time
 * and checks what its delegate receives. A Collector gathers fixes, errors and status changes;
 * play() starts a route, advances the clock and returns what has been collected. The collector
 * keeps its content between runs, so a test that plays twice must clear it in between.
 */
#include "platform/location/SimulatedLocation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Dispatch.h"
#include "support/TestSupport.h"

namespace {

using namespace platform::location;

// Appends every callback to plain vectors. A batch of several fixes is flattened, so sizes count
// fixes and not calls.
class Collector : public LocationManagerDelegate {
 public:
  void locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>& l) override {
    fixes.insert(fixes.end(), l.begin(), l.end());
  }
  void locationManagerDidFailWithError(LocationManager&, const base::Error& e) override { errors.push_back(e); }
  void locationManagerDidChangeAuthorizationStatus(LocationManager&, AuthorizationStatus s) override {
    statuses.push_back(s);
  }
  std::vector<Location> fixes;
  std::vector<base::Error> errors;
  std::vector<AuthorizationStatus> statuses;
};

class SimulatedLocationTest : public ::testing::Test {
 protected:
  // Authorization is set before the collector becomes the delegate. The prompt test shares this
  // collector and expects to find Denied alone in it.
  void SetUp() override {
    services_->setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
    manager_->setDelegate(collector_);
  }
  // Lets queued callbacks finish while the fixture's members still exist.
  void TearDown() override { platform::runUntilIdle(); }

  // The route restarts from its beginning on each call, but the returned copy holds all fixes
  // since the collector was last cleared.
  std::vector<Location> play(const Route& route, double seconds) {
    services_->playRoute(route);
    manager_->startUpdatingLocation();
    platform::runFor(seconds);
    manager_->stopUpdatingLocation();
    return collector_->fixes;
  }

  std::shared_ptr<SimulatedLocationServices> services_ = SimulatedLocationServices::create();
  std::shared_ptr<LocationManager> manager_ = services_->makeLocationManager();
  std::shared_ptr<Collector> collector_ = std::make_shared<Collector>();
};

// Flat-earth distance, good enough for a few metres. A degree of longitude shrinks with the cosine
// of the latitude: at -33.45 it is about 92.9 km instead of 111.32 km.
double metresBetween(const Location& a, const Location& b) {
  const double north = (b.coordinate.latitude - a.coordinate.latitude) * 111320.0;
  const double east =
      (b.coordinate.longitude - a.coordinate.longitude) * 111320.0 * std::cos(a.coordinate.latitude * M_PI / 180.0);
  return std::hypot(north, east);
}

TEST_F(SimulatedLocationTest, AMoveLegWalksItsSpeedAndHeadingOneFixASecond) {
  const Route route{{-33.45, -70.66}, 520, 0, 1, {{RouteLeg::Kind::Move, 20, 2.5, 90, 6}}};
  const std::vector<Location> fixes = play(route, 10);
  ASSERT_EQ(fixes.size(), 10u);
  // Ten fixes have nine one-second gaps between them, and 9 * 2.5 m is 22.5 m. The leg lasts 20 s,
  // so the run ends inside it.
  EXPECT_NEAR(metresBetween(fixes[0], fixes[9]), 22.5, 0.01);
  EXPECT_NEAR(fixes[9].coordinate.latitude, -33.45, 1e-9) << "due east";
  EXPECT_GT(fixes[9].coordinate.longitude, fixes[0].coordinate.longitude);
  EXPECT_EQ(fixes[0].horizontalAccuracy, 6);
  EXPECT_EQ(fixes[0].course, 90);
  EXPECT_EQ(fixes[0].speed, 2.5);
  EXPECT_EQ(fixes[0].altitude, 520);
  EXPECT_EQ(manager_->location(), fixes.back());
}

TEST_F(SimulatedLocationTest, NoiseIsBoundedAndTheSameForTheSameSeed) {
  const Route route{{48.85, 2.35}, 0, 3.0, 42, {{RouteLeg::Kind::StandStill, 30, 0, 0, 10}}};
  const std::vector<Location> first = play(route, 20);
  collector_->fixes.clear();
  const std::vector<Location> second = play(route, 20);
  ASSERT_EQ(first.size(), 20u);
  Location centre;
  centre.coordinate = {48.85, 2.35};
  bool moved = false;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].coordinate, second[i].coordinate) << i;
    // The noise limit of 3 m holds for north and east separately, so the furthest corner is 3 *
    // sqrt(2), about 4.24 m, from the centre.
    EXPECT_LE(metresBetween(centre, first[i]), 3.0 * std::sqrt(2.0) + 1e-6);
    moved |= i > 0 && !(first[i].coordinate == first[i - 1].coordinate);
  }
  EXPECT_TRUE(moved);
  Route other = route;
  other.seed = 43;
  collector_->fixes.clear();
  // One second yields one fix, which is compared with the first fix of the other seed.
  EXPECT_NE(play(other, 1)[0].coordinate, first[0].coordinate);
}

// The tunnel covers the first 4 s and the error leg the next 3 s, so fixes begin at second 7. The
// error is reported once for its leg, not once a second.
TEST_F(SimulatedLocationTest, TunnelsGiveNothingAndErrorLegsReportOnce) {
  const Route route{{0, 0},
                    0,
                    0,
                    1,
                    {{RouteLeg::Kind::Tunnel, 4},
                     {RouteLeg::Kind::Error, 3, 0, 0, 5, kErrorLocationUnknown},
                     {RouteLeg::Kind::StandStill, 5}}};
  const std::vector<Location> fixes = play(route, 10);
  EXPECT_EQ(fixes.size(), 4u);  // seconds 7 to 10
  ASSERT_EQ(collector_->errors.size(), 1u);
  EXPECT_EQ(collector_->errors[0].code, kErrorLocationUnknown);
}

// Uses services of its own because the fixture's are already authorized. With just the when-in-use
// key declared, asking for always shows no prompt and leaves the status undetermined.
TEST_F(SimulatedLocationTest, PromptsOnlyWithTheUsageKeyAndTellsTheAnswer) {
  auto services = SimulatedLocationServices::create();
  auto manager = services->makeLocationManager();
  manager->setDelegate(collector_);
  services->setDeclaredKeys({kWhenInUseUsageKey});
  manager->requestAlwaysAuthorization();
  platform::runUntilIdle();
  EXPECT_EQ(services->promptsShown(), 0);
  EXPECT_EQ(services->authorizationStatus(), AuthorizationStatus::NotDetermined);
  services->setPromptAnswer(AuthorizationStatus::Denied);
  manager->requestWhenInUseAuthorization();
  manager->requestWhenInUseAuthorization();  // one prompt at a time
  platform::runUntilIdle();
  EXPECT_EQ(services->promptsShown(), 1);
  EXPECT_EQ(collector_->statuses, (std::vector<AuthorizationStatus>{AuthorizationStatus::Denied}));
}

// A fix fed before the start is dropped, not saved for later. The manager's count agrees: 2 for
// the batch of two, without the earlier one.
TEST_F(SimulatedLocationTest, FedFixesArriveOnlyWhileUpdating) {
  auto* manager = static_cast<SimulatedLocationManager*>(manager_.get());
  Location l;
  l.coordinate = {1, 2};
  manager->deliverLocations({l});
  platform::runUntilIdle();
  EXPECT_TRUE(collector_->fixes.empty());
  manager->startUpdatingLocation();
  manager->deliverLocations({l, l});
  manager->deliverError({kErrorDomain, kErrorNetwork, "x"});
  platform::runUntilIdle();
  EXPECT_EQ(collector_->fixes.size(), 2u);
  EXPECT_EQ(collector_->errors.size(), 1u);
  EXPECT_EQ(manager->deliveredFixes(), 2);
}

}  // namespace
