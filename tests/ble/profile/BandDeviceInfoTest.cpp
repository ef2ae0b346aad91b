/*
 * Checks how BandDeviceInfo parses the band's 16 to 20 byte record, and the model, masks and
 * version texts derived from it. Most tests go the same way: record() fills the fields, wire()
 * encodes them, and initWithData parses the bytes back. Tests of bad input cut, extend or alter
 * the encoded bytes in between. The record's length matters as much as its content, because it
 * decides which tail fields exist and takes part in choosing the model.
 */
#include "ble/profile/BandDeviceInfo.h"

#include <gtest/gtest.h>

#include "ble/profile/ProfileTestSupport.h"

using tarlin::test::expectProfileError;
using tarlin::test::WireBytes;

namespace {

// One byte for each part, highest first: 0x06, 0x10, 0x08, 0x0A is 6.16.8.10.
constexpr int32_t kVersion6_16_8_10 = 0x0610080A;

// Takes as parameters the three inputs that decide the model. The status, battery and second
// version are always filled in, but whether they come back depends on the length, so a short
// record can show that they were left out.
BandDeviceInfo::Record record(uint8_t feature, uint8_t hardware, size_t length) {
  BandDeviceInfo::Record r;
  r.deviceId = {0x11, 0x22, 0x34, 0x5A, feature, 0x07, hardware, 0x03};
  r.profileVersion = 0x01020304;
  r.firmwareVersion = kVersion6_16_8_10;
  r.length = length;
  r.status = 0x41;
  r.battery = 0x42;
  r.firmwareVersion2 = 0x0A0B0C0D;
  return r;
}

// Wraps the encoded record so tests can truncate, extend or corrupt it. If encoding fails the test
// is marked as failed and the bytes are empty, which parses to model 0.
WireBytes wire(const BandDeviceInfo::Record& r) {
  auto bytes = BandDeviceInfo::encode(r);
  EXPECT_TRUE(bytes.ok());
  return WireBytes{bytes.ok() ? *bytes : base::Bytes{}};
}

struct ModelCase {
  const char* name;
  uint8_t feature;
  uint8_t hardware;
  size_t length;
  int64_t model;
};

class BandDeviceInfoModelTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(BandDeviceInfoModelTest, DecidesModelFromFeatureHardwareAndLength) {
  const ModelCase& c = GetParam();
  BandDeviceInfo info = BandDeviceInfo::initWithData(wire(record(c.feature, c.hardware, c.length)).bytes);
  EXPECT_EQ(info.bandType(), c.model);
}

// The feature byte outranks the length: feature 5 is model 2 even at 20 bytes, where feature 0
// would be model 4. Hardware 208 (0xD0) also gives model 2, but with feature 1 the same hardware
// stays model 1.
INSTANTIATE_TEST_SUITE_P(Table, BandDeviceInfoModelTest,
                         ::testing::Values(ModelCase{"Plain16", 0, 0, 16, 1}, ModelCase{"Plain18", 0, 0, 18, 1},
                                           ModelCase{"Plain20", 0, 0, 20, 4}, ModelCase{"Feature5", 5, 0, 16, 2},
                                           ModelCase{"Feature5Long", 5, 0, 20, 2}, ModelCase{"Feature6", 6, 0, 16, 3},
                                           ModelCase{"Feature9Long", 9, 0, 20, 3},
                                           ModelCase{"Hardware208", 0, 0xD0, 16, 2},
                                           ModelCase{"Hardware208Feature1", 1, 0xD0, 16, 1},
                                           ModelCase{"Hardware208Long", 0, 0xD0, 20, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BandDeviceInfoTest, ParsesIdentifierVersionsAndMasks) {
  BandDeviceInfo info = BandDeviceInfo::initWithData(wire(record(0, 0x21, 16)).bytes);
  // The identifier is its eight bytes in wire order as upper-case hexadecimal. Bytes 4 to 7 of it
  // are also the feature, appearance, hardware and PCB values.
  EXPECT_EQ(info.deviceID(), "1122345A00072103");
  EXPECT_EQ(info.feature(), 0);
  EXPECT_EQ(info.appearance(), 7);
  EXPECT_EQ(info.hardwareVersion(), 0x21);
  EXPECT_EQ(info.PCBVersion(), 3);
  EXPECT_EQ(info.profileVersion(), 0x01020304);
  EXPECT_EQ(info.firmwareVersion(), kVersion6_16_8_10);
  EXPECT_EQ(info.m_MacAddressMask(), 0x5A);
  // Made of identifier bytes 2 and 3, high byte first; the 8-bit mask is its low half.
  EXPECT_EQ(info.m_MacAddressMask16(), 0x345A);
}

TEST(BandDeviceInfoTest, TailBytesDependOnLength) {
  BandDeviceInfo sixteen = BandDeviceInfo::initWithData(wire(record(0, 0, 16)).bytes);
  EXPECT_EQ(sixteen.status(), 0);
  EXPECT_EQ(sixteen.battery(), 0);
  // A second version that is not in the record reads as -1, whereas an absent status or battery
  // reads as 0.
  EXPECT_EQ(sixteen.firmwareVersion2(), -1);

  BandDeviceInfo eighteen = BandDeviceInfo::initWithData(wire(record(0, 0, 18)).bytes);
  EXPECT_EQ(eighteen.status(), 0x41);
  EXPECT_EQ(eighteen.battery(), 0x42);
  EXPECT_EQ(eighteen.firmwareVersion2(), -1);

  // A 20-byte record reads bytes 16 and 17 twice: as status and battery and
  // as the low bytes of the second firmware version.
  BandDeviceInfo twenty = BandDeviceInfo::initWithData(wire(record(0, 0, 20)).bytes);
  // The version is stored low byte first as 0D 0C 0B 0A from byte 16, so status becomes 0x0D and
  // battery 0x0C. The 0x41 and 0x42 set in the record are lost at this length.
  EXPECT_EQ(twenty.firmwareVersion2(), 0x0A0B0C0D);
  EXPECT_EQ(twenty.status(), 0x0D);
  EXPECT_EQ(twenty.battery(), 0x0C);
}

TEST(BandDeviceInfoTest, WireFaults) {
  WireBytes good = wire(record(0, 0, 20));

  // A refused record leaves the object in its empty state: model 0 and no identifier. initWithData
  // returns no error, so its callers can recognise a failure by model 0.
  BandDeviceInfo truncated;
  auto status = truncated.setupWithData(good.truncate(15).bytes);
  expectProfileError(status, BleProfileErrc::recordLength, "device information of 15 bytes, at least 16 expected");
  EXPECT_EQ(truncated.bandType(), 0);
  EXPECT_EQ(truncated.deviceID(), "");
  EXPECT_EQ(BandDeviceInfo::initWithData({}).bandType(), 0);

  // Bytes past 20 are not read.
  BandDeviceInfo longer = BandDeviceInfo::initWithData(good.extend(24).bytes);
  EXPECT_EQ(longer.firmwareVersion2(), 0x0A0B0C0D);
  EXPECT_EQ(longer.bandType(), 4);

  // A corrupted feature byte changes the model, nothing else.
  BandDeviceInfo corrupted = BandDeviceInfo::initWithData(good.corrupt(4, 6).bytes);
  // Feature 6 now decides the model, where the 20-byte length had given model 4.
  EXPECT_EQ(corrupted.bandType(), 3);
  EXPECT_EQ(corrupted.firmwareVersion(), kVersion6_16_8_10);
}

// Lengths 17 and 19 are accepted as well. The encoder is stricter than the parser at the top: it
// refuses 21 bytes, while the parser accepts a longer record.
TEST(BandDeviceInfoTest, EncodeRoundTripsEveryLengthAndRefusesOthers) {
  for (size_t length = 16; length <= 20; ++length) {
    WireBytes bytes = wire(record(5, 0, length));
    ASSERT_EQ(bytes.bytes.size(), length);
    BandDeviceInfo info = BandDeviceInfo::initWithData(bytes.bytes);
    EXPECT_EQ(info.firmwareVersion(), kVersion6_16_8_10) << length;
    EXPECT_EQ(info.profileVersion(), 0x01020304) << length;
  }
  expectProfileError(BandDeviceInfo::encode(record(0, 0, 15)), BleProfileErrc::recordLength);
  expectProfileError(BandDeviceInfo::encode(record(0, 0, 21)), BleProfileErrc::recordLength);
}

// Model 3 takes its masks from the end of the address handed to setReadMacAddr, and the parsed
// identifier bytes serve until there is one. The checks run in sequence on one object, so each
// depends on the values left by the one before.
TEST(BandDeviceInfoTest, Model3MasksComeFromTheReadAddress) {
  BandDeviceInfo info = BandDeviceInfo::initWithData(wire(record(6, 0, 16)).bytes);
  ASSERT_EQ(info.bandType(), 3);
  // Without an address the parsed values stand.
  EXPECT_EQ(info.m_MacAddressMask(), 0x5A);
  EXPECT_EQ(info.m_MacAddressMask16(), 0x345A);

  info.setReadMacAddr("C8FD19A1B2C3");
  EXPECT_EQ(info.m_MacAddressMask(), 0xC3);
  EXPECT_EQ(info.m_MacAddressMask16(), 0xB2C3);

  // Too short (or not hexadecimal): the value read last stays.
  info.setReadMacAddr("C3");
  EXPECT_EQ(info.m_MacAddressMask(), 0xC3);
  // The two masks update separately. Ten digits are enough for the 8-bit mask, which takes the
  // last two, B2, but not for the 16-bit mask, which keeps B2C3 from the full address.
  info.setReadMacAddr("C8FD19A1B2");
  EXPECT_EQ(info.m_MacAddressMask(), 0xB2);
  EXPECT_EQ(info.m_MacAddressMask16(), 0xB2C3);
  info.setReadMacAddr("C8FD19A1ZZZZ");
  EXPECT_EQ(info.m_MacAddressMask16(), 0xB2C3);

  // Other models ignore the address.
  BandDeviceInfo model1 = BandDeviceInfo::initWithData(wire(record(0, 0, 16)).bytes);
  model1.setReadMacAddr("C8FD19A1B2C3");
  EXPECT_EQ(model1.m_MacAddressMask(), 0x5A);
}

TEST(BandDeviceInfoTest, PrettyFirmwareVersion) {
  BandDeviceInfo info = BandDeviceInfo::initWithData(wire(record(0, 0, 16)).bytes);
  EXPECT_EQ(info.prettyFirmwareVersion(), "6.16.8.10");
  auto zero = record(0, 0, 16);
  zero.firmwareVersion = 0;
  EXPECT_EQ(BandDeviceInfo::initWithData(wire(zero).bytes).prettyFirmwareVersion(), "");
  auto negative = record(0, 0, 16);
  // The top bit makes this negative as a signed 32-bit number, and like zero it gives an empty
  // text.
  negative.firmwareVersion = 0x80000001;
  EXPECT_EQ(BandDeviceInfo::initWithData(wire(negative).bytes).prettyFirmwareVersion(), "");
}

// A text needs a leading V or v and exactly four parts, otherwise the version is 0. A part above
// 255 wraps: 300 - 256 = 44, which is 0x2C.
TEST(BandDeviceInfoTest, VersionTexts) {
  struct Case {
    const char* text;
    int32_t version;
  };
  const Case cases[] = {
      {"V6.16.8.10", kVersion6_16_8_10},
      {"v1.0.10.13", 0x01000A0D},
      {"V6.16.8.300", 0x0610082C},  // each part cut to 8 bits
      {"V6.16.x.10", 0x0610000A},   // a part that is no number counts as 0
      {"V200.1.1.1", static_cast<int32_t>(0xC8010101u)},
      {"6.16.8.10", 0},
      {"V6.16.8", 0},
      {"V6.16.8.10.1", 0},
      {"V", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(BandDeviceInfo::getVersionWithBandFirmwareVStr(c.text), c.version) << c.text;

  BandDeviceInfo info = BandDeviceInfo::initWithData(wire(record(0, 0, 20)).bytes);
  EXPECT_TRUE(info.isEqualFirmwareV("V6.16.8.10"));
  EXPECT_FALSE(info.isEqualFirmwareV("V6.16.8.11"));
  EXPECT_TRUE(info.isequalFirmware2V("V10.11.12.13"));
  EXPECT_TRUE(info.isLowerThanFirmwareV("V6.16.8.11"));
  // The comparison is strict, so an equal version is not lower. In the next line the second part
  // decides, 16 against 15, whatever follows it.
  EXPECT_FALSE(info.isLowerThanFirmwareV("V6.16.8.10"));
  EXPECT_FALSE(info.isLowerThanFirmwareV("V6.15.255.255"));
}

TEST(BandDeviceInfoTest, DescriptionNamesTheRecord) {
  BandDeviceInfo info = BandDeviceInfo::initWithData(wire(record(0, 0, 16)).bytes);
  std::string text = info.description();
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("[BLE Device Info] ==> ", 0), 0u) << text;
  EXPECT_NE(text.find("deviceID: ******\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("1122345A"), std::string::npos) << "the device id stays out of log lines";
  EXPECT_NE(text.find("6.16.8.10"), std::string::npos) << text;
}

TEST(BandDeviceInfoTest, LogsRefusalsAndMissingAddress) {
  auto console = platform::Console::capture();
  BandDeviceInfo short15 = BandDeviceInfo::initWithData(wire(record(6, 0, 16)).truncate(15).bytes);
  // The first eight of the 15 bytes are the identifier, printed as asterisks. The other seven
  // appear in wire order: the profile version 04030201, then the three bytes left of the firmware
  // version.
  EXPECT_TRUE(tarlin::test::logged(console, "ERR", "[BLE] error with device info: <******** ******** 04030201 0a0810>"))
      << console.text();
  // Feature 6 makes this model 3, and no address has been set, so asking for its mask has nothing
  // to read from and the log says so.
  BandDeviceInfo model3 = BandDeviceInfo::initWithData(wire(record(6, 0, 16)).bytes);
  (void)model3.m_MacAddressMask();
  EXPECT_TRUE(tarlin::test::logged(console, "LOG", "read mac addr null.")) << console.text();
}

}  // namespace
