/*
 * Pins down how raw device information values turn into text, hex and numbers. The parsers get
 * fixed bytes and return an optional, which is empty when the length does not fit. The last test
 * chains the calls: an address becomes a system id, then hex text, then the address again.
 */
#include "ble/profile/ScaleDeviceInformation.h"

#include <gtest/gtest.h>

namespace {

using Info = ScaleDeviceInformation;

base::Bytes text(const std::string& s) { return base::Bytes(s.begin(), s.end()); }

// The serial number takes a value of one byte or more, while the firmware text needs at least six.
TEST(ScaleDeviceInformationTest, TextValues) {
  struct Case {
    base::Bytes value;
    std::optional<std::string> serial;
    std::optional<std::string> firmware;
  };
  const Case cases[] = {
      {{}, std::nullopt, std::nullopt},
      {text("V1.2"), "V1.2", std::nullopt},  // too short for a firmware text
      {text("V1.2.3"), "V1.2.3", "V1.2.3"},
      {text("V1.2.3.4.5"), "V1.2.3.4.5", "V1.2.3"},     // firmware: the first six bytes
      {{'V', '1', 0, '2', '3', '4', '5'}, "V1", "V1"},  // both end at a zero byte
      {{0, 'A', 'B', 'C', 'D', 'E'}, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Info::serialNumber(c.value), c.serial) << c.value.size();
    EXPECT_EQ(Info::firmwareRevision(c.value), c.firmware) << c.value.size();
  }
}

TEST(ScaleDeviceInformationTest, SystemIdTakesExactlyEightBytes) {
  EXPECT_EQ(Info::systemId({0xf0, 0x11, 0x22, 0x00, 0x00, 0x33, 0x44, 0x5a}), "F01122000033445A");
  EXPECT_EQ(Info::systemId(base::Bytes(7, 1)), std::nullopt);
  EXPECT_EQ(Info::systemId(base::Bytes(9, 1)), std::nullopt);
}

// One single byte is followed by three little-endian 16-bit numbers, so 0x57 0x01 reads as 0x0157
// = 343.
TEST(ScaleDeviceInformationTest, PnpIdTakesExactlySevenBytes) {
  auto id = Info::pnpId({0x01, 0x57, 0x01, 0x02, 0x00, 0x03, 0x00});
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(*id, (Info::PnpId{1, 343, 2, 3}));
  EXPECT_EQ(id->data(), (base::Bytes{0x01, 0x57, 0x01, 0x02, 0x00, 0x03, 0x00}));
  EXPECT_EQ(Info::pnpId(base::Bytes(6, 1)), std::nullopt);
  EXPECT_EQ(Info::pnpId(base::Bytes(8, 1)), std::nullopt);
}

// The address is characters 0 to 5 plus all from index 10 on; the four hex digits between them are
// dropped. A text of 15 characters is too short and gives no address.
TEST(ScaleDeviceInformationTest, TheAddressSurvivesTheSystemId) {
  const std::array<uint8_t, 6> address{0xF0, 0x11, 0x22, 0x33, 0x44, 0x55};
  auto id = Info::systemId(Info::systemIdForAddress(address));
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(Info::macFromSystemId(*id), "F01122334455");
  EXPECT_EQ(Info::macFromSystemId("0123456789ABCDEF"), "012345ABCDEF");
  EXPECT_EQ(Info::macFromSystemId("0123456789ABCDEF01"), "012345ABCDEF01");  // "from index 10 on"
  EXPECT_EQ(Info::macFromSystemId("0123456789ABCDE"), "");
}

}  // namespace
