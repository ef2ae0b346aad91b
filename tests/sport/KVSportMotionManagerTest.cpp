/*
 * Feeds a KVSportMotionManager from a simulated accelerometer and checks the stream its update
 * handler receives. The fixture's collect() handler appends each sample and its virtual time to
 * parallel vectors. A test starts the feed, advances the clock with platform::runFor and then
 * asserts on counts, spacing and values. Expected counts follow from one sample every 0.04 s.
 */
#include "sport/KVSportMotionManager.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/motion/SimulatedMotion.h"
#include "support/TestSupport.h"

namespace {

using platform::motion::AccelerometerSegment;
using platform::motion::SimulatedMotionServices;

class KVSportMotionManagerTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::runUntilIdle(); }

  // The returned handler captures the fixture, so it must not run once the fixture is gone;
  // TearDown drains pending work while the vectors still exist.
  KVSportMotionManager::UpdateHandler collect() {
    return [this](double x, double y, double z) {
      EXPECT_TRUE(platform::isMainThread());
      samples_.push_back({x, y, z});
      times_.push_back(watch_.elapsed());
    };
  }

  std::shared_ptr<SimulatedMotionServices> services_ = SimulatedMotionServices::create();
  std::vector<std::array<double, 3>> samples_;
  std::vector<double> times_;
  tarlin::test::VirtualStopwatch watch_;
};

TEST_F(KVSportMotionManagerTest, TwentyFiveSamplesASecondInOrderOnTheMainQueue) {
  std::vector<platform::motion::Acceleration> recorded;
  for (int i = 0; i < 10; ++i) recorded.push_back({0.01 * i, -1, 0.5, 0});
  services_->playAccelerometerScript({{AccelerometerSegment::Kind::Recorded, 0, 0, 0, recorded},
                                      {AccelerometerSegment::Kind::Run, 2, 3.0, 0.5, {}},
                                      {AccelerometerSegment::Kind::Idle, 10, 0, 0, {}}});
  KVSportMotionManager feed(services_);
  feed.startAccelerometerWithUpdateHandler(collect());
  // 2 s / 0.04 s = 50 samples; the extra millisecond keeps the one due right at 2 s inside the
  // window.
  platform::runFor(2.001);
  ASSERT_EQ(samples_.size(), 50u);
  for (size_t i = 1; i < times_.size(); ++i) EXPECT_NEAR(times_[i] - times_[i - 1], 0.04, 1e-6) << i;
  // The recorded samples come first and in their order, then the run.
  for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(samples_[static_cast<size_t>(i)][0], 0.01 * i);
  double lowest = 0, highest = -2;
  // Starts after the ten recorded samples, whose y is fixed at -1, so the extremes come from the
  // run alone.
  for (size_t i = 10; i < samples_.size(); ++i) {
    lowest = std::min(lowest, samples_[i][1]);
    highest = std::max(highest, samples_[i][1]);
  }
  EXPECT_LT(lowest, -1.3);
  EXPECT_GT(highest, -0.7);
  EXPECT_EQ(feed.motionManager()->accelerometerUpdateInterval(), 0.04);
}

TEST_F(KVSportMotionManagerTest, StartStopStartDeliversAgainWithAFreshQueue) {
  KVSportMotionManager feed(services_);
  feed.startAccelerometerWithUpdateHandler(collect());
  platform::runFor(1.001);
  EXPECT_EQ(samples_.size(), 25u);
  feed.stopAccelerometer();
  EXPECT_FALSE(feed.hasOperationQueue());
  platform::runFor(1);
  EXPECT_EQ(samples_.size(), 25u);
  feed.startAccelerometerWithUpdateHandler(collect());
  EXPECT_TRUE(feed.hasOperationQueue());
  // 0.4 s / 0.04 s = 10 more samples on top of the 25 kept from the first start.
  platform::runFor(0.401);
  EXPECT_EQ(samples_.size(), 35u);
  EXPECT_EQ(services_->accelerometerStarts(), 2);
  EXPECT_DOUBLE_EQ(samples_.back()[1], -1) << "idle: gravity only";
}

TEST_F(KVSportMotionManagerTest, WithoutAnAccelerometerTheFeedIsSilentAndTriesAgainLater) {
  services_->setAccelerometerAvailable(false);
  KVSportMotionManager feed(services_);
  feed.startAccelerometerWithUpdateHandler(collect());
  platform::runFor(1);
  EXPECT_TRUE(samples_.empty());
  // A start without an accelerometer leaves no manager behind, and the same feed object can be
  // started again later.
  EXPECT_EQ(feed.motionManager(), nullptr);
  services_->setAccelerometerAvailable(true);
  feed.startAccelerometerWithUpdateHandler(collect());
  platform::runFor(0.201);
  EXPECT_EQ(samples_.size(), 5u);
}

}  // namespace
