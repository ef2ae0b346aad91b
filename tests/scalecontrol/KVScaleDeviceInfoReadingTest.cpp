/*
 * Feeds raw bytes to the device information readers and checks which fields of a KVScaleDeviceInfo
 * they change. Each row starts from a record filled with "old" texts and compares whole records,
 * so a reader that touches a field outside its job, or accepts a value of a wrong length, fails
 * its row. A second table derives the plain and the colon form of the MAC from the device id
 * alone.
 */
#include "scalecontrol/KVScaleDeviceInfoReading.h"

#include <gtest/gtest.h>

namespace scalecontroltest {
namespace {

base::Bytes text(const std::string& s) { return base::Bytes(s.begin(), s.end()); }

TEST(KVScaleDeviceInfoReadingTest, ReadersTakeOnlyTheirLengths) {
  struct Case {
    const char* name;
    void (*read)(KVScaleDeviceInfo&, const base::Bytes&);
    base::Bytes value;
    KVScaleDeviceInfo expected;  // from a record holding "old" texts
  };
  KVScaleDeviceInfo old;
  old.companyId = old.venderId = old.productId = old.productVersion = old.serialNumber = old.deviceId =
      old.firmwareVersion = "old";
  auto with = [&old](auto change) {
    KVScaleDeviceInfo i = old;
    change(i);
    return i;
  };
  // PnP data is taken at exactly seven bytes. Firmware text needs six and is cut after the sixth
  // or at the first zero, so V1.2.3.4.5 leaves V1.2.3.
  const Case cases[] = {
      {"pnp of 7", readPnpInfoWith, {0x01, 0x57, 0x01, 0x02, 0x00, 0x03, 0x00}, with([](KVScaleDeviceInfo& i) {
         // Byte 0 is the company id; the others are 16-bit little-endian numbers written in
         // decimal: 0x57 0x01 is 0x0157 = 343.
         i.companyId = "1";
         i.venderId = "343";
         i.productId = "2";
         i.productVersion = "3";
       })},
      {"pnp of 6", readPnpInfoWith, base::Bytes(6, 1), old},
      {"pnp of 8", readPnpInfoWith, base::Bytes(8, 1), old},
      {"firmware of 10", readdFirmwareVersionWith, text("V1.2.3.4.5"),
       with([](KVScaleDeviceInfo& i) { i.firmwareVersion = "V1.2.3"; })},
      {"firmware with a zero third byte",
       readdFirmwareVersionWith,
       {'V', '1', 0, '2', '3', '4'},
       with([](KVScaleDeviceInfo& i) { i.firmwareVersion = "V1"; })},
      {"firmware of 5", readdFirmwareVersionWith, text("V1.23"), old},
      {"system id of 8", readDeviceIDWith, {0xf0, 0x11, 0x22, 0, 0, 0x33, 0x44, 0x55}, with([](KVScaleDeviceInfo& i) {
         i.deviceId = "F011220000334455";
       })},
      {"system id of 7", readDeviceIDWith, base::Bytes(7, 1), old},
      {"serial", readSerialNumberWith, text("SIM0000001"),
       with([](KVScaleDeviceInfo& i) { i.serialNumber = "SIM0000001"; })},
      {"serial up to a zero", readSerialNumberWith, {'S', 'N', 0, 'X'}, with([](KVScaleDeviceInfo& i) {
         i.serialNumber = "SN";
       })},
      {"empty serial", readSerialNumberWith, {}, old},
  };
  for (const Case& c : cases) {
    KVScaleDeviceInfo info = old;
    c.read(info, c.value);
    EXPECT_EQ(info, c.expected) << c.name << ": " << info.description();
  }
}

TEST(KVScaleDeviceInfoReadingTest, DerivedMac) {
  struct Case {
    std::string deviceId;
    std::string mac;
    std::string pretty;
  };
  // Sixteen digits are needed and the middle four are dropped: F01122 0000 334455 gives
  // F01122334455. Fifteen digits give empty texts, not a partial MAC.
  const Case cases[] = {
      {"F011220000334455", "F01122334455", "F0:11:22:33:44:55"},
      {"F01122000033445", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    KVScaleDeviceInfo info;
    info.deviceId = c.deviceId;
    EXPECT_EQ(scaleMACAddr(info), c.mac) << c.deviceId;
    EXPECT_EQ(prettyScaleMACAddr(info), c.pretty) << c.deviceId;
  }
}

}  // namespace
}  // namespace scalecontroltest
