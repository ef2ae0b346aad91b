/*
 * Checks the 13-byte weighing record in both directions: parse() turns bytes into a ScaleReading
 * and data() turns it back. One example record serves the field and length tests, and further
 * readings make the round trip. Field contents are not judged, while a record that is too short is
 * refused.
 */
#include "ble/profile/ScaleReading.h"

#include <gtest/gtest.h>

#include "ble/profile/ProfileTestSupport.h"

using tarlin::test::expectProfileError;
using tarlin::test::WireBytes;

namespace {

// 60.0 kg, stable, 2026-03-01 12:30:15, impedance 500.
const WireBytes kExample{{0x01, 0x20, 0xEA, 0x07, 0x03, 0x01, 0x0C, 0x1E, 0x0F, 0xF4, 0x01, 0xE0, 0x2E}};

// Two-byte numbers are little-endian: EA 07 is 0x07EA = 2026, F4 01 is 500 and E0 2E is 12000. As
// 12000 stands for 60.0 kg, one raw unit is 5 g.
TEST(ScaleReadingTest, ParsesEveryFieldOfTheExample) {
  auto r = ScaleReading::parse(kExample.bytes);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->flagsA, 0x01);
  EXPECT_EQ(r->flagsB, 0x20);
  EXPECT_EQ(r->year, 2026);
  EXPECT_EQ(r->month, 3);
  EXPECT_EQ(r->day, 1);
  EXPECT_EQ(r->hour, 12);
  EXPECT_EQ(r->minute, 30);
  EXPECT_EQ(r->second, 15);
  EXPECT_EQ(r->impedance, 500);
  EXPECT_EQ(r->rawWeight, 12000);
  EXPECT_TRUE(r->isKilograms());
  EXPECT_TRUE(r->isStable());
  EXPECT_FALSE(r->isJin());
  EXPECT_FALSE(r->isSteppedOff());
  EXPECT_EQ(r->data(), kExample.bytes);
}

// The row with 0xFFFF and 255 fills the date, time and impedance fields to the top of their width,
// so a value cut on the way shows up.
TEST(ScaleReadingTest, EncodeAndParseRoundTrip) {
  const ScaleReading cases[] = {
      {},
      {0x01, 0x20, 2026, 3, 1, 12, 30, 15, 500, 12000},
      {0x00, 0xE0, 0xFFFF, 255, 255, 255, 255, 255, 0xFFFF, ScaleReading::kOverWeightRaw},
      // Fields that name no moment are kept as sent.
      {0x01, 0x40, 2013, 13, 32, 24, 60, 60, 1, 1},
  };
  for (const ScaleReading& c : cases) {
    base::Bytes bytes = c.data();
    ASSERT_EQ(bytes.size(), ScaleReading::kLength);
    auto back = ScaleReading::parse(bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, c) << base::describeBytes(bytes);
  }
}

// The row 0xFE, 0x1F sets just the bits without a meaning here and expects four times false, so a
// check of the whole byte against zero would fail.
TEST(ScaleReadingTest, FlagBitsAreReadSeparately) {
  struct Case {
    uint8_t flagsA, flagsB;
    bool kilograms, stable, jin, steppedOff;
  };
  const Case cases[] = {
      {0x00, 0x00, false, false, false, false}, {0x01, 0x00, true, false, false, false},
      {0xFE, 0x1F, false, false, false, false}, {0x00, 0x20, false, true, false, false},
      {0x00, 0x40, false, false, true, false},  {0x00, 0x80, false, false, false, true},
  };
  for (const Case& c : cases) {
    ScaleReading r;
    r.flagsA = c.flagsA;
    r.flagsB = c.flagsB;
    EXPECT_EQ(r.isKilograms(), c.kilograms) << int{c.flagsA};
    EXPECT_EQ(r.isStable(), c.stable) << int{c.flagsB};
    EXPECT_EQ(r.isJin(), c.jin) << int{c.flagsB};
    EXPECT_EQ(r.isSteppedOff(), c.steppedOff) << int{c.flagsB};
  }
}

TEST(ScaleReadingTest, ShortReadingsAreRefusedAndExtraBytesIgnored) {
  expectProfileError(ScaleReading::parse(kExample.truncate(12).bytes), BleProfileErrc::recordLength,
                     "scale reading of 12 bytes, 13 expected");
  expectProfileError(ScaleReading::parse(base::Bytes{}), BleProfileErrc::recordLength,
                     "scale reading of 0 bytes, 13 expected");
  // A null pointer counts as an empty record whatever length comes with it, hence 0 and not 13 in
  // the message.
  expectProfileError(ScaleReading::parse(nullptr, 13), BleProfileErrc::recordLength,
                     "scale reading of 0 bytes, 13 expected");
  auto longer = ScaleReading::parse(kExample.extend(20).bytes);
  ASSERT_TRUE(longer.ok());
  EXPECT_EQ(longer->data(), kExample.bytes);
}

}  // namespace
