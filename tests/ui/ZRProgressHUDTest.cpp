/*
 * Checks a progress HUD that is one shared view, reached through static requests that land on the
 * main queue. Tests make a request, let the queue run with settle or advance, then read the view,
 * its constraints or the compact text from state(). Time is virtual, so fades and dismissals can
 * be examined at chosen instants. Because the shared view and its default settings outlive a
 * single request, table rows clear it between cases. The last test works without the fixture,
 * since it needs to begin with no key window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/Format.h"
#include "platform/Dispatch.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayerActivity.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/hud/ZRActivityIndicatorGradientCircleView.h"
#include "ui/hud/ZRActivityIndicatorView.h"
#include "ui/hud/ZRProgressHUD.h"

namespace {

using platform::ui::Color;
using platform::ui::Rect;
using tarlin::test::UiWorld;

// Appends whole units, so a multi-byte character is never split. A count of zero or less gives an
// empty string.
std::string repeated(const std::string& unit, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += unit;
  return text;
}

TEST(ZRProgressHUDDurationTest, GrowsWithTheUtf16LengthWithinTheLimits) {
  UiWorld world;
  struct Case {
    std::string text;
    double seconds;
  };
  // The rows fit 0.05 s per UTF-16 unit, held between 1.5 and 5 s: 40 units give 2 s, 30 land just
  // on the lower limit, and 300 would give 15 but stop at 5. Counting UTF-8 bytes would turn the
  // 120-byte row into 5 s instead of 2.
  const Case cases[] = {
      {"", 1.5},
      {repeated("a", 10), 1.5},
      {repeated("a", 30), 1.5},
      {repeated("a", 40), 2},
      {repeated("a", 60), 3},
      {repeated("a", 100), 5},
      {repeated("a", 300), 5},
      {repeated("\xe4\xbf\x9d", 40), 2},      // 40 CJK characters, 120 UTF-8 bytes
      {repeated("\xf0\x9f\x98\x80", 20), 2},  // 20 emoji, two UTF-16 units each
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ZRProgressHUD::displayDurationForString(c.text), c.seconds) << c.text;
  }
}

class ZRProgressHUDTest : public ::testing::Test {
 protected:
  // Declared first because members are initialised in order: the world is then in place before the
  // line height below is measured.
  UiWorld world;
  double lineHeight = ZRProgressHUD::lineHeightOfFont(platform::ui::Font::systemFontOfSize(14));

  std::shared_ptr<ZRProgressHUD> hud() const { return ZRProgressHUD::sharedView(); }
  // Reads the constraint constants rather than a frame, so a test can compare the two. Both
  // constraints are null once the HUD has cleared, so call this only while it is shown.
  Rect boxSize() const {
    return Rect::make(0, 0, hud()->hudViewWidthConstraint()->constant(), hud()->hudViewHeightConstraint()->constant());
  }
  // What the user sees now: gone, or the type, the text, the model and
  // presented alphas of the HUD and what the box holds.
  std::string state() const {
    auto shown = hud();
    // Returns before the label is touched, as a cleared HUD has none.
    if (!shown->window()) return base::stringWithFormat("gone type %d", int(shown->hudType()));
    // The model alpha jumps to its target when a fade starts, while the presented one moves there
    // gradually. Halfway through a fade-out the pair reads 0/0.50.
    const double presented = shown->layer()->presentationLayer()->opacity();
    std::string holds = shown->indicatorGradientCircleView() ? " spinner" : shown->imageView() ? " image" : "";
    return base::stringWithFormat("type %d '%@' alpha %.0f/%.2f%@", int(shown->hudType()),
                                  shown->existingStatusLabel()->text(), shown->alpha(), presented, holds);
  }
};

TEST_F(ZRProgressHUDTest, BoxSizesComeFromTheMeasuredTextThroughConstraintConstants) {
  struct Case {
    const char* what;
    std::function<void()> request;
    // For the spinner row, 12 above, 24 of spinner, 12 between and 12 below make 60, to which one
    // rounded-up line is added.
    double margins;  // the box's height less its one line of text
    bool text;
  };
  const Case cases[] = {
      {"spinner with one line", [] { ZRProgressHUD::showHUDWithStatus("Loading"); }, 12 + 24 + 12 + 12, true},
      {"text only", [] { ZRProgressHUD::showWithStatus("Saved"); }, 24 + 24, true},
      {"empty text", [] { ZRProgressHUD::showWithStatus(""); }, 24 + 24, false},
      {"success image", [] { ZRProgressHUD::showSucessWithStatus("Done"); }, 12 + 28 + 12 + 12, true},
      {"activity type past 34",
       [] {
         // A type past 34 leaves no room for an indicator: just the two margins of 12 around the
         // text, without the 24-point spinner and its gap.
         ZRProgressHUD::setDefaultActivityType(35);
         ZRProgressHUD::showHUDWithStatus("Loading");
       },
       12 + 12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.request();
    world.settle();
    // The same width for all rows, even the one with empty text, so short texts do not determine
    // it.
    EXPECT_EQ(boxSize().size.width, 108);
    EXPECT_EQ(boxSize().size.height, c.margins + (c.text ? std::ceil(lineHeight) : 0));
    EXPECT_EQ(hud()->existingHudView()->frame().size, boxSize().size) << "laid out from the constants";
    EXPECT_FALSE(hud()->isAttributedString);
    // The default type belongs to the class, not to a request, so it is put back before the next
    // row. clearAll then removes the HUD at once instead of waiting for a dismissal.
    ZRProgressHUD::setDefaultActivityType(0);
    hud()->clearAll();
  }
}

TEST_F(ZRProgressHUDTest, LongTextsWrapAtTheTypesWidthWithLineSpacing) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> request;
    double maxWidth;  // 375-point screen
    double verticalMargin;
  };
  const Case cases[] = {
      {"text only", [](const std::string& t) { ZRProgressHUD::showWithStatus(t); }, 375 - 48, 24},
      {"spinner", [](const std::string& t) { ZRProgressHUD::showHUDWithStatus(t); }, 375 - 142, 12},
  };
  // Ten copies of a 33-character phrase make 330 characters, enough to need more than three lines
  // at either width.
  const std::string text = repeated("Synchronising the band's records ", 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.request(text);
    world.settle();
    auto shown = hud();
    EXPECT_EQ(shown->hudMaxWidth, c.maxWidth);
    EXPECT_TRUE(shown->isAttributedString);
    ASSERT_TRUE(shown->existingStatusLabel()->attributedText());
    // The label is 48 points narrower than the box: 279 of 327 for text only, 185 of 233 with a
    // spinner. Counting lines at the full box width could give too few.
    const int lines = platform::graphics::TextMeasurer::installed()->lineCount(
        *shown->existingStatusLabel()->attributedText(), c.maxWidth - 48);
    EXPECT_GT(lines, 3);
    // Spacing of 8 lies between lines only, so four lines carry three gaps, 24 points. The sum is
    // rounded up once; rounding each line would add up to a taller label.
    EXPECT_EQ(shown->statusLabelHeightConstraint()->constant(), std::ceil(lines * lineHeight + (lines - 1) * 8.0));
    EXPECT_LE(boxSize().size.width, c.maxWidth);
    EXPECT_GT(boxSize().size.width, c.maxWidth / 2);
    EXPECT_EQ(shown->itemsVerticalMargin, c.verticalMargin);
    hud()->clearAll();
  }
}

// Each row requests at instants (seconds from the start) and reads what the
// user sees; a request lands on the main queue in the turn it is made.
TEST_F(ZRProgressHUDTest, ShowsAndDismissalsRaceAsTheTimelineSays) {
  struct Step {
    // Measured from the start of the row, not from the previous step.
    double at;
    std::function<void()> request;  // may be null
    std::string expected;           // empty: not checked; ending in "/": the model alpha only
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  auto message = [](const char* text) { return [text] { ZRProgressHUD::showWithStatus(text); }; };
  auto spinner = [](const char* text) { return [text] { ZRProgressHUD::showHUDWithStatus(text); }; };
  // Fades take 0.25 s and a short message starts to fade 1.5 s after its request, so it is half
  // gone at 1.625 and cleared by 1.75. Dismissals follow the same sum: one asked for at 0.3 with a
  // delay of 1 fades from 1.3, reads 0.50 at 1.425 and ends at 1.55. The rows sample slightly
  // before or after such edges. Whether a new request cancels a pending dismissal depends on its
  // kind: a message does, a spinner over a spinner only changes the text.
  const Case cases[] = {
      {"a message fades in, stays 1.5 s, fades out and clears",
       {{0, message("Saved"), "type 2 'Saved' alpha 1/0.00"},
        {0.125, nullptr, ""},
        {0.25, nullptr, "type 2 'Saved' alpha 1/1.00"},
        {1.49, nullptr, "type 2 'Saved' alpha 1/1.00"},
        {1.625, nullptr, "type 2 'Saved' alpha 0/0.50"},
        {1.76, nullptr, "gone type 0"}}},
      {"the same spinner again changes only the text, without a fade",
       {{0, spinner("Loading"), ""},
        {0.5, spinner("Still loading"), "type 1 'Still loading' alpha 1/1.00 spinner"},
        {60, nullptr, "type 1 'Still loading' alpha 1/1.00 spinner"}}},
      {"a dismissal already requested still fades a spinner that only changed its text",
       {{0, spinner("Loading"), ""},
        {0.3, [] { ZRProgressHUD::dismissWithDelay(1); }, ""},
        {0.5, spinner("Still loading"), "type 1 'Still loading' alpha 1/1.00 spinner"},
        {1.425, nullptr, "type 1 'Still loading' alpha 0/0.50 spinner"},
        {1.56, nullptr, "gone type 0"}}},
      {"a message replaces the spinner and its pending dismissal",
       {{0, spinner("Loading"), ""},
        {0.2, [] { ZRProgressHUD::dismissWithDelay(1); }, ""},
        {0.5, message("Saved"), "type 2 'Saved' alpha 1/1.00"},
        {1.99, nullptr, "type 2 'Saved' alpha 1/1.00"},
        {2.26, nullptr, "gone type 0"}}},
      {"a message during the fade-out keeps the HUD up",
       {{0, message("Saved"), ""},
        {0.5, [] { ZRProgressHUD::dismiss(); }, "type 2 'Saved' alpha 1/1.00"},
        {0.55, nullptr, "type 2 'Saved' alpha 0/"},
        {0.6, message("Again"), "type 2 'Again' alpha 1/0.00"},
        {1.0, nullptr, "type 2 'Again' alpha 1/1.00"},
        {2.09, nullptr, "type 2 'Again' alpha 1/1.00"},
        {2.36, nullptr, "gone type 0"}}},
      {"a spinner requested after a dismissal but before its fade changes the text and fades",
       {{0, spinner("Loading"), ""},
        {0.5,
         [] {
           // Both calls are made in one step, with no settling between them, so the second is
           // requested before the fade can begin. The dismissal survives, and the new text fades
           // from 0.5 to 0.75.
           ZRProgressHUD::dismiss();
           ZRProgressHUD::showHUDWithStatus("Done loading");
         },
         "type 1 'Done loading' alpha 1/1.00 spinner"},
        {0.55, nullptr, "type 1 'Done loading' alpha 0/"},
        {0.76, nullptr, "gone type 0"}}},
      {"a message requested after a dismissal but before its fade keeps the HUD up",
       {{0, spinner("Loading"), ""},
        {0.5,
         [] {
           // Same order as the row above, but the HUD changes from spinner to message. That drops
           // the dismissal and starts the message's own 1.5 s, so the fade begins at 2.0.
           ZRProgressHUD::dismiss();
           ZRProgressHUD::showWithStatus("Saved");
         },
         "type 2 'Saved' alpha 1/1.00"},
        {1.99, nullptr, "type 2 'Saved' alpha 1/1.00"},
        {2.26, nullptr, "gone type 0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new watch for each row, since virtual time runs on from one row to the next.
    tarlin::test::VirtualStopwatch watch;
    for (const Step& step : c.steps) {
      // Advances only by what is left until the step, so time already spent in the row is not
      // counted twice. A step at 0 does not advance.
      if (step.at > watch.elapsed()) world.advance(step.at - watch.elapsed());
      if (step.request) step.request();
      // Lets the queued request reach the HUD without moving on in time: the first row still reads
      // a presented alpha of 0.00 here.
      world.settle();
      if (!step.expected.empty())
        EXPECT_EQ(state().substr(0, step.expected.back() == '/' ? step.expected.size() : std::string::npos),
                  step.expected)
            << "at " << step.at;
    }
    // Some rows end with the HUD still up, such as the spinner at 60 s. Clearing it and then
    // letting a second pass keeps leftovers out of the next row.
    hud()->clearAll();
    world.advance(1);
  }
}

// A message that goes by itself keeps the screen from settling until it has
// gone (a window waiting for the screen to settle waits for it); a spinner,
// which stays until dismissed, does not, until its dismissal is due.
TEST_F(ZRProgressHUDTest, AMessageOrADueDismissalIsAPendingChangeUntilTheHudHasGone) {
  ZRProgressHUD::showSucessWithStatus("Saved");
  world.settle();
  EXPECT_EQ(platform::ui::pendingChanges(), 1);
  world.advance(1);
  // Made at 1 s, while the first message was due to fade at 1.5. The new one lasts until 2.5, so
  // it is still fully visible at 2.4, and the count stays 1 because its timer takes the other's
  // place.
  ZRProgressHUD::showErrorWithStatus("Failed");  // replaces the first message's timer
  world.settle();
  EXPECT_EQ(platform::ui::pendingChanges(), 1);
  world.advance(1.4);
  EXPECT_EQ(state(), "type 3 'Failed' alpha 1/1.00 image");
  EXPECT_EQ(platform::ui::pendingChanges(), 1);
  world.advance(1);
  EXPECT_EQ(state(), "gone type 0");
  EXPECT_EQ(platform::ui::pendingChanges(), 0);

  ZRProgressHUD::showHUDWithStatus("Loading");
  world.advance(10);
  EXPECT_EQ(platform::ui::pendingChanges(), 0) << "a spinner stays until dismissed";
  // The delay gives the spinner a known end, and from then on it counts as a pending change.
  ZRProgressHUD::dismissWithDelay(2);
  world.settle();
  EXPECT_EQ(platform::ui::pendingChanges(), 1);
  world.advance(3);
  EXPECT_EQ(state(), "gone type 0");
  EXPECT_EQ(platform::ui::pendingChanges(), 0);
}

TEST_F(ZRProgressHUDTest, TheCompletionRunsOnceOnMainAfterTheClearingAndNotWhenAShowWins) {
  std::vector<std::string> calls;
  ZRProgressHUD::showHUDWithStatus("Loading");
  world.settle();
  ZRProgressHUD::dismissWithDelayCompletion(0.5, [&calls] { calls.push_back("first"); });
  // The fade runs from 0.5 to 0.75, so at 0.6 the HUD is partly faded and the completion has not
  // run yet. The message then wins, and the completion is dropped with the dismissal.
  world.advance(0.6);
  ZRProgressHUD::showWithStatus("Saved");  // lands during the fade
  world.advance(1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(state(), "type 2 'Saved' alpha 1/1.00");

  // The window is read when the callback runs, not when it is passed in, which tells whether the
  // HUD was detached first.
  ZRProgressHUD::dismissWithCompletion(
      [&calls, this] { calls.push_back(hud()->window() ? "while shown" : "after clearing"); });
  world.advance(1);
  EXPECT_EQ(calls, std::vector<std::string>{"after clearing"});
  // Runs well past the moment when the message's own timer was due, which must not call the
  // completion a second time.
  world.advance(5);
  EXPECT_EQ(calls.size(), 1u);
}

// A message requested before a dismissal on another thread cannot drop the
// dismissal's completion: both reach the main queue in call order.
TEST_F(ZRProgressHUDTest, RequestsFromSeveralThreadsKeepTheirOrder) {
  std::vector<std::string> calls;
  std::thread::id ranOn;
  // Each thread is joined before the next starts, so the order of the calls is fixed. The main
  // queue has not run in between, so all three requests wait there together.
  std::thread([] { ZRProgressHUD::showHUDWithStatus("Loading"); }).join();
  std::thread([] { ZRProgressHUD::showWithStatus("Saved"); }).join();
  std::thread([&] {
    // Captures by reference, which works because both locals outlive the advance below that runs
    // the callback.
    ZRProgressHUD::dismissWithCompletion([&] {
      ranOn = std::this_thread::get_id();
      calls.push_back("dismissed");
    });
  }).join();
  EXPECT_TRUE(calls.empty()) << "nothing runs before the main queue does";
  world.advance(0.5);
  EXPECT_EQ(calls, std::vector<std::string>{"dismissed"});
  // The main queue runs on the test's own thread while time is advanced, so that is the thread the
  // callback has to report.
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(state(), "gone type 0");
}

TEST_F(ZRProgressHUDTest, TheOverlaySwallowsTouchesWhileShownUnlessUnmasked) {
  tarlin::test::UiDriver driver(world.keyWindow());
  auto button = platform::ui::Button::create(Rect::make(0, 0, 375, 667));
  // Added before the HUD is shown, so that the overlay comes to lie above it. The button fills the
  // window and takes whatever tap the overlay lets through.
  world.keyWindow()->addSubview(button);
  const platform::ui::Point corner{10, 10};
  ZRProgressHUD::showWithStatus("Saved");
  world.settle();
  auto took = driver.tapAt(corner);
  ASSERT_NE(took, nullptr);
  EXPECT_TRUE(took->isDescendantOf(*hud()->existingOverlayView())) << took->className();
  // Two seconds cover the 1.5 s the message stays and its 0.25 s fade.
  world.advance(2);
  EXPECT_EQ(driver.tapAt(corner), button) << "gone after the dismissal";

  // With this style the overlay is still there but has a clear background and lets taps through to
  // the button.
  ZRProgressHUD::setDefaultMaskStyle(2);
  ZRProgressHUD::showWithStatus("Saved");
  world.settle();
  EXPECT_EQ(driver.tapAt(corner), button);
  EXPECT_EQ(hud()->existingOverlayView()->backgroundColor(), Color::clear());
}

TEST_F(ZRProgressHUDTest, TheSpinnerStepsEveryTenthFrameWhileTheLayerTurns) {
  ZRProgressHUD::showHUDWithStatus("Loading");
  world.settle();
  // Holding the view here keeps it alive after the HUD drops it, so the end of the test can check
  // that it really stopped.
  auto circle = hud()->indicatorGradientCircleView();
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->frame().size, (platform::ui::Size{24, 24}));
  auto turn = circle->layer()->animationForKey(ZRActivityIndicatorGradientCircleView::kRotationAnimationKey);
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->duration, 1);
  EXPECT_FALSE(turn->removedOnCompletion);
  // Six redraws a second, each after one step of the arcs.
  ASSERT_NE(circle->displayLink(), nullptr);
  // Ten frames at 60 a second, about 0.167 s between steps.
  EXPECT_DOUBLE_EQ(circle->displayLink()->duration(), 10.0 / 60);
  const int drawsBefore = circle->displayCount();
  const int endBefore = circle->rightSicircleEndAngle;
  world.advance(1);
  const int draws = circle->displayCount() - drawsBefore;
  // Six are expected in a second; one more or less is allowed for where the second starts within
  // the link's period.
  EXPECT_GE(draws, 5);
  EXPECT_LE(draws, 7);
  EXPECT_NE(circle->rightSicircleEndAngle, endBefore);

  // Start and end angle after each step: the arc grows to 160 degrees, then
  // shrinks to 10 while moving on.
  auto fresh = ZRActivityIndicatorGradientCircleView::create(Rect::make(0, 0, 24, 24));
  // The arc starts at 10 degrees. Its end moves on by 30 a step until it spans 160, then its start
  // moves by 30 until 150 to 160 leaves 10 again. The last pair shows the end moving once more,
  // from 160 to 190.
  const std::vector<std::pair<int, int>> steps = {{0, 40},   {0, 70},   {0, 100},   {0, 130},   {0, 160},  {30, 160},
                                                  {60, 160}, {90, 160}, {120, 160}, {150, 160}, {150, 190}};
  // Steps are called by hand on a separate view, so the sequence does not depend on the clock or
  // on steps already taken by the visible spinner.
  for (const auto& expected : steps) {
    fresh->step();
    EXPECT_EQ(std::make_pair(fresh->rightSicircleStartAngle, fresh->rightSicircleEndAngle), expected);
  }
  // Left on for long, the angles stay small and the arc keeps its range.
  for (int i = 0; i < 100000; ++i) fresh->step();
  EXPECT_LT(fresh->rightSicircleStartAngle, 360);
  EXPECT_GE(fresh->rightSicircleEndAngle - fresh->rightSicircleStartAngle, 10);
  EXPECT_LE(fresh->rightSicircleEndAngle - fresh->rightSicircleStartAngle, 160);

  // A message has no spinner, so the HUD lets go of the circle. Its rotation and display link have
  // to end as well, or they would keep working for a view nobody sees.
  ZRProgressHUD::showWithStatus("Saved");
  world.settle();
  EXPECT_EQ(hud()->indicatorGradientCircleView(), nullptr);
  EXPECT_FALSE(circle->animating());
  EXPECT_TRUE(circle->layer()->animationKeys().empty());
  EXPECT_EQ(circle->displayLink(), nullptr);
}

TEST_F(ZRProgressHUDTest, SuccessAndErrorImagesAreTintedWithTheActivityColour) {
  const Color red{1, 0, 0, 1};
  ZRProgressHUD::setDefaultActivityColor(red);
  // Both functions need the same signature, or the type of this list could not be deduced.
  for (auto request : {ZRProgressHUD::showSucessWithStatus, ZRProgressHUD::showErrorWithStatus}) {
    request("Done");
    world.settle();
    auto image = hud()->imageView()->image();
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->isPlaceholder());
    int tinted = 0, other = 0;
    for (int y = 0; y < image->pixelHeight(); ++y) {
      for (int x = 0; x < image->pixelWidth(); ++x) {
        const auto p = image->pixel(x, y);
        // Fully transparent pixels are background. Partly transparent edges are counted, so their
        // colour must read as full red and not be scaled down by alpha.
        if (p.a == 0) continue;
        (p.r == 255 && p.g == 0 && p.b == 0 ? tinted : other)++;
      }
    }
    // Guards against a blank image, which would also have no pixel of another colour.
    EXPECT_GT(tinted, 50);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(hud()->imageShapeLayer()->strokeColor(), red);
  }
}

TEST_F(ZRProgressHUDTest, HostedSpinnerKindsTakeTheirTypeAndGiveWayToTheCircle) {
  ZRProgressHUD::setDefaultActivityType(5);
  ZRProgressHUD::showHUDWithStatus("Loading");
  world.settle();
  auto hosted = hud()->activityIndicatorView();
  ASSERT_NE(hosted, nullptr);
  // Type 5 of the HUD becomes type 4 of the hosted view, one less, as 0 in the HUD's numbering
  // selects the gradient circle.
  EXPECT_EQ(hosted->type(), 4);
  EXPECT_TRUE(hosted->isAnimating());
  EXPECT_EQ(hosted->frame().size, (platform::ui::Size{24, 24}));
  EXPECT_EQ(hud()->indicatorGradientCircleView(), nullptr);

  // The HUD stays up as a spinner with the same text; only the default type changes. The next
  // request must still exchange the indicator and stop the old one.
  ZRProgressHUD::setDefaultActivityType(0);
  ZRProgressHUD::showHUDWithStatus("Loading");
  world.settle();
  EXPECT_EQ(hud()->activityIndicatorView(), nullptr);
  EXPECT_FALSE(hosted->isAnimating());
  ASSERT_NE(hud()->indicatorGradientCircleView(), nullptr);
  EXPECT_TRUE(hud()->indicatorGradientCircleView()->animating());
  // Four constraints each for spinner and label. If those of the replaced indicator stayed behind,
  // the count would be higher.
  EXPECT_EQ(hud()->existingHudView()->constraints().size(), 8u) << "one spinner's four constraints and the label's";
}

TEST_F(ZRProgressHUDTest, ADismissalReleasesEveryViewItMade) {
  ZRProgressHUD::showSucessWithStatus("Done");
  world.settle();
  // Weak pointers, so that the list itself does not keep the views alive.
  std::vector<std::weak_ptr<platform::ui::View>> made = {hud()->existingOverlayView(), hud()->existingHudView(),
                                                         hud()->existingStatusLabel(), hud()->imageView()};
  // Swaps the image for a spinner, so the list ends up covering views dropped by a replacement as
  // well as by the dismissal.
  ZRProgressHUD::showHUDWithStatus("Loading");
  world.settle();
  made.push_back(hud()->indicatorGradientCircleView());
  ZRProgressHUD::dismiss();
  world.advance(1);
  // A view still held by a timer, an animation or a callback would not have expired.
  for (const auto& view : made) EXPECT_TRUE(view.expired());
  EXPECT_EQ(hud()->superview(), nullptr);
  EXPECT_EQ(hud()->fadeOutTimer(), nullptr);
  EXPECT_EQ(hud()->hudViewWidthConstraint(), nullptr);
  EXPECT_TRUE(hud()->constraints().empty());
}

// Uses no fixture, because its world would supply a key window.
TEST(ZRProgressHUDNoWindowTest, ShowsNothingWithoutAWindowAndTriesAgainLater) {
  // Windows an earlier test's pending work still holds are out of sight.
  for (const auto& left : platform::ui::Window::windows()) left->setHidden(true);
  ASSERT_EQ(platform::ui::Window::keyWindow(), nullptr);
  ZRProgressHUD::showHUDWithStatus("Loading");
  platform::runUntilIdle();
  // The request built the overlay but had nowhere to attach it, so it exists without a superview.
  EXPECT_EQ(ZRProgressHUD::sharedView()->existingOverlayView()->superview(), nullptr);

  auto window = platform::ui::Window::create();
  window->makeKeyAndVisible();
  // The next request looks for a window again and attaches the overlay that the first one could
  // not place.
  ZRProgressHUD::showWithStatus("Saved");
  platform::runUntilIdle();
  EXPECT_EQ(ZRProgressHUD::sharedView()->existingOverlayView()->superview(), window);
  EXPECT_EQ(ZRProgressHUD::sharedView()->window(), window);
  // The message would otherwise remain in the shared view, with its dismissal still to come, after
  // the test has ended.
  ZRProgressHUD::sharedView()->clearAll();
}

}  // namespace
