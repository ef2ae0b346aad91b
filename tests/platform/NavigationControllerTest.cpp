/*
 * Drives a navigation controller through pushes, pops, stack replacements, edge swipes and its
 * bar, and compares what happened with an exact list of callbacks. The controllers on the stack
 * write their lifecycle calls into one shared log, which the fixture clears once a starting stack
 * is on screen, so a test sees the effects of its own action. Animated changes finish when the
 * test world's clock is advanced, and checks are made both during and after a transition.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "support/ui/RecordingController.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiQuery.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::CallbackLog;
using tarlin::test::RecordingController;
using tarlin::test::UiDriver;
using Names = std::vector<std::string>;

struct NavigationControllerTest : ::testing::Test {
  // Declared before the driver, which takes the world's key window while it is being built.
  tarlin::test::UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<CallbackLog> log = std::make_shared<CallbackLog>();
  // Holds a strong reference to each controller by name. A test that wants to see one released has
  // to erase it here first.
  std::map<std::string, std::shared_ptr<RecordingController>> made;
  std::shared_ptr<NavigationController> navigation;

  // The same name gives the same controller until its entry is erased, so tests can refer to
  // controllers by letter and compare them by identity.
  std::shared_ptr<RecordingController> vc(const std::string& name) {
    auto& slot = made[name];
    if (!slot) slot = RecordingController::make(name, log);
    return slot;
  }
  // A shown navigation controller with the named stack, log cleared.
  void show(const Names& names) {
    navigation = NavigationController::withRootViewController(vc(names.front()));
    std::vector<std::shared_ptr<ViewController>> stack;
    for (const auto& n : names) stack.push_back(vc(n));
    // The front name was already used for the root, and vc() returns that same object again, so
    // the stack contains it once.
    navigation->setViewControllers(stack, false);
    world.keyWindow()->setRootViewController(navigation);
    // Lets the first appearance finish before the log is cleared; its callbacks would otherwise
    // mix with those of the test.
    world.settle();
    log->clear();
  }
  CallbackLog take() {
    CallbackLog taken = *log;
    log->clear();
    return taken;
  }
  // The views of the stack's controllers that are in the container.
  Names viewsShown() const {
    Names shown;
    for (const auto& c : navigation->viewControllers()) {
      // The loaded check comes first, so a controller without a view is not asked for one.
      if (c->isViewLoaded() && c->view()->window()) shown.emplace_back(c->className());
    }
    return shown;
  }
};

// Every path that changes the stack, shown and animated or not: the
// callbacks in order, the stack after and the one view left on screen.
TEST_F(NavigationControllerTest, EveryStackChangeRunsItsCallbacksInOrder) {
  struct Case {
    const char* name;
    Names before;
    // Gets the fixture passed in, because the table is built once and run for both animated and
    // plain changes.
    std::function<void(NavigationControllerTest&, bool animated)> act;
    Names after;
    CallbackLog expected;
  };
  // A freshly shown stack has loaded the view of its top alone, which is why a lower controller
  // logs a load when it is uncovered. Controllers that were covered come and go without appearance
  // callbacks.
  const std::vector<Case> cases = {
      {"push",
       {"R"},
       [](auto& t, bool a) { t.navigation->pushViewController(t.vc("B"), a); },
       {"R", "B"},
       {"B.willMove", "B.load", "R.willDisappear", "B.willAppear", "R.didDisappear", "B.didAppear", "B.didMove"}},
      {"pop",
       {"R", "A"},
       [](auto& t, bool a) { EXPECT_EQ(t.navigation->popViewControllerAnimated(a), t.vc("A")); },
       {"R"},
       {"A.willMove(null)", "R.load", "A.willDisappear", "R.willAppear", "A.didDisappear", "A.didMove(null)",
        "R.didAppear"}},
      {"pop to",
       {"R", "A", "B", "C"},
       [](auto& t, bool a) {
         // The removed controllers are returned from the bottom up, B before C. They are told of
         // the coming move in that order too, but of the completed move from the top down.
         EXPECT_EQ(t.navigation->popToViewController(t.vc("A"), a),
                   (std::vector<std::shared_ptr<ViewController>>{t.vc("B"), t.vc("C")}));
       },
       {"R", "A"},
       {"B.willMove(null)", "C.willMove(null)", "A.load", "C.willDisappear", "A.willAppear", "C.didDisappear",
        "C.didMove(null)", "B.didMove(null)", "A.didAppear"}},
      {"pop to root",
       {"R", "A", "B"},
       [](auto& t, bool a) { EXPECT_EQ(t.navigation->popToRootViewControllerAnimated(a).size(), 2u); },
       {"R"},
       {"A.willMove(null)", "B.willMove(null)", "R.load", "B.willDisappear", "R.willAppear", "B.didDisappear",
        "B.didMove(null)", "A.didMove(null)", "R.didAppear"}},
      {"set stack with a new top",
       {"R", "A"},
       [](auto& t, bool a) {
         // R is in both stacks and hears nothing. The new top is told of its move before its view
         // loads, and its didMove closes the list.
         t.navigation->setViewControllers({t.vc("R"), t.vc("X")}, a);
       },
       {"R", "X"},
       {"A.willMove(null)", "X.willMove", "X.load", "A.willDisappear", "X.willAppear", "A.didDisappear",
        "A.didMove(null)", "X.didAppear", "X.didMove"}},
      {"set stack with an old controller on top",
       {"R", "A", "B"},
       [](auto& t, bool a) {
         // A and R merely change places, so neither gets a move callback. B is the one that
         // leaves, and R appears in its place.
         t.navigation->setViewControllers({t.vc("A"), t.vc("R")}, a);
       },
       {"A", "R"},
       {"B.willMove(null)", "R.load", "B.willDisappear", "R.willAppear", "B.didDisappear", "B.didMove(null)",
        "R.didAppear"}},
      {"set stack keeping the top",
       {"R", "A", "B"},
       [](auto& t, bool a) {
         // B stays on top, so no view appears or disappears and there is no transition to wait
         // for, even when animation was asked for.
         t.navigation->setViewControllers({t.vc("X"), t.vc("B")}, a);
       },
       {"X", "B"},
       {"R.willMove(null)", "A.willMove(null)", "X.willMove", "R.didMove(null)", "A.didMove(null)", "X.didMove"}},
  };
  for (bool animated : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (animated ? ", animated" : ""));
      // Fresh controllers for each case: a view loaded in an earlier case would not log its load
      // again.
      made.clear();
      show(c.before);
      c.act(*this, animated);
      // A transition runs just when the top changes. Without one the clock is left alone, and the
      // checks below must hold at once.
      if (animated && c.before.back() != c.after.back()) {
        EXPECT_TRUE(navigation->isTransitioning());
        world.advance(ViewController::kDefaultTransitionDuration);
      }
      EXPECT_FALSE(navigation->isTransitioning());
      EXPECT_EQ(take(), c.expected);
      EXPECT_EQ(UiDriver::stackOf(*navigation), c.after);
      EXPECT_EQ(viewsShown(), Names{c.after.back()});
      // Whatever the transition did to the frame, the top view must end up filling the container.
      EXPECT_EQ(navigation->topViewController()->view()->frame(), navigation->view()->bounds());
      for (const auto& c2 : navigation->viewControllers()) EXPECT_EQ(c2->navigationController(), navigation);
    }
  }
}

TEST_F(NavigationControllerTest, PoppedControllersAreReleased) {
  show({"R", "A", "B"});
  std::weak_ptr<ViewController> a = vc("A"), b = vc("B");
  // Gives up the fixture's references, so the stack is what keeps A and B alive until they are
  // popped.
  made.erase("A");
  made.erase("B");
  navigation->popToRootViewControllerAnimated(true);
  // The transition still needs the outgoing controller, so its release is checked after the end.
  world.advance(ViewController::kDefaultTransitionDuration);
  EXPECT_TRUE(a.expired());
  EXPECT_TRUE(b.expired());
  EXPECT_EQ(navigation->childViewControllers().size(), 1u);
}

TEST_F(NavigationControllerTest, AStackChangedOffScreenShowsItsTopWhenItAppears) {
  navigation = NavigationController::withRootViewController(vc("R"));
  // Animation is asked for, but with nothing on screen the change takes effect at once.
  navigation->pushViewController(vc("A"), true);
  EXPECT_FALSE(navigation->isTransitioning());
  EXPECT_EQ(take(), (CallbackLog{"R.willMove", "R.didMove", "A.willMove", "A.didMove"}))
      << "no view is loaded, no appearance";
  world.keyWindow()->setRootViewController(navigation);
  // R is covered before anything is shown, so its view is not loaded and it does not appear at
  // all.
  EXPECT_EQ(take(), (CallbackLog{"A.load", "A.willAppear", "A.didAppear"}));
  EXPECT_EQ(viewsShown(), Names{"A"});
}

TEST_F(NavigationControllerTest, BadStackChangesWriteAConsoleLineAndChangeNothing) {
  show({"R", "A"});
  auto console = platform::Console::capture();
  // Already on the stack, so it is refused, as are a null controller, a target that is not on the
  // stack, an empty stack and a stack with a repeated controller.
  navigation->pushViewController(vc("A"), false);
  navigation->pushViewController(nullptr, false);
  EXPECT_EQ(navigation->popToViewController(vc("stranger"), true).size(), 0u);
  navigation->setViewControllers({}, false);
  navigation->setViewControllers({vc("R"), vc("R")}, false);
  // A valid push. It is here to have a transition running while the next two calls are made.
  navigation->pushViewController(vc("B"), true);
  navigation->pushViewController(vc("C"), true);  // during the transition
  EXPECT_EQ(navigation->popViewControllerAnimated(true), nullptr);
  world.advance(ViewController::kDefaultTransitionDuration);
  navigation->popToRootViewControllerAnimated(false);
  EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr) << "the root stays";
  EXPECT_EQ(navigation->popToRootViewControllerAnimated(false).size(), 0u) << "at the root: nothing, quietly";
  // Five refusals before the push of B, two during its transition and one for popping the root.
  // Popping to the root while already there writes no line.
  EXPECT_EQ(console.lines().size(), 8u) << console.text();
  EXPECT_EQ(UiDriver::stackOf(*navigation), Names{"R"});
}

TEST_F(NavigationControllerTest, TheDelegateGivesAnAnimatorPerOperationAndHearsEachShow) {
  struct Slide : AnimatedTransitioning {
    double duration;
    explicit Slide(double d) : duration(d) {}
    double transitionDuration(const TransitionContext&) const override { return duration; }
    void animateTransition(const std::shared_ptr<TransitionContext>& context) override {
      auto to = context->viewForKey(TransitionContext::Key::to);
      context->containerView()->addSubview(to);
      // The context supplies the frame at which the incoming view has to end. It is set at once,
      // as this animator changes the opacity alone.
      to->setFrame(context->finalFrameForViewController(*context->viewControllerForKey(TransitionContext::Key::to)));
      to->setAlpha(0);
      // Reporting completion is what ends the transition, so it belongs in the completion block.
      // That block holds the context by value, because it runs after this function has returned.
      View::animate(
          duration, [&] { to->setAlpha(1); }, [context](bool) { context->completeTransition(true); });
    }
  };
  struct Delegate : NavigationControllerDelegate {
    std::shared_ptr<CallbackLog> log;
    void navigationControllerWillShowViewControllerAnimated(NavigationController&,
                                                            const std::shared_ptr<ViewController>& shown,
                                                            bool animated) override {
      log->push_back(std::string("willShow ") + shown->className() + (animated ? " animated" : ""));
    }
    void navigationControllerDidShowViewControllerAnimated(NavigationController&,
                                                           const std::shared_ptr<ViewController>& shown,
                                                           bool) override {
      log->push_back(std::string("didShow ") + shown->className());
    }
    std::shared_ptr<AnimatedTransitioning>
    navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        NavigationController&, NavigationControllerOperation operation, const std::shared_ptr<ViewController>& from,
        const std::shared_ptr<ViewController>& to) override {
      log->push_back(std::string(operation == NavigationControllerOperation::push ? "push " : "pop ") +
                     from->className() + ">" + to->className());
      // Null leaves the pop to the built-in animation, which is why the pop below is over after
      // the default duration.
      return operation == NavigationControllerOperation::push ? std::make_shared<Slide>(2) : nullptr;
    }
  };
  show({"R"});
  auto delegate = std::make_shared<Delegate>();
  delegate->log = log;
  navigation->delegate = delegate;
  navigation->pushViewController(vc("A"), true);
  // 1.9 seconds is just short of the animator's 2, and another 0.2 goes just past it.
  world.advance(1.9);
  EXPECT_TRUE(navigation->isTransitioning()) << "the delegate's animator takes 2 s";
  world.advance(0.2);
  EXPECT_FALSE(navigation->isTransitioning());
  navigation->popViewControllerAnimated(true);
  world.advance(ViewController::kDefaultTransitionDuration);
  // willShow is heard before the animator is asked for, and didShow comes when the transition has
  // ended.
  const CallbackLog expected = {"willShow A animated", "push R>A", "didShow A",
                                "willShow R animated", "pop A>R",  "didShow R"};
  CallbackLog heard;
  for (const auto& e : *log) {
    // The controllers write to the same log with a dot in their entries, as in A.willAppear. The
    // delegate's entries have none, so this keeps the delegate's alone.
    if (e.find('.') == std::string::npos) heard.push_back(e);
  }
  EXPECT_EQ(heard, expected);
}

TEST_F(NavigationControllerTest, AnEdgeSwipePastHalfTheWidthPopsAndAShortOneIsCancelled) {
  show({"R", "A"});
  std::weak_ptr<ViewController> weakA = vc("A");
  driver.edgeSwipeBack(0.3);
  // A cancelled swipe runs the appearance callbacks back again: R goes, A returns, and didMove
  // with a parent takes back the announced removal.
  EXPECT_EQ(take(), (CallbackLog{"A.willMove(null)", "R.load", "A.willDisappear", "R.willAppear", "R.willDisappear",
                                 "R.didDisappear", "A.willAppear", "A.didAppear", "A.didMove"}));
  EXPECT_EQ(UiDriver::stackOf(*navigation), (Names{"R", "A"}));
  EXPECT_EQ(viewsShown(), Names{"A"});
  EXPECT_EQ(vc("A")->view()->frame(), navigation->view()->bounds()) << "back in place";

  // From here the stack and the swipe are what could hold A, so the check on the weak pointer
  // means something.
  made.erase("A");
  driver.edgeSwipeBack(0.7);
  // No load for R this time, since the cancelled swipe has loaded its view already.
  EXPECT_EQ(take(), (CallbackLog{"A.willMove(null)", "A.willDisappear", "R.willAppear", "A.didDisappear",
                                 "A.didMove(null)", "R.didAppear"}));
  EXPECT_EQ(UiDriver::stackOf(*navigation), Names{"R"});
  EXPECT_TRUE(weakA.expired()) << "nothing of the gesture or its context keeps the popped controller";

  driver.edgeSwipeBack(0.7);
  EXPECT_EQ(take(), CallbackLog{}) << "the root is never swiped away";
}

TEST_F(NavigationControllerTest, TheSwipeBackAsksTheRecognisersDelegate) {
  struct Refuse : GestureRecognizerDelegate {
    int asked = 0;
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override {
      ++asked;
      return false;
    }
  };
  show({"R", "A"});
  auto refuse = std::make_shared<Refuse>();
  // The test keeps its own reference to the delegate, both to hold it alive and to read the count
  // afterwards.
  navigation->interactivePopGestureRecognizer()->delegate = refuse;
  driver.edgeSwipeBack(0.8);
  // Asked exactly once per swipe. After the refusal no transition begins, so the log stays empty.
  EXPECT_EQ(refuse->asked, 1);
  EXPECT_EQ(UiDriver::stackOf(*navigation), (Names{"R", "A"}));
  EXPECT_EQ(take(), CallbackLog{});
}

TEST_F(NavigationControllerTest, TheBarShowsTheTopItemAndItsBackButtonPops) {
  show({"R"});
  // The title of the controller below is what the back button shows after the push.
  vc("R")->setTitle("Home");
  auto a = vc("A");
  a->setTitle("Detail");
  bool saved = false;
  a->navigationItem().setRightBarButtonItem(BarButtonItem::withTitle("Save", [&] { saved = true; }));
  navigation->pushViewController(a, false);
  world.settle();
  auto bar = navigation->navigationBar();
  EXPECT_EQ(bar->titleLabel()->text(), "Detail");
  ASSERT_NE(bar->backButton(), nullptr);
  EXPECT_EQ(bar->backButton()->currentTitle(), "< Home");
  EXPECT_TRUE(driver.tap(tarlin::test::UiQuery(bar).kindOf("Button").text("Save").one()));
  EXPECT_TRUE(saved);

  // The button is gone at once, even though the change was asked for with animation.
  a->navigationItem().setHidesBackButton(true, true);
  EXPECT_EQ(bar->backButton(), nullptr);
  a->navigationItem().setHidesBackButton(false);
  // The bar follows a title that changes while its controller is on top.
  a->setTitle("Changed");
  EXPECT_EQ(bar->titleLabel()->text(), "Changed");
  EXPECT_TRUE(driver.tap(bar->backButton()));
  world.advance(ViewController::kDefaultTransitionDuration);
  EXPECT_EQ(UiDriver::stackOf(*navigation), Names{"R"});
  EXPECT_EQ(bar->backButton(), nullptr);
  EXPECT_EQ(bar->titleLabel()->text(), "Home");

  navigation->setNavigationBarHidden(true, false);
  EXPECT_TRUE(bar->isHidden());
  navigation->setNavigationBarHidden(false, true);
  // Showing counts from the moment of the call; the bar is checked in its final place after the
  // animation time.
  EXPECT_FALSE(bar->isHidden());
  world.advance(ViewController::kDefaultTransitionDuration);
  EXPECT_EQ(bar->frame().origin.y, 0);
}

TEST_F(NavigationControllerTest, LeftItemsTakeTheBackButtonsPlaceAndFixedSpacesShiftThem) {
  show({"R", "A"});
  auto bar = navigation->navigationBar();
  auto close = View::create(Rect::make(0, 0, 60, 44));
  // The negative space pulls the view towards the edge: from a margin of 8 to 8 - 15 = -7.
  vc("A")->navigationItem().setLeftBarButtonItems(
      {BarButtonItem::fixedSpace(-15), BarButtonItem::withCustomView(close)});
  // Right items are laid out from the right edge inwards. The space of 10 pushes the button left,
  // while the 30 comes after the button and moves nothing.
  vc("A")->navigationItem().setRightBarButtonItems(
      {BarButtonItem::fixedSpace(10), BarButtonItem::withTitle("Save", [] {}), BarButtonItem::fixedSpace(30)});
  world.settle();
  EXPECT_EQ(bar->backButton(), nullptr);
  ASSERT_EQ(bar->leftViews().size(), 1u) << "a fixed space has no view";
  EXPECT_EQ(close->frame().origin.x, 8 - 15);
  ASSERT_EQ(bar->rightViews().size(), 1u);
  EXPECT_EQ(bar->rightViews()[0]->frame().origin.x, bar->bounds().size.width - 8 - 10 - NavigationBar::kButtonWidth);

  // With its own left items gone, the controller gets the back button again.
  vc("A")->navigationItem().setLeftBarButtonItems({});
  world.settle();
  EXPECT_NE(bar->backButton(), nullptr);
}

}  // namespace
