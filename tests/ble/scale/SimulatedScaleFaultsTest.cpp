/*
 * Checks what a scale controller's tasks and record parser receive when the simulated scale
 * misbehaves. The first fixture connects the scale during SetUp, so a fault set in a test body
 * affects the exchanges that follow and not the discovery. The silent case measures how long a
 * task waits before failing. The parameterised case runs one history exchange per fault and
 * inspects both the parsed count answer and the raw watched bytes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SimulatedDevicesWorld.h"
#include "ble/profile/BleProfileError.h"
#include "ble/profile/ScaleCommand.h"
#include "support/TestSupport.h"

// The simulated scale's faults as the scale room delivers them: what a scale
// controller sees when the scale stays silent or sends short or corrupt records.
namespace tarlin::test {
namespace {

using Misbehaviour = blesim::SimulatedScale::Misbehaviour;

class SimulatedScaleFaultsTest : public SimulatedDevicesWorld {
 protected:
  void SetUp() override {
    SimulatedDevicesWorld::SetUp();
    connectScale();
  }
};

TEST_F(SimulatedScaleFaultsTest, ASilentScaleLetsReadsAndWritesRunOutOfTime) {
  scale_->setMisbehaviour({.silent = true});
  VirtualStopwatch watch;
  EXPECT_FALSE(run("read.serialNumber"));
  EXPECT_EQ(last_->receivedata().msg(), "read read.serialNumber error");
  EXPECT_GE(watch.elapsed(), 3);
  EXPECT_LT(watch.elapsed(), 3.5);
  EXPECT_FALSE(run("write.syncCMD", [](BLETask& t) { t.setSDIntValue(3); }));
  EXPECT_EQ(last_->receivedata().msg(), "write write.syncCMD error");
}

// Expected outcome of one fault. A short record loses a byte (12 instead of 13) but keeps month 3;
// a corrupt one keeps its 13 bytes and carries the impossible month 13.
struct RecordFault {
  const char* name;
  Misbehaviour misbehaviour;
  BleProfileErrc countError;  // how the count answer is refused
  size_t readingLength;
  uint8_t readingMonth;  // byte 4 of a reading
};

void PrintTo(const RecordFault& f, std::ostream* os) { *os << f.name; }

class SimulatedScaleRecordFaultTest : public SimulatedScaleFaultsTest,
                                      public ::testing::WithParamInterface<RecordFault> {};

TEST_P(SimulatedScaleRecordFaultTest, TheHistoryExchangeDeliversTheFaultyRecords) {
  const RecordFault& f = GetParam();
  // 2026-03-02 07:00 local: month 3.
  scale_->storeWeighing({kStartDate.dateByAddingTimeInterval(-3600), 62.5, 500});
  scale_->setMisbehaviour(f.misbehaviour);
  // The watch must be in place before the first command, because the count answer is itself a
  // watched value and is expected at index 0.
  notifyAndWatch("notify.syncData", "watch.syncData");
  ASSERT_TRUE(run("write.syncCMD", [](BLETask& t) { t.setSDIntValue(1); }));
  ASSERT_TRUE(run("wait.syncData"));
  auto count = ScaleHistoryCount::parse(last_->receivedata().data());
  ASSERT_FALSE(count);
  EXPECT_EQ(count.error().code, static_cast<long>(f.countError)) << count.error().message;

  ASSERT_TRUE(run("write.syncCMD", [](BLETask& t) {
    t.setSDIntValue(2);
    t.setCleanNotify();
  }));
  // The weighing and the end marker arrive as notifications after the write has succeeded, so the
  // loop needs time to deliver them.
  platform::runFor(1);
  auto values = watched();
  ASSERT_EQ(values.size(), 3u);  // the count answer, the weighing, the end
  EXPECT_EQ(values[1].size(), f.readingLength);
  EXPECT_EQ(values[1][4], f.readingMonth);
  EXPECT_EQ(values[2], base::Bytes{3});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimulatedScaleRecordFaultTest,
    ::testing::Values(RecordFault{"short", {.shortRecords = true}, BleProfileErrc::recordLength, 12, 3},
                      RecordFault{"corrupt", {.corruptRecords = true}, BleProfileErrc::recordType, 13, 13}));

}  // namespace
}  // namespace tarlin::test
