/*
 * Checks how windows order themselves, swap root controllers, end text input and run layout, and
 * how the view queries and the main-thread checks report trouble. Each test that touches views
 * builds its own UiWorld, which supplies the key window and, through settle(), the layout and
 * display passes. Several tests hold their own shared pointers to views and windows, so what they
 * observe comes from the tree changing and not from objects being destroyed.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/ui/UiQuery.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiQuery;

TEST(WindowTest, WindowsAreListedByLevelThenByWhenTheyWereShown) {
  tarlin::test::UiWorld world;
  auto main = world.keyWindow();
  auto alert = Window::create();
  alert->setWindowLevel(Window::kLevelAlert);
  auto second = Window::create();
  EXPECT_TRUE(second->isHidden()) << "windows start hidden";
  // The level sorts before the order of showing: second was created after alert, yet stands before
  // it. The last entry is the frontmost window.
  EXPECT_EQ(Window::windows(), (std::vector<std::shared_ptr<Window>>{main, second, alert}));
  // Among windows of one level the one shown last moves to the end of that level, so main passes
  // second but stays behind alert.
  main->makeKeyAndVisible();
  EXPECT_EQ(Window::windows(), (std::vector<std::shared_ptr<Window>>{second, main, alert}))
      << "shown again: in front of its level";
  second->makeKeyWindow();
  EXPECT_TRUE(second->isKeyWindow());
  EXPECT_FALSE(main->isKeyWindow());
  EXPECT_EQ(Window::keyWindow(), second);
  std::weak_ptr<Window> weak = second;
  // This drops the last strong reference, since the earlier lists were temporaries. The key window
  // goes with it, and no other window takes its place.
  second.reset();
  EXPECT_TRUE(weak.expired()) << "the list holds windows weakly";
  EXPECT_EQ(Window::windows().size(), 2u);
  EXPECT_EQ(Window::keyWindow(), nullptr);
}

// A launch screen that routes as soon as its view loads, as the splash does.
class RoutingAtLoad : public ViewController {
 public:
  RoutingAtLoad(std::weak_ptr<Window> window, std::shared_ptr<ViewController> next)
      : window_(std::move(window)), next_(std::move(next)) {}

 protected:
  // Runs inside the outer setRootViewController call that made this view load, so the window's
  // root changes while it is still being set. If the window is already gone, lock() gives null and
  // nothing is routed.
  void viewDidLoad() override {
    if (auto window = window_.lock()) window->setRootViewController(next_);
  }

 private:
  std::weak_ptr<Window> window_;
  std::shared_ptr<ViewController> next_;
};

TEST(WindowTest, ARootSetWhileTheFormerRootsViewLoadsWinsAndLeavesNoStaleView) {
  // Both states are tried because the root may be set before or after the window is on the screen,
  // and the nested change has to win in either.
  for (const bool shown : {false, true}) {
    tarlin::test::UiWorld world;
    auto window = Window::create();
    if (shown) window->makeKeyAndVisible();
    auto next = ViewController::create();
    auto launch = std::make_shared<RoutingAtLoad>(window, next);
    window->setRootViewController(launch);
    EXPECT_EQ(window->rootViewController(), next) << shown;
    ASSERT_EQ(window->subviews().size(), 1u) << "only the last root's view, not the launch screen's; shown " << shown;
    EXPECT_EQ(window->subviews()[0], next->view());
    if (shown) {
      // A stale view over the root would take every touch.
      auto hit = window->hitTest({10, 10});
      ASSERT_NE(hit, nullptr);
      EXPECT_TRUE(hit->isDescendantOf(*next->view()));
    }
  }
}

TEST(WindowTest, ATextFieldThatLeavesTheWindowGivesUpTheKeyboard) {
  tarlin::test::UiWorld world;
  auto form = ViewController::create();
  auto field = TextField::create(Rect::make(10, 10, 200, 40));
  form->view()->addSubview(field);
  world.keyWindow()->setRootViewController(form);
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_EQ(TextInput::current(), field.get());

  // A sign-in that routes on: the form's root gives way to the next screen.
  world.keyWindow()->setRootViewController(ViewController::create());
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(TextInput::current(), nullptr);
}

TEST(WindowTest, TheTurnEndPassesLayOutAndDisplayOnlyWindowTrees) {
  tarlin::test::UiWorld world;
  // The override counts passes and does nothing else; the inherited constructors let make_shared
  // take a frame.
  struct Counting : View {
    int layouts = 0;
    using View::View;
    void layoutSubviews() override { ++layouts; }
  };
  auto inWindow = std::make_shared<Counting>(Rect::make(0, 0, 10, 10));
  auto outside = std::make_shared<Counting>(Rect::make(0, 0, 10, 10));
  world.keyWindow()->addSubview(inWindow);
  world.settle();
  EXPECT_EQ(inWindow->layouts, 1);
  EXPECT_EQ(outside->layouts, 0) << "a view outside every window waits";
  EXPECT_EQ(inWindow->displayCount(), 1);
  inWindow->setNeedsLayout();
  inWindow->setNeedsLayout();
  world.settle();
  EXPECT_EQ(inWindow->layouts, 2) << "marks gather into one pass";
  // The origin changes and the size stays 10 by 10, so the count must stay at 2; the next frame is
  // 20 wide and does bring a pass.
  inWindow->setFrame(Rect::make(5, 5, 10, 10));
  world.settle();
  EXPECT_EQ(inWindow->layouts, 2) << "moving without resizing needs no layout";
  inWindow->setFrame(Rect::make(5, 5, 20, 10));
  world.settle();
  EXPECT_EQ(inWindow->layouts, 3);
  // One display from the first pass and one from the resize: neither the layout marks nor the move
  // caused a redraw.
  EXPECT_EQ(inWindow->displayCount(), 2) << "resizing redraws";
}

TEST(WindowTest, QueriesFindOneViewOrFailWithTheTree) {
  tarlin::test::UiWorld world;
  auto window = world.keyWindow();
  auto save = Button::create(Rect::make(0, 0, 80, 40));
  save->setTitle("Save", ControlState::normal);
  save->setTag(7);
  auto panel = View::create(Rect::make(0, 100, 100, 100));
  panel->setAccessibilityIdentifier("panel");
  auto caption = Label::create(Rect::make(0, 0, 100, 20));
  caption->setText("Save");
  // Placed at x 1000, beyond the window's right edge, so it is in the tree but not visible.
  auto offscreen = Label::create(Rect::make(1000, 0, 100, 20));
  offscreen->setText("Far");
  window->addSubview(save);
  window->addSubview(panel);
  panel->addSubview(caption);
  window->addSubview(offscreen);

  EXPECT_EQ(UiQuery(window).tag(7).one<Button>(), save);
  EXPECT_EQ(UiQuery(window).text("Save").within(panel).one<Label>(), caption);
  EXPECT_EQ(UiQuery(window).kindOf("Control").all().size(), 1u) << "kind of: a button is a control";
  EXPECT_EQ(UiQuery(window).text("Save").all().size(), 3u) << "the button, its title label and the caption";
  EXPECT_TRUE(UiQuery(window).text("Far").visibleOnly().all().empty());
  panel->setHidden(true);
  EXPECT_TRUE(UiQuery(window).identifier("panel").visibleOnly().all().empty());
  // The three labels are the button's title label, the caption and the far one. The caption counts
  // although its panel is now hidden, because this query does not ask for visible views.
  EXPECT_NONFATAL_FAILURE(UiQuery(window).kindOf("Label").one(), "found 3");
  // The macro passes when the query reports exactly one non-fatal failure containing this text.
  // The panel's line shows that the message carries the whole tree, hidden views included.
  EXPECT_NONFATAL_FAILURE(UiQuery(window).identifier("missing").one(), "View {{0, 100}, {100 x 100}} id=\"panel\"");
  // Tag 7 matches one view, so the failure is about its type and not about the number found.
  EXPECT_NONFATAL_FAILURE(UiQuery(window).tag(7).one<Label>(), "is a Button");
}

TEST(WindowTest, UiObjectsBelongToTheMainThread) {
#ifdef NDEBUG
  GTEST_SKIP() << "only debug builds check";
#else
  // A death test runs its statement in a child process, so the abort ends that process and the
  // test goes on.
  EXPECT_DEATH(std::thread([] { View::create(); }).join(), "View used off the main thread");
  EXPECT_DEATH(std::thread([] { Layer::create(); }).join(), "Layer used off the main thread");
  // Every call on a view or a layer made on the main thread, named.
  struct Case {
    std::function<void(View&, Label&)> call;
    const char* message;
  };
  // The expected name is that of the first check reached, which can lie deeper than the call:
  // frame() is caught in the layer, and setText() when it marks the view for display.
  const std::vector<Case> cases = {
      {[](View& v, Label&) { v.setFrame(Rect::make(0, 0, 1, 1)); }, "View::setFrame used off the main thread"},
      {[](View& v, Label&) { (void)v.subviews(); }, "View::subviews used off the main thread"},
      {[](View& v, Label&) { v.setHidden(true); }, "View::setHidden used off the main thread"},
      {[](View& v, Label&) { (void)v.frame(); }, "Layer::frame used off the main thread"},
      {[](View& v, Label&) { v.layer()->setOpacity(0.5); }, "Layer::setOpacity used off the main thread"},
      {[](View&, Label& l) { l.setText("late"); }, "View::setNeedsDisplay used off the main thread"},
  };
  // Made on the main thread, so creating them passes and the call on the other thread is what
  // dies. Changes made in the child process do not reach these objects.
  auto view = View::create();
  auto label = Label::create();
  for (const auto& c : cases) {
    EXPECT_DEATH(std::thread([&] { c.call(*view, *label); }).join(), c.message);
  }
#endif
}

}  // namespace
