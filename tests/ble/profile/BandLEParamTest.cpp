/*
 * Pins the 12-byte connection parameter record in both directions: the fixed one that is prepared
 * for sending, and the parse of a received one into six little-endian 16-bit fields. Damaged
 * copies of one good record drive the length cases.
 */
#include "ble/profile/BandLEParam.h"

#include <gtest/gtest.h>

#include "ble/profile/ProfileTestSupport.h"

using tarlin::test::expectProfileError;
using tarlin::test::WireBytes;

namespace {

TEST(BandLEParamTest, FixedRecordIs31To50MsWithSixSecondTimeout) {
  // 25 and 40 in steps of 1.25 ms give 31.25 and 50 ms; 0x0258 is 600 steps of 10 ms, six seconds.
  EXPECT_EQ(BandLEParam::prepareParamsData(),
            (base::Bytes{0x19, 0x00, 0x28, 0x00, 0x00, 0x00, 0x58, 0x02, 0x1A, 0x00, 0x00, 0x00}));
}

TEST(BandLEParamTest, ParsesSixLittleEndianFields) {
  WireBytes wire{{0x18, 0x00, 0x28, 0x00, 0x04, 0x00, 0xF4, 0x01, 0x24, 0x00, 0x40, 0x06}};
  auto p = BandLEParam::newParamsFromData(wire.bytes);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->connIntMin(), 24);
  EXPECT_EQ(p->connIntMax(), 40);
  EXPECT_EQ(p->latency(), 4);
  EXPECT_EQ(p->timeout(), 500);
  EXPECT_EQ(p->actualyConnectInterval(), 36);
  EXPECT_EQ(p->advInterval(), 1600);
  EXPECT_EQ(p->description(), "min:24,max:40,latency:4,timeout:500,actConInterval:36,advInterval:1600");
  EXPECT_EQ(p->data(), wire.bytes);

  // Bytes past 12 are not read; a corrupted byte lands in its own field only.
  auto longer = BandLEParam::newParamsFromData(wire.extend(16).corrupt(9, 0x01).bytes);
  // Byte 9 is the high half of the fifth field, so 0x0024 becomes 0x0124 (292) while the field
  // after it still reads 1600.
  ASSERT_TRUE(longer.ok());
  EXPECT_EQ(longer->actualyConnectInterval(), 0x0124);
  EXPECT_EQ(longer->advInterval(), 1600);

  expectProfileError(BandLEParam::newParamsFromData(wire.truncate(11).bytes), BleProfileErrc::recordLength,
                     "connection parameters of 11 bytes, 12 expected");
}

TEST(BandLEParamTest, LogsAShortRecord) {
  auto console = platform::Console::capture();
  (void)BandLEParam::newParamsFromData({1, 2, 3});
  EXPECT_TRUE(tarlin::test::logged(console, "ERR", "read band latency length miss...")) << console.text();
}

}  // namespace
