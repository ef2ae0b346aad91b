/*
 * Feeds fixed inputs to KVCRC8 and KVCRC16 and compares both results with known values, then pins
 * what each answers when there is nothing to read.
 */
#include "foundation/KVCRC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
std::vector<uint8_t> allBytes() {
  std::vector<uint8_t> b;
  for (int i = 0; i < 256; ++i) b.push_back(static_cast<uint8_t>(i));
  return b;
}

TEST(KVCRCTest, MatchesTheCatalogueValues) {
  struct Case {
    std::vector<uint8_t> data;
    int crc8;
    uint16_t crc16;
  };
  const Case cases[] = {
      {bytes("123456789"), 0xA1, 0x29B1},  // the standards' check values
      {{0x01}, 0x5E, 0xF1D1},
      {bytes("A"), 0x18, 0xB915},
      {{0x00}, 0x00, 0xE1F0},
      {allBytes(), 0x18, 0x3FBD},
  };
  for (const auto& c : cases) {
    const int32_t n = static_cast<int32_t>(c.data.size());
    EXPECT_EQ(KVCRC8(c.data.data(), n), c.crc8);
    EXPECT_EQ(KVCRC16(c.data.data(), n), c.crc16);
  }
}

TEST(KVCRCTest, EmptyNullOrNegativeLengthAnswersTheInitialValue) {
  const uint8_t one = 0x31;
  // The length says 9 but the pointer is null, so the pointer must be checked before the first
  // read.
  EXPECT_EQ(KVCRC8(nullptr, 9), 0);
  EXPECT_EQ(KVCRC8(&one, 0), 0);
  EXPECT_EQ(KVCRC8(&one, -1), 0);
  EXPECT_EQ(KVCRC16(nullptr, 9), 0xFFFF);
  EXPECT_EQ(KVCRC16(&one, 0), 0xFFFF);
  EXPECT_EQ(KVCRC16(&one, -5), 0xFFFF);
}

}  // namespace
