/*
 * Taps and edits a segmented control in a simulated window and checks its selection, the change
 * events it sends and the pixels it draws. The Fixture puts a control of three segments on a white
 * window and notes the selected index at each change event. Taps go through the driver and may
 * send events, while calls on the control change it directly, which lets the tests tell the two
 * apart.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "platform/ui/SegmentedControl.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using platform::graphics::Rgba;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

struct Fixture {
  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<SegmentedControl> control =
      SegmentedControl::create({"Male", "Female", "Other"}, Rect::make(40, 100, 240, SegmentedControl::kHeight));
  std::vector<long> changes;

  Fixture() {
    world.keyWindow()->setBackgroundColor(Color::white());
    // The action is added to this one control, which is why the cast holds. It notes the selected
    // index and not the tapped one; the two differ for a momentary control. It also captures this,
    // so the Fixture must stay where it was built.
    control->addAction(
        [this](Control& c) { changes.push_back(static_cast<SegmentedControl&>(c).selectedSegmentIndex()); },
        kValueChanged);
    world.keyWindow()->addSubview(control);
    world.settle();
  }
};

TEST(SegmentedControlTest, TapsSelectEnabledSegmentsAndTellChanges) {
  Fixture f;
  EXPECT_EQ(f.control->selectedSegmentIndex(), SegmentedControl::kNoSegment);
  ASSERT_TRUE(f.driver.selectSegment(f.control, 1));
  f.driver.selectSegment(f.control, 1);
  // From here on segment 2 takes no tap, but code can still select it, as the call further down
  // does.
  f.control->setEnabledForSegmentAtIndex(false, 2);
  f.driver.selectSegment(f.control, 2);
  EXPECT_EQ(f.control->selectedSegmentIndex(), 1) << "a disabled segment takes no tap";
  f.driver.selectSegment(f.control, 0);
  EXPECT_EQ(f.changes, (std::vector<long>{1, 0})) << "a tap on the selected segment changes nothing";
  f.control->setSelectedSegmentIndex(2);
  EXPECT_EQ(f.changes.size(), 2u) << "set in code: no event";

  // Both taps hit segment 0, yet the action reads 2 each time, because a momentary control reports
  // the tap without moving the selection.
  f.control->momentary = true;
  f.driver.selectSegment(f.control, 0);
  f.driver.selectSegment(f.control, 0);
  EXPECT_EQ(f.changes.size(), 4u) << "momentary: every tap";
  EXPECT_EQ(f.changes.back(), 2) << "and the selection stays where it was";
}

TEST(SegmentedControlTest, SegmentsComeAndGoAndBadIndexesAreRefused) {
  Fixture f;
  f.control->setSelectedSegmentIndex(1);
  f.control->insertSegmentWithTitleAtIndexAnimated("First", 0, false);
  EXPECT_EQ(f.control->selectedSegmentIndex(), 2) << "the selection follows its segment";
  // Any index beyond the end appends. The segments are now First, Male, Female, Other, Last, so
  // index 2 is the selected Female, and removing it clears the selection instead of passing it to
  // a neighbour.
  f.control->insertSegmentWithTitleAtIndexAnimated("Last", 99, false);
  EXPECT_EQ(f.control->titleForSegmentAtIndex(4), "Last") << "past the end appends";
  f.control->removeSegmentAtIndexAnimated(2, false);
  EXPECT_EQ(f.control->selectedSegmentIndex(), SegmentedControl::kNoSegment) << "its segment went";
  EXPECT_EQ(f.control->numberOfSegments(), 4u);

  auto console = platform::Console::capture();
  // Four segments are left, so 4 is the first index past the end. Each of the four calls is
  // refused with one console line and changes nothing.
  f.control->setSelectedSegmentIndex(4);
  f.control->setSelectedSegmentIndex(-3);
  f.control->removeSegmentAtIndexAnimated(4, false);
  f.control->setTitleForSegmentAtIndex("x", 7);
  EXPECT_EQ(console.lines().size(), 4u) << console.text();
  EXPECT_EQ(f.control->numberOfSegments(), 4u);
  EXPECT_EQ(f.control->selectedSegmentIndex(), SegmentedControl::kNoSegment);
  EXPECT_EQ(f.control->titleForSegmentAtIndex(7), "");
}

TEST(SegmentedControlTest, TheSelectedSegmentIsFilledWithTheTint) {
  Fixture f;
  f.control->setSelectedSegmentIndex(0);
  auto image = f.driver.render();
  UiDriver::keepRendering(image, "segmented-control");
  // Takes a point dx from the left edge of a segment and 4 below its top, turns it into window
  // coordinates and multiplies by the image's scale, as pixel() counts pixels and not points.
  const auto at = [&](size_t segment, double dx) {
    const Rect r = f.control->rectForSegment(segment);
    const Point p = f.control->convertPointToView({r.minX() + dx, r.minY() + 4}, nullptr);
    return image.pixel(int(p.x * image.scale()), int(p.y * image.scale()));
  };
  EXPECT_EQ(at(0, 6), (Rgba{0, 122, 255, 255}));
  EXPECT_EQ(at(1, 6), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(UiDriver::drawnTexts(*f.control), (std::vector<std::string>{"Male", "Female", "Other"}));
}

}  // namespace
