// Screen classes, the layout factor, fonts and resolutions on the four phone
// profiles, upright and turned.
#include "ui/style/KVDeviceHelper.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ble/Central.h"
#include "platform/ble/SimulatedCentral.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIDeviceResolutions.h"

namespace {

using platform::ui::DeviceProfile;
using platform::ui::InterfaceOrientation;
using platform::ui::UserInterfaceIdiom;

// Installed profiles are process-wide state, so the fixture saves the one in force before a test
// and puts it back afterwards; without that, the last phone a test used would leak into whatever
// runs next.
class KVDeviceHelperTest : public ::testing::Test {
 protected:
  void TearDown() override { DeviceProfile::install(previous_); }
  void use(const DeviceProfile& profile) { DeviceProfile::install(profile); }

 private:
  // Read while the fixture is constructed, which is before the test body can call use(), so it
  // holds the profile from outside the test.
  DeviceProfile previous_ = DeviceProfile::current();
};

struct PhoneClass {
  const char* name;
  DeviceProfile profile;
  int screenClass;  // 0 3.5-inch, 1 4-inch, 2 4.7-inch, 3 5.5-inch
  // Ratio of the phone's width to a 320-point design width: 375 / 320 = 1.171875 and 414 / 320 =
  // 1.29375. The two smaller phones keep 1.
  double factor;
  int resolution;
};

const PhoneClass kPhones[] = {
    {"3.5-inch", DeviceProfile::phone3Point5Inch(), 0, 1, UIDeviceResolutions::kPhoneRetina3Point5},
    {"4-inch", DeviceProfile::phone4Inch(), 1, 1, UIDeviceResolutions::kPhoneRetina4},
    {"4.7-inch", DeviceProfile::phone4Point7Inch(), 2, 1.171875, UIDeviceResolutions::kPhoneRetina4Point7},
    {"5.5-inch", DeviceProfile::phone5Point5Inch(), 3, 1.29375, UIDeviceResolutions::kPhoneRetina5Point5},
};

TEST_F(KVDeviceHelperTest, EachPhoneIsItsOwnClassUprightAndTurned) {
  for (const PhoneClass& phone : kPhones) {
    for (auto orientation :
         {InterfaceOrientation::portrait, InterfaceOrientation::landscapeLeft, InterfaceOrientation::landscapeRight}) {
      use(phone.profile.withOrientation(orientation));
      // The order of these flags must match the numbering of screenClass, because the index k
      // below is compared with it.
      const bool classes[] = {KVDeviceHelper::deviceHas3Point5InchScreen(), KVDeviceHelper::deviceHas4InchScreen(),
                              KVDeviceHelper::deviceHas4Point7InchScreen(),
                              KVDeviceHelper::deviceHas5Point5InchScreen()};
      // Comparing each flag with k == screenClass checks two things at once: the right class
      // answers true and the other three answer false.
      for (int k = 0; k < 4; ++k) EXPECT_EQ(classes[k], k == phone.screenClass) << phone.name << " class " << k;
      EXPECT_DOUBLE_EQ(KVDeviceHelper::deviceFloatWithFloat(320), 320 * phone.factor) << phone.name;
      // The plain size ignores the layout factor and the scaled one multiplies by it. On the two
      // smaller phones both give 30, so only the larger two tell them apart.
      EXPECT_EQ(KVAppFonts::avenirNextCondensedDemiBoldOfSize(30).pointSize, 30) << phone.name;
      EXPECT_DOUBLE_EQ(KVAppFonts::avenirNextCondensedDemiBoldOfScaledSize(30).pointSize, 30 * phone.factor);
      EXPECT_EQ(KVAppFonts::systemFontOfSize(14).pointSize, 14);
    }
    // The loop left the phone turned to landscapeRight; the resolution is asked with the profile
    // as it stands in the table.
    use(phone.profile);
    EXPECT_EQ(UIDeviceResolutions::resolution(), phone.resolution) << phone.name;
  }
  // These expectations are written out as numbers, so they do not lean on the factors in the
  // table: 30 * 1.171875 = 35.15625 and 320 * 1.29375 = 414.
  use(DeviceProfile::phone4Point7Inch());
  EXPECT_DOUBLE_EQ(KVAppFonts::avenirNextCondensedDemiBoldOfScaledSize(30).pointSize, 35.15625);
  use(DeviceProfile::phone5Point5Inch());
  EXPECT_DOUBLE_EQ(KVDeviceHelper::deviceFloatWithFloat(320), 414);
}

// A class needs idiom, scale and height to agree. When one of them is off, the factor falls back
// to 1 and sizes come back unchanged, as 100 and 30 do here.
TEST_F(KVDeviceHelperTest, ScreensThatMatchNoClassKeepDesignSizes) {
  DeviceProfile zoomed = DeviceProfile::phone5Point5Inch();
  zoomed.portraitSize = {375, 667};  // a zoomed display: 3 pixels a point on a 4.7-inch layout
  DeviceProfile pad = DeviceProfile::phone4Point7Inch();
  // The screen is still that of the 4.7-inch phone, so the idiom alone has to rule the class out.
  pad.idiom = UserInterfaceIdiom::pad;
  DeviceProfile oldLandscape = DeviceProfile::phone4Inch().withOrientation(InterfaceOrientation::landscapeLeft);
  oldLandscape.systemVersion = "7.1";  // upright bounds: the height is still 568
  for (const DeviceProfile& p : {zoomed, pad}) {
    use(p);
    EXPECT_EQ(KVDeviceHelper::deviceFloatWithFloat(100), 100);
    EXPECT_FALSE(KVDeviceHelper::deviceHas4Point7InchScreen());
    EXPECT_EQ(KVAppFonts::avenirNextCondensedDemiBoldOfScaledSize(30).pointSize, 30);
  }
  use(oldLandscape);
  EXPECT_TRUE(KVDeviceHelper::deviceHas4InchScreen());
  // The same screen asked for directly by its three values. Half a point more in height already
  // fails, so heights are not matched loosely.
  EXPECT_TRUE(KVDeviceHelper::deviceHasScreenWithIdiomScaleHeight(UserInterfaceIdiom::phone, 2, 568));
  EXPECT_FALSE(KVDeviceHelper::deviceHasScreenWithIdiomScaleHeight(UserInterfaceIdiom::phone, 2, 568.5));
}

// Versions compare part by part as numbers. As text "10.2" would sort before "8.0", and as a
// decimal 10.10 would be smaller than 10.2; both would give the wrong answer here. A missing part
// counts as zero, so 10.2 is not less than 10.2.0, and a text without numbers gives false.
TEST_F(KVDeviceHelperTest, SystemVersionComparesByNumber) {
  DeviceProfile p = DeviceProfile::phone4Inch();
  p.systemVersion = "10.2";
  use(p);
  EXPECT_EQ(KVDeviceHelper::currentOperatingSystemVersion(), "10.2");
  EXPECT_FALSE(KVDeviceHelper::operatingSystemVersionLessThan("8.0"));
  EXPECT_TRUE(KVDeviceHelper::operatingSystemVersionLessThan("10.10"));
  EXPECT_FALSE(KVDeviceHelper::operatingSystemVersionLessThan("10.2.0"));
  EXPECT_FALSE(KVDeviceHelper::operatingSystemVersionLessThan("ten"));
}

TEST_F(KVDeviceHelperTest, BluetoothCheckGroupsModelsAndAsksTheCentral) {
  int created = 0;
  // Weak, so that the test itself does not keep the central alive and expired() shows whether the
  // check has let go of it.
  std::weak_ptr<platform::ble::Central> last;
  // The factory captures locals of this test by reference, so it must be uninstalled before the
  // test returns.
  platform::ble::Central::installFactory([&](auto, auto, const platform::ble::CentralOptions& o) {
    ++created;
    EXPECT_EQ(o, platform::ble::CentralOptions{}) << "default options";
    std::shared_ptr<platform::ble::Central> central = platform::ble::SimulatedCentral::create();
    last = central;
    return central;
  });
  // Expected codes: 0 for the iPads and the simulator, 1 for the iPhones up to the 4, and 2 for
  // the rest, including a model such as "iPhone 9" that fits no listed name and an empty one.
  struct Case {
    const char* model;
    int expected;
  } cases[] = {
      {"iPhone", 1}, {"iPhone 3G", 1}, {"iPhone 3GS", 1}, {"iPhone 4", 1}, {"iPhone 4S", 2}, {"iPhone 6 Plus", 2},
      {"iPad", 0},   {"iPad 2", 0},    {"Simulator", 0},  {"iPhone 9", 2}, {"", 2}};
  for (const Case& c : cases) {
    DeviceProfile p = DeviceProfile::phone4Inch();
    p.model = c.model;
    use(p);
    EXPECT_EQ(KVDeviceHelper::deviceBLECheck(), c.expected) << c.model;
    EXPECT_TRUE(last.expired()) << "released at once";
  }
  // One central per call, also for models whose answer is 0 or 1: eleven cases, eleven centrals.
  EXPECT_EQ(created, static_cast<int>(std::size(cases)));
  // Drops the factory with its references to created and last, and brings back the default for the
  // final check.
  platform::ble::Central::installFactory(nullptr);
  EXPECT_EQ(KVDeviceHelper::deviceBLECheck(), 2) << "the default simulated central";
}

TEST_F(KVDeviceHelperTest, ResolutionsOfPadsAndScreensThatReportLittle) {
  // Neither pixels nor height decide alone. A pad of 512 points at scale 2 has the 1024 pixels of
  // the standard pad and is still unknown, and a phone 736 points high is unknown at scale 2. An
  // unspecified idiom is looked up as a phone.
  struct Case {
    UserInterfaceIdiom idiom;
    double scale;
    double height;
    int expected;
  } cases[] = {
      {UserInterfaceIdiom::pad, 2, 1024, UIDeviceResolutions::kPadRetina},
      {UserInterfaceIdiom::pad, 1, 1024, UIDeviceResolutions::kPadStandard},
      {UserInterfaceIdiom::pad, 2, 512, UIDeviceResolutions::kUnknown},
      {UserInterfaceIdiom::phone, 1, 480, UIDeviceResolutions::kPhoneStandard},
      {UserInterfaceIdiom::phone, 0, 480, UIDeviceResolutions::kPhoneStandard},  // no scale counts as 1
      {UserInterfaceIdiom::unspecified, 2, 568, UIDeviceResolutions::kPhoneRetina4},
      {UserInterfaceIdiom::phone, 2, 736, UIDeviceResolutions::kUnknown},
  };
  for (const Case& c : cases) {
    DeviceProfile p = DeviceProfile::phone4Inch();
    p.idiom = c.idiom;
    p.scale = c.scale;
    // The width stays 320 even for the pads, which are recognised all the same, so it plays no
    // part in the lookup.
    p.portraitSize = {320, c.height};
    use(p);
    EXPECT_EQ(UIDeviceResolutions::resolution(), c.expected) << c.height << "@" << c.scale;
    // Whatever is not a pad counts as a phone, so exactly one of the two answers is true, also for
    // the unspecified idiom.
    EXPECT_EQ(UIDeviceResolutions::isPadDevice(), c.idiom == UserInterfaceIdiom::pad);
    EXPECT_EQ(UIDeviceResolutions::isPhoneDevice(), c.idiom != UserInterfaceIdiom::pad);
  }
  use(DeviceProfile::phone3Point5Inch());
  EXPECT_TRUE(UIDeviceResolutions::isPhone3_5InchDevice());
  use(DeviceProfile::phone4Inch());
  EXPECT_TRUE(UIDeviceResolutions::isPhone4inchDevice());
  use(DeviceProfile::phone4Point7Inch());
  EXPECT_TRUE(UIDeviceResolutions::isPhone4_7InchDevice());
  use(DeviceProfile::phone5Point5Inch());
  EXPECT_TRUE(UIDeviceResolutions::isPhone5_5InchDevice());
  EXPECT_FALSE(UIDeviceResolutions::isPhone4_7InchDevice());
}

// Codes 4 and 5 lie between named ones and still read "Unknown", as do zero and negative codes. No
// profile is involved, so the test needs no fixture.
TEST(UIDeviceResolutionsTest, ResolutionNames) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{1, "iPhone Standard"}, {2, "iPhone Retina 3.5\""}, {3, "iPhone Retina 4\""}, {4, "Unknown"},
               {5, "Unknown"},         {6, "iPad Standard"},       {7, "iPad Retina"},       {0, "Unknown"},
               {-3, "Unknown"}};
  for (const Case& c : cases) EXPECT_EQ(UIDeviceResolutions::stringFromResolution(c.code), c.text) << c.code;
}

}  // namespace
