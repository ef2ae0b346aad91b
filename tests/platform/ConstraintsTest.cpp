/*
 * Runs the constraint helpers against a real parent view and compares the frames they resolve to.
 * Each helper adds its constraints to the holding view, and a layout pass turns them into frames.
 * A returned constraint can be changed later and takes effect on the next pass.
 */
#include "platform/ui/Constraints.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/DeviceProfile.h"
#include "platform/ui/View.h"

namespace {

using namespace platform::ui;
using A = LayoutConstraint::Attribute;

// A sheet as the dialogs build one: a backdrop over the whole parent, a panel
// inset at the sides and pinned to the bottom, and a line above the panel.
TEST(ConstraintsTest, HelpersBuildALayoutThatResolves) {
  auto parent = View::create(Rect::make(0, 0, 320, 480));
  auto backdrop = View::create();
  auto panel = View::create();
  auto line = View::create();
  for (const auto& v : {backdrop, panel, line}) parent->addSubview(v);

  const auto edges = constraints::pinEdges(parent, backdrop);
  constraints::pinSides(parent, panel, 8);
  auto bottom = constraints::pin(parent, panel, A::bottom, -10);
  constraints::fix(*parent, panel, A::height, 100, "panelHeight");
  constraints::pinSides(parent, line);
  constraints::relate(*parent, line, A::bottom, panel, A::top);
  // The height is 100 * 0.02 + 1 = 3, so the line spans 367 to 370, the panel's top.
  constraints::relate(*parent, line, A::height, panel, A::height, 1, 0.02);
  parent->layoutIfNeeded();

  EXPECT_EQ(edges.size(), 4u);
  // Four edges, two sides, bottom and height for the panel, then two sides and two relations for
  // the line. The height is the eighth, hence index 7.
  EXPECT_EQ(parent->constraints().size(), 12u) << "every helper adds to the holder";
  EXPECT_EQ(parent->constraints()[7]->identifier, "panelHeight");
  EXPECT_EQ(backdrop->frame(), Rect::make(0, 0, 320, 480));
  EXPECT_EQ(panel->frame(), Rect::make(8, 370, 304, 100));
  EXPECT_EQ(line->frame(), Rect::make(0, 367, 320, 3));

  bottom->setConstant(0);
  parent->layoutIfNeeded();
  EXPECT_EQ(panel->frame().origin.y, 380) << "a kept constraint moves the panel";
}

TEST(ConstraintsTest, HairlineIsOnePixelOfTheMainScreen) {
  // Installing hands back the profile it replaces, which is put back at the end so that other
  // tests keep theirs.
  const DeviceProfile previous = DeviceProfile::install(DeviceProfile::phone5Point5Inch());
  EXPECT_DOUBLE_EQ(constraints::hairline(), 1.0 / 3);
  DeviceProfile::install(DeviceProfile::phone4Point7Inch());
  EXPECT_DOUBLE_EQ(constraints::hairline(), 0.5);
  DeviceProfile::install(previous);
}

}  // namespace
