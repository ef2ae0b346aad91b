/*
 * Checks which statistics fields are filled for a given record length, and that a full record
 * survives parsing and encoding. A field the record does not supply reads -1, so a test can tell
 * it from a real zero.
 */
#include "ble/profile/BandStatisticsInfo.h"

#include <gtest/gtest.h>

#include "ble/profile/ProfileTestSupport.h"

using tarlin::test::expectProfileError;
using tarlin::test::WireBytes;

namespace {

// 10, 20, 70 %, power 0x0102, offset 0x0304, adc 0x0506, sensor 0x0708,
// reboots 0x0A0B0C0D, MCU 0x42, no-sleep 0x11223344.
const WireBytes kFull{
    {10, 20, 70, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07, 0x0D, 0x0C, 0x0B, 0x0A, 0x42, 0x44, 0x33, 0x22, 0x11}};

TEST(BandStatisticsInfoTest, FieldsPresentByLength) {
  struct Case {
    size_t length;
    int32_t adc, exceptionOfSensor, rebootCount, mcuStatus, noSleepTime;
  };
  // The ADC value ends at byte 9 and the sensor field at byte 11, so a 10-byte record holds half a
  // sensor field and leaves it at -1.
  const Case cases[] = {
      {9, 0x0506, -1, -1, -1, -1},
      {10, 0x0506, -1, -1, -1, -1},
      {11, 0x0506, 0x0708, -1, -1, -1},
      {19, 0x0506, 0x0708, -1, -1, -1},
      {20, 0x0506, 0x0708, 0x0A0B0C0D, 0x42, 0x11223344},
      {24, 0x0506, 0x0708, -1, -1, -1},  // the last three only in a record of exactly 20 bytes
  };
  for (const Case& c : cases) {
    // Extending first lets one table cover lengths on both sides of 20; bytes 20 to 23 are filler.
    BandStatisticsInfo s = BandStatisticsInfo::initWithData(kFull.extend(24).truncate(c.length).bytes);
    EXPECT_EQ(s.percentOfLowLatency(), 10) << c.length;
    EXPECT_EQ(s.percentOfMedLatency(), 20) << c.length;
    EXPECT_EQ(s.percentOfHigLatency(), 70) << c.length;
    EXPECT_EQ(s.avePowerWaste(), 0x0102) << c.length;
    EXPECT_EQ(s.adcOffset(), 0x0304) << c.length;
    EXPECT_EQ(s.adc(), c.adc) << c.length;
    EXPECT_EQ(s.exceptionOfSensor(), c.exceptionOfSensor) << c.length;
    EXPECT_EQ(s.rebootCount(), c.rebootCount) << c.length;
    EXPECT_EQ(s.mcuStatus(), c.mcuStatus) << c.length;
    EXPECT_EQ(s.noSleepTime(), c.noSleepTime) << c.length;
  }
}

TEST(BandStatisticsInfoTest, ShortRecordLeavesEverythingUnset) {
  BandStatisticsInfo s;
  expectProfileError(s.parseData(kFull.truncate(8).bytes), BleProfileErrc::recordLength,
                     "statistics record of 8 bytes, at least 9 expected");
  // The refused record still had whole percentage bytes, yet nothing was taken from them.
  EXPECT_EQ(s.percentOfLowLatency(), -1);
  EXPECT_EQ(s.rebootCount(), -1);
}

TEST(BandStatisticsInfoTest, EncodesTheFullRecord) {
  BandStatisticsInfo s = BandStatisticsInfo::initWithData(kFull.bytes);
  EXPECT_EQ(s.data(), kFull.bytes);
  EXPECT_EQ(s.description().rfind("[[[ Band Statistics ]]]\n", 0), 0u);
  // 168496141 is 0x0A0B0C0D in decimal, so a wrong byte order would show here too.
  EXPECT_NE(s.description().find("rebootCount: 168496141"), std::string::npos) << s.description();
}

}  // namespace
