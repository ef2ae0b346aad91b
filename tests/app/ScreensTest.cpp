#include "app/Screens.h"
#include "app/StandIns.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/ui/NibRegistry.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "support/TestSupport.h"
#include "ui/Gallery.h"

namespace {

using platform::ui::ClassRegistry;
using platform::ui::NibRegistry;

class ScreensTest : public tarlin::test::TempHome {};

TEST_F(ScreensTest, EveryStandInIsRegisteredMarkedAndGivesWayToItsScreen) {
  ASSERT_TRUE(app::registerScreens().ok());
  ASSERT_FALSE(app::standIns().empty());
  std::set<std::string> names;
  for (const app::StandIn& standIn : app::standIns()) {
    SCOPED_TRACE(standIn.name);
    EXPECT_TRUE(names.insert(standIn.name).second) << "listed twice";
    auto made = standIn.storyboard ? NibRegistry::shared().instantiateInitialViewController(standIn.name)
                                   : ClassRegistry::shared().makeController(standIn.name);
    ASSERT_TRUE(made.ok()) << made.error().message;
    EXPECT_NE(std::dynamic_pointer_cast<app::StandInScreen>(made.value()), nullptr) << "marked as a stand-in";
    EXPECT_EQ(made.value()->view()->accessibilityIdentifier(), "stand-in " + standIn.name);
  }
  // A built screen takes over only by replacing its stand-in.
  auto real = platform::ui::ViewController::create();
  EXPECT_FALSE(ClassRegistry::shared().registerClass("KVBandViewController", [real] { return real; }).ok());
  ASSERT_TRUE(ClassRegistry::shared().replaceClass("KVBandViewController", [real] { return real; }).ok());
  EXPECT_EQ(ClassRegistry::shared().makeController("KVBandViewController").value(), real);
}

TEST_F(ScreensTest, ASecondRegistrationIsRefusedAndTheAreasAddTheirGalleryEntries) {
  ASSERT_TRUE(app::registerScreens().ok());
  base::Status again = app::registerScreens();
  ASSERT_FALSE(again.ok());
  EXPECT_NE(again.error().message.find("registered already"), std::string::npos) << again.error().message;

  ui::Gallery gallery;
  ASSERT_TRUE(app::addGalleryEntries(gallery).ok());
  std::set<std::string> names;
  for (const ui::GalleryEntry& entry : gallery.entries()) names.insert(entry.name);
  for (const char* name : {"tab-bar", "photo-albums", "laboratory-list", "help-band-binding", "about-page"}) EXPECT_EQ(names.count(name), 1u) << name;
}

}  // namespace
