/*
 * Checks the command bytes for the scale's firmware control and the answers that come back.
 * Commands are compared with fixed bytes, and those with an argument are parsed back as well,
 * which holds builder and parser to one layout. Refusals are matched by error code and message.
 */
#include "ble/profile/ScaleFirmwareControl.h"

#include <gtest/gtest.h>

#include "ble/profile/ProfileTestSupport.h"

using tarlin::test::expectProfileError;
using Control = ScaleFirmwareControl;

namespace {

// Opcode 0x01 is followed by three bytes, lowest first: 70000 is 0x011170 and goes out as 70 11
// 01. 0xFFFFFF is the last length that fits.
TEST(ScaleFirmwareControlTest, LengthCommandCarriesTwentyFourBitsLittleEndian) {
  struct Case {
    size_t length;
    base::Bytes bytes;
  };
  const Case cases[] = {
      {0, {0x01, 0x00, 0x00, 0x00}},
      {250, {0x01, 0xFA, 0x00, 0x00}},
      {70000, {0x01, 0x70, 0x11, 0x01}},
      {0xFFFFFF, {0x01, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    auto bytes = Control::lengthCommand(c.length);
    ASSERT_TRUE(bytes.ok()) << c.length;
    EXPECT_EQ(*bytes, c.bytes) << c.length;
    auto back = Control::parseCommand(*bytes);
    ASSERT_TRUE(back.ok()) << c.length;
    EXPECT_EQ(back->argument, c.length);
  }
  expectProfileError(Control::lengthCommand(0x1000000), BleProfileErrc::imageTooLarge,
                     "firmware length 16777216 does not fit the 24-bit length command");
}

TEST(ScaleFirmwareControlTest, TheOtherCommandsAndWhatTheScaleReadsBack) {
  EXPECT_EQ(Control::startCommand(), (base::Bytes{0x03}));
  EXPECT_EQ(Control::crcCommand(0x29B1), (base::Bytes{0x04, 0xB1, 0x29}));
  EXPECT_EQ(Control::rebootCommand(), (base::Bytes{0x05}));
  EXPECT_EQ(*Control::parseCommand(Control::crcCommand(0x29B1)), (Control::Command{0x04, 0x29B1}));
  EXPECT_EQ(*Control::parseCommand({0x05}), (Control::Command{0x05, 0}));

  // The length must match the opcode exactly: 0x01 lacks a length byte here, 0x04 a CRC byte, and
  // 0x03 and 0x05 take no argument at all.
  const base::Bytes incomplete[] = {{}, {0x01, 0x70, 0x11}, {0x04, 0xB1}, {0x03, 0x00}, {0x05, 0x05}};
  for (const auto& bytes : incomplete) EXPECT_FALSE(Control::parseCommand(bytes).ok()) << bytes.size();
  expectProfileError(Control::parseCommand({0x00}), BleProfileErrc::badArgument, "no firmware command 00");
}

// Bytes past the third are ignored, like the 0xEE here. An answer with result 0x02 still parses,
// so ok() alone does not mean that the scale accepted the command.
TEST(ScaleFirmwareControlTest, AnswersNeedThreeBytesBeginningWithTen) {
  auto ok = Control::parseAnswer({0x10, 0x01, 0x01});
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, (Control::Answer{0x01, 0x01}));
  EXPECT_TRUE(ok->succeeded());
  auto refused = Control::parseAnswer({0x10, 0x01, 0x02, 0xEE});
  ASSERT_TRUE(refused.ok());
  EXPECT_FALSE(refused->succeeded());
  EXPECT_EQ((Control::Answer{0x04, 0x05}).data(), (base::Bytes{0x10, 0x04, 0x05}));

  expectProfileError(Control::parseAnswer({0x10, 0x01}), BleProfileErrc::recordLength,
                     "firmware answer of 2 bytes, 3 expected");
  expectProfileError(Control::parseAnswer({0x11, 0x01, 0x01}), BleProfileErrc::recordType,
                     "firmware answer 110101 does not begin with 10");
}

}  // namespace
