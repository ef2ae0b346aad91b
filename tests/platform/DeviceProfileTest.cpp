/*
 * Checks the simulated phone: the preset profiles, the screen bounds derived from them, and the
 * effect of turning the device or the interface. The profile is shared by the whole process and
 * Screen::main() reads it, so a test that installs another one has to put the old one back.
 * Orientation changes take effect through the main queue, which is why the tests call settle()
 * before they look at windows, profiles or notices.
 */
#include "platform/ui/DeviceProfile.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/NotificationCenter.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/Screen.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using platform::graphics::Rect;

TEST(DeviceProfileTest, PresetsAreTheFourPhoneClasses) {
  struct Case {
    DeviceProfile profile;
    double scale;
    Rect bounds;
  } cases[] = {
      {DeviceProfile::phone3Point5Inch(), 2, Rect::make(0, 0, 320, 480)},
      {DeviceProfile::phone4Inch(), 2, Rect::make(0, 0, 320, 568)},
      {DeviceProfile::phone4Point7Inch(), 2, Rect::make(0, 0, 375, 667)},
      {DeviceProfile::phone5Point5Inch(), 3, Rect::make(0, 0, 414, 736)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.profile.idiom, UserInterfaceIdiom::phone);
    EXPECT_EQ(c.profile.scale, c.scale);
    EXPECT_EQ(c.profile.screenBounds(), c.bounds);
    EXPECT_FALSE(c.profile.model.empty());
  }
}

TEST(DeviceProfileTest, BoundsTurnWithTheInterfaceFromSystemEightOn) {
  const DeviceProfile phone = DeviceProfile::phone4Inch();
  // Either landscape direction swaps width and height, 320 by 568 becoming 568 by 320, while
  // upside-down portrait below leaves them alone.
  for (auto o : {InterfaceOrientation::landscapeLeft, InterfaceOrientation::landscapeRight}) {
    EXPECT_EQ(phone.withOrientation(o).screenBounds(), Rect::make(0, 0, 568, 320));
  }
  EXPECT_EQ(phone.withOrientation(InterfaceOrientation::portraitUpsideDown).screenBounds(), Rect::make(0, 0, 320, 568));
  DeviceProfile old = phone.withOrientation(InterfaceOrientation::landscapeLeft);
  old.systemVersion = "7.1.2";
  EXPECT_EQ(old.screenBounds(), Rect::make(0, 0, 320, 568)) << "before 8 the bounds stay upright";
}

TEST(DeviceProfileTest, VersionsCompareNumericallyByComponent) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"9.3", "10.0", -1},  {"10.2", "8.0", 1},
      {"8", "8.0.0", 0},    {"8.0.1", "8.0", 1},
      {"10.10", "10.9", 1}, {"", "0", 0},
      {"abc", "0.0", 0},    {"9.x", "9.0", 0},
      {"9..3", "9.0.3", 0}, {"99999999999999999999", "1", 1},
  };
  for (const Case& c : cases) {
    // Only the sign of the result is compared. Components count as numbers, so 10.10 beats 10.9
    // although it sorts lower as text. A missing, empty or non-numeric component counts as 0,
    // which makes 8 equal 8.0.0 and 9..3 equal 9.0.3, and a component too long for an integer must
    // still come out larger than 1.
    const int r = DeviceProfile::compareVersions(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(DeviceProfileTest, TheMainScreenFollowsTheInstalledProfile) {
  // install() returns the profile it replaces, which is kept here so that it can be restored at
  // the end.
  const DeviceProfile previous = DeviceProfile::install(DeviceProfile::phone5Point5Inch());
  EXPECT_EQ(Screen::main().bounds(), Rect::make(0, 0, 414, 736));
  EXPECT_EQ(Screen::main().scale(), 3);
  DeviceProfile::install(DeviceProfile::phone5Point5Inch().withOrientation(InterfaceOrientation::landscapeRight));
  EXPECT_EQ(Screen::main().bounds(), Rect::make(0, 0, 736, 414));
  DeviceProfile::install(previous);
  // This also relies on the 4.7 inch phone being installed when the test starts, so a test that
  // leaves another profile behind makes it fail.
  EXPECT_EQ(DeviceProfile::current(), DeviceProfile::phone4Point7Inch());
}

TEST(DeviceOrientationTest, TheTestTurnsThePhoneAndAForcedInterfaceIsRecorded) {
  using namespace platform::ui;
  tarlin::test::UiWorld world;
  int notices = 0;
  // The observer writes to a local variable, so it has to be removed before the test returns.
  auto token = base::NotificationCenter::defaultCenter().addObserver(
      &notices, kDeviceOrientationDidChangeNotification, [&notices](const base::Notification&) { ++notices; });
  Orientation::setDeviceOrientation(DeviceOrientation::faceUp);
  EXPECT_EQ(notices, 0) << "posted on the main queue";
  world.settle();
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(Orientation::deviceOrientation(), DeviceOrientation::faceUp);

  Orientation::forceInterfaceOrientation(InterfaceOrientation::landscapeRight);
  world.settle();
  EXPECT_EQ(DeviceProfile::current().statusBarOrientation, InterfaceOrientation::landscapeRight);
  // Interface and device landscape are named from opposite sides: when the interface is
  // landscapeRight, the device is landscapeLeft.
  EXPECT_EQ(Orientation::deviceOrientation(), DeviceOrientation::landscapeLeft);
  EXPECT_EQ(Orientation::forcedInterfaceOrientations(),
            (std::vector<InterfaceOrientation>{InterfaceOrientation::landscapeRight}));
  // One notice came from faceUp and one from the forced turn, which moves the device orientation
  // as well.
  EXPECT_EQ(notices, 2);
  base::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(DeviceOrientationTest, AForcedInterfaceTurnsTheWindowsThatCoverTheScreenAndTheScreensPicture) {
  using namespace platform::ui;
  tarlin::test::UiWorld world;
  auto root = std::make_shared<ViewController>();
  world.keyWindow()->setRootViewController(root);
  // As wide as the screen but only 40 high, so a check of the width alone would wrongly turn this
  // window too.
  auto banner = Window::create(Rect::make(0, 0, 375, 40));
  auto corner = View::create(Rect::make(10, 10, 50, 50));
  world.keyWindow()->addSubview(corner);
  world.settle();

  Orientation::forceInterfaceOrientation(InterfaceOrientation::landscapeLeft);
  world.settle();
  EXPECT_EQ(world.keyWindow()->frame(), Rect::make(0, 0, 667, 375));
  EXPECT_EQ(root->view()->frame(), Rect::make(0, 0, 667, 375)) << "the root view fills the turned window";
  EXPECT_EQ(corner->frame(), Rect::make(10, 10, 50, 50)) << "a view that did not fill the window keeps its frame";
  EXPECT_EQ(banner->frame(), Rect::make(0, 0, 375, 40)) << "a window that did not cover the screen stays";
  // The picture is drawn at one pixel per point, so it measures 667 by 375; at the phone's own
  // scale of 2 it would be 1334 by 750.
  auto picture = Renderer::imageOfScreen(1, world.now());
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.value().pixelWidth(), 667);
  EXPECT_EQ(picture.value().pixelHeight(), 375);

  Orientation::forceInterfaceOrientation(InterfaceOrientation::portrait);
  world.settle();
  EXPECT_EQ(world.keyWindow()->frame(), Rect::make(0, 0, 375, 667));
  EXPECT_EQ(root->view()->frame(), Rect::make(0, 0, 375, 667));
  EXPECT_EQ(Orientation::deviceOrientation(), DeviceOrientation::portrait);

  // Forced from another thread, the windows turn on the main thread.
  std::thread([] { Orientation::forceInterfaceOrientation(InterfaceOrientation::landscapeRight); }).join();
  // The join only ends the forcing thread; the windows turn while the main queue is run here.
  world.settle();
  EXPECT_EQ(world.keyWindow()->frame(), Rect::make(0, 0, 667, 375));
}

}  // namespace
