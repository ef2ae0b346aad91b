/*
 * Drives alert views through showing, answering and dismissing on a simulated screen, and checks
 * callbacks, layout and pixels. Time moves when a test advances its UiWorld, so the present and
 * dismiss durations have to be stepped through before the matching "did" callback is expected. The
 * first test follows one alert through its whole life, the second compares button layouts, and the
 * third reads a rendered image.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "support/CallRecorder.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// Writes the callbacks into one list as text, so a single comparison covers which ones came, with
// which index, and in what order.
class Answers : public AlertViewDelegate {
 public:
  tarlin::test::CallRecorder events;
  void willPresentAlertView(AlertView&) override { events.add("willPresent"); }
  void didPresentAlertView(AlertView&) override { events.add("didPresent"); }
  void alertViewClickedButtonAtIndex(AlertView&, long i) override { events.add("clicked " + std::to_string(i)); }
  void alertViewWillDismissWithButtonIndex(AlertView&, long i) override {
    events.add("willDismiss " + std::to_string(i));
  }
  void alertViewDidDismissWithButtonIndex(AlertView&, long i) override {
    events.add("didDismiss " + std::to_string(i));
  }
};

TEST(AlertViewTest, AnswersOnceWithTheTappedIndexFromAWindowOfItsOwn) {
  UiWorld world;
  auto answers = std::make_shared<Answers>();
  auto alert = AlertView::create("Location", "Allow the run to follow you?", answers, "Cancel", {"Settings"});
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(1), "Settings");
  EXPECT_EQ(alert->buttonTitleAtIndex(2), std::nullopt);
  // The weak pointer watches the alert's lifetime without prolonging it, so the test can tell
  // whether showing keeps it alive and dismissal frees it.
  std::weak_ptr<AlertView> weak = alert;
  alert->show();
  alert.reset();
  auto shown = weak.lock();
  ASSERT_NE(shown, nullptr) << "a shown alert keeps itself";
  ASSERT_NE(shown->alertWindow(), nullptr);
  EXPECT_EQ(shown->alertWindow()->windowLevel(), Window::kLevelAlert);
  EXPECT_TRUE(shown->alertWindow()->isKeyWindow());
  EXPECT_EQ(Window::windows().back(), shown->alertWindow()) << "in front of the application's window";
  // Only the "will" callback has come, as show() runs before the clock has moved; the "did"
  // callback waits for the present duration.
  EXPECT_EQ(answers->events.calls(), (std::vector<std::string>{"willPresent"}));
  world.advance(AlertView::kPresentDuration);
  EXPECT_EQ(answers->events.last(), "didPresent");
  // Cancel on the left, the other button on the right.
  EXPECT_LT(shown->buttonAtIndex(0)->frame().minX(), shown->buttonAtIndex(1)->frame().minX());
  EXPECT_EQ(shown->buttonAtIndex(0)->frame().minY(), shown->buttonAtIndex(1)->frame().minY());

  UiDriver driver(world.keyWindow());
  ASSERT_TRUE(driver.answerAlert("Settings"));
  // The click is reported before the dismissal starts, and both carry index 1, the place of
  // "Settings" after the cancel button. "didDismiss" is still absent because the fade has not run.
  EXPECT_EQ(answers->events.calls(),
            (std::vector<std::string>{"willPresent", "didPresent", "clicked 1", "willDismiss 1"}));
  // The fading alert refuses touches; a button fired all the same reports nothing.
  shown->buttonAtIndex(0)->sendActionsForControlEvents(kTouchUpInside);
  EXPECT_EQ(answers->events.size(), 4u) << "a tap while it fades out reports nothing";
  world.advance(AlertView::kDismissDuration);
  EXPECT_EQ(answers->events.last(), "didDismiss 1");
  EXPECT_FALSE(shown->isVisible());
  EXPECT_TRUE(world.keyWindow()->isKeyWindow()) << "the application's window is key again";
  EXPECT_EQ(UiDriver::frontAlert(), nullptr);
  // This drops the test's last strong reference; if the alert still held itself, the weak pointer
  // would stay valid.
  shown.reset();
  EXPECT_TRUE(weak.expired()) << "and the alert lets go once dismissed";
}

TEST(AlertViewTest, ButtonsLineUpByTheirCount) {
  struct Case {
    const char* name;
    std::string cancel;
    std::vector<std::string> others;
    // Button indexes from the top, then per row the count side by side.
    std::vector<long> topToBottom;
    // When set, the loop checks the split at half the width instead of the stacking order, and
    // topToBottom merely names a button in the bottom row.
    bool sideBySide;
  };
  for (const auto& c : std::vector<Case>{{"cancel alone", "OK", {}, {0}, false},
                                         {"cancel and one", "Cancel", {"Go"}, {0}, true},
                                         {"cancel and two: cancel last", "Cancel", {"A", "B"}, {1, 2, 0}, false},
                                         {"no cancel", "", {"A", "B", "C"}, {0, 1, 2}, false}}) {
    UiWorld world;
    auto alert = AlertView::create("Title", "", {}, c.cancel, c.others);
    // An empty cancel title means no cancel button: the index is -1 and the other buttons then
    // count from 0.
    EXPECT_EQ(alert->cancelButtonIndex(), c.cancel.empty() ? -1 : 0) << c.name;
    alert->show();
    world.advance(AlertView::kPresentDuration);
    if (c.sideBySide) {
      EXPECT_EQ(alert->buttonAtIndex(1)->frame().minX(), AlertView::kWidth / 2) << c.name;
    } else {
      for (size_t i = 0; i < c.topToBottom.size(); ++i) {
        const auto button = alert->buttonAtIndex(c.topToBottom[i]);
        EXPECT_EQ(button->frame().size.width, AlertView::kWidth) << c.name;
        if (i > 0) {
          // Stacked buttons must touch: each starts exactly where the one above it ends. With
          // indexes {1, 2, 0}, button 2 starts at the bottom of 1, and cancel at the bottom of 2.
          EXPECT_EQ(button->frame().minY(), alert->buttonAtIndex(c.topToBottom[i - 1])->frame().maxY()) << c.name;
        }
      }
    }
    const Rect box = alert->boxView()->frame();
    EXPECT_EQ(box.midX(), world.keyWindow()->bounds().midX()) << c.name;
    // Button frames are in the box's coordinates and the box's frame is in the alert's, so the
    // button is converted before the bottoms are compared.
    EXPECT_EQ(
        box.maxY(),
        alert->boxView()->convertRectToView(alert->buttonAtIndex(c.topToBottom.back())->frame(), alert.get()).maxY())
        << c.name << ": the last button closes the box";
    auto console = platform::Console::capture();
    // The count of buttons is the first index past the end. It costs one console line and leaves
    // the alert up.
    alert->dismissWithClickedButtonIndexAnimated(alert->numberOfButtons(), false);
    EXPECT_EQ(console.lines().size(), 1u) << c.name;
    EXPECT_TRUE(alert->isVisible()) << c.name << ": an index out of range dismisses nothing";
    // Without animation the alert is gone at once, so the clock need not be advanced before the
    // check.
    alert->dismissWithClickedButtonIndexAnimated(0, false);
    EXPECT_FALSE(alert->isVisible()) << c.name;
  }
}

TEST(AlertViewTest, RendersOverADimmedScreen) {
  UiWorld world;
  world.keyWindow()->setBackgroundColor(Color::white());
  auto alert =
      AlertView::create("Mobile data", "Downloading the video uses mobile data. Go on?", {}, "Cancel", {"Continue"});
  alert->show();
  world.advance(AlertView::kPresentDuration);
  auto image = Renderer::imageOfScreen(2, world.now());
  ASSERT_TRUE(image.ok());
  UiDriver::keepRendering(image.value(), "alert-view-two-buttons");
  // The image is drawn at scale 2, so this pixel lies at point (5, 5), outside the box. White at
  // 60 % gives 255 * 0.6 = 153.
  EXPECT_EQ(image.value().pixel(10, 10), (platform::graphics::Rgba{153, 153, 153, 255})) << "white under 40 % black";
  const Rect box = alert->boxView()->frame();
  // Points are doubled to pixels, and 6 more pixels step 3 points inside the left edge at mid
  // height.
  const auto inside = image.value().pixel(int(box.minX() * 2 + 6), int(box.midY() * 2));
  EXPECT_GT(inside.r, 240) << "the box is white";
  auto texts = UiDriver::drawnTexts(*alert);
  EXPECT_EQ(texts, (std::vector<std::string>{"Mobile data", "Downloading the video uses mobile data. Go on?", "Cancel",
                                             "Continue"}));
  alert->dismissWithClickedButtonIndexAnimated(0, false);
}

}  // namespace
