/*
 * Drives the captcha dialog on a simulated screen and checks what its delegate hears, what the
 * user sees and where the box stands. Most tests go through open(), which builds the dialog, wires
 * the delegate and the change-image action, shows it and lets half a second pass. Owner writes
 * each callback into lines as text, so one vector comparison checks both the content and the order
 * of events. Animations and posted work need the world's clock, so a test advances it after an
 * action and before looking at the result.
 */
#include "screens/partner/ZRRVRegisterCodeView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "screens/partner/PartnerScreens.h"
#include "support/ui/ScreenWorld.h"

namespace {

using platform::ui::Button;
using platform::ui::TextField;
using tarlin::test::ScreenWorld;
using Lines = std::vector<std::string>;
using Dialog = ZRRVRegisterCodeView;

// Records callbacks as readable entries. A full run reads "shown", "code x7Kp", "dismissed", so a
// missing, doubled or misplaced call changes the vector.
class Owner : public ZRRVRegisterCodeViewDelegate {
 public:
  void registerCodeViewDidShow(ZRRVRegisterCodeView&) override { lines.push_back("shown"); }
  void registerCodeViewDidDismiss(ZRRVRegisterCodeView&) override { lines.push_back("dismissed"); }
  void registerCodeViewConfirmWithCode(ZRRVRegisterCodeView&, const std::string& code) override {
    lines.push_back("code " + code);
  }
  void reload() { lines.push_back("reload"); }
  Lines lines;
};

// Overrides nothing, so it compiles only because the delegate's methods all have default bodies.
class Silent : public ZRRVRegisterCodeViewDelegate {};

class ZRRVRegisterCodeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screens::partner::registerPartnerScreens().ok());
    world.setRoot(platform::ui::ViewController::create());
  }
  // Only an Owner gets the change-image action; for another delegate the cast gives null and the
  // dialog runs without one. The returned pointer keeps the dialog alive after it leaves the
  // screen, which lets a test still ask for its superview.
  std::shared_ptr<Dialog> open(std::shared_ptr<ZRRVRegisterCodeViewDelegate> delegate) {
    auto dialog = Dialog::registerCodeView();
    dialog->delegate = delegate;
    if (auto owner = std::dynamic_pointer_cast<Owner>(delegate)) {
      // The lambda captures a weak pointer so that the stored action does not itself keep the
      // owner alive.
      std::weak_ptr<Owner> weak = owner;
      dialog->addTargetChangeImageAction(owner, [weak] {
        if (auto o = weak.lock()) o->reload();
      });
    }
    dialog->show();
    world.advance(0.5);
    return dialog;
  }
  ScreenWorld world;
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

TEST_F(ZRRVRegisterCodeViewTest, ConfirmHandsTheCodeOverAndCloses) {
  auto dialog = open(owner);
  EXPECT_EQ(owner->lines, Lines{"shown"});
  EXPECT_EQ(dialog->alpha(), 1);
  EXPECT_EQ(world.one<platform::ui::Label>(Dialog::kTitleLabelId)->text(), "请输入验证码");
  auto confirm = world.one<Button>(Dialog::kConfirmButtonId);
  EXPECT_EQ(confirm->currentTitle(), "确定");
  EXPECT_FALSE(confirm->isEnabled());
  EXPECT_TRUE(dialog->codeTextField.lock()->isEditing()) << "the keyboard opens";
  ASSERT_TRUE(world.driver().type(" "));
  EXPECT_EQ(dialog->codeTextField.lock()->text(), "") << "a blank is refused";
  ASSERT_TRUE(world.driver().type("x7"));
  EXPECT_TRUE(confirm->isEnabled());
  ASSERT_TRUE(world.driver().clear());
  EXPECT_FALSE(confirm->isEnabled());
  ASSERT_TRUE(world.driver().type("x7Kp"));
  // Lets the pending edits settle before the tap, so the button is pressed in its final state.
  world.advance(0.5);
  ASSERT_TRUE(world.driver().tap(confirm));
  world.advance(0.5);
  // The code has to arrive before the dismissal, so the delegate can act on it while the dialog is
  // still closing.
  EXPECT_EQ(owner->lines, (Lines{"shown", "code x7Kp", "dismissed"}));
  EXPECT_FALSE(dialog->superview());
}

TEST_F(ZRRVRegisterCodeViewTest, AShownDialogLivesOnTheScreenItsOwnerKeepsItWeakly) {
  std::weak_ptr<Dialog> weak;
  {
    auto dialog = Dialog::registerCodeView();
    dialog->delegate = owner;
    weak = dialog;
    dialog->show();
  }
  world.advance(0.5);
  // The local pointer is gone by now, so a successful lock proves that the screen holds the
  // dialog.
  ASSERT_TRUE(weak.lock());
  EXPECT_TRUE(weak.lock()->superview());
  EXPECT_EQ(owner->lines, Lines{"shown"});
  weak.lock()->dismiss();
  world.advance(0.5);
  EXPECT_FALSE(weak.lock()) << "gone once dismissed";
}

TEST_F(ZRRVRegisterCodeViewTest, ATapOutsideTheBoxClosesWithoutACode) {
  auto dialog = open(owner);
  world.driver().tapAt({20, 20});
  world.advance(0.5);
  EXPECT_EQ(owner->lines, (Lines{"shown", "dismissed"}));
  EXPECT_FALSE(dialog->superview());

  // A delegate that answers nothing still gets a working dialog.
  auto silent = open(std::make_shared<Silent>());
  ASSERT_TRUE(world.driver().type("1"));
  silent->confirmButtonAction();
  world.advance(0.5);
  EXPECT_FALSE(silent->superview());
}

TEST_F(ZRRVRegisterCodeViewTest, ImagesAndErrorsArriveFromAnyThread) {
  auto dialog = open(owner);
  auto picture = std::make_shared<const platform::graphics::Image>(
      platform::graphics::Image::filled(platform::ui::Color::black(), {100, 40}).value());
  std::thread loader([dialog, picture] {
    dialog->updateImage(picture);
    dialog->displayErrorText("您输入的验证码有误");
  });
  // Both calls have been made once the thread is joined; advancing the clock then gives the main
  // side time to apply them.
  loader.join();
  world.advance(0.5);
  EXPECT_EQ(dialog->codeImageView.lock()->image(), picture);
  auto error = dialog->errorTipLabel.lock();
  EXPECT_EQ(error->text(), "您输入的验证码有误");
  EXPECT_EQ(error->alpha(), 1);
  ASSERT_TRUE(world.driver().type("a"));
  EXPECT_EQ(error->alpha(), 0) << "the next edit hides it";

  ASSERT_TRUE(world.driver().tap(dialog->codeImageView.lock()));
  EXPECT_EQ(owner->lines.back(), "reload");
}

TEST_F(ZRRVRegisterCodeViewTest, TheBoxMeetsTheKeyboardAndReturnsAboveTheCentre) {
  auto dialog = open(owner);
  auto box = dialog->codeView.lock();
  // The box rests 20 points above the centre: (667 - 220) / 2 - 20 = 203.5, which puts its bottom
  // at 423.5.
  const double resting = (667 - box->frame().size.height) / 2 - 20;
  EXPECT_EQ(box->frame().origin.y, resting);
  // The 4.7-inch keyboard (top 451) leaves the 220-point box in place.
  EXPECT_EQ(box->frame().maxY(), 203.5 + 220);
  dialog->keyboardWillChangeFrameNotification(platform::ui::Rect::make(0, 300, 375, 367));
  world.advance(0.5);
  EXPECT_EQ(box->frame().maxY(), 300) << "a taller keyboard lifts the box to its top";
  // The constraint moves by the overlap alone: 300 - 423.5 = -123.5, added to the resting -20,
  // gives -143.5.
  EXPECT_EQ(dialog->codeViewVerticalConstraint.lock()->constant(), -20 + (300 - 423.5));
  // A keyboard whose top is at 667 lies just below the screen, which is how hiding is reported.
  dialog->keyboardWillChangeFrameNotification(platform::ui::Rect::make(0, 667, 375, 216));
  world.advance(0.5);
  EXPECT_EQ(box->frame().origin.y, resting);
  EXPECT_EQ(dialog->codeViewVerticalConstraint.lock()->constant(), -20);
}

}  // namespace
