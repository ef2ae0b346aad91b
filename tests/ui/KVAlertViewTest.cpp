/*
 * Checks the alert's choice of box, its buttons, its text styling and above all the order and
 * timing of its callbacks. A recording delegate stamps each callback with the simulated time, so
 * the expected lists hold both what was reported and when. An alert is shown either in a window of
 * its own, by show(), or inside a given view, by showInView(), and taps must go to a driver for
 * the matching window. Callbacks come only as the test advances the world or taps a button, which
 * makes the instants exact.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "support/CallRecorder.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/style/KVAppColor.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// Writes every callback with the instant it came, relative to the start.
class Recorder : public KVAlertViewDelegate {
 public:
  // The start is taken when the fixture is built, so the stamps count from the beginning of the
  // test and not from each showing.
  explicit Recorder(const UiWorld& world) : world_(world), start_(world.now()) {}
  tarlin::test::CallRecorder events;
  // Optional hook that runs after the click has been noted, which lets a test call back into the
  // alert from inside its own callback.
  std::function<void(KVAlertView&, long)> onClicked;

  void alertViewClickedButtonAtIndex(KVAlertView& alert, long index) override {
    note("clicked " + std::to_string(index));
    if (onClicked) onClicked(alert, index);
  }
  void willPresentAlertView(KVAlertView&) override { note("will present"); }
  void didPresentAlertView(KVAlertView&) override { note("did present"); }
  void alertViewWillDismissWithButtonIndex(KVAlertView&, long index) override {
    note("will dismiss " + std::to_string(index));
  }
  void alertViewDidDismissWithButtonIndex(KVAlertView&, long index) override {
    note("did dismiss " + std::to_string(index));
  }

 private:
  // Writes the time with six decimals and a space, as in "0.191000 did present". Below ten seconds
  // that prefix is nine characters long, and a later test cuts it off by that length.
  void note(const std::string& what) {
    char at[16];
    std::snprintf(at, sizeof at, "%.6f", world_.now() - start_);
    events.add(std::string(at) + " " + what);
  }
  // Held by reference, so the world has to outlive the recorder. The fixture declares it first for
  // that reason.
  const UiWorld& world_;
  double start_;
};

class KVAlertViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(KVAlertView::registerInterfaceFiles().ok()); }
  // By default the alert has a cancel button and no other, the smallest form that can still be
  // answered.
  std::shared_ptr<KVAlertView> make(const std::string& title, const std::string& message,
                                    const std::string& cancel = "Cancel", const std::vector<std::string>& others = {}) {
    return KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(title, message, recorder, cancel,
                                                                                       others);
  }

  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>(world);
};

TEST_F(KVAlertViewTest, ChoosesTheBoxByItsTexts) {
  struct Case {
    const char* title;
    const char* message;
    bool titleBox;
    const char* shownMessage;
  };
  // The box with a title is used only when both texts are present. A single text, whether passed
  // as title or message, appears in the message label of the plain box.
  const Case cases[] = {
      {"Unbind", "Unbind this band?", true, "Unbind this band?"},
      {"Only a title", "", false, "Only a title"},
      {"", "Only a message", false, "Only a message"},
      {"", "", false, ""},  // no texts: the buttons alone still answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + std::string("/") + c.message);
    auto alert = make(c.title, c.message);
    // containerView points to whichever of the two boxes is in use, and the other one is hidden.
    EXPECT_EQ(alert->containerView == alert->messageWithTitleContainerView, c.titleBox);
    EXPECT_EQ(alert->messageWithTitleContainerView->isHidden(), !c.titleBox);
    EXPECT_EQ(alert->messageOnlyContainerView->isHidden(), c.titleBox);
    EXPECT_EQ(alert->labelMessage->text(), c.shownMessage);
    EXPECT_EQ(alert->labelTitle->text(), c.title);
    EXPECT_EQ(alert->containerView->layer()->cornerRadius(), 3);
    EXPECT_EQ(alert->containerViewCenterYConstraint->constant(), 0);
    EXPECT_EQ(alert->frame(), world.keyWindow()->bounds());
  }
  auto alert = make("", "");
  alert->show();
  world.advance(1);
  // show() gives the alert its own window, so the fixture's driver, bound to the application's
  // window, is not the one to use here.
  EXPECT_TRUE(UiDriver(alert->viewWindow()).tap(alert->buttonCancel));
  world.advance(1);
  // The tap comes at 1 second and the fade takes 0.127333, which gives 1.127333. A lone cancel
  // button reports index 0.
  EXPECT_EQ(recorder->events.last(), "1.127333 did dismiss 0");
}

TEST_F(KVAlertViewTest, ButtonsTitlesAndColours) {
  // Only the first of the other titles is kept, so three give a two-button alert.
  auto two = make("T", "M", "", {"Delete", "Ignored", "Also ignored"});
  EXPECT_EQ(two->numberOfButtons(), 2);
  EXPECT_EQ(two->otherButtonTitles(), std::vector<std::string>{"Delete"});
  EXPECT_EQ(two->buttonTitleAtIndex(0), "public_cancel") << "an empty cancel title is the localised one";
  EXPECT_EQ(two->buttonTitleAtIndex(1), "Delete");
  // Indexes outside 0 to numberOfButtons() - 1 give an empty optional, on both sides of the range.
  EXPECT_EQ(two->buttonTitleAtIndex(2), std::nullopt);
  EXPECT_EQ(two->buttonTitleAtIndex(-1), std::nullopt);
  EXPECT_EQ(two->buttonCancel->currentTitle(), "public_cancel");
  EXPECT_EQ(two->buttonFirstOther->currentTitle(), "Delete");
  // Beside another button, cancel is grey and the other one takes the alert colour. When cancel
  // stands alone, as below, it takes the alert colour itself.
  EXPECT_EQ(two->buttonCancel->titleColorForState(ControlState::normal), KVAppColor::kvLightGrayTextColor());
  EXPECT_EQ(two->buttonFirstOther->titleColorForState(ControlState::normal), KVAppColor::kvAlertViewTextColor());
  EXPECT_EQ(two->seperatorWidthConstraint->constant(), 0.5) << "one pixel of the 2x screen";
  EXPECT_EQ(two->messageWithTitleSeperatorHeightConstraint->constant(), 0.5);
  EXPECT_EQ(two->cancelButtonIndex(), 0);
  EXPECT_EQ(two->firstOtherButtonIndex(), 1);

  auto one = make("T", "M", "OK");
  EXPECT_EQ(one->numberOfButtons(), 1);
  // With one button, both the second button and the separator's constraint are null, so code that
  // uses them has to check first.
  EXPECT_EQ(one->buttonFirstOther, nullptr);
  EXPECT_EQ(one->buttonTitleAtIndex(1), std::nullopt);
  EXPECT_EQ(one->buttonCancel->titleColorForState(ControlState::normal), KVAppColor::kvAlertViewTextColor());
  EXPECT_EQ(one->seperatorWidthConstraint, nullptr);
}

TEST_F(KVAlertViewTest, OneLineIsPlainAndLongerTextIsStyled) {
  auto shortOne = make("", "Saved.");
  auto label = shortOne->labelMessage;
  EXPECT_FALSE(label->attributedText()) << "one line keeps the label's own look";
  const double oneLineBox = shortOne->containerView->frame().size.height;

  auto longOne = make("Permission",
                      "The application needs the location to record your route while you run, even "
                      "when the screen is off. Allow it in the settings.");
  label = longOne->labelMessage;
  ASSERT_TRUE(label->attributedText());
  // The styling is sampled at the first character: left-aligned grey text with a line spacing of
  // 6.
  auto attributes = label->attributedText()->attributesAt(0);
  ASSERT_TRUE(attributes.ok());
  EXPECT_EQ(attributes.value().paragraphStyle->lineSpacing, 6);
  EXPECT_EQ(attributes.value().paragraphStyle->alignment, platform::graphics::TextAlignment::left);
  EXPECT_EQ(attributes.value().foregroundColor, KVAppColor::kvLightGrayTextColor());
  EXPECT_GT(longOne->containerView->frame().size.height, oneLineBox) << "the box grows with the message";
  std::string endless;
  // 200 sentences of 31 characters make 6200, far more than fits on the screen.
  for (int i = 0; i < 200; ++i) endless += "The band could not be reached. ";
  auto tooLong = make("Sync", endless);
  // The label still holds the whole text; only the box is limited. It has to stay between 20 and
  // 647, so it can be at most 627 high.
  EXPECT_EQ(tooLong->labelMessage->text(), endless);
  const Rect box = tooLong->containerView->frame();
  EXPECT_GE(box.origin.y, 20);
  EXPECT_LE(box.origin.y + box.size.height, 667 - 20) << "a very long message is cut to keep the buttons on screen";
  tooLong->showInView(world.keyWindow());
  world.advance(1);
  // The tap succeeds only if the cancel button can really be reached below the long text.
  EXPECT_TRUE(driver.tap(tooLong->buttonCancel));
  world.advance(1);
  longOne->showInView(world.keyWindow());
  world.advance(1);
  UiDriver::keepRendering(driver.render(), "alert-two-texts");
}

TEST_F(KVAlertViewTest, ShowAndTapReportInOrderAtTheirInstants) {
  std::weak_ptr<KVAlertView> watch;
  auto appWindow = world.keyWindow();
  {
    auto alert = make("Unbind", "Unbind this band?", "Cancel", {"Unbind"});
    watch = alert;
    alert->show();
    ASSERT_NE(alert->viewWindow(), nullptr);
    EXPECT_EQ(alert->viewWindow()->windowLevel(), Window::kLevelAlert);
    EXPECT_TRUE(alert->viewWindow()->isKeyWindow());
    EXPECT_EQ(alert->viewWindow()->frame(), appWindow->frame());
    EXPECT_TRUE(alert->isVisible());
    const auto running = UiDriver::runningAnimations(*alert);
    EXPECT_EQ(running.size(), 2u);
  }
  // Stops just short of 0.191, when the alert reports that it is presented. The next 0.01 passes
  // that instant.
  world.advance(0.19);
  EXPECT_EQ(recorder->events.calls(), std::vector<std::string>{"0.000000 will present"});
  world.advance(0.01);
  UiDriver::keepRendering(UiDriver(watch.lock()->viewWindow()).render(), "alert-shown");
  EXPECT_TRUE(UiDriver(watch.lock()->viewWindow()).tap(watch.lock()->buttonFirstOther));
  watch.lock()->buttonFirstOtherTapped();  // a second tap while it fades
  // The first tap has already begun the dismissal, so neither this call nor the second tap may add
  // an event or change the index.
  watch.lock()->dismissWithClickedButtonIndexAnimated(0, true);
  world.advance(1);
  // At the moment of the tap, "will dismiss" comes before "clicked". "Did dismiss" waits for the
  // fade: 0.2 + 0.127333 = 0.327333.
  const std::vector<std::string> expected = {"0.000000 will present", "0.191000 did present", "0.200000 will dismiss 1",
                                             "0.200000 clicked 1", "0.327333 did dismiss 1"};
  EXPECT_EQ(recorder->events.calls(), expected);
  EXPECT_TRUE(watch.expired()) << "the alert and its window are released after the fade";
  EXPECT_EQ(Window::keyWindow(), appWindow) << "the application's window is key again";
}

TEST_F(KVAlertViewTest, ShowsInAViewAgainAfterADismissalAndIgnoresRepeats) {
  auto alert = make("", "Delete the record?", "No", {"Yes"});
  // Dismisses again from inside the click callback, with another index and no animation. The
  // dismissal is already under way by then, so the call must change nothing, and the count of five
  // events below proves it.
  recorder->onClicked = [](KVAlertView& a, long) { a.dismissWithClickedButtonIndexAnimated(1, false); };
  alert->dismissWithClickedButtonIndexAnimated(0, false);  // not visible: nothing
  // The second round shows that a dismissed alert can be used again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    recorder->events.clear();
    alert->showInView(world.keyWindow());
    alert->showInView(world.keyWindow());
    // show() on an alert that is already visible is ignored too: it stays in the view and gets no
    // window of its own.
    alert->show();
    EXPECT_EQ(alert->superview(), world.keyWindow());
    EXPECT_EQ(alert->viewWindow(), nullptr);
    world.advance(0.5);
    EXPECT_TRUE(driver.tap(alert->buttonCancel));
    world.advance(0.5);
    EXPECT_EQ(recorder->events.size(), 5u) << "will/did present, will dismiss, clicked, did dismiss";
    // Skips the nine characters of the time stamp, because the two rounds click at different
    // instants.
    EXPECT_EQ(recorder->events.calls().at(3).substr(9), "clicked 0");
    EXPECT_EQ(alert->superview(), nullptr);
    EXPECT_FALSE(alert->isVisible());
  }
}

TEST_F(KVAlertViewTest, WithoutItsInterfaceFilesTheAlertStillAnswers) {
  NibRegistry::shared().reset();
  auto alert = make("T", "M");
  // Unlike the action sheet, the alert is still created when its interface files are missing, only
  // without any content.
  EXPECT_EQ(alert->contentView, nullptr);
  alert->show();
  alert->dismissWithClickedButtonIndexAnimated(0, true);
  world.advance(1);
  // Although an animated dismissal was asked for, it completes at once, at the same instant as the
  // showing, so the delegate is not left waiting.
  EXPECT_EQ(recorder->events.last(), "0.000000 did dismiss 0");
}

}  // namespace
