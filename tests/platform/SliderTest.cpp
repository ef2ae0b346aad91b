/*
 * Drives a slider in a simulated window and checks its range rules, the events a drag sends, its
 * claim on a touch inside a scrolling list, and its animated thumb. Most tests build a Fixture,
 * whose action appends the slider's value to `changes` on kValueChanged. They then move the slider
 * by its setters or by a UiDriver and compare its value with that log. The last test reads the
 * thumb layer at chosen instants and then the pixels of a rendered image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// The world is declared before the driver because the driver's initialiser reads its key window.
// The action captures `this`, so a fixture must stay where it was built while its slider can still
// send events.
struct Fixture {
  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<Slider> slider = Slider::create(Rect::make(20, 100, 228, 40));
  std::vector<double> changes;

  Fixture() {
    world.keyWindow()->setBackgroundColor(Color::white());
    slider->addAction([this](Control& c) { changes.push_back(static_cast<Slider&>(c).value()); }, kValueChanged);
    world.keyWindow()->addSubview(slider);
    world.settle();
  }
};

TEST(SliderTest, ValuesStayInTheRangeAndBadOnesAreRefused) {
  struct Step {
    const char* name;
    double minimum, maximum, value;
    double keptMinimum, keptMaximum, keptValue;
    int consoleLines;
  };
  // Each step starts from the slider the step before left.
  const std::vector<Step> steps = {
      {"a value in range", 0, 1, 0.4, 0, 1, 0.4, 0},
      {"above the maximum: the maximum", 0, 1, 3, 0, 1, 1, 0},
      {"not a number: refused", 0, 1, NAN, 0, 1, 1, 1},
      {"infinite: refused", 0, 1, INFINITY, 0, 1, 1, 1},
      {"a wider range keeps the value", 0, 10, 1, 0, 10, 1, 0},
      {"a minimum above the value lifts it", 5, 10, 1, 5, 10, 5, 0},
      {"a maximum below the minimum takes it along", 5, 2, 5, 2, 2, 2, 0},
      {"an infinite maximum is refused", 2, INFINITY, 2, 2, 2, 2, 1},
  };
  Fixture f;
  for (const auto& s : steps) {
    auto console = platform::Console::capture();
    // The value is set last, so it is held to the range just set. In "a maximum below the minimum
    // takes it along" the minimum is 5, the maximum 2 pulls it down to 2, and the value 5 then
    // ends as 2.
    f.slider->setMinimumValue(s.minimum);
    f.slider->setMaximumValue(s.maximum);
    f.slider->setValue(s.value);
    EXPECT_EQ(f.slider->minimumValue(), s.keptMinimum) << s.name;
    EXPECT_EQ(f.slider->maximumValue(), s.keptMaximum) << s.name;
    EXPECT_EQ(f.slider->value(), s.keptValue) << s.name;
    EXPECT_EQ(static_cast<int>(console.lines().size()), s.consoleLines) << s.name << ": " << console.text();
  }
  EXPECT_TRUE(f.changes.empty()) << "values set in code send nothing";
}

TEST(SliderTest, DraggingTheThumbSendsValuesAsItGoes) {
  struct Case {
    const char* name;
    bool continuous;
    size_t events;
  };
  for (const auto& c : std::vector<Case>{{"continuous: every move", true, 6}, {"not: once at the end", false, 1}}) {
    Fixture f;
    f.slider->continuous = c.continuous;
    ASSERT_TRUE(f.driver.slide(f.slider, 0.75)) << c.name;
    EXPECT_NEAR(f.slider->value(), 0.75, 1e-9) << c.name;
    ASSERT_EQ(f.changes.size(), c.events) << c.name;
    EXPECT_NEAR(f.changes.back(), 0.75, 1e-9) << c.name;
    // Equal neighbours still count as sorted, so this rules out only a value that steps back
    // during the drag to the right.
    EXPECT_TRUE(std::is_sorted(f.changes.begin(), f.changes.end())) << c.name;
  }
  // A new fixture starts with an empty log, and the setValue below adds nothing to it. The count
  // of 6 at the end is thus this one slide, and shows that the missed pan and the disabled slide
  // sent nothing.
  Fixture f;
  f.slider->setValue(0.5);
  f.driver.slide(f.slider, 2);
  EXPECT_EQ(f.slider->value(), 1) << "past the end of the track: the maximum";
  // A finger that goes down beside the thumb moves nothing.
  const Rect b = f.slider->bounds();
  // The thumb sits at the right end after the slide, so a finger 10 points from the left edge of a
  // 228-point slider misses it.
  f.driver.pan(f.slider->convertPointToView({b.minX() + 10, b.midY()}, nullptr),
               f.slider->convertPointToView({b.midX(), b.midY()}, nullptr));
  EXPECT_EQ(f.slider->value(), 1);
  f.slider->setEnabled(false);
  f.driver.slide(f.slider, 0);
  EXPECT_EQ(f.slider->value(), 1) << "a disabled slider stays";
  EXPECT_EQ(f.changes.size(), 6u);
}

// A list whose one row holds a slider, as the settings screens have.
class SliderRow : public TableViewDataSource {
 public:
  // The row source owns the slider and puts this same object in the cell it makes, so the test can
  // drag it without looking for the cell. It joins the window only once the table has asked for
  // its row.
  std::shared_ptr<Slider> slider = Slider::create(Rect::make(20, 0, 300, 44));
  size_t tableViewNumberOfRowsInSection(TableView&, size_t) override { return 1; }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) override {
    auto cell = TableViewCell::make();
    cell->contentView()->addSubview(slider);
    return cell;
  }
};

TEST(SliderTest, TheThumbWinsOverTheListsPan) {
  UiWorld world;
  UiDriver driver(world.keyWindow());
  auto row = std::make_shared<SliderRow>();
  auto table = TableView::create(Rect::make(0, 0, 375, 667));
  table->dataSource = row;
  world.keyWindow()->addSubview(table);
  world.settle();
  ASSERT_TRUE(driver.slide(row->slider, 1));
  EXPECT_EQ(row->slider->value(), 1);
  EXPECT_EQ(table->contentOffset(), (Point{0, 0}));
}

TEST(SliderTest, AnimatedValuesSlideAndTheRenderingFollows) {
  Fixture f;
  f.slider->minimumTrackTintColor = Color{1, 0, 0, 1};
  f.slider->setNeedsLayout();
  f.slider->setValue(1, true);
  // Read before time advances, so it is the animation's first instant. thumbX takes the instant as
  // an argument, which lets the midpoint be checked without moving the world's clock.
  const double start = f.world.now();
  const auto thumbX = [&](double t) {
    return std::get<Point>(*f.slider->thumbLayer()->presentationValue("position", t)).x;
  };
  EXPECT_NEAR(thumbX(start), f.slider->thumbCentreForValue(0).x, 1e-9);
  EXPECT_NEAR(thumbX(start + Slider::kSlideDuration / 2), f.slider->thumbCentreForValue(0.5).x, 1e-6);
  f.world.advance(Slider::kSlideDuration);
  EXPECT_NEAR(thumbX(f.world.now()), f.slider->thumbCentreForValue(1).x, 1e-9);

  f.slider->setValue(0.5);
  const auto image = f.driver.render();
  UiDriver::keepRendering(image, "slider-half");
  const double s = image.scale();
  const Point thumb = f.slider->convertPointToView(f.slider->thumbCentreForValue(0.5), nullptr);
  const auto at = [&](double x, double y) { return image.pixel(int(x * s), int(y * s)); };
  EXPECT_EQ(at(thumb.x, thumb.y), (platform::graphics::Rgba{255, 255, 255, 255})) << "the white thumb";
  // The slider spans 20 to 248 in the window and its middle is 134, so 40 points to either side,
  // 94 and 174, are on the track and clear of the thumb.
  EXPECT_EQ(at(thumb.x - 40, thumb.y), (platform::graphics::Rgba{255, 0, 0, 255})) << "the minimum track, tinted";
  const auto right = at(thumb.x + 40, thumb.y);
  EXPECT_EQ(right.r, right.b) << "the maximum track is grey";
  // Equal red and blue would also fit the white window behind; being below 255 shows that a track
  // was drawn there.
  EXPECT_LT(right.r, 255);
}

}  // namespace
