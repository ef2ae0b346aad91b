/*
 * Exercises buttons, image views, switches, progress bars and spinners through their state, their
 * measured sizes, their layers and rendered pixels. Setters are called in code or by a simulated
 * tap, and the outcome is read back from the control or from its layer's value at a given time. A
 * test world supplies the window and the clock, which lets a test look into the middle of an
 * animation without waiting. Sizes are in points, while rendered images are read in pixels and
 * need the scale.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Console.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Switch.h"
#include "support/FixedMetricsMeasurer.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;

// The image measures 4 by 2 points at any of these scales. Each call makes a separate object, so
// tests can tell images apart by pointer.
std::shared_ptr<const platform::graphics::Image> dot(double scale) {
  return std::make_shared<const platform::graphics::Image>(
      platform::graphics::Image::filled(Color{1, 0, 0, 1}, {4, 2}, scale).value());
}

// A state without an image of its own borrows one: highlighted and selected together use the
// selected image, disabled uses the normal one.
TEST(ControlsTest, ButtonImagesFollowTheStateWithFallbacks) {
  auto button = Button::create(Rect::make(0, 0, 40, 40));
  auto normal = dot(1), pressed = dot(2), chosen = dot(3);
  button->setImage(normal, ControlState::normal);
  button->setImage(pressed, ControlState::highlighted);
  button->setImage(chosen, ControlState::selected);
  EXPECT_EQ(button->imageView()->image(), normal);
  button->setHighlighted(true);
  EXPECT_EQ(button->imageView()->image(), pressed);
  button->setSelected(true);
  EXPECT_EQ(button->state(), ControlState::highlighted | ControlState::selected);
  EXPECT_EQ(button->currentImage(), chosen) << "no image of its own: the selected one";
  button->setEnabled(false);
  // Disabled stands alone here, although the button was selected just before.
  EXPECT_EQ(button->state(), ControlState::disabled);
  EXPECT_FALSE(button->isHighlighted()) << "disabling drops the highlight";
  EXPECT_EQ(button->currentImage(), normal);
  // The button is already in this state, so the colour must reach the label at once.
  button->setTitleColor(Color{0, 1, 0, 1}, ControlState::disabled);
  EXPECT_EQ(button->titleLabel()->textColor(), (Color{0, 1, 0, 1}));
}

// Fixed metrics: a character of the 10-point font is 5 wide, a line 12 high.
TEST(ControlsTest, ButtonsAndImageViewsMeasureTheirContent) {
  // Has to live through the whole test, as every expected width and height below rests on these
  // metrics.
  const tarlin::test::ScopedFixedMetrics metrics;
  auto button = Button::create(Rect::make(0, 0, 100, 40));
  button->titleLabel()->setFont(Font::systemFontOfSize(10));
  EXPECT_EQ(button->sizeThatFits({}), (Size{0, 0})) << "nothing to show";
  // The order is top, left, bottom, right: the width gains 2 + 4 and the height 1 + 3.
  button->setContentEdgeInsets({1, 2, 3, 4});
  EXPECT_EQ(button->sizeThatFits({}), (Size{6, 4})) << "the insets alone";
  EXPECT_EQ(button->titleLabel()->frame(), Rect::make(2, 1, 94, 36)) << "the title in the bounds less the insets";
  EXPECT_EQ(button->imageView()->frame(), button->titleLabel()->frame());

  button->setTitle("abcd", ControlState::normal);
  button->setTitle("abcdef", ControlState::selected);
  button->setImage(dot(2), ControlState::normal);
  // "abcd" is 20 wide, the image 4 and the insets 6. The height is the text's 12 plus 4, and the
  // offered size of 1 by 1 does not limit it.
  EXPECT_EQ(button->sizeThatFits({1, 1}), (Size{20 + 4 + 6, 12 + 4})) << "title beside the image, the taller high";
  // The title becomes "abcdef", 30 wide, while the image still comes from the normal state.
  button->setSelected(true);
  EXPECT_EQ(button->intrinsicContentSize(), (Size{30 + 4 + 6, 12 + 4})) << "the current title";
  button->setTitle("a very long title indeed", ControlState::selected);
  EXPECT_EQ(button->intrinsicContentSize().height, 16) << "one line, however long";

  auto image = ImageView::create(Rect::make(0, 0, 50, 50));
  EXPECT_EQ(image->sizeThatFits({}), (Size{0, 0}));
  // Without an image the view has no size of its own to offer to layout, which is not the same as
  // a size of zero.
  EXPECT_EQ(image->intrinsicContentSize(), (Size{View::kNoIntrinsicMetric, View::kNoIntrinsicMetric}));
  image->setImage(dot(3));
  EXPECT_EQ(image->sizeThatFits({100, 100}), (Size{4, 2})) << "the image's size in points";
  EXPECT_EQ(image->intrinsicContentSize(), (Size{4, 2}));
  image->sizeToFit();
  EXPECT_EQ(image->frame(), Rect::make(0, 0, 4, 2));
  EXPECT_EQ(View::create(Rect::make(0, 0, 8, 9))->sizeThatFits({1, 1}), (Size{8, 9})) << "a plain view keeps its size";
}

TEST(ControlsTest, AButtonsTitleStandsInTheMiddleOfItsContent) {
  auto button = Button::create(Rect::make(0, 0, 120, 40));
  button->setTitle("Back", ControlState::normal);
  button->setTitleColor(Color::black(), ControlState::normal);
  struct Case {
    EdgeInsets insets;
    double middle;  // of the content, in points
  };
  // A left inset of 40 leaves the content from 40 to 120, so its middle moves from 60 to 80.
  for (const Case& c : {Case{{0, 0, 0, 0}, 60}, Case{{0, 40, 0, 0}, 80}}) {
    button->setContentEdgeInsets(c.insets);
    auto image = Renderer::imageOfView(*button, 1, 0);
    ASSERT_TRUE(image.ok());
    // Starts with an impossible range, so a blank picture leaves last below first and is caught
    // before the middle is worked out.
    int first = image->pixelWidth(), last = -1;
    for (int y = 0; y < image->pixelHeight(); ++y) {
      for (int x = 0; x < image->pixelWidth(); ++x) {
        // The button has no background, so any pixel that is not clear belongs to the title.
        if (image->pixel(x, y).a == 0) continue;
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
    ASSERT_GE(last, first) << "the title is drawn";
    // The ink covers whole pixels from first to the far edge of last, hence the 1: columns 45 to
    // 74 have their middle at 60. The tolerance allows for glyphs that do not fill their advance
    // evenly.
    EXPECT_NEAR((first + last + 1) / 2.0, c.middle, 2) << "ink from " << first << " to " << last;
  }
}

TEST(ControlsTest, ImageSwitchProgressAndSpinner) {
  tarlin::test::UiWorld world;
  auto image = ImageView::withImage(dot(2));
  EXPECT_EQ(image->frame(), Rect::make(0, 0, 4, 2)) << "sized in points, not pixels";
  EXPECT_FALSE(image->isUserInteractionEnabled());

  auto toggle = Switch::create(Rect::make(10, 10, 200, 200));
  // The 200 by 200 that was asked for is ignored; a switch has one size.
  EXPECT_EQ(toggle->frame().size, Switch::kSize);
  int changes = 0;
  toggle->addAction([&](Control&) { ++changes; }, kValueChanged);
  toggle->setOn(true);
  EXPECT_EQ(changes, 0) << "set in code: no event";
  world.keyWindow()->addSubview(toggle);
  // The switch is on, so the tap turns it off, and this time the action runs.
  tarlin::test::UiDriver(world.keyWindow()).tap(toggle);
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(changes, 1);

  auto bar = ProgressView::create(Rect::make(0, 0, 100, 2));
  struct Step {
    double given, kept;
    size_t consoleLines;
  };
  // The steps share one bar, so their order matters. Finite values are silently held to 0 through
  // 1, while NaN and infinity are refused with one console line and leave the 0.3 from the step
  // before.
  for (const auto& step :
       std::vector<Step>{{0.5, 0.5, 0}, {2, 1, 0}, {-1, 0, 0}, {0.3, 0.3, 0}, {NAN, 0.3, 1}, {INFINITY, 0.3, 1}}) {
    auto console = platform::Console::capture();
    bar->setProgress(step.given);
    EXPECT_EQ(bar->progress(), step.kept) << step.given;
    EXPECT_EQ(console.lines().size(), step.consoleLines) << step.given;
  }

  auto spinner = ActivityIndicatorView::create();
  world.keyWindow()->addSubview(spinner);
  EXPECT_TRUE(spinner->isHidden()) << "hidden while stopped";
  spinner->startAnimating();
  EXPECT_FALSE(spinner->isHidden());
  const double start = world.now();
  // A quarter of a second gives a quarter turn, pi / 2, so the spinner goes round once a second.
  EXPECT_NEAR(std::get<double>(*spinner->layer()->presentationValue("transform.rotation.z", start + 0.25)),
              std::acos(-1.0) / 2, 1e-9);
  // The spinner has not been stopped, only taken out of the window, which is why it spins again
  // when it returns.
  spinner->removeFromSuperview();
  EXPECT_EQ(spinner->layer()->animationForKey("spin"), nullptr) << "leaving the window stops the spin";
  world.keyWindow()->addSubview(spinner);
  EXPECT_NE(spinner->layer()->animationForKey("spin"), nullptr) << "and coming back resumes it";
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
  EXPECT_EQ(spinner->layer()->animationForKey("spin"), nullptr);
}

TEST(ControlsTest, SwitchAndProgressMoveOnTheClockWhenAsked) {
  tarlin::test::UiWorld world;
  world.keyWindow()->setBackgroundColor(Color::white());
  auto toggle = Switch::create(Rect::make(20, 20, 0, 0));
  auto bar = ProgressView::create(Rect::make(20, 80, 200, 4));
  world.keyWindow()->addSubview(toggle);
  world.keyWindow()->addSubview(bar);
  // Lays out both controls first, so the animations start from real positions.
  world.settle();
  // Reads what would be on screen at the time given, while the layer's own value already holds the
  // target.
  const auto knobX = [&](double t) {
    return std::get<Point>(*toggle->knobLayer()->presentationValue("position", t)).x;
  };
  const auto barWidth = [&](double t) {
    return std::get<Rect>(*bar->barLayer()->presentationValue("bounds", t)).size.width;
  };
  const double off = knobX(world.now());
  toggle->setOn(true, true);
  bar->setProgress(1, true);
  const double start = world.now();
  EXPECT_EQ(knobX(start), off) << "the knob starts where it was";
  // The plain value is the end position as soon as the switch is set, so it serves as the target
  // for the halfway check.
  const double on = std::get<Point>(*toggle->knobLayer()->valueForKeyPath("position")).x;
  EXPECT_NEAR(knobX(start + Switch::kToggleDuration / 2), (off + on) / 2, 1e-6);
  // Half of the way from nothing to the full 200 points.
  EXPECT_NEAR(barWidth(start + ProgressView::kProgressDuration / 2), 100, 1e-6);
  const Color half =
      std::get<Color>(*toggle->trackLayer()->presentationValue("backgroundColor", start + Switch::kToggleDuration / 2));
  EXPECT_NEAR(half.green, (Switch::kOffTrackColor.green + toggle->onTintColor.green) / 2, 1e-6)
      << "the track's colour fades across";
  // Only the switch's duration is waited for, so the full bar below relies on its own animation
  // being no longer than that.
  world.advance(Switch::kToggleDuration);
  EXPECT_EQ(knobX(world.now()), on);
  EXPECT_EQ(barWidth(world.now()), 200);

  auto image = tarlin::test::UiDriver(world.keyWindow()).render();
  tarlin::test::UiDriver::keepRendering(image, "switch-on-progress-full");
  // Turns points in the window into pixels of the rendering.
  const auto at = [&](double x, double y) { return image.pixel(int(x * image.scale()), int(y * image.scale())); };
  EXPECT_EQ(at(20 + 8, 20 + 15), (platform::graphics::Rgba{76, 217, 100, 255})) << "the on tint at the track's left";
  // The knob's position is relative to the switch, which stands at x 20.
  EXPECT_EQ(at(20 + on, 20 + 15), (platform::graphics::Rgba{255, 255, 255, 255})) << "the knob at the right";
  EXPECT_EQ(at(200, 82), (platform::graphics::Rgba{0, 122, 255, 255})) << "the bar to its end";

  // Not animated: at once, and a move under way is dropped.
  toggle->setOn(false, true);
  toggle->setOn(true, false);
  EXPECT_TRUE(toggle->knobLayer()->animationKeys().empty());
  EXPECT_EQ(knobX(world.now()), on);
}

}  // namespace
