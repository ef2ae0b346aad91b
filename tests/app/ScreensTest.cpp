/*
 * Registers the app's screens and checks the two tables that depend on it: the gallery's entries
 * and the names by which screens open one another. Registration works once and is refused after
 * that, so each test needs to begin with nothing registered.
 */
#include "app/Screens.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/ui/NibRegistry.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "support/TestSupport.h"
#include "ui/Gallery.h"
#include "ui/navigation/ScreenNames.h"

namespace {

using platform::ui::ClassRegistry;
using platform::ui::NibRegistry;

class ScreensTest : public tarlin::test::TempHome {};

TEST_F(ScreensTest, ASecondRegistrationIsRefusedAndTheAreasAddTheirGalleryEntries) {
  ASSERT_TRUE(app::registerScreens().ok());
  base::Status again = app::registerScreens();
  ASSERT_FALSE(again.ok());
  EXPECT_NE(again.error().message.find("registered already"), std::string::npos) << again.error().message;

  ui::Gallery gallery;
  ASSERT_TRUE(app::addGalleryEntries(gallery).ok());
  std::set<std::string> names;
  for (const ui::GalleryEntry& entry : gallery.entries()) names.insert(entry.name);
  // These names are a sample from several areas, not the full list; an area that adds no entries
  // shows up as a count of 0.
  for (const char* name : {"tab-bar", "photo-albums", "laboratory-list", "help-band-binding", "about-page"})
    EXPECT_EQ(names.count(name), 1u) << name;
}

// Screens of different areas reach each other only through these names:
// one that no area registers is a tap that opens nothing.
TEST_F(ScreensTest, EveryNameAScreenOpensIsRegistered) {
  ASSERT_TRUE(app::registerScreens().ok());
  std::set<std::string> names;
  for (const char* name : ui::screen::kOpenedByName) {
    // The insertion reports false for a name already in the set, which is how a repeated listing
    // is caught.
    EXPECT_TRUE(names.insert(name).second) << name << " is listed twice";
    EXPECT_TRUE(ClassRegistry::shared().hasClass(name)) << name << " is opened by name but not registered";
  }
}

}  // namespace
