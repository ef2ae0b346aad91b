/*
 * Checks the life cycle of view controllers, their presentation and dismissal, the registries that
 * build views and controllers by name, and the transition context on its own. Recording
 * controllers write their callbacks, under their own names, into one shared log, which the tests
 * compare with the exact order expected. Animated transitions finish when a test advances the
 * world's clock, so a state halfway through can be checked without waiting. Several refused calls
 * are recognised by the lines they write to a captured console.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/ui/AnimatedTransitioning.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/ui/RecordingController.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using Log = tarlin::test::CallbackLog;

using Recording = tarlin::test::RecordingController;

struct ViewControllerTest : ::testing::Test {
  tarlin::test::UiWorld world;
  // Has to stand before `root`, which is built with it.
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<Recording> root = Recording::make("A", log);

  // Drops what showing the root has logged, so a test that starts here sees just the callbacks of
  // its own steps.
  void showRoot() {
    world.keyWindow()->setRootViewController(root);
    log->clear();
  }
  // Empties the log as it reads it, so the next check covers only what came since. Checks in the
  // middle of a transition read *log directly instead, which keeps the entries for the full
  // comparison at the end.
  Log take() {
    Log taken = *log;
    log->clear();
    return taken;
  }
};

TEST_F(ViewControllerTest, AControllerHandsItselfOutAsItsOwnClass) {
  ViewController& asController = *root;
  EXPECT_EQ(asController.selfAs<Recording>(), root);
  std::weak_ptr<Recording> weak = asController.weakSelfAs<Recording>();
  // The fixture's pointer is the last strong one here, because this root was never put in a
  // window. `asController` refers to a destroyed object from now on and must not be used.
  root.reset();
  EXPECT_TRUE(weak.expired()) << "the weak form does not keep the controller";
#ifndef NDEBUG
  // The death check is compiled only without NDEBUG, the macro that switches standard asserts off.
  auto plain = ViewController::create();
  EXPECT_DEATH(plain->selfAs<Recording>(), "") << "a controller asked for a class it is not";
#endif
}

TEST_F(ViewControllerTest, LoadsItsViewOnceByCodeOrFromTheRegisteredBuilder) {
  auto plain = Recording::make("plain", log);
  EXPECT_FALSE(plain->isViewLoaded());
  EXPECT_EQ(plain->view()->frame(), Screen::main().bounds());
  // Asking again gives the same view, and the single "plain.load" below shows that the earlier
  // calls did not load it twice.
  EXPECT_EQ(plain->view(), plain->view());
  EXPECT_EQ(take(), (Log{"plain.load"}));
  EXPECT_EQ(plain->view()->viewController(), plain);

  ASSERT_TRUE(NibRegistry::shared()
                  .registerNib("Card",
                               [] {
                                 auto v = View::create(Rect::make(0, 0, 100, 50));
                                 v->setTag(7);
                                 return v;
                               })
                  .ok());
  // The third argument names the nib. The built view keeps its own 100 by 50 size, where the view
  // made without a nib took the screen's bounds.
  auto fromNib = std::make_shared<Recording>("nib", log, "Card");
  EXPECT_EQ(fromNib->view()->tag(), 7);
  EXPECT_EQ(fromNib->view()->frame().size, (Size{100, 50}));

  // Capturing starts before the view is asked for, since loading it is what writes the line about
  // the missing name. The load callback still comes, as the log below shows.
  auto console = platform::Console::capture();
  auto unknown = std::make_shared<Recording>("unknown", log, "Missing");
  EXPECT_EQ(unknown->view()->frame(), Screen::main().bounds()) << "a plain view stands in";
  EXPECT_NE(console.text().find("\"Missing\""), std::string::npos) << console.text();
  EXPECT_EQ(take(), (Log{"nib.load", "unknown.load"}));
}

TEST_F(ViewControllerTest, TheWindowsRootAppearsWhenShownAndAReplacedRootDisappearsAndIsReleased) {
  auto hidden = Window::create();
  // Setting the root loads its view, puts it in the window and sizes it, even while the window is
  // hidden. The appearance callbacks wait for makeKeyAndVisible().
  hidden->setRootViewController(root);
  EXPECT_EQ(take(), (Log{"A.load"})) << "a hidden window shows nothing yet";
  EXPECT_EQ(root->view()->superview(), hidden);
  EXPECT_EQ(root->view()->frame(), hidden->bounds());
  hidden->makeKeyAndVisible();
  EXPECT_EQ(take(), (Log{"A.willAppear", "A.didAppear"}));

  std::weak_ptr<ViewController> former = root;
  auto next = Recording::make("B", log);
  hidden->setRootViewController(next);
  // The window has let go of the old root by now, so dropping the fixture's pointer should release
  // it. The log shows that the old root disappears completely before the new one even loads its
  // view.
  root.reset();
  EXPECT_EQ(take(), (Log{"A.willDisappear", "A.didDisappear", "B.load", "B.willAppear", "B.didAppear"}));
  EXPECT_TRUE(former.expired());
  EXPECT_EQ(hidden->subviews().size(), 1u);
}

TEST_F(ViewControllerTest, ChildrenMoveAndFollowTheirParentsAppearance) {
  auto child = Recording::make("C", log);
  auto other = Recording::make("D", log);
  root->addChildViewController(child);
  // Since C++17 the object a method is called on is evaluated before the arguments, so the
  // parent's view loads first: "A.load" comes before "C.load".
  root->view()->addSubview(child->view());
  // Adding a child logs willMove by itself, but the caller has to report didMove once the view is
  // in place. D gets no such call, so its log stops at "D.willMove".
  child->didMoveToParentViewController(root.get());
  root->addChildViewController(other);  // its view is not shown: it hears no appearance
  EXPECT_EQ(child->parentViewController(), root);
  EXPECT_EQ(take(), (Log{"C.willMove", "A.load", "C.load", "C.didMove", "D.willMove"}));

  world.keyWindow()->setRootViewController(root);
  EXPECT_EQ(take(), (Log{"A.willAppear", "C.willAppear", "A.didAppear", "C.didAppear"}));

  // Removal is the mirror image: the caller announces willMove(null), and
  // removeFromParentViewController() reports didMove(null) by itself. Taking the child's view out
  // by hand logs no disappearance.
  child->willMoveToParentViewController(nullptr);
  child->view()->removeFromSuperview();
  child->removeFromParentViewController();
  EXPECT_EQ(child->parentViewController(), nullptr);
  EXPECT_EQ(root->childViewControllers(), (std::vector<std::shared_ptr<ViewController>>{other}));
  EXPECT_EQ(take(), (Log{"C.willMove(null)", "C.didMove(null)"}));

  auto console = platform::Console::capture();
  // `other` is still a child of `root`, so this would close a loop of parents. It is refused with
  // a console line and `root` stays without a parent.
  other->addChildViewController(root);
  EXPECT_EQ(root->parentViewController(), nullptr) << "an ancestor cannot become a child";
  EXPECT_FALSE(console.lines().empty());
}

TEST_F(ViewControllerTest, AppearanceCallbacksComeOncePerChange) {
  // The first begin also loads the view. Repeating a begin in the same direction, or an end with
  // nothing begun, adds nothing to the log.
  root->beginAppearanceTransition(true, false);
  root->beginAppearanceTransition(true, false);
  root->endAppearanceTransition();
  root->endAppearanceTransition();
  root->beginAppearanceTransition(false, true);
  // Turning round before the end logs a new willAppear, and the one end that follows gives
  // didAppear. The disappearance that was broken off never gets its didDisappear.
  root->beginAppearanceTransition(true, true);  // a change of mind while disappearing
  root->endAppearanceTransition();
  EXPECT_EQ(take(), (Log{"A.load", "A.willAppear", "A.didAppear", "A.willDisappear", "A.willAppear", "A.didAppear"}));
  EXPECT_EQ(root->appearanceState(), ViewController::AppearanceState::appeared);
}

// Presentation and dismissal, with and without animation: the callback
// order, the completion after the transition and the views in the window.
TEST_F(ViewControllerTest, PresentAndDismissRunTheirCallbacksInOrderAndCompleteAfterTheTransition) {
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "animated" : "not animated");
    log->clear();
    // Each round needs a fresh root, so that no state of the earlier presentation carries over.
    root = Recording::make("A", log);
    showRoot();
    auto presented = Recording::make("B", log);
    std::weak_ptr<ViewController> weak = presented;
    // Without animation the callbacks and the completion have run when this call returns: the test
    // compares the full log without moving the clock.
    root->presentViewController(presented, animated, [this] { log->push_back("presented"); });
    EXPECT_EQ(root->presentedViewController(), presented);
    EXPECT_EQ(presented->presentingViewController(), root);
    if (animated) {
      EXPECT_EQ(*log, (Log{"B.load", "A.willDisappear", "B.willAppear"}));
      EXPECT_TRUE(presented->isBeingPresented());
      world.advance(ViewController::kDefaultTransitionDuration / 2);
      // The log is only looked at here, not taken, so the comparison after the branch can be the
      // same for both rounds.
      EXPECT_EQ(log->size(), 3u) << "nothing ends before the transition";
      world.advance(ViewController::kDefaultTransitionDuration);
    }
    EXPECT_EQ(take(), (Log{"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear", "presented"}));
    EXPECT_EQ(presented->view()->window(), world.keyWindow());
    EXPECT_EQ(root->view()->window(), nullptr) << "full screen takes the presenter's view away";
    EXPECT_EQ(presented->view()->frame(), world.keyWindow()->bounds());

    // The presented controller is asked to dismiss itself, and the effect is that its presenter
    // takes it down. The presenter's view, out of the window until now, goes back in.
    presented->dismissViewControllerAnimated(animated, [this] { log->push_back("dismissed"); });
    if (animated) {
      EXPECT_EQ(*log, (Log{"B.willDisappear", "A.willAppear"}));
      EXPECT_TRUE(presented->isBeingDismissed());
      world.advance(ViewController::kDefaultTransitionDuration);
    }
    EXPECT_EQ(take(), (Log{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear", "dismissed"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(root->view()->window(), world.keyWindow());
    // The test's own pointer has to go first; then the weak one shows whether the presenter, the
    // transition or a completion still holds the controller.
    presented.reset();
    EXPECT_TRUE(weak.expired()) << "the dismissed controller is released";
  }
}

TEST_F(ViewControllerTest, APresentationFromAChildIsMadeByItsRootAndAChainIsDismissedFromTheBottom) {
  auto child = Recording::make("C", log);
  root->addChildViewController(child);
  root->view()->addSubview(child->view());
  showRoot();
  auto first = Recording::make("B", log);
  // The child asks, but the controller at the top of its parent chain becomes the presenter, as
  // the next two checks show.
  child->presentViewController(first, false);
  EXPECT_EQ(root->presentedViewController(), first);
  EXPECT_EQ(first->presentingViewController(), root);
  auto second = Recording::make("D", log);
  first->presentViewController(second, false);
  // With the strong pointers dropped, the chain A, B, D of presentations is all that keeps B and D
  // alive, so their release can be checked after the dismissal.
  std::weak_ptr<ViewController> weakFirst = first, weakSecond = second;
  first.reset();
  second.reset();
  log->clear();

  // Dismissing at the bottom takes down both controllers above it in one transition. The
  // appearance of A passes on to its child C, each callback reaching the parent first.
  root->dismissViewControllerAnimated(true);
  world.advance(ViewController::kDefaultTransitionDuration);
  EXPECT_EQ(take(),
            (Log{"D.willDisappear", "D.didDisappear", "A.willAppear", "C.willAppear", "A.didAppear", "C.didAppear"}))
      << "the covered middle controller had disappeared already";
  EXPECT_TRUE(weakFirst.expired());
  EXPECT_TRUE(weakSecond.expired());
  // With both presented views gone, the root's view is the window's sole subview again.
  EXPECT_EQ(world.keyWindow()->subviews(), (std::vector<std::shared_ptr<View>>{root->view()}));
}

TEST_F(ViewControllerTest, OverFullScreenKeepsThePresenterShownAndSilent) {
  showRoot();
  auto sheet = Recording::make("B", log);
  // In this style the presenter's view stays in the window, so A neither disappears nor appears
  // again and the logs below hold entries of B alone.
  sheet->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
  root->presentViewController(sheet, false);
  EXPECT_EQ(take(), (Log{"B.load", "B.willAppear", "B.didAppear"}));
  EXPECT_EQ(root->view()->window(), world.keyWindow());
  sheet->dismissViewControllerAnimated(false);
  EXPECT_EQ(take(), (Log{"B.willDisappear", "B.didDisappear"}));
}

// An animator of the transitioning delegate that records what it was given.
struct SlowFade : AnimatedTransitioning {
  std::shared_ptr<Log> log;
  Rect toInitial, toFinal;
  explicit SlowFade(std::shared_ptr<Log> l) : log(std::move(l)) {}
  double transitionDuration(const TransitionContext&) const override { return 1; }
  // Follows the steps expected of an animator: put the incoming view in the container, give it its
  // final frame, animate, and report the end through completeTransition(). Without that report the
  // transition would stay open and didAppear and the owner's completion would not come.
  void animateTransition(const std::shared_ptr<TransitionContext>& context) override {
    auto to = context->viewForKey(TransitionContext::Key::to);
    auto toController = context->viewControllerForKey(TransitionContext::Key::to);
    toInitial = context->initialFrameForViewController(*toController);
    toFinal = context->finalFrameForViewController(*toController);
    context->containerView()->addSubview(to);
    to->setFrame(toFinal);
    to->setAlpha(0);
    // The animations block captures the local `to` by reference, so it has to run before this
    // method returns. The completion comes later and therefore holds the context by value.
    View::animate(
        transitionDuration(*context), [&] { to->setAlpha(1); },
        [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
  }
  void animationEnded(bool completed) override { log->push_back(completed ? "ended" : "ended(cancelled)"); }
};

// Hands out whichever animators the test has put in. A null one leaves the choice to the default
// transition, which the test uses for its dismissal.
struct Transitions : ViewControllerTransitioningDelegate {
  std::shared_ptr<SlowFade> present, dismiss;
  std::shared_ptr<ViewController> source;
  std::shared_ptr<AnimatedTransitioning> animationControllerForPresentedControllerPresentingControllerSourceController(
      const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&,
      const std::shared_ptr<ViewController>& src) override {
    // Kept so that the test can check which controller was named as the source of the
    // presentation.
    source = src;
    return present;
  }
  std::shared_ptr<AnimatedTransitioning> animationControllerForDismissedController(
      const std::shared_ptr<ViewController>&) override {
    return dismiss;
  }
};

TEST_F(ViewControllerTest, TheTransitioningDelegatesAnimatorRunsOnTheVirtualClock) {
  showRoot();
  // The test has to keep this pointer for as long as the delegate is needed, because the
  // controller does not own it.
  auto delegate = std::make_shared<Transitions>();
  delegate->present = std::make_shared<SlowFade>(log);
  auto presented = Recording::make("B", log);
  presented->transitioningDelegate = delegate;
  presented->setModalPresentationStyle(ModalPresentationStyle::custom);
  root->presentViewController(presented, true, [this] { log->push_back("presented"); });
  EXPECT_EQ(delegate->source, root);
  // The animator has already been started inside presentViewController(), before the clock moves,
  // so its recorded frame can be read at once.
  EXPECT_EQ(delegate->present->toFinal, world.keyWindow()->bounds());
  // Half of the animator's one second: the appearance has begun but not ended. With the next
  // advance the clock stands at 1.5, past the end. The custom style leaves the presenter silent,
  // so no entry of A turns up.
  world.advance(0.5);
  EXPECT_EQ(take(), (Log{"B.load", "B.willAppear"}));
  world.advance(1);
  EXPECT_EQ(take(), (Log{"B.didAppear", "presented", "ended"})) << "animationEnded after the owner's completion";

  // No dismissal animator: the default one, which slides the view down.
  presented->dismissViewControllerAnimated(true);
  world.advance(ViewController::kDefaultTransitionDuration / 2);
  // The presentation layer gives the position during the animation; a y above 0 means the view is
  // on its way down.
  EXPECT_GT(presented->view()->layer()->presentationLayer()->frame().origin.y, 0);
  world.advance(ViewController::kDefaultTransitionDuration);
  EXPECT_EQ(take(), (Log{"B.willDisappear", "B.didDisappear"}));
  delegate.reset();
  EXPECT_EQ(presented->transitioningDelegate.lock(), nullptr) << "the delegate is held weakly";
}

TEST_F(ViewControllerTest, BadPresentationsAndDismissalsWriteAConsoleLineAndChangeNothing) {
  showRoot();
  auto console = platform::Console::capture();
  // The completion of a refused dismissal must not run. Its entry is searched for at the very end,
  // after the clock has moved, so a late call would be caught as well.
  root->dismissViewControllerAnimated(true, [this] { log->push_back("completion"); });
  EXPECT_EQ(console.lines().size(), 1u) << "nothing presented";

  auto offScreen = Recording::make("X", log);
  offScreen->presentViewController(Recording::make("Y", log), false);
  EXPECT_EQ(offScreen->presentedViewController(), nullptr) << "a presenter off screen";

  auto first = Recording::make("B", log);
  // This presentation is valid and animated, so the next attempt meets a presenter that is already
  // busy.
  root->presentViewController(first, true);
  auto second = Recording::make("C", log);
  root->presentViewController(second, false);
  EXPECT_EQ(root->presentedViewController(), first) << "already presenting";
  root->presentViewController(nullptr, false);
  world.advance(ViewController::kDefaultTransitionDuration);
  auto child = Recording::make("D", log);
  first->addChildViewController(child);
  root->presentViewController(child, false);
  EXPECT_EQ(child->presentingViewController(), nullptr) << "a child cannot be presented";
  // One line for each refused call: nothing to dismiss, a presenter off screen, already
  // presenting, a null controller and a child.
  EXPECT_EQ(console.lines().size(), 5u) << console.text();
  for (const auto& entry : *log) EXPECT_NE(entry, "completion");
}

TEST(NibRegistryTest, UnknownNamesAreErrorsAndANameIsRegisteredOnce) {
  tarlin::test::UiWorld world;
  auto& nibs = NibRegistry::shared();
  auto missing = nibs.loadNibNamed("KVAlertView");
  ASSERT_FALSE(missing.ok());
  // The error names the nib that was asked for, which is what makes a misspelt name easy to find.
  EXPECT_NE(missing.error().message.find("\"KVAlertView\""), std::string::npos);
  ASSERT_TRUE(nibs.registerNib("KVAlertView", [] { return View::create(); }).ok());
  // A second registration under a taken name is refused, and so is a null builder, even under a
  // free name.
  EXPECT_FALSE(nibs.registerNib("KVAlertView", [] { return View::create(); }).ok());
  EXPECT_FALSE(nibs.registerNib("Empty", nullptr).ok());
  EXPECT_NE(nibs.loadNibNamed("KVAlertView").value(), nibs.loadNibNamed("KVAlertView").value())
      << "every load builds anew";

  // The same rule holds for storyboards: the name is an error until a builder is registered for
  // it.
  EXPECT_FALSE(nibs.instantiateInitialViewController("Main").ok());
  ASSERT_TRUE(nibs.registerStoryboard("Main", [] { return ViewController::create(); }).ok());
  EXPECT_TRUE(nibs.instantiateInitialViewController("Main").ok());

  auto& classes = ClassRegistry::shared();
  EXPECT_FALSE(classes.makeController("KVEnergyConvertionTestsViewController").ok());
  ASSERT_TRUE(
      classes.registerClass("KVEnergyConvertionTestsViewController", [] { return ViewController::create(); }).ok());
  // Refused because the name is taken. The builder that returns null does not replace the first
  // one, so the controller can still be made afterwards.
  EXPECT_FALSE(classes.registerClass("KVEnergyConvertionTestsViewController", [] { return nullptr; }).ok());
  EXPECT_TRUE(classes.makeController("KVEnergyConvertionTestsViewController").ok());
}

TEST(NibRegistryTest, ReplacingSwapsARegisteredBuilderOnlyOnPurpose) {
  tarlin::test::UiWorld world;
  auto& classes = ClassRegistry::shared();
  auto& nibs = NibRegistry::shared();
  // The builders below hand out these ready-made objects instead of new ones, so comparing
  // pointers tells which builder was used.
  auto standIn = ViewController::create();
  auto real = ViewController::create();
  EXPECT_FALSE(classes.replaceClass("KVDiscoveryViewController", [real] { return real; }).ok())
      << "nothing to replace yet";
  EXPECT_FALSE(classes.makeController("KVDiscoveryViewController").ok()) << "a refused replace registers nothing";
  ASSERT_TRUE(classes.registerClass("KVDiscoveryViewController", [standIn] { return standIn; }).ok());
  // A null builder is refused here too, and the registration stays in place, ready for the valid
  // replacement that follows.
  EXPECT_FALSE(classes.replaceClass("KVDiscoveryViewController", nullptr).ok());
  ASSERT_TRUE(classes.replaceClass("KVDiscoveryViewController", [real] { return real; }).ok());
  EXPECT_EQ(classes.makeController("KVDiscoveryViewController").value(), real);

  // Nibs and storyboards keep the same rule as classes: a replacement needs an existing
  // registration, and once accepted its builder is the one used.
  EXPECT_FALSE(nibs.replaceNib("KVShareButton", [] { return View::create(); }).ok());
  auto view = View::create();
  ASSERT_TRUE(nibs.registerNib("KVShareButton", [] { return View::create(); }).ok());
  ASSERT_TRUE(nibs.replaceNib("KVShareButton", [view] { return view; }).ok());
  EXPECT_EQ(nibs.loadNibNamed("KVShareButton").value(), view);

  EXPECT_FALSE(nibs.replaceStoryboard("KVStatusViewController", [real] { return real; }).ok());
  ASSERT_TRUE(nibs.registerStoryboard("KVStatusViewController", [standIn] { return standIn; }).ok());
  ASSERT_TRUE(nibs.replaceStoryboard("KVStatusViewController", [real] { return real; }).ok());
  EXPECT_EQ(nibs.instantiateInitialViewController("KVStatusViewController").value(), real);
}

}  // namespace

namespace {

TEST(TransitionContextTest, CompletesOnceAndLetsGoOfItsControllersWhenDone) {
  tarlin::test::UiWorld world;
  auto from = ViewController::create();
  auto to = ViewController::create();
  std::weak_ptr<ViewController> weakTo = to;
  int completions = 0;
  TransitionContext::Setup setup;
  setup.container = View::create();
  setup.from = from;
  // Moving `to` into the setup, and the setup into the context, leaves the context as the only
  // owner. Otherwise the final check on `weakTo` would fail because of the test's own pointer.
  setup.to = std::move(to);
  setup.toFinal = Rect::make(0, 0, 10, 10);
  // Adds 1 for a completed end and 100 for a cancelled one, so a total of 1 means exactly one
  // call, with true. A second call with false would make it 101.
  setup.onComplete = [&completions](bool completed) { completions += completed ? 1 : 100; };
  auto context = std::make_shared<TransitionContext>(std::move(setup));
  EXPECT_EQ(context->finalFrameForViewController(*weakTo.lock()), Rect::make(0, 0, 10, 10));
  EXPECT_EQ(context->finalFrameForViewController(*ViewController::create()), Rect{}) << "a stranger has none";
  // Progress is held to at most 1, so 1.5 is stored as 1.
  context->updateInteractiveTransition(1.5);
  EXPECT_EQ(context->percentComplete(), 1);
  context->completeTransition(true);
  // Captured after the valid completion, so the one line counted below belongs to the repeated
  // call.
  auto console = platform::Console::capture();
  context->completeTransition(false);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(console.lines().size(), 1u);
  EXPECT_TRUE(weakTo.expired()) << "a context kept by an animator keeps no controller";
  // The test still holds `from`, so the null shows that the context itself has let go of it.
  EXPECT_EQ(context->viewForKey(TransitionContext::Key::from), nullptr);
}

}  // namespace
