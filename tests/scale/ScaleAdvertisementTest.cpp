/*
 * Checks how a Bluetooth advertisement is recognised as the scale and copied into a record. The
 * order of steps matters: store the name and compare it, store the services, check the
 * manufacturer data and store the MAC, compare a bound MAC if one is given, look for service 181B,
 * and set the type last. A rejection leaves the earlier fields filled, so a non-empty type is what
 * marks a recognised record.
 */
#include "scale/ScaleAdvertisement.h"

#include <gtest/gtest.h>

namespace {

using scale::Advertisement;
using scale::ScannedScale;

Advertisement scaleAdvertisement() {
  Advertisement adv;
  adv.localName = "RVBCS";
  adv.serviceUUIDs = {"180A", "181B"};
  // Two leading bytes that must match, then the six bytes of the MAC. Eight bytes are therefore
  // the least that can be accepted.
  adv.manufacturerData = {0x57, 0x01, 0x88, 0x0f, 0x10, 0xa1, 0xb2, 0xc3};
  return adv;
}

TEST(ScaleAdvertisementTest, RecognisesTheScaleAndTakesItsMacFromTheLastSixBytes) {
  ScannedScale record;
  ASSERT_TRUE(scale::recogniseScaleAdvertisement(record, scaleAdvertisement()));
  EXPECT_EQ(record.localName, "RVBCS");
  EXPECT_EQ(record.serviceUUIDs, (std::vector<std::string>{"180A", "181B"}));
  EXPECT_EQ(record.macAddr, "880F10A1B2C3");
  EXPECT_EQ(record.type, "pScale");

  Advertisement longer = scaleAdvertisement();
  // Ten bytes: the MAC is counted from the end, so the two zero bytes after the prefix are
  // skipped.
  longer.manufacturerData = {0x57, 0x01, 0x00, 0x00, 0xc8, 0x0f, 0x10, 0x00, 0x00, 0x2a};
  ScannedScale second;
  ASSERT_TRUE(scale::recogniseScaleAdvertisement(second, longer));
  EXPECT_EQ(second.macAddr, "C80F1000002A");

  Advertisement fullUuid = scaleAdvertisement();
  // The full 128-bit form of 181B counts as the same service, in lower case too.
  fullUuid.serviceUUIDs = {"0000181b-0000-1000-8000-00805f9b34fb"};
  ScannedScale third;
  EXPECT_TRUE(scale::recogniseScaleAdvertisement(third, fullUuid));
}

struct RejectCase {
  const char* name;
  Advertisement adv;
  // What the record holds after the rejection: recognition stores as it goes.
  bool keepsServices;
  std::string mac;
};

TEST(ScaleAdvertisementTest, RejectsWhatIsNotTheScaleAndKeepsWhatItStoredOnTheWay) {
  std::vector<RejectCase> cases;
  {
    Advertisement a = scaleAdvertisement();
    a.localName = "RVBCS1";
    cases.push_back({"a name one character longer", a, false, ""});
  }
  {
    Advertisement a = scaleAdvertisement();
    a.localName = "";
    cases.push_back({"no name", a, false, ""});
  }
  {
    Advertisement a = scaleAdvertisement();
    a.manufacturerData = {0x57, 0x01, 0x88, 0x0f, 0x10, 0xa1, 0xb2};
    cases.push_back({"manufacturer data of seven bytes", a, true, ""});
  }
  {
    Advertisement a = scaleAdvertisement();
    a.manufacturerData = {0x01, 0x57, 0x88, 0x0f, 0x10, 0xa1, 0xb2, 0xc3};
    cases.push_back({"another company", a, true, ""});
  }
  {
    Advertisement a = scaleAdvertisement();
    a.manufacturerData = {};
    cases.push_back({"no manufacturer data", a, true, ""});
  }
  {
    Advertisement a = scaleAdvertisement();
    // The MAC is already stored here, because the services are searched after it.
    a.serviceUUIDs = {"180A"};
    cases.push_back({"without service 181B", a, true, "880F10A1B2C3"});
  }
  {
    Advertisement a = scaleAdvertisement();
    // A UUID has to match as a whole; a substring search would accept this one.
    a.serviceUUIDs = {"2181B"};
    cases.push_back({"a service that only contains 181B", a, true, "880F10A1B2C3"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScannedScale record;
    EXPECT_FALSE(scale::recogniseScaleAdvertisement(record, c.adv));
    EXPECT_EQ(record.localName, c.adv.localName);
    EXPECT_EQ(record.serviceUUIDs.empty(), !c.keepsServices);
    EXPECT_EQ(record.macAddr, c.mac);
    EXPECT_EQ(record.type, "");
  }
}

TEST(ScaleAdvertisementTest, BoundMacMustMatchExactlyBeforeTheServiceListIsLookedAt) {
  ScannedScale record;
  EXPECT_TRUE(scale::recogniseScaleAdvertisement(record, scaleAdvertisement(), std::string("880F10A1B2C3")));

  ScannedScale other;
  EXPECT_FALSE(scale::recogniseScaleAdvertisement(other, scaleAdvertisement(), std::string("880F10A1B2C4")));
  // The record keeps the advertised MAC, not the bound one, which differs in its last digit.
  EXPECT_EQ(other.macAddr, "880F10A1B2C3");
  EXPECT_EQ(other.type, "");

  ScannedScale lowerCase;
  // The record's MAC is in upper case and the comparison does not fold case, so a bound MAC must
  // be saved in upper case.
  EXPECT_FALSE(scale::recogniseScaleAdvertisement(lowerCase, scaleAdvertisement(), std::string("880f10a1b2c3")));
}

TEST(ScaleAdvertisementTest, HexIsLowerCaseTwoDigitsAByte) {
  EXPECT_EQ(scale::hexString({}), "");
  EXPECT_EQ(scale::hexString({0x00, 0x0f, 0xab, 0xff}), "000fabff");
}

}  // namespace
