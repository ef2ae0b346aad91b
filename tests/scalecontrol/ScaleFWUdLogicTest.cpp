/*
 * Tests a firmware transfer to the simulated scale, from an image file to the reboot. The fixture
 * connects the scale, writes a synthetic image to disk, runs the upgrade on the scale queue and
 * compares the scale's own trace with the expected commands. A full transfer writes the length,
 * 03, the CRC and 05; a failing one must stop at the step that failed. The trace keeps growing, so
 * tests with several transfers note its size before each and look only at what follows.
 */
#include "scalecontrol/ScaleFWUdLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "ScaleControlWorld.h"
#include "ble/core/BLEScaleTask.h"
#include "ble/core/BLETask.h"
#include "ble/profile/ScaleGatt.h"
#include "foundation/KVCRC.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

namespace scalecontroltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Locks because the upgrade runs on the scale queue while the test reads the values from the main
// thread.
class Progress : public ScaleFWDelegate {
 public:
  void scaleFWSendProgress(double progress) override {
    std::lock_guard lock(mutex_);
    values_.push_back(progress);
  }
  std::vector<double> values() const {
    std::lock_guard lock(mutex_);
    return values_;
  }

 private:
  mutable std::mutex mutex_;  // guards values_
  std::vector<double> values_;
};

base::Bytes syntheticImage(size_t size) {
  base::Bytes out(size);
  // The cast keeps the low 8 bits, so the bytes run 3, 10, 17 and repeat only after 256. A packet
  // lost or swapped within that span shows when the images are compared.
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + 3);
  return out;
}

class ScaleFWUdLogicTest : public ScaleControlWorld {
 protected:
  void SetUp() override {
    ScaleControlWorld::SetUp();
    // The transfer expects a scale already in the room, so this comes after the base world is up
    // and before any upgrade.
    connectScaleIntoRoom();
    logic_ = ScaleFWUdLogic::initWithDelegate(progress_);
  }

  std::string writeImage(const base::Bytes& image, const std::string& name = "scale.bin") {
    const std::string path = platform::Files::documentsDirectory() + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is handed on.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return path;
  }

  bool upgrade(const std::string& path) {
    // Starts as true, so work that never ran cannot pass for a refused upgrade.
    bool ok = true;
    onScaleQueue([&] { ok = logic_->upgradeFW(path); });
    return ok;
  }

  // The firmware writes the scale got since `from`, without the image packets.
  std::vector<std::string> controlWrites(size_t from = 0) const {
    auto trace = scale_->firmwareTrace();
    std::vector<std::string> out;
    // A kept line loses the eight characters of "control ", leaving the hex of the write.
    for (size_t i = from; i < trace.size(); ++i)
      if (trace[i].rfind("control ", 0) == 0 && trace[i] != "control 00") out.push_back(trace[i].substr(8));
    return out;
  }

  static std::string crcCommand(const base::Bytes& image) {
    const uint16_t crc = KVCRC16(image.data(), static_cast<int32_t>(image.size()));
    char buf[8];
    // The low byte goes first: a CRC of 0x1234 gives "043412". Six digits and the terminator fit
    // the buffer of 8.
    std::snprintf(buf, sizeof buf, "04%02x%02x", crc & 0xFF, crc >> 8);
    return buf;
  }

  std::shared_ptr<Progress> progress_ = std::make_shared<Progress>();
  std::shared_ptr<ScaleFWUdLogic> logic_;
};

TEST_F(ScaleFWUdLogicTest, TransfersAnImageAndTheScaleRebootsIntoIt) {
  const base::Bytes image = syntheticImage(250);
  scale_->setNextFirmwareRevision("V1.3.0");
  EXPECT_TRUE(upgrade(writeImage(image)));
  // 250 is 0xFA, which follows the command byte 01 in the length write.
  EXPECT_THAT(controlWrites(), ElementsAre("01fa0000", "03", crcCommand(image), "05"));
  EXPECT_EQ(scale_->firmwareImage(), image);
  // The values fit 100, 200 and then all 250 bytes: 100 / 250 is 40 percent and 200 / 250 is 80.
  EXPECT_THAT(progress_->values(), ElementsAre(40, 80, 100));
  EXPECT_EQ(scale_->connectionParameters(), (base::Bytes{0x19, 0, 0x28, 0, 0, 0, 0xF4, 0x01}))
      << "fast parameters first (the scale had 24/40)";

  ASSERT_TRUE(runUntil([&] { return !scale_->isConnected(); }, 5)) << "the reboot drops the link";
  // The rebooted scale has no link, so it has to be connected and discovered again before its
  // revision can be read.
  connectScaleIntoRoom();
  auto read = BLEScaleTask::getTaskbyActionType("read.firmwareV");
  read->senddata().setPInfo(scaleRecord());
  bool ok = false;
  onScaleQueue([&] { ok = read->beWait(); });
  ASSERT_TRUE(ok);
  const base::Bytes revision = read->receivedata().data();
  EXPECT_EQ(std::string(revision.begin(), revision.end()), "V1.3.0");
}

TEST_F(ScaleFWUdLogicTest, NothingIsSentForAnImageItCannotTransfer) {
  struct Case {
    const char* name;
    std::string path;
  };
  // 65536 is one more than the largest 16-bit length, 65535. All five rows go to the same
  // connected scale, so one empty trace afterwards covers them together.
  const std::vector<Case> cases = {
      {"no path", ""},
      {"a missing file", platform::Files::documentsDirectory() + "/missing.bin"},
      {"a folder", platform::Files::documentsDirectory()},
      {"an empty image", writeImage({}, "empty.bin")},
      {"64 KiB", writeImage(syntheticImage(65536), "large.bin")},
  };
  for (const Case& c : cases) EXPECT_FALSE(upgrade(c.path)) << c.name;
  EXPECT_THAT(scale_->firmwareTrace(), IsEmpty());

  // This image could be transferred, so the switched-off Bluetooth is the only thing left to stop
  // it.
  const std::string path = writeImage(syntheticImage(40));
  sim_->setState(platform::ble::ManagerState::poweredOff);
  platform::runFor(1);
  EXPECT_FALSE(upgrade(path));
  EXPECT_THAT(scale_->firmwareTrace(), IsEmpty());
}

TEST_F(ScaleFWUdLogicTest, EachFailingStepEndsTheTransfer) {
  const base::Bytes image = syntheticImage(130);
  const std::string path = writeImage(image);
  struct Case {
    const char* name;
    blesim::SimulatedScale::Misbehaviour misbehaviour;
    std::vector<std::string> sent;
    double minSeconds;
  };
  // 130 is 0x82, hence 01820000 in each row. The minimum time tells a silent scale, which uses up
  // a wait of 3 or 20 virtual seconds, from a refusal, for which 0 sets no lower bound.
  const std::vector<Case> cases = {
      {"length refused", {.refuseFirmwareLength = true}, {"01820000"}, 0},
      {"no answer to 01", {.silentFirmwareAnswer = 1}, {"01820000"}, 3},
      {"no answer after the image", {.silentFirmwareAnswer = 2}, {"01820000", "03"}, 3},
      {"CRC refused", {.failFirmwareCrc = true}, {"01820000", "03", crcCommand(image)}, 0},
      {"no answer to 04 in 20 s", {.silentFirmwareAnswer = 4}, {"01820000", "03", crcCommand(image)}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scale_->setMisbehaviour(c.misbehaviour);
    const size_t from = scale_->firmwareTrace().size();
    tarlin::test::VirtualStopwatch watch;
    EXPECT_FALSE(upgrade(path));
    EXPECT_EQ(controlWrites(from), c.sent) << "no reboot and nothing after the failing step";
    EXPECT_GE(watch.elapsed(), c.minSeconds);
    // The old revision and the link survive a failed transfer, which also lets the next row start
    // without connecting again.
    EXPECT_EQ(scale_->firmwareRevision(), "V1.2.3");
    EXPECT_TRUE(scale_->isConnected());
  }
}

TEST_F(ScaleFWUdLogicTest, AnswersOfOtherFormsToTheLengthFailAndToTheCrcAreOnlyLogged) {
  const base::Bytes image = syntheticImage(60);
  const std::string path = writeImage(image);
  struct Case {
    const char* name;
    uint8_t command;     // whose own answer stays silent
    base::Bytes answer;  // sent instead
    bool ok;
    std::string lastSent;
  };
  const std::vector<Case> cases = {
      {"a short answer to 01", 1, {0x10, 0x01}, false, "013c0000"},
      {"an answer to 01 naming another command", 1, {0x10, 0x04, 0x01}, false, "013c0000"},
      {"an answer to 04 of another form", 4, {0x20, 0x04, 0x02}, true, "05"},
      {"a short answer to 04", 4, {0x10}, true, "05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A row that gets as far as 05 makes the scale reboot, so the row after it may find the link
    // gone.
    if (!scale_->isConnected()) connectScaleIntoRoom();
    scale_->setMisbehaviour({.silentFirmwareAnswer = c.command});
    const size_t from = scale_->firmwareTrace().size();
    // With 01 unanswered the trace holds one control write; with 04 unanswered it holds three:
    // length, 03 and CRC. Reaching that count means the upgrade is now waiting for the answer.
    const size_t sentBefore = c.command == 1 ? 1 : 3;
    std::atomic<bool> done{false};
    // Starts as the opposite of what is expected, so the check passes only if the block has
    // written the result.
    bool ok = !c.ok;
    // Queued directly, because upgrade() would pump until the transfer was over and leave no
    // moment to send the answer by hand.
    ScaleLogicBase::scaleQueue()->async([&] {
      ok = logic_->upgradeFW(path);
      done = true;
    });
    ASSERT_TRUE(runUntil([&] { return controlWrites(from).size() == sentBefore; }, 10));
    platform::runFor(0.5);
    scale_->notifyWithoutSubscription(ScaleGatt::kFirmwareControl, c.answer);
    ASSERT_TRUE(runUntil([&] { return done.load(); }, 30));
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(controlWrites(from).back(), c.lastSent);
    // Gives a reboot time to drop the link, so that the connection check of the next row sees it.
    platform::runFor(2);
  }
}

}  // namespace
}  // namespace scalecontroltest
