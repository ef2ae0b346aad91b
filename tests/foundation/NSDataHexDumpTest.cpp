/*
 * Pins the two text forms of raw bytes: a compact hex string and a dump with offset, hex and
 * character columns. Expected dumps are exact to the space, so a changed column width fails here.
 */
#include "foundation/NSDataHexDump.h"

#include <gtest/gtest.h>

#include "foundation/NSStringHex.h"

namespace {

TEST(NSDataHexDumpTest, HexvalIsLowerCaseTwoDigitsAByte) {
  EXPECT_EQ(NSDataHexDump::hexval({0x0A, 0xFF}), "0aff");
  EXPECT_EQ(NSStringHex::NSDataToByteTohex({0x0A, 0xFF}), "0aff");
  EXPECT_EQ(NSDataHexDump::hexval({}), "");
  EXPECT_EQ(NSStringHex::hexStringFromString("AZ"), "415a");
}

TEST(NSDataHexDumpTest, DumpWritesSixteenBytesALine) {
  base::Bytes data;
  for (int i = 0; i < 20; ++i) data.push_back(static_cast<uint8_t>(i < 3 ? 'a' + i : i));
  const std::string dump = NSDataHexDump::hexdump(data);
  const std::string first = "[0000]   61 62 63 03 04 05 06 07   08 09 0A 0B 0C 0D 0E 0F   abc..... ........\n";
  // The character column starts 52 places after the first hex digit, so four bytes (11 places)
  // need 41 spaces.
  const std::string second = "[0010]   10 11 12 13" + std::string(41, ' ') + "....\n";
  EXPECT_EQ(dump, first + second);
  EXPECT_EQ(NSDataHexDump::hexdump({}), "");
}

TEST(NSDataHexDumpTest, ExactlyEightBytesKeepTheMiddleGap) {
  // The space before the newline is the gap between the two character halves, written even when
  // the second half is empty.
  EXPECT_EQ(NSDataHexDump::hexdump(base::bytesFromString("01234567")),
            "[0000]   30 31 32 33 34 35 36 37" + std::string(29, ' ') + "01234567 \n");
}

}  // namespace
