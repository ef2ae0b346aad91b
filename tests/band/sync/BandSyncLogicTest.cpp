/*
 * Runs a band sync session against a simulated band in virtual time and checks what it reports,
 * when it reports it, and which writes the band received. The fixture connects the band, sets its
 * clock and gives the session a recorder as its delegate. A test then starts the session and pumps
 * virtual time until the recorder holds an outcome. After that it compares the recorder's copies
 * with the band's log of received lines. Some tests let the band stream stored minutes; others
 * hold that stream back and feed hand-made packets in its place.
 */
#include "band/sync/BandSyncLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ble/core/BLEOperatingRoom.h"
#include "ble/profile/BandGatt.h"
#include "platform/Dispatch.h"
#include "support/SimulatedDevicesWorld.h"
#include "support/TestSupport.h"

namespace {

using tarlin::test::SimulatedDevicesWorld;

// Records what the session reports, with the virtual time of each report.
class Recorder : public BandSyncDelegate {
 public:
  void BandSyncLogicSyncSuccessWithDataLastSyncDate(BandSyncLogic&, const std::vector<BandRawData>& blocks,
                                                    std::optional<base::Date> date) override {
    std::lock_guard lock(mutex_);
    // Success and failure share this counter, so an expected value of 1 also catches a session
    // that reports both.
    ++outcomes_;
    blocks_ = blocks;
    date_ = date;
    succeeded_ = true;
    endTime_ = now();
  }
  void BandSyncLogicSyncFailWithError(BandSyncLogic& logic, int64_t code) override {
    std::lock_guard lock(mutex_);
    ++outcomes_;
    error_ = code;
    // Sampled inside the callback, because asking after the wait could not show whether the
    // session had already left its working state when it reported.
    workingAtEnd_ = logic.isWorkingOn();
    endTime_ = now();
  }
  void BandSyncLogicWithProgress(BandSyncLogic&, double value) override {
    std::lock_guard lock(mutex_);
    progress_.push_back(value);
  }

  int outcomes() const {
    std::lock_guard lock(mutex_);
    return outcomes_;
  }
  std::optional<int64_t> error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }
  bool succeeded() const {
    std::lock_guard lock(mutex_);
    return succeeded_;
  }
  std::vector<BandRawData> blocks() const {
    std::lock_guard lock(mutex_);
    return blocks_;
  }
  std::optional<base::Date> date() const {
    std::lock_guard lock(mutex_);
    return date_;
  }
  std::vector<double> progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
  }
  double endTime() const {
    std::lock_guard lock(mutex_);
    return endTime_;
  }
  bool workingAtEnd() const {
    std::lock_guard lock(mutex_);
    return workingAtEnd_;
  }

 private:
  static double now() { return platform::Clock::current().now().timeIntervalSince1970(); }

  mutable std::mutex mutex_;  // guards every field below
  // Progress reports do not count here; waitForOutcome() relies on that to keep pumping until the
  // end.
  int outcomes_ = 0;
  std::optional<int64_t> error_;
  bool succeeded_ = false;
  bool workingAtEnd_ = false;
  std::vector<BandRawData> blocks_;
  std::optional<base::Date> date_;
  std::vector<double> progress_;
  // Virtual seconds since 1970, taken in the callback itself, so the half-second steps of
  // waitForOutcome() do not blur the silence measurements.
  double endTime_ = 0;
};

// Builds a header packet dated 1 March of `year`, 06:30:00. `total` and `current` count minutes,
// not bytes: header(8, 4) announces a block of 4 minutes out of 8, and a `current` of 0 makes the
// closing header.
base::Bytes header(int64_t total, int64_t current, int64_t year = 2026, uint8_t type = 1) {
  BandRawData raw;
  raw.setTimezone(1);
  raw.setYear(year);
  raw.setMonth(3);
  raw.setDay(1);
  raw.setHour(6);
  raw.setMinite(30);
  raw.setSecond(0);
  raw.setTotalLen(total);
  raw.setCurrentLen(current);
  base::Bytes bytes = *raw.headerData();
  // Overwrites the first byte after serialising, so that a case can send a header that is well
  // formed except for its type.
  bytes[0] = type;
  return bytes;
}

// Stored minutes of 3 equal bytes each, so minutes(4) is 12 bytes. Enough where a test looks at
// the number of minutes and not at their content.
base::Bytes minutes(size_t count, uint8_t value = 5) { return base::Bytes(count * 3, value); }

// Stored minutes whose 3 bytes differ from minute to minute.
base::Bytes pattern(size_t count) {
  // The first two bytes hold the index, low byte first, and the third is the index times 7 modulo
  // 256: minute 300 gives 44, 1, 52. The index repeats only after 65536 minutes, and the longest
  // backlog here has 43200, so a lost, doubled or swapped minute shows up in the comparison.
  base::Bytes out;
  out.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) {
    out.push_back(static_cast<uint8_t>(i));
    out.push_back(static_cast<uint8_t>(i >> 8));
    out.push_back(static_cast<uint8_t>(i * 7));
  }
  return out;
}

class BandSyncLogicTest : public SimulatedDevicesWorld {
 protected:
  void SetUp() override {
    SimulatedDevicesWorld::SetUp();
    connectBand();
    // As the connect logic does: the band's clock and zone become the phone's.
    ASSERT_TRUE(run("write.setTime", [](BLETask& t) { t.setSDDateValue(platform::Clock::current().now()); }));
    recorder_ = std::make_shared<Recorder>();
    logic_ = BandSyncLogic::initWithDelegate(recorder_);
  }

  void TearDown() override {
    // Cleared before anything is pumped: the silence test installs a receiver that refers to
    // locals of its loop body, and these are gone by now. The second of virtual time after the
    // session's release lets queued work run while the simulated world still exists.
    BLEOperatingRoom::setNotifyValueReceiver(nullptr);
    logic_.reset();
    platform::runFor(1);
    SimulatedDevicesWorld::TearDown();
  }

  static base::Date now() { return platform::Clock::current().now(); }

  // Pumps virtual time until the session reported or `limit` seconds passed.
  void waitForOutcome(double limit = 600) {
    tarlin::test::VirtualStopwatch watch;
    while (recorder_->outcomes() == 0 && watch.elapsed() < limit) platform::runFor(0.5);
  }

  // Compares whole log lines, so `hex` must be the complete payload; a longer write that merely
  // begins with it is not counted.
  int countWrites(const std::string& hex) const {
    const std::string line = "write " + BandGatt::kControlPoint.toString() + " " + hex;
    auto lines = band_->received();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  bool received(const std::string& line) const {
    auto lines = band_->received();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::string notifyOff() const { return "notify " + BandGatt::kActivityData.toString() + " off"; }

  std::shared_ptr<Recorder> recorder_;
  std::shared_ptr<BandSyncLogic> logic_;
};

// ---- whole transfers against the simulated band ----

struct BacklogCase {
  int days;
  // Seconds between packets; the longer backlogs use shorter gaps.
  double packetInterval;
};

class BandSyncBacklogTest : public BandSyncLogicTest, public ::testing::WithParamInterface<BacklogCase> {};

TEST_P(BandSyncBacklogTest, DownloadsEveryStoredMinuteWritingKeepAliveEveryMinute) {
  const BacklogCase& c = GetParam();
  // One stored entry per minute, 1440 a day: 7 days make 10080 minutes, or 30240 bytes.
  const size_t count = static_cast<size_t>(c.days) * 1440;
  const base::Date from = now().dateByAddingTimeInterval(-86400.0 * c.days);
  const base::Bytes stored = pattern(count);
  band_->storeMinutes(from, stored);
  band_->setPacketInterval(c.packetInterval);

  // Watch the keep-alive count in tenths of a second to time each write.
  tarlin::test::VirtualStopwatch watch;
  const base::Date started = now();
  logic_->startSyncWithStartDate(from);
  std::vector<double> keepAlives;
  int seen = 0;
  while (recorder_->outcomes() == 0 && watch.elapsed() < 3600) {
    platform::runFor(0.1);
    // Adds one time for each write since the last look. `seen` ends as the total, which the final
    // check compares with the count after three more minutes.
    for (int n = band_->keepConnectionCount(); seen < n; ++seen) keepAlives.push_back(watch.elapsed());
  }
  const double duration = watch.elapsed();

  ASSERT_TRUE(recorder_->succeeded()) << recorder_->error().value_or(0);
  EXPECT_EQ(recorder_->outcomes(), 1);
  EXPECT_FALSE(logic_->isWorkingOn());
  base::Bytes got;
  size_t blockMinutes = 0;
  // Joins the blocks in the order they were handed over, so the comparison covers their order as
  // well as their bytes.
  for (const auto& block : recorder_->blocks()) {
    got.insert(got.end(), block.activityData().begin(), block.activityData().end());
    blockMinutes += static_cast<size_t>(block.currentLen());
  }
  EXPECT_EQ(blockMinutes, count);
  EXPECT_TRUE(got == stored) << "minute bytes differ";
  ASSERT_TRUE(recorder_->date());
  // The closing header carries the band's time when it began to answer.
  EXPECT_NEAR(recorder_->date()->timeIntervalSince1970(), started.timeIntervalSince1970(), 2);

  auto progress = recorder_->progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LE(progress.back(), 100);

  // One keep-alive a minute while receiving, the first a minute in. The clock
  // is virtual and exact: a minute is never short, and only the write's own
  // round trip (well under a second) adds to it.
  EXPECT_EQ(static_cast<int>(keepAlives.size()), static_cast<int>(duration / 60)) << duration;
  for (size_t i = 0; i < keepAlives.size(); ++i) {
    double gap = keepAlives[i] - (i == 0 ? 0 : keepAlives[i - 1]);
    EXPECT_GE(gap, 60 - 0.1 - 1e-6) << i;  // a tenth for the watch's own steps
    EXPECT_LE(gap, 60.5) << i;
  }
  EXPECT_EQ(countWrites("11"), 1);  // the stop command
  EXPECT_TRUE(received(notifyOff()));
  // The cycle ends with the transfer.
  platform::runFor(180);
  EXPECT_EQ(band_->keepConnectionCount(), seen);
}

INSTANTIATE_TEST_SUITE_P(Days, BandSyncBacklogTest,
                         ::testing::Values(BacklogCase{1, 0.3}, BacklogCase{7, 0.05}, BacklogCase{30, 0.02}),
                         [](const auto& info) { return std::to_string(info.param.days) + "Days"; });

// ---- silence ----

TEST_F(BandSyncLogicTest, SilenceEndsTheTransferTenToTwentySecondsAfterTheLastPacket) {
  struct Case {
    const char* name;
    // The 1000 s of the first case exceed the 600 s that waitForOutcome() allows, so no packet can
    // arrive before the session gives up.
    double packetInterval;
    std::optional<int> dropAfter;
    double minSilence, maxSilence;  // from the last packet (or the start when none came)
  };
  const Case cases[] = {
      {"no packet at all", 1000, std::nullopt, 10, 11},
      {"link dropped mid-block", 3, 5, 10, 20},
      {"link dropped after a packet at a check", 4, 3, 10, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp() once, so each case first closes the world before it
    // and opens its own; the framework's TearDown() closes the last one.
    TearDown();
    SetUp();
    band_->storeMinutes(now().dateByAddingTimeInterval(-86400), pattern(1440));
    band_->setPacketInterval(c.packetInterval);
    if (c.dropAfter) band_->setMisbehaviour({.dropLinkAfterPackets = c.dropAfter});
    std::mutex m;
    // Starts as the time of the start, which is what the silence is measured from when no packet
    // arrives.
    double lastPacket = now().timeIntervalSince1970();
    int packets = 0;
    BLEOperatingRoom::setNotifyValueReceiver([&](const base::Bytes&, const platform::ble::Uuid& uuid) {
      // Other characteristics notify through the same receiver, and counting them would falsify
      // both the packet count and the time of the last packet.
      if (uuid != BandGatt::kActivityData) return;
      std::lock_guard lock(m);
      lastPacket = now().timeIntervalSince1970();
      ++packets;
    });
    logic_->startSyncWithStartDate(now().dateByAddingTimeInterval(-86400));
    waitForOutcome();
    EXPECT_EQ(recorder_->error(), kBandSyncErrorSilence);
    EXPECT_EQ(recorder_->outcomes(), 1);
    EXPECT_FALSE(recorder_->workingAtEnd());
    std::lock_guard lock(m);
    if (c.dropAfter) {
      EXPECT_EQ(packets, *c.dropAfter - 1);  // the band drops the link instead of the last one
    }
    double silence = recorder_->endTime() - lastPacket;
    EXPECT_GE(silence, c.minSilence);
    EXPECT_LE(silence, c.maxSilence);
    // Nothing more is reported later.
    platform::runFor(60);
    EXPECT_EQ(recorder_->outcomes(), 1);
  }
}

TEST_F(BandSyncLogicTest, SilenceWritesTheStopCommandBeforeReporting) {
  band_->setPacketInterval(1000);
  logic_->startSyncWithStartDate(now());
  waitForOutcome();
  ASSERT_EQ(recorder_->error(), kBandSyncErrorSilence);
  EXPECT_EQ(countWrites("11"), 1);
  EXPECT_TRUE(received(notifyOff()));
  // The silence ends the session well inside the first minute, before a keep-alive is due.
  EXPECT_EQ(band_->keepConnectionCount(), 0);
}

// ---- packets as the band might send them ----

struct StreamCase {
  std::string name;
  std::vector<base::Bytes> packets;
  std::optional<int64_t> error;  // none: success
  size_t blocks;                 // handed over on success
};

class BandSyncStreamTest : public BandSyncLogicTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(BandSyncStreamTest, EndsWithTheStreamsOutcomeAndStopsTheBand) {
  const StreamCase& c = GetParam();
  band_->setPacketInterval(1000);  // the band's own stream never comes: the test sends the packets
  logic_->startSyncWithStartDate(now());
  // Wait until the start command reached the band.
  const std::string start = "write " + BandGatt::kControlPoint.toString() + " 06";
  auto started = [&] {
    auto lines = band_->received();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  for (int i = 0; i < 100 && !started(); ++i) platform::runFor(0.1);
  ASSERT_TRUE(started());
  // Handed to the band's room as activity data notifications, one after another with no virtual
  // time between them.
  for (const auto& packet : c.packets) bandRoom()->addNotifyValueByUUID(packet, BandGatt::kActivityData);
  // Longer than the silence limit, so a session that did not react to the packets would end with
  // the silence error and fail the comparison below.
  waitForOutcome(30);
  EXPECT_EQ(recorder_->outcomes(), 1);
  if (c.error) {
    EXPECT_EQ(recorder_->error(), c.error);
    EXPECT_FALSE(recorder_->succeeded());
  } else {
    ASSERT_TRUE(recorder_->succeeded()) << recorder_->error().value_or(0);
    EXPECT_EQ(recorder_->blocks().size(), c.blocks);
    ASSERT_TRUE(recorder_->date());
  }
  EXPECT_EQ(countWrites("11"), 1);
  EXPECT_TRUE(received(notifyOff()));
  EXPECT_FALSE(logic_->isWorkingOn());
}

// Each stream is read by its minute counts. In the filtered case both headers announce 4 of 8
// minutes, but the first is dated 2024, so one block is left. In the open block case 8 minutes are
// promised and 2 have come when the next header arrives. In the last case the block of 4 is
// already full, so the extra minute has no header; the error then also discards the complete
// block.
INSTANTIATE_TEST_SUITE_P(
    Streams, BandSyncStreamTest,
    ::testing::Values(StreamCase{"ClosingHeaderOnly", {header(0, 0)}, std::nullopt, 0},
                      StreamCase{"OneBlock", {header(4, 4), minutes(4), header(4, 0)}, std::nullopt, 1},
                      StreamCase{"BlockFromTwoYearsAgoIsFiltered",
                                 {header(8, 4, 2024), minutes(4), header(8, 4), minutes(4), header(8, 0)},
                                 std::nullopt,
                                 1},
                      StreamCase{"DataBeforeHeader", {minutes(4), header(0, 0)}, kBandSyncErrorFormat, 0},
                      StreamCase{"HeaderOfWrongTypeFirst", {header(4, 4, 2026, 2)}, kBandSyncErrorHeaderType, 0},
                      StreamCase{
                          "SecondHeaderInOpenBlock", {header(8, 8), minutes(2), header(8, 4)}, kBandSyncErrorFormat, 0},
                      StreamCase{"CompleteBlockThenDataWithoutHeaderDropsAll",
                                 {header(8, 4), minutes(4), minutes(1), header(8, 0)},
                                 kBandSyncErrorFormat,
                                 0}),
    [](const auto& info) { return info.param.name; });

// ---- starting ----

TEST_F(BandSyncLogicTest, BluetoothOffFailsAtOnceWithoutTouchingTheBand) {
  sim_->setState(platform::ble::ManagerState::poweredOff);
  platform::runUntilIdle();
  // Counted after the power-off has been processed, so that lines logged by the state change
  // itself are not blamed on the start.
  const auto before = band_->received().size();
  logic_->startSyncWithStartDate(now());
  // Reported on the caller's thread, before anything was pumped.
  EXPECT_EQ(recorder_->error(), kBandSyncErrorBluetoothOff);
  EXPECT_FALSE(logic_->isWorkingOn());
  platform::runFor(30);
  EXPECT_EQ(recorder_->outcomes(), 1);
  EXPECT_EQ(band_->received().size(), before);
}

TEST_F(BandSyncLogicTest, AStartWithoutDateFailsAtTheStartCommandWithoutStopping) {
  logic_->startSyncWithStartDate(std::nullopt);
  waitForOutcome();
  EXPECT_EQ(recorder_->error(), kBandSyncErrorStartFailed);
  // Unlike the silence and stream errors, this failure sends no stop command, yet the activity
  // notifications are still switched off.
  EXPECT_EQ(countWrites("11"), 0);
  EXPECT_TRUE(received(notifyOff()));
  EXPECT_EQ(recorder_->outcomes(), 1);
}

TEST_F(BandSyncLogicTest, AStartWhileRunningChangesNothing) {
  band_->storeMinutes(now().dateByAddingTimeInterval(-3600), pattern(60));
  logic_->startSyncWithStartDate(now().dateByAddingTimeInterval(-3600));
  // Issued before any time is pumped, while the first transfer is still running. Its different
  // date would ask for a second hour of data.
  logic_->startSyncWithStartDate(now().dateByAddingTimeInterval(-7200));
  waitForOutcome();
  platform::runFor(30);
  EXPECT_EQ(recorder_->outcomes(), 1);
  ASSERT_TRUE(recorder_->succeeded());
  EXPECT_EQ(recorder_->blocks().size(), 1u);
  // And the next start after the end runs a transfer of its own.
  logic_->startSyncWithStartDate(now().dateByAddingTimeInterval(-3600));
  // Pumps a fixed time instead of calling waitForOutcome(), which would return immediately because
  // the recorder still counts the first transfer.
  platform::runFor(30);
  EXPECT_EQ(recorder_->outcomes(), 2);
}

TEST_F(BandSyncLogicTest, OnlyALongBacklogChecksTheConnectionInterval) {
  struct Case {
    double age;  // seconds before now
    bool checks;
  };
  // 43201 s is one second more than 12 hours and 39600 s is 11 hours, so the limit lies between
  // them. The negative age puts the start date in the future and must trigger the check too: the
  // distance from now counts, not its direction.
  const Case cases[] = {{43201, true}, {-43201, true}, {39600, false}, {0, false}};
  const std::string paramRead = "read " + BandGatt::kLEParam.toString();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    TearDown();
    SetUp();
    logic_->startSyncWithStartDate(now().dateByAddingTimeInterval(-c.age));
    waitForOutcome();
    EXPECT_TRUE(recorder_->succeeded());
    EXPECT_EQ(received(paramRead), c.checks);
  }
}

}  // namespace
