/*
 * Runs firmware upgrades against a simulated band, once through the controller and otherwise on
 * BandFwUpgradeLogic directly. The upgrade asks its delegate for the image path, writes the
 * firmware information, waits for the band's consent, streams the image, waits for its
 * verification, and finally announces and sends the restart. UpgradeEvents records the delegate
 * calls, while the room's action log and the band's own record show what was really sent and
 * installed. Tests connect first and plant faults or note log positions afterwards, so that the
 * connection's own traffic is neither hit nor counted.
 */
#include "band/firmware/BandFwUpgradeLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "band/firmware/PeripheralFirmware.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "fwimage/SyntheticBandImage.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "support/BandLogicWorld.h"

namespace tarlin::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr uint32_t kOlderFirmware = 0x06100809;  // 6.16.8.9

// What an upgrade reported: progress values apart, then "restart",
// "success" or "error:<code>" in order, with the clock time of each.
class UpgradeEvents : public BandFwUpgradeDelegate {
 public:
  explicit UpgradeEvents(std::string path) : path_(std::move(path)) {}

  // The upgrade fetches the path through this call, so a test picks the image, or an empty path,
  // when it builds the recorder.
  std::string BandFwUpgradeLogicNeedFwPath(BandFwUpgradeOperation&) override { return path_; }
  void BandFwUpgradeLogicWithProgress(BandFwUpgradeOperation&, double percent) override {
    std::lock_guard lock(mutex_);
    progress_.push_back(percent);
  }
  void BandFwUpgradeLogicFwUpgradeWillRestart(BandFwUpgradeOperation&) override { add("restart"); }
  void BandFwUpgradeLogicFwUpgradeSuccess(BandFwUpgradeOperation&) override { add("success"); }
  void BandFwUpgradeLogicFwUpgradeFailWithError(BandFwUpgradeOperation&, int64_t code) override {
    add("error:" + std::to_string(code));
  }

  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<double> progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
  }
  double timeOf(size_t event) const {
    std::lock_guard lock(mutex_);
    // The index is the position in events(); at() throws if that event never came.
    return times_.at(event);
  }
  bool ended() const {
    std::lock_guard lock(mutex_);
    // A restart notice is not an end, since success or an error still follows it.
    return std::any_of(events_.begin(), events_.end(), [](const std::string& e) { return e != "restart"; });
  }

 private:
  void add(std::string event) {
    // Both lists grow under one lock, so the same index names an event and its time even when read
    // from another thread.
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    times_.push_back(platform::Clock::current().monotonicSeconds());
  }

  const std::string path_;
  mutable std::mutex mutex_;  // guards the lists
  std::vector<std::string> events_;
  std::vector<double> times_;
  std::vector<double> progress_;
};

// The controller connected to a simulated band on firmware 6.16.8.9, with
// the real upgrade registered.
class BandFwUpgradeLogicTest : public BandLogicWorld {
 public:
  // For the tables of cases, which spoil the world from outside.
  using BandControlWorld::band_;
  using BandControlWorld::spoilStep;

  std::string writeImage(const std::string& name, size_t length) {
    std::vector<uint8_t> image = carriedImage();
    // Starts from the real image and cuts it or pads it with 0x5A, so a short file still begins
    // like a genuine one.
    image.resize(length, 0x5A);
    const std::string path = platform::Files::tmpDirectory() + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return path;
  }

 protected:
  void SetUp() override {
    BandLogicWorld::SetUp();
    // The controller builds its upgrades through this maker, so the real logic has to be
    // registered before a test starts one. The base SetUp comes first because it provides the band
    // changed below.
    BandLogic::setFwUpgradeLogicMaker(
        [](std::weak_ptr<BandFwUpgradeDelegate> delegate) { return BandFwUpgradeLogic::initWithDelegate(delegate); });
    band_->setFirmwareVersion(kOlderFirmware);
  }

  static std::vector<uint8_t> carriedImage() { return fwimage::syntheticBandImage(); }

  // Runs one upgrade with `events` as the delegate, to its end.
  void upgradeWith(const std::shared_ptr<UpgradeEvents>& events) {
    // Kept in the fixture so that the upgrade outlives this call and tests can still reach it.
    upgrade_ = BandFwUpgradeLogic::initWithDelegate(events);
    upgrade_->startFwUprade();
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with its own
    // checks.
    ASSERT_TRUE(runUntil([&] { return events->ended(); }, 900));
    // The extra 5 seconds give a wrongly repeated or late event the chance to be recorded before
    // the caller compares the list.
    platform::runFor(5);
    EXPECT_FALSE(upgrade_->isWorkingOn());
  }

  std::vector<std::string> roomActionsSince(size_t first) const {
    auto actions = room_->actions();
    // The limit keeps the start inside the log should it hold fewer than `first` entries; the
    // result is then empty.
    return {actions.begin() + static_cast<std::ptrdiff_t>(std::min(first, actions.size())), actions.end()};
  }

  std::shared_ptr<BandFwUpgradeLogic> upgrade_;
};

// The carried image through the controller: announced, streamed in 20-byte
// pieces with the pauses, progress in whole percents to 100 on the main
// thread, then the restart, the reconnect and the new firmware on record.
TEST_F(BandFwUpgradeLogicTest, UpgradesAnOlderBandWithTheCarriedImageAndReconnectsToTheNewFirmware) {
  connectFirst();
  // Connecting has already stored the band's version, which is what the check for a needed upgrade
  // relies on.
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->firmwareNumberV(), kOlderFirmware);
  EXPECT_TRUE(PeripheralFirmware::isNeedUpgradeZenTrixFw());
  FirmwareEvents firmware(*logic_);
  logic_->startUpgradeFW();
  ASSERT_TRUE(runUntil([&] { return !firmware.events().empty() && firmware.events().back() == "completed"; }, 900));
  EXPECT_TRUE(firmware.allOnMainThread());

  std::vector<std::string> events = firmware.events();
  // Takes off the final "completed", so that what remains should be percentages; std::stod would
  // throw on any other word.
  events.pop_back();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "100");
  // Starting at 0 with a strict comparison means that neither 0 nor a repeated percentage is
  // accepted.
  double previous = 0;
  for (const std::string& event : events) {
    const double percent = std::stod(event);
    EXPECT_EQ(percent, std::floor(percent)) << event;
    EXPECT_GT(percent, previous) << event;
    previous = percent;
  }

  EXPECT_EQ(band_->firmwareImage(), carriedImage());
  // Expecting whole pieces throughout relies on the carried image's length being a multiple of 20;
  // a remainder would add a shorter last piece.
  EXPECT_EQ(band_->firmwarePacketSizes(), std::vector<size_t>(carriedImage().size() / 20, 20));
  // A 450 ms pause after every 13 pieces (260 bytes), none between the others.
  const std::vector<double> times = band_->firmwarePacketTimes();
  for (size_t i = 1; i < times.size(); ++i) {
    // Pieces are counted from 0, so the first pause comes before piece 13, after pieces 0 to 12
    // have carried 13 x 20 = 260 bytes. The small tolerance absorbs rounding when two clock times
    // are subtracted.
    const double gap = times[i] - times[i - 1];
    EXPECT_EQ(gap > 0.45 - 1e-6, i % 13 == 0) << "piece " << i << " came " << gap << " s after the one before";
  }
  EXPECT_EQ(band_->deviceRecord().firmwareVersion, fwimage::kImageVersion);

  // The band restarts; the controller reconnects and synchronises, and the
  // store learns the new firmware from the band's device information.
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->firmwareNumberV(), PeripheralFirmware::carriedFirmwareNumber());
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->prettyBandFirmwareVersion(), "6.16.8.10");
  EXPECT_FALSE(PeripheralFirmware::isNeedUpgradeZenTrixFw());
  // By now the controller has moved on from the upgrade to the synchronisation that follows the
  // reconnect.
  EXPECT_EQ(logic_->curOperType(), kBandOperSync);
}

TEST_F(BandFwUpgradeLogicTest, TheRestartNoticePrecedesTheCommandAndSuccessFollowsTwoSecondsLater) {
  connectFirst();
  auto events = std::make_shared<UpgradeEvents>(*PeripheralFirmware::zenTrixFWPath());
  std::optional<double> rebootAt;
  std::vector<std::string> heardBeforeReboot;
  // The first callback copies the events heard when the restart command comes up; had the notice
  // come later, that copy would be empty. The second notes the time from which the delay before
  // success is measured.
  room_->setHooks(
      [&](const std::string& action) {
        if (action == "write.reboot") heardBeforeReboot = events->events();
      },
      [&](const std::string& action) {
        if (action == "write.reboot") rebootAt = platform::Clock::current().monotonicSeconds();
      });
  upgradeWith(events);
  EXPECT_THAT(events->events(), ElementsAre("restart", "success"));
  EXPECT_THAT(heardBeforeReboot, ElementsAre("restart"));
  ASSERT_TRUE(rebootAt);
  // Event 1 is "success". It may not come before the settling time is over, and the next check
  // allows at most half a second more.
  EXPECT_GE(events->timeOf(1) - *rebootAt, BandFwUpgradeLogic::kRebootSettleSeconds);
  EXPECT_LT(events->timeOf(1) - *rebootAt, BandFwUpgradeLogic::kRebootSettleSeconds + 0.5);
  EXPECT_EQ(events->progress().back(), 100);
  EXPECT_THAT(room_->actions(), Contains("read.Param"));
}

// Each failure ends the upgrade with its step's code; the band gets no
// later command.
TEST_F(BandFwUpgradeLogicTest, AFailingStepEndsWithItsCodeAndNothingFollowsIt) {
  struct Case {
    const char* name;
    std::function<void(BandFwUpgradeLogicTest&)> spoil;
    int64_t code;
    std::vector<std::string> notSent;  // the step's successors
  };
  // The steps in the order they run. from(n) lists the actions from index n onwards: a refused
  // announcement still runs wait.fmck at index 1, so it uses from(2), which leaves the image, its
  // verification and the restart as unsent.
  const std::vector<std::string> all = {"write.fwInfo", "wait.fmck", "longwrite.fwData", "wait.fmfinish",
                                        "write.reboot"};
  auto from = [&](size_t step) {
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(step), all.end());
  };
  // The member pointer picks which refusal to switch on, and nullptr picks none, as when only the
  // link is to drop. The returned function holds its own copy of the settings, so it can be called
  // after this lambda has returned.
  auto misbehave = [](bool blesim::SimulatedBand::Misbehaviour::*refusal, std::optional<int> dropAfter) {
    blesim::SimulatedBand::Misbehaviour m;
    if (refusal) m.*refusal = true;
    m.dropLinkAfterPackets = dropAfter;
    return [m](BandFwUpgradeLogicTest& t) { t.band_->setMisbehaviour(m); };
  };
  using Misbehaviour = blesim::SimulatedBand::Misbehaviour;
  const Case cases[] = {
      {"information not written", [](BandFwUpgradeLogicTest& t) { t.spoilStep("write.fwInfo", StepFault::silence); },
       kBandFwUpgradeWriteInfoFailed, from(1)},
      {"link lost before the information",
       [](BandFwUpgradeLogicTest& t) { t.spoilStep("write.fwInfo", StepFault::droppedLink); },
       kBandFwUpgradeWriteInfoFailed, from(1)},
      {"information refused", misbehave(&Misbehaviour::refuseFirmwareInfo, std::nullopt), kBandFwUpgradeInfoRefused,
       from(2)},
      {"link lost in the image", misbehave(nullptr, 30), kBandFwUpgradeImageFailed, from(3)},
      {"link lost before the image",
       [](BandFwUpgradeLogicTest& t) { t.spoilStep("longwrite.fwData", StepFault::droppedLink); },
       kBandFwUpgradeImageFailed, from(3)},
      {"image refused", misbehave(&Misbehaviour::refuseVerifiedImage, std::nullopt), kBandFwUpgradeNotVerified,
       from(4)},
      {"restart not written",
       [](BandFwUpgradeLogicTest& t) { t.spoilStep("write.reboot", StepFault::silence); },
       kBandFwUpgradeRebootFailed,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets a fresh world. GoogleTest has already run SetUp once and will run TearDown
    // once at the end, so tearing down first and setting up second keeps the calls paired.
    TearDown();
    SetUp();
    connectFirst();
    const uint32_t before = band_->deviceRecord().firmwareVersion;
    // Planted after the connection is up, so that the fault meets the upgrade and not the
    // connecting.
    c.spoil(*this);
    const size_t first = room_->actions().size();
    auto events = std::make_shared<UpgradeEvents>(*PeripheralFirmware::zenTrixFWPath());
    upgradeWith(events);
    const std::string error = "error:" + std::to_string(c.code);
    // The restart is announced before its command is written, so this is the one failure that has
    // a notice ahead of the error.
    if (c.code == kBandFwUpgradeRebootFailed) {
      EXPECT_THAT(events->events(), ElementsAre("restart", error));
    } else {
      EXPECT_THAT(events->events(), ElementsAre(error));
    }
    for (const std::string& later : c.notSent) EXPECT_THAT(roomActionsSince(first), Not(Contains(later)));
    // The whole image went out only when a later step failed.
    EXPECT_EQ(!events->progress().empty() && events->progress().back() == 100, c.code > kBandFwUpgradeImageFailed);
    // The old version stays even when the image was verified and just the restart failed, because
    // the new one takes effect with the restart.
    EXPECT_EQ(band_->deviceRecord().firmwareVersion, before);
  }
}

// Refused before anything reaches the band: Bluetooth off, no image path,
// an image that cannot be read, or one whose length the upgrade cannot
// describe (no room for the firmware number; more than 16 bits).
TEST_F(BandFwUpgradeLogicTest, WhatCannotStartEndsBeforeAnyBandTraffic) {
  struct Case {
    const char* name;
    // A function rather than a string, so that a case's file is written only when its turn comes
    // and the fixture is set up.
    std::function<std::string(BandFwUpgradeLogicTest&)> path;
    bool bluetoothOff;
    int64_t code;
  };
  const Case cases[] = {
      {"Bluetooth off", [](BandFwUpgradeLogicTest&) { return *PeripheralFirmware::zenTrixFWPath(); }, true,
       kBandFwUpgradeBluetoothOff},
      {"no path", [](BandFwUpgradeLogicTest&) { return std::string(); }, false, kBandFwUpgradeNoImagePath},
      {"missing file", [](BandFwUpgradeLogicTest&) { return platform::Files::tmpDirectory() + "/none.bin"; }, false,
       kBandFwUpgradeWriteInfoFailed},
      {"empty file", [](BandFwUpgradeLogicTest& t) { return t.writeImage("empty.bin", 0); }, false,
       kBandFwUpgradeWriteInfoFailed},
      {"1,059 bytes", [](BandFwUpgradeLogicTest& t) { return t.writeImage("short.bin", 1059); }, false,
       kBandFwUpgradeWriteInfoFailed},
      {"65,536 bytes", [](BandFwUpgradeLogicTest& t) { return t.writeImage("long.bin", 65536); }, false,
       kBandFwUpgradeWriteInfoFailed},
  };
  connectFirst();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bluetoothOff) {
      sim_->setState(platform::ble::ManagerState::poweredOff);
      // Lets the change of state reach the app before the upgrade checks it. Power returns after
      // the case, so the later ones fail for their own reasons and not for Bluetooth.
      platform::runFor(1);
    }
    // Taken after the power change, so that actions caused by it are not charged to the upgrade.
    const size_t first = room_->actions().size();
    auto events = std::make_shared<UpgradeEvents>(c.path(*this));
    upgradeWith(events);
    EXPECT_THAT(events->events(), ElementsAre("error:" + std::to_string(c.code)));
    EXPECT_THAT(roomActionsSince(first), IsEmpty());
    if (c.bluetoothOff) {
      sim_->setState(platform::ble::ManagerState::poweredOn);
      platform::runFor(1);
    }
  }
  // What is accepted at the edges of the lengths goes on to the band.
  for (size_t length : {size_t{1060}, size_t{65535}}) {
    SCOPED_TRACE(length);
    // Only the reading of the file is tried here, with no upgrade started: 1060 is one byte above
    // the refused 1059, and 65535 is the largest length that fits in 16 bits.
    EXPECT_TRUE(BandFwUpgradeLogic::readImage(writeImage("edge.bin", length)));
  }
}

TEST_F(BandFwUpgradeLogicTest, ASecondStartWhileOneRunsIsDropped) {
  connectFirst();
  auto events = std::make_shared<UpgradeEvents>(*PeripheralFirmware::zenTrixFWPath());
  upgrade_ = BandFwUpgradeLogic::initWithDelegate(events);
  upgrade_->startFwUprade();
  // Called straight after the first start, with no time run in between, so the logic must count as
  // busy from the moment it is started.
  upgrade_->startFwUprade();
  ASSERT_TRUE(runUntil([&] { return events->ended(); }, 900));
  // Time for a second run, had it only been queued behind the first, to begin and show itself as
  // another write.fwInfo in the log.
  platform::runFor(10);
  EXPECT_THAT(events->events(), ElementsAre("restart", "success"));
  const std::vector<std::string> actions = room_->actions();
  EXPECT_EQ(std::count(actions.begin(), actions.end(), "write.fwInfo"), 1);
}

}  // namespace
}  // namespace tarlin::test
