/*
 * Checks how an 11-byte header becomes an activity block, how minute bytes then fill that block,
 * and how its fields are encoded back into a header. A block starts with zero fields, takes its
 * date and lengths from the header, and measures appended bytes against the length declared there.
 * Many cases damage copies of one constant header, which itself stays unchanged. The year check
 * depends on the platform clock, while the other tests use fixed values.
 */
#include "ble/profile/BandRawData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "base/Calendar.h"
#include "ble/profile/ProfileTestSupport.h"
#include "platform/Clock.h"

using tarlin::test::expectProfileError;
using tarlin::test::localDate;
using tarlin::test::WireBytes;

namespace {

// 2016-01-01 08:30:00, 300 minutes in the transfer, 60 in this block.
const WireBytes kHeader{{1, 16, 0, 1, 8, 30, 0, 0x2C, 0x01, 0x3C, 0x00}};

TEST(BandRawDataTest, ParsesTheHeader) {
  BandRawData block = BandRawData::initWithBandData(kHeader.bytes);
  // The first byte is read back through timezone() but is also checked as the record type, which
  // must be 1. The year is an offset from 2000 and the month counts from zero, so bytes 16 and 0
  // give January 2016.
  EXPECT_EQ(block.timezone(), 1);
  EXPECT_EQ(block.year(), 2016);
  EXPECT_EQ(block.month(), 1);
  EXPECT_EQ(block.day(), 1);
  EXPECT_EQ(block.hour(), 8);
  EXPECT_EQ(block.minite(), 30);
  EXPECT_EQ(block.second(), 0);
  EXPECT_EQ(block.totalLen(), 300);
  EXPECT_EQ(block.currentLen(), 60);
  // A minute takes three bytes: 300 * 3 = 900 for the transfer and 60 * 3 = 180 for this block.
  // The day index is the minute since midnight, 8 * 60 + 30 = 510.
  EXPECT_EQ(block.totalBytes(), 900);
  EXPECT_EQ(block.currentBytes(), 180);
  EXPECT_EQ(block.getIndexInOneDay(), 510);
  EXPECT_EQ(block.dateStr(), "2016-01-01 08:30:00");
  EXPECT_EQ(block.dateShortStr(), "2016-01-01");
  EXPECT_EQ(block.date(), localDate(2016, 1, 1, 8, 30, 0));
}

TEST(BandRawDataTest, FillsUpWithItsMinutes) {
  BandRawData block = BandRawData::initWithBandData(kHeader.bytes);
  EXPECT_FALSE(block.isFull());
  // One byte short of the 180 expected. An empty append changes nothing, and the last single byte
  // makes the block full.
  block.appendActivityData(base::Bytes(179, 0x7E));
  EXPECT_FALSE(block.isFull());
  block.appendActivityData({});
  EXPECT_FALSE(block.isFull());
  block.appendActivityData({0x01});
  EXPECT_TRUE(block.isFull());
  EXPECT_EQ(block.activityData().size(), 180u);

  // The closing header carries no minutes and is full at once.
  BandRawData last = BandRawData::initWithBandData(kHeader.corrupt(9, 0).bytes);
  EXPECT_EQ(last.currentLen(), 0);
  EXPECT_TRUE(last.isFull());
}

TEST(BandRawDataTest, RefusedHeadersLeaveEveryFieldZero) {
  struct Case {
    const char* name;
    WireBytes wire;
    BleProfileErrc code;
  };
  // The month byte is zero-based, so 12 would be a thirteenth month, 3 is April and 1 is February.
  // The day is checked against the real length of its month, leap years included.
  const Case cases[] = {
      {"ten bytes", kHeader.truncate(10), BleProfileErrc::recordLength},
      {"twelve bytes", kHeader.extend(12), BleProfileErrc::recordLength},
      {"type 2", kHeader.corrupt(0, 2), BleProfileErrc::recordType},
      {"type 0", kHeader.corrupt(0, 0), BleProfileErrc::recordType},
      {"month byte 12", kHeader.corrupt(2, 12), BleProfileErrc::dateOutOfRange},
      {"day 0", kHeader.corrupt(3, 0), BleProfileErrc::dateOutOfRange},
      {"31 April", kHeader.corrupt(2, 3).corrupt(3, 31), BleProfileErrc::dateOutOfRange},
      {"29 February 2015", kHeader.corrupt(1, 15).corrupt(2, 1).corrupt(3, 29), BleProfileErrc::dateOutOfRange},
      {"hour 24", kHeader.corrupt(4, 24), BleProfileErrc::dateOutOfRange},
      {"second 60", kHeader.corrupt(6, 60), BleProfileErrc::dateOutOfRange},
  };
  for (const Case& c : cases) {
    // A fresh block per case, so the zeros below show that a refused header left these fields
    // untouched.
    BandRawData block;
    expectProfileError(block.fillValueWithData(c.wire.bytes), c.code);
    EXPECT_EQ(block.timezone(), 0) << c.name;
    EXPECT_EQ(block.year(), 0) << c.name;
    EXPECT_EQ(block.currentLen(), 0) << c.name;
    EXPECT_EQ(block.totalLen(), 0) << c.name;
  }
  BandRawData block;
  expectProfileError(block.fillValueWithData(kHeader.truncate(10).bytes), BleProfileErrc::recordLength,
                     "activity block header of 10 bytes, 11 expected");
  expectProfileError(block.fillValueWithData(kHeader.corrupt(0, 2).bytes), BleProfileErrc::recordType,
                     "activity block header of type 2, type 1 expected");
}

TEST(BandRawDataTest, LeapDayAndClosingHeaderWithoutDateAreTaken) {
  EXPECT_TRUE(BandRawData().fillValueWithData(kHeader.corrupt(2, 1).corrupt(3, 29).bytes).ok());  // 29 Feb 2016
  // A closing header (no minutes) is not filed anywhere, so its date is not checked.
  BandRawData last;
  // Month byte 0 reads as January, but day 0 exists in no month, so date() comes back empty
  // although the total is filled in.
  ASSERT_TRUE(last.fillValueWithData(WireBytes{{1, 0, 0, 0, 0, 0, 0, 0x2C, 0x01, 0, 0}}.bytes).ok());
  EXPECT_EQ(last.totalLen(), 300);
  EXPECT_FALSE(last.date());
}

TEST(BandRawDataTest, ValidTimeIsWithinAYearOfNow) {
  int year = base::Calendar::components(platform::Clock::current().now()).year;
  struct Case {
    int offset;
    bool valid;
  };
  for (Case c : {Case{-2, false}, Case{-1, true}, Case{0, true}, Case{1, true}, Case{2, false}}) {
    BandRawData block;
    // Month and day stay zero here, so the verdict rests on the year number: last year, this year
    // and next year pass.
    block.setYear(year + c.offset);
    EXPECT_EQ(block.isValidTime(), c.valid) << c.offset;
  }
}

TEST(BandRawDataTest, HeaderEncodingRoundTripsAndRefusesWhatTheWireCannotHold) {
  BandRawData block = BandRawData::initWithBandData(kHeader.bytes);
  EXPECT_EQ(block.headerData().value(), kHeader.bytes);

  BandRawData built;
  built.setTimezone(1);
  built.setYear(2026);
  built.setMonth(3);
  built.setDay(2);
  built.setHour(23);
  built.setMinite(59);
  built.setTotalLen(1440);
  built.setCurrentLen(1440);
  // 2026 goes out as 26 and March as 2; 1440 minutes, a full day, is 0x05A0 with the low byte
  // first. The second was not set and goes out as 0.
  EXPECT_EQ(built.headerData().value(), (base::Bytes{1, 26, 2, 2, 23, 59, 0, 0xA0, 0x05, 0xA0, 0x05}));

  BandRawData early = built;
  // 1999 would need an offset of -1 from 2000, which the year byte cannot express.
  early.setYear(1999);
  expectProfileError(early.headerData(), BleProfileErrc::dateOutOfRange,
                     "activity block year 1999 month 3 cannot be sent");
  BandRawData noMonth = built;
  noMonth.setMonth(0);
  expectProfileError(noMonth.headerData(), BleProfileErrc::dateOutOfRange);
  BandRawData tooLong = built;
  // A length has two bytes on the wire, so 70000 is past the largest value, 65535.
  tooLong.setCurrentLen(70000);
  expectProfileError(tooLong.headerData(), BleProfileErrc::badArgument);
}

TEST(BandRawDataTest, Description) {
  BandRawData block = BandRawData::initWithBandData(kHeader.bytes);
  block.appendActivityData({0x7E, 0x00, 0x05, 0x01, 0x02});
  // The length printed is the 60 minutes from the header, not the five bytes held; the hex dump
  // groups bytes by four.
  EXPECT_EQ(block.description(), "[Band Raw Data] 2016-01-01 08:30:00, cur len = 60, total len = 300\n<7e000501 02>\n");
}

// Fields set by hand may hold any number: each prints as "%02lld" would.
TEST(BandRawDataTest, DateTextsPrintEachFieldWithAtLeastTwoDigits) {
  // Twelve values rotate through six fields, so over the twelve rounds each field meets each
  // value. The width of two includes a minus sign: 5 prints as 05 and -1 stays -1.
  const int64_t values[] = {0, 5, 9, 10, 59, 99, 100, 2016, -1, -10, INT64_MAX, INT64_MIN};
  auto printed = [](int64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(v));
    return std::string(text);
  };
  for (size_t k = 0; k < std::size(values); ++k) {
    BandRawData block;
    const int64_t f[6] = {values[k],
                          values[(k + 1) % std::size(values)],
                          values[(k + 2) % std::size(values)],
                          values[(k + 3) % std::size(values)],
                          values[(k + 4) % std::size(values)],
                          values[(k + 5) % std::size(values)]};
    block.setYear(f[0]);
    block.setMonth(f[1]);
    block.setDay(f[2]);
    block.setHour(f[3]);
    block.setMinite(f[4]);
    block.setSecond(f[5]);
    const std::string day = printed(f[0]) + "-" + printed(f[1]) + "-" + printed(f[2]);
    EXPECT_EQ(block.dateShortStr(), day);
    EXPECT_EQ(block.dateStr(), day + " " + printed(f[3]) + ":" + printed(f[4]) + ":" + printed(f[5]));
  }
}

}  // namespace
