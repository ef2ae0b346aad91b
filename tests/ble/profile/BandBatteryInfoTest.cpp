/*
 * Checks the 10-byte battery record in both directions, along with its archive form, validity
 * rule, description and logging. Most tests start from one sample record and change single bytes
 * of it. The level is in byte 0, the charge date in bytes 1 to 6 and the status in byte 9. A wrong
 * length is an error, while an impossible date only leaves the date out.
 */
#include "ble/profile/BandBatteryInfo.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "ble/profile/ProfileTestSupport.h"
#include "platform/Clock.h"

using tarlin::test::expectProfileError;
using tarlin::test::localDate;
using tarlin::test::WireBytes;

namespace {

// Level 0, charged 2016-01-01 08:30:05, two unread bytes, charging.
const WireBytes kRecord{{0, 16, 0, 1, 8, 30, 5, 0xAA, 0xBB, 2}};

// The exact comparisons with now() further down rely on this clock standing still between two
// calls.
base::Date now() { return platform::Clock::current().now(); }

TEST(BandBatteryInfoTest, ParsesLevelChargeDateAndStatus) {
  BandBatteryInfo info = BandBatteryInfo::initWithBandBatteryData(kRecord.bytes);
  EXPECT_TRUE(info.hasUpdate());
  EXPECT_EQ(info.batteryLevel(), 1);  // 0 is taken as 1
  EXPECT_EQ(info.batteryStatus(), BandBatteryInfo::kStatusCharging);
  ASSERT_TRUE(info.lastChargeDate());
  // The year byte counts from 2000 and the month byte from 0, so 16, 0, 1 is 1 January 2016. The
  // time is read as local time.
  EXPECT_EQ(*info.lastChargeDate(), localDate(2016, 1, 1, 8, 30, 5));

  // corrupt takes an offset and a value and returns a changed copy, so calls can be chained and
  // kRecord stays as it is.
  BandBatteryInfo full = BandBatteryInfo::initWithBandBatteryData(kRecord.corrupt(0, 87).corrupt(9, 3).bytes);
  EXPECT_EQ(full.batteryLevel(), 87);
  EXPECT_EQ(full.batteryStatus(), BandBatteryInfo::kStatusFull);
}

TEST(BandBatteryInfoTest, ChargeFieldsThatNameNoMomentGiveNoDate) {
  struct Case {
    const char* name;
    WireBytes wire;
  };
  // Month bytes count from 0: 12 would be a thirteenth month, and 1 with day 30 is 30 February.
  const Case cases[] = {
      {"month 13", kRecord.corrupt(2, 12)},
      {"day 0", kRecord.corrupt(3, 0)},
      {"30 February", kRecord.corrupt(2, 1).corrupt(3, 30)},
      {"hour 24", kRecord.corrupt(4, 24)},
      {"minute 60", kRecord.corrupt(5, 60)},
  };
  for (const Case& c : cases) {
    BandBatteryInfo info;
    // The parse still succeeds and the update flag is set, so callers must test the date
    // separately even after a good result.
    ASSERT_TRUE(info.parseBandBatteryData(c.wire.bytes).ok()) << c.name;
    EXPECT_FALSE(info.lastChargeDate()) << c.name;
    EXPECT_TRUE(info.hasUpdate()) << c.name;
  }
}

TEST(BandBatteryInfoTest, WrongLengthChangesNothing) {
  for (size_t length : {size_t{0}, size_t{9}, size_t{11}}) {
    BandBatteryInfo info;
    // The record is lengthened to 11 bytes and then cut, which yields the lengths on both sides of
    // 10 from the same data.
    expectProfileError(info.parseBandBatteryData(kRecord.extend(11).truncate(length).bytes),
                       BleProfileErrc::recordLength,
                       "battery record of " + std::to_string(length) + " bytes, 10 expected");
    EXPECT_FALSE(info.hasUpdate());
    // The level is 0 here, not 1, because a refused record leaves the object untouched; a parsed 0
    // would have been raised to 1.
    EXPECT_EQ(info.batteryLevel(), 0);
    EXPECT_FALSE(info.isValid());
  }
}

TEST(BandBatteryInfoTest, ValidityOfTheChargeDate) {
  int year = base::Calendar::components(now()).year;
  BandBatteryInfo info = BandBatteryInfo::initWithBandBatteryData(kRecord.bytes);

  // A charge on 1 January two years back is too old, while the same day last year is still
  // accepted.
  info.setLastChargeDate(localDate(year - 2, 1, 1));
  EXPECT_FALSE(info.isValid());
  info.setLastChargeDate(localDate(year - 1, 1, 1));
  EXPECT_TRUE(info.isValid());

  // A date in the future is replaced by now.
  info.setLastChargeDate(now().dateByAddingTimeInterval(3600));
  EXPECT_TRUE(info.isValid());
  // isValid changes the object: it stores the current time in place of a future date. Reading the
  // date before and after the call can therefore give different answers.
  EXPECT_EQ(*info.lastChargeDate(), now());

  BandBatteryInfo undated = BandBatteryInfo::initWithBandBatteryData(kRecord.corrupt(3, 0).bytes);
  // A missing date is handled like a future one, so an undated record becomes valid and dated now.
  EXPECT_TRUE(undated.isValid());
  EXPECT_EQ(*undated.lastChargeDate(), now());
}

TEST(BandBatteryInfoTest, ArchiveRoundTrip) {
  BandBatteryInfo info = BandBatteryInfo::initWithBandBatteryData(kRecord.corrupt(0, 55).bytes);
  base::json archive = info.encodeWithCoder();
  EXPECT_EQ(archive["batteryLevel"], 55);
  EXPECT_EQ(archive["batteryStatus"], 2);
  BandBatteryInfo back = BandBatteryInfo::initWithCoder(archive);
  EXPECT_EQ(back.lastChargeDate(), info.lastChargeDate());
  EXPECT_EQ(back.batteryLevel(), 55);
  EXPECT_EQ(back.batteryStatus(), 2);

  BandBatteryInfo empty;
  base::json bare = empty.encodeWithCoder();
  // The key is left out altogether when there is no date, and no placeholder is stored.
  EXPECT_FALSE(bare.contains("lastChargeDate"));
  EXPECT_EQ(BandBatteryInfo::initWithCoder(bare).batteryLevel(), 1);  // a stored 0 reads back as 1

  // Values of the wrong kind are ignored, not thrown on.
  BandBatteryInfo odd = BandBatteryInfo::initWithCoder(
      base::json{{"lastChargeDate", "yesterday"}, {"batteryLevel", 1e300}, {"batteryStatus", "full"}});
  EXPECT_FALSE(odd.lastChargeDate());
  // 1e300 fits no integer type, so it has to be rejected before conversion. The level then falls
  // back to 1 and the status to 0, each field on its own.
  EXPECT_EQ(odd.batteryLevel(), 1);
  EXPECT_EQ(odd.batteryStatus(), 0);
}

TEST(BandBatteryInfoTest, EncodesTheRecordTheBandSends) {
  BandBatteryInfo info = BandBatteryInfo::initWithBandBatteryData(kRecord.corrupt(0, 40).bytes);
  auto bytes = info.data();
  ASSERT_TRUE(bytes.ok());
  // Bytes 7 and 8 held 0xAA and 0xBB in the sample, but they are not kept when parsing and are
  // written as 0.
  EXPECT_EQ(*bytes, (base::Bytes{40, 16, 0, 1, 8, 30, 5, 0, 0, 2}));

  info.setLastChargeDate(std::nullopt);
  // Without a date the six date bytes are 0. Their day of 0 names no moment, so the record reads
  // back as undated.
  EXPECT_EQ(info.data().value(), (base::Bytes{40, 0, 0, 0, 0, 0, 0, 0, 0, 2}));

  info.setLastChargeDate(localDate(1999, 12, 31));
  // One byte counted from 2000 reaches 2000 + 255 = 2255. A year outside that range is an error
  // and is not wrapped.
  expectProfileError(info.data(), BleProfileErrc::dateOutOfRange, "battery charge year 1999 outside 2000 to 2255");
}

TEST(BandBatteryInfoTest, Description) {
  // The zone is fixed before parsing because the record holds local time: 08:30:05 at eight hours
  // ahead prints as 00:30:05 +0000.
  tarlin::test::ScopedTimeZone zone("Asia/Shanghai");
  BandBatteryInfo info = BandBatteryInfo::initWithBandBatteryData(kRecord.corrupt(0, 40).bytes);
  EXPECT_EQ(info.description(), "lastChargeDate:2016-01-01 00:30:05 +0000, 40%, status: 2");
}

TEST(BandBatteryInfoTest, LogsTheRecordAndRefusals) {
  auto console = platform::Console::capture();
  (void)BandBatteryInfo::initWithBandBatteryData(kRecord.truncate(2).bytes);
  EXPECT_TRUE(tarlin::test::logged(console, "ERR", "Erro band battery data:<0010>")) << console.text();
}

}  // namespace
