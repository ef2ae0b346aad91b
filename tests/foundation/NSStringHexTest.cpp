/*
 * Checks conversions between hex text and bytes or integers, and between the plain and
 * colon-separated forms of a MAC address. Two parsers differ in strictness: stringToByte refuses a
 * bad text as a whole, while getDataFromHexString returns whatever it could read. The MAC helpers
 * hand back input of the wrong shape unchanged.
 */
#include "foundation/NSStringHex.h"

#include <gtest/gtest.h>

namespace {

TEST(NSStringHexTest, StringToByteReadsPairsAndRefusesBadTexts) {
  EXPECT_EQ(NSStringHex::stringToByte("0a ff"), (base::Bytes{0x0A, 0xFF}));
  EXPECT_EQ(NSStringHex::stringToByte("DeAd bE eF"), (base::Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_EQ(NSStringHex::stringToByte(""), base::Bytes{});
  // An odd length is refused, and so are "0x" and "-1", whose prefix or sign a general number
  // parser might let through.
  for (const char* bad : {"0af", "0G", "0x", "-1", "汉字"}) {
    EXPECT_FALSE(NSStringHex::stringToByte(bad).has_value()) << bad;
  }
}

TEST(NSStringHexTest, ToHexIntReadsTheFirstTwoCharacters) {
  EXPECT_EQ(NSStringHex::ToHexInt("1F"), 31);
  EXPECT_EQ(NSStringHex::ToHexInt("a0xyz"), 160);
  EXPECT_EQ(NSStringHex::ToHexInt("fF"), 255);
  // Short or non-hex texts are refused instead of read past their end.
  for (const char* bad : {"", "7", "g1", "1g"}) EXPECT_FALSE(NSStringHex::ToHexInt(bad).has_value()) << bad;
}

TEST(NSStringHexTest, ToHexStringPadsToFourCharacters) {
  struct Case {
    int64_t value;
    const char* want;
  };
  const Case cases[] = {{0, "0000"},    {31, "001F"},     {255, "00FF"}, {300, "018C"},
                        {4096, "2560"}, {65535, "4095F"}, {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(NSStringHex::ToHexString(c.value), c.want) << c.value;
}

TEST(NSStringHexDataTest, DataFromHexStringStopsAtTheFirstNonHexOfAPair) {
  EXPECT_EQ(NSStringHexData::getDataFromHexString("0aff"), (base::Bytes{0x0A, 0xFF}));
  // The pairs are 1z, zz and z1. The first keeps its leading 1, and the others start with a
  // non-hex character and give 0.
  EXPECT_EQ(NSStringHexData::getDataFromHexString("1zzzz1"), (base::Bytes{0x01, 0x00, 0x00}));
  // The odd digit at the end has no partner and is dropped.
  EXPECT_EQ(NSStringHexData::getDataFromHexString("abc"), (base::Bytes{0xAB}));
  EXPECT_EQ(NSStringHexData::getDataFromHexString("a"), base::Bytes{});
}

TEST(NSStringHexDataTest, MacAddressForms) {
  EXPECT_EQ(NSStringHexData::getKVPrettyPeripheralMacAddrStr("C80F1022A1b2"), "C8:0F:10:22:A1:b2");
  EXPECT_EQ(NSStringHexData::getKVPeripheralMacAddrStr("C8:0F:10:22:A1:b2"), "C80F1022A1b2");
  EXPECT_EQ(NSStringHexData::getKVPrettyPeripheralMacAddrStr("C80F1022A1B"), "C80F1022A1B");
  // This text has the 17 characters of the colon form but lacks the last colon; the next one also
  // has 17, but its colons cut seven groups instead of six.
  EXPECT_EQ(NSStringHexData::getKVPeripheralMacAddrStr("C8:0F:10:22:A1B2x"), "C8:0F:10:22:A1B2x");
  EXPECT_EQ(NSStringHexData::getKVPeripheralMacAddrStr("C8:0F:10:22:A:1:2"), "C8:0F:10:22:A:1:2");
}

}  // namespace
