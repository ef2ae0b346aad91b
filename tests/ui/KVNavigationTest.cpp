/*
 * Drives the navigation classes inside a simulated window and checks the results a user would
 * notice: which screen is on the stack, where bars and buttons lie, what the status bar shows and
 * how a transition moves. A test normally creates its world first, puts a controller or a bar into
 * the key window, and then settles layout or advances a virtual clock, so animations run without
 * real waiting. Gestures go through a driver, and status bar changes and console lines are
 * recorded for comparison. The last part checks that screens can be made from a registered class
 * name and configured through an interface.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "support/ui/RecordingController.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppColor.h"
#include "ui/navigation/KVAppStatusbar.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/navigation/KVViewControllerTransitioning.h"
#include "ui/navigation/OpenScreen.h"
#include "ui/navigation/OwnTitleBar.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using Names = std::vector<std::string>;

// Counts how often the status bar hook runs. Inside this namespace the plain name Screen means
// this struct, so the platform's display class has to be written with its full namespace.
struct Screen : KVBaseViewController {
  int statusBarHooks = 0;
  void publicChangeStatusBar() override { ++statusBarHooks; }
};

TEST(KVBaseViewControllerTest, TakesItsDefaultsWhenTheViewLoadsAndCallsTheStatusBarHookOnEveryAppearance) {
  tarlin::test::UiWorld world;
  auto screen = std::make_shared<Screen>();
  EXPECT_FALSE(screen->isAllowLeftSwipe()) << "zero until the view loads";
  EXPECT_EQ(screen->interfaceOrientationMask(), 0u);
  // Loading the view is what fills in the defaults, so the settings made further down have to come
  // after it.
  screen->loadViewIfNeeded();
  EXPECT_TRUE(screen->isAllowLeftSwipe());
  EXPECT_FALSE(screen->shouldAutorotate());
  EXPECT_EQ(screen->preferredInterfaceOrientationForPresentation(), InterfaceOrientation::portrait);
  EXPECT_EQ(screen->supportedInterfaceOrientations(), kInterfaceOrientationMaskPortrait);
  EXPECT_TRUE(screen->prefersStatusBarHidden());

  // The training player's settings.
  screen->setAutorotate(true);
  screen->setInterfaceOrientation(InterfaceOrientation::landscapeRight);
  screen->setInterfaceOrientationMask(kInterfaceOrientationMaskLandscape);
  screen->setAllowLeftSwipe(false);
  EXPECT_FALSE(screen->allowNavigationLeftSwipe());
  auto navigation = NavigationController::withRootViewController<KVNavigationController>(screen);
  // The navigation controller has no orientation settings of its own in this test. All three
  // answers below are those of the screen it was given.
  EXPECT_TRUE(navigation->shouldAutorotate()) << "the screen on top decides";
  EXPECT_EQ(navigation->supportedInterfaceOrientations(), kInterfaceOrientationMaskLandscape);
  EXPECT_EQ(navigation->preferredInterfaceOrientationForPresentation(), InterfaceOrientation::landscapeRight);

  // Putting the stack into the window makes its top screen appear, which is the first call of the
  // hook.
  world.keyWindow()->setRootViewController(navigation);
  EXPECT_EQ(screen->statusBarHooks, 1);
  // The pushed screen counts on its own object. Covering the first screen adds nothing to its
  // count, and uncovering it is its second appearance. Without animation, both steps finish at
  // once and no clock has to be advanced.
  navigation->pushViewController(std::make_shared<Screen>(), false);
  navigation->popViewControllerAnimated(false);
  EXPECT_EQ(screen->statusBarHooks, 2);
}

// The swipe-back over a screen on top of another: who may object.
TEST(KVNavigationControllerTest, TheSwipeBackBeginsOnlyWhenTheTopScreenAndItsChildrenAllowIt) {
  struct Case {
    const char* name;
    // A factory and not a finished controller, so that each screen is created only after the world
    // of its own case exists.
    std::function<std::shared_ptr<ViewController>()> top;
    bool pops;
  };
  const auto base = [](bool allow) {
    auto s = std::make_shared<KVBaseViewController>();
    // The view is loaded before the flag is set, because loading turns the flag on and would undo
    // a false set earlier.
    s->loadViewIfNeeded();
    s->setAllowLeftSwipe(allow);
    return s;
  };
  // The container itself allows the swipe, so if the swipe is refused, the objection can only have
  // come from the child.
  const auto containing = [base](std::shared_ptr<ViewController> child) {
    auto s = base(true);
    s->addChildViewController(child);
    return std::static_pointer_cast<ViewController>(s);
  };
  const std::vector<Case> cases = {
      {"a plain screen", [] { return ViewController::create(); }, true},
      {"a base screen that allows", [&] { return base(true); }, true},
      {"a base screen that forbids", [&] { return base(false); }, false},
      {"a container whose base child forbids", [&] { return containing(base(false)); }, false},
      {"a container whose plain child cannot object", [&] { return containing(ViewController::create()); }, true},
      {"a container whose child stack is not consulted",
       [&] { return containing(NavigationController::withRootViewController<KVNavigationController>(base(false))); },
       true},
      {"a plain container whose base child forbids",
       [&] {
         // A plain controller has no flag of its own, yet its children are still asked, so one
         // forbidding child is enough to stop the swipe.
         auto plain = ViewController::create();
         plain->addChildViewController(base(false));
         return plain;
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tarlin::test::UiWorld world;
    UiDriver driver(world.keyWindow());
    // A plain root lies below, so the stack is two deep after the push and the swipe has something
    // to return to.
    auto navigation = NavigationController::withRootViewController<KVNavigationController>(ViewController::create());
    world.keyWindow()->setRootViewController(navigation);
    navigation->pushViewController(c.top(), false);
    driver.edgeSwipeBack(0.8);
    // One controller left means the swipe popped the top screen; two mean it never began.
    EXPECT_EQ(navigation->viewControllers().size(), c.pops ? 1u : 2u);
  }
}

TEST(KVNavigationControllerTest, OtherRecognisersMayAlwaysBeginAndTheRootIsNeverSwipedAway) {
  tarlin::test::UiWorld world;
  UiDriver driver(world.keyWindow());
  auto root = std::make_shared<KVBaseViewController>();
  auto navigation = NavigationController::withRootViewController<KVNavigationController>(root);
  world.keyWindow()->setRootViewController(navigation);
  // The navigation controller is the delegate of its own pop recogniser. The cast turns its
  // pointer into the delegate base, so that both sides compare the same type of pointer.
  EXPECT_EQ(navigation->interactivePopGestureRecognizer()->delegate.lock().get(),
            static_cast<GestureRecognizerDelegate*>(navigation.get()));
  auto other = TapGestureRecognizer::create();
  // The top screen now forbids the swipe, and a recogniser other than the pop one may still begin,
  // so the flag bears on the swipe-back alone.
  root->setAllowLeftSwipe(false);
  EXPECT_TRUE(navigation->gestureRecognizerShouldBegin(*other));
  // With the swipe allowed again, only the depth of the stack can be what holds it back.
  root->setAllowLeftSwipe(true);
  auto console = platform::Console::capture();
  driver.edgeSwipeBack(0.8);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_EQ(root->view()->frame().origin.x, 0) << "the root did not move";
}

TEST(KVNavigationControllerTest, KvPushRefusesAControllerAlreadyOnTheStackQuietly) {
  tarlin::test::UiWorld world;
  auto root = ViewController::create();
  auto navigation = NavigationController::withRootViewController<KVNavigationController>(root);
  auto next = ViewController::create();
  auto console = platform::Console::capture();
  UINavigationControllerKVPush::kv_pushViewControllerAnimated(*navigation, next, false);
  UINavigationControllerKVPush::kv_pushViewControllerAnimated(*navigation, next, false);
  // The root is on the stack but not on top, so this shows that the whole stack is searched and
  // not just its last entry.
  UINavigationControllerKVPush::kv_pushViewControllerAnimated(*navigation, root, false);
  EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{root, next}));
  // The repeated pushes are dropped before they reach anything that would write a complaint to the
  // console.
  EXPECT_TRUE(console.lines().empty()) << console.text();
}

TEST(KVNavigationBarViewTest, InsertsItsGradientOnceAndReframesItOnEveryDraw) {
  tarlin::test::UiWorld world;
  auto bar = KVNavigationBarView::create(Rect::make(0, 0, 375, 64));
  world.keyWindow()->addSubview(bar);
  // Settling runs the pending layout and drawing. The gradient and the line are looked up only
  // after this first draw.
  world.settle();
  auto line = bar->viewWithTag(KVNavigationBarView::kBottomLineTag);
  ASSERT_NE(line, nullptr);
  // The line is half a point high and ends at the bar's lower edge: 64 - 0.5 = 63.5.
  EXPECT_EQ(line->frame(), Rect::make(0, 63.5, 375, 0.5)) << "one device pixel at the bottom";
  EXPECT_EQ(line->backgroundColor(), KVAppColor::kvLightSeperatorColor());
  EXPECT_FALSE(bar->clipsToBounds());
  ASSERT_NE(bar->gradientLayer(), nullptr);
  EXPECT_EQ(bar->layer()->sublayers().front(), bar->gradientLayer()) << "below every other sublayer";
  EXPECT_DOUBLE_EQ(bar->layer()->shadowOpacity(), 0.2);
  EXPECT_EQ(bar->layer()->shadowOffset(), (Size{0, 1}));

  // The heights are 64, 74 and 84. The first round keeps the old frame, so the display request is
  // what makes it draw, and each round counts as one draw.
  for (int i = 0; i < 3; ++i) {
    bar->setFrame(Rect::make(0, 0, 375, 64 + 10 * i));
    bar->setNeedsDisplay();
    world.settle();
  }
  EXPECT_EQ(bar->displayCount(), 4) << "the first draw and three more";
  int gradients = 0;
  // The comparison adds 1 for each gradient layer, so a layer inserted again on a later draw would
  // raise the sum above 1.
  for (const auto& l : bar->layer()->sublayers()) gradients += std::string(l->className()) == "GradientLayer";
  EXPECT_EQ(gradients, 1);
  // The gradient has the height of the last round, 64 + 10 * 2 = 84, so it is reframed and not
  // left at its first size.
  EXPECT_EQ(bar->gradientLayer()->frame(), Rect::make(0, 0, 375, 84));
  EXPECT_EQ(bar->gradientLayer()->colors.front(), Color::white().withAlpha(0.94));

  // False on its own leaves the line in place. True removes the view for good, and a later false
  // does not create it again, so a bar that needs its line must never be given true.
  bar->setIsRemoveBottomLine(false);
  EXPECT_NE(bar->viewWithTag(KVNavigationBarView::kBottomLineTag), nullptr);
  bar->setIsRemoveBottomLine(true);
  bar->setIsRemoveBottomLine(false);
  EXPECT_EQ(bar->viewWithTag(KVNavigationBarView::kBottomLineTag), nullptr) << "not restored";
}

TEST(KVNavigationBarViewTest, ATitleBarInAFlatLookDrawsNoGradientAndReframesItsTitleForANewWidth) {
  tarlin::test::UiWorld world;
  // The back button names an image and an edge but no width, and it comes out 44 points wide at x
  // = 4.
  const KVNavigationBarView::Look look{.flat = true,
                                       .background = Color::white(),
                                       .bottomLine = false,
                                       .back = {.image = "profile_back", .edge = 4},
                                       .titleSide = 72};
  auto parts = KVNavigationBarView::titleBar(320, "Scale", {.bar = "bar", .back = "back", .title = "title"}, look);
  world.keyWindow()->addSubview(parts.bar);
  world.settle();
  EXPECT_EQ(parts.bar->frame(), Rect::make(0, 0, 320, 64));
  EXPECT_EQ(parts.bar->accessibilityIdentifier(), "bar");
  EXPECT_EQ(parts.bar->gradientLayer(), nullptr) << "flat";
  EXPECT_DOUBLE_EQ(parts.bar->layer()->shadowOpacity(), 0) << "flat";
  EXPECT_EQ(parts.bar->viewWithTag(KVNavigationBarView::kBottomLineTag), nullptr);
  EXPECT_EQ(parts.back->frame(), Rect::make(4, 20, 44, 44));
  EXPECT_NE(parts.back->imageForState(ControlState::normal), nullptr);
  // The title keeps 72 points free on both sides, so its width is 320 - 2 * 72 = 176. It starts at
  // 20 and is 44 high, which ends exactly at the bar's height of 64.
  EXPECT_EQ(parts.title->frame(), Rect::make(72, 20, 176, 44));
  EXPECT_EQ(parts.title->text(), "Scale");
  EXPECT_EQ(parts.bar->subviews(), (std::vector<std::shared_ptr<View>>{parts.back, parts.title})) << "back first";

  // Only the bar and the new width are passed, so the room beside the title has to be known from
  // the bar itself: 375 - 2 * 72 = 231.
  KVNavigationBarView::layoutTitleBar(*parts.bar, 375);
  EXPECT_EQ(parts.bar->frame(), Rect::make(0, 0, 375, 64));
  EXPECT_EQ(parts.title->frame(), Rect::make(72, 20, 231, 44)) << "the look's room kept at both sides";
}

TEST(KVNavigationBarViewTest, ATitleBarWithoutABackButtonHoldsOnlyItsTitleInTheLooksColour) {
  tarlin::test::UiWorld world;
  // An identifier for the back button is given although the look asks for no button. The look
  // wins: the pointer is null and no view carries the identifier.
  auto parts = KVNavigationBarView::titleBar(320, "Photos", {.back = "back"},
                                             {.backButton = false, .titleSide = 72, .titleColor = Color::white()});
  EXPECT_EQ(parts.back, nullptr);
  EXPECT_EQ(platform::ui::outlet<View>(parts.bar, "back"), nullptr);
  EXPECT_EQ(parts.title->textColor(), Color::white());
  // The side room stays the same without a button, so titles line up across pages with and without
  // one.
  EXPECT_EQ(parts.title->frame(), Rect::make(72, 20, 176, 44));
}

TEST(KVNavigationBarViewTest, ATextBackAndARightButtonTakeTheLooksPlaceColoursAndFontAndFollowANewWidth) {
  tarlin::test::UiWorld world;
  const Color orange{1, 0.5, 0, 1};
  // Here the back button has a text and its own width of 60, which replaces the 44 points seen
  // above.
  const KVNavigationBarView::Look look{
      .flat = true,
      .back = {.title = "Back", .color = orange, .insets = {0, 12, 0, 0}, .edge = 4, .width = 60},
      .titleSide = 80,
      .titleColor = Color::black(),
      .titleFont = Font::boldSystemFontOfSize(15),
      .right = KVNavigationBarView::SideButton{
          .title = "Sync", .color = orange, .disabledColor = Color::lightGray(), .edge = 4, .width = 72}};
  auto parts = KVNavigationBarView::titleBar(320, "Runs", {.back = "back", .right = "sync"}, look);

  EXPECT_EQ(parts.back->frame(), Rect::make(4, 20, 60, 44));
  EXPECT_EQ(parts.back->currentTitle(), "Back");
  EXPECT_EQ(parts.back->titleColorForState(ControlState::normal), orange);
  EXPECT_EQ(parts.back->contentEdgeInsets(), (EdgeInsets{0, 12, 0, 0}));
  EXPECT_EQ(parts.back->imageForState(ControlState::normal), nullptr) << "a text button, no chevron image";
  // The layer count is compared with that of a fresh button, so the check does not depend on how
  // many layers a button has by itself.
  EXPECT_EQ(parts.back->layer()->sublayers().size(), Button::create()->layer()->sublayers().size())
      << "no chevron layer";
  EXPECT_EQ(parts.title->frame(), Rect::make(80, 20, 160, 44));
  EXPECT_EQ(parts.title->font(), Font::boldSystemFontOfSize(15));
  EXPECT_EQ(parts.title->textColor(), Color::black());
  ASSERT_NE(parts.right, nullptr);
  EXPECT_EQ(parts.right->accessibilityIdentifier(), "sync");
  // The right button is placed from the bar's right side: 320 - 4 - 72 = 244, and 375 - 4 - 72 =
  // 299 after the bar is widened below.
  EXPECT_EQ(parts.right->frame(), Rect::make(244, 20, 72, 44));
  EXPECT_EQ(parts.right->titleColorForState(ControlState::disabled), Color::lightGray());
  // Subviews are kept in the order they were added, so the last one lies in front of the title.
  EXPECT_EQ(parts.bar->subviews().back(), parts.right) << "after the title";

  KVNavigationBarView::layoutTitleBar(*parts.bar, 375);
  EXPECT_EQ(parts.right->frame(), Rect::make(299, 20, 72, 44)) << "kept at its edge";
  EXPECT_EQ(parts.back->frame(), Rect::make(4, 20, 60, 44));

  // With an empty look there is no right button, and the title has the font that the stand-alone
  // title label uses.
  auto plain = KVNavigationBarView::titleBar(320, "Plain", {});
  EXPECT_EQ(plain.right, nullptr);
  EXPECT_EQ(plain.title->font(), KVNavigationBarView::titleLabel(320)->font());
}

TEST(OwnTitleBarTest, HidesThePlatformBarWhileThePageShowsAndPutsBackWhatItFound) {
  tarlin::test::UiWorld world;
  auto root = std::make_shared<KVBaseViewController>();
  auto page = std::make_shared<KVBaseViewController>();
  auto navigation = NavigationController::withRootViewController<NavigationController>(root);
  navigation->pushViewController(page, false);
  ui::OwnTitleBar own;
  // The appearance calls are made by hand. The first one hides the platform's bar and remembers
  // how it was, and the matching disappearance call needs that memory.
  own.pageWillAppear(*page, false);
  EXPECT_TRUE(navigation->isNavigationBarHidden());
  own.pageWillDisappear(*page, false);
  EXPECT_FALSE(navigation->isNavigationBarHidden()) << "shown as it was found";

  // The same object starts a second round from a hidden bar, so the state has to be read anew at
  // each appearance and not just once.
  navigation->setNavigationBarHidden(true);
  own.pageWillAppear(*page, false);
  own.pageWillDisappear(*page, false);
  EXPECT_TRUE(navigation->isNavigationBarHidden()) << "hidden as it was found";

  navigation->setNavigationBarHidden(false);
  // The root lies below the pushed page, so in this mode nothing is hidden. The disappearance that
  // follows must then change nothing either.
  own.pageWillAppear(*root, false, ui::OwnTitleBar::When::onTop);
  EXPECT_FALSE(navigation->isNavigationBarHidden()) << "a page below the top leaves the bar alone";
  own.pageWillDisappear(*root, false);
  EXPECT_FALSE(navigation->isNavigationBarHidden());
}

TEST(KVAppStatusbarTest, TouchesTheStatusBarOnlyWhenItDiffers) {
  tarlin::test::UiWorld world;
  // A new world starts with a dark, visible status bar. Asking for that same state leaves no
  // record, even though an animation was requested.
  KVAppStatusbar::setBarStyleWithAnimation(StatusBarStyle::darkContent, true);
  KVAppStatusbar::setBarShowWithAnimation(StatusBarAnimation::fade);
  EXPECT_EQ(UiDriver::statusBarRecords(), Names{}) << "already dark and shown";
  KVAppStatusbar::setBarStyleWithAnimation(StatusBarStyle::lightContent, true);
  KVAppStatusbar::setBarHiddenWithAnimation(StatusBarAnimation::slide);
  // The bar is already hidden, so this call is dropped with its fade. Four calls therefore leave
  // three records.
  KVAppStatusbar::setBarHiddenWithAnimation(StatusBarAnimation::fade);
  KVAppStatusbar::setBarShowWithAnimation(StatusBarAnimation::none);
  EXPECT_EQ(UiDriver::statusBarRecords(), (Names{"style light animated", "hidden slide", "shown none"}));
}

// The photo picker's push and pop, made to look like a modal sheet by the
// navigation controller's delegate.
TEST(KVViewControllerTransitioningTest, PushRisesFromBelowAndPopSlidesDownOnTheVirtualClock) {
  // Chooses the animator by direction and makes a new one for each transition, so no state is
  // carried from the push to the pop.
  struct Delegate : NavigationControllerDelegate {
    std::shared_ptr<AnimatedTransitioning>
    navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        NavigationController&, NavigationControllerOperation operation, const std::shared_ptr<ViewController>&,
        const std::shared_ptr<ViewController>&) override {
      if (operation == NavigationControllerOperation::push) {
        return std::make_shared<KVViewControllerTransitioningPushByPresentStyle>();
      }
      return std::make_shared<KVViewControllerTransitioningPopByDismissStyle>();
    }
  };
  tarlin::test::UiWorld world;
  auto camera = ViewController::create();
  auto picker = ViewController::create();
  auto navigation = NavigationController::withRootViewController<KVNavigationController>(camera);
  auto delegate = std::make_shared<Delegate>();
  navigation->delegate = delegate;
  world.keyWindow()->setRootViewController(navigation);
  const double h = 667;

  navigation->pushViewController(picker, true);
  EXPECT_EQ(picker->view()->frame(), Rect::make(0, 0, 375, h));
  // The view's own frame is at its final place at once, and only the presentation layer shows
  // where it is drawn. The movement is therefore read from that layer.
  EXPECT_DOUBLE_EQ(picker->view()->layer()->presentationLayer()->frame().origin.y, h) << "starts below the screen";
  world.advance(KVViewControllerTransitioningPushByPresentStyle::kDuration / 2);
  // An ease-in, ease-out curve is symmetric, so half the time covers half the way. The tolerance
  // of one point allows for the numeric solution of the curve.
  EXPECT_NEAR(picker->view()->layer()->presentationLayer()->frame().origin.y, h / 2, 1) << "ease in, ease out";
  EXPECT_TRUE(navigation->isTransitioning());
  // Together with the half above, this makes one and a half durations, well past the end of the
  // animation.
  world.advance(KVViewControllerTransitioningPushByPresentStyle::kDuration);
  EXPECT_FALSE(navigation->isTransitioning());

  std::weak_ptr<ViewController> weakPicker = picker;
  // The test gives up its own reference, so that after the pop the picker can stay alive only if
  // the stack, the context or the animator still holds it.
  picker.reset();
  navigation->popViewControllerAnimated(true);
  auto& container = *camera->view()->superview();
  // Earlier subviews are drawn further back, so the camera's view must come before the picker's
  // for the sheet to slide down in front of it.
  EXPECT_LT(std::find(container.subviews().begin(), container.subviews().end(), camera->view()),
            std::find(container.subviews().begin(), container.subviews().end(), weakPicker.lock()->view()))
      << "the screen below is put under the leaving one";
  world.advance(KVViewControllerTransitioningPopByDismissStyle::kDuration / 2);
  // The pop runs the same way in reverse, from 0 down to the full height, so it is also halfway at
  // half its duration.
  EXPECT_NEAR(weakPicker.lock()->view()->layer()->presentationLayer()->frame().origin.y, h / 2, 1);
  world.advance(KVViewControllerTransitioningPopByDismissStyle::kDuration);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_TRUE(weakPicker.expired()) << "the animator keeps nothing";
}

TEST(KVViewControllerTransitioningTest, ACancelledPopIsReportedIncompleteButAPushAlwaysCompletes) {
  tarlin::test::UiWorld world;
  for (bool push : {true, false}) {
    SCOPED_TRACE(push ? "push" : "pop");
    // The full namespace is needed here because the struct Screen above hides the platform's class
    // of that name.
    auto container = View::create(platform::ui::Screen::main().bounds());
    world.keyWindow()->addSubview(container);
    auto from = ViewController::create();
    auto to = ViewController::create();
    container->addSubview(from->view());
    // Stays empty until the context reports, so a callback that never ran can be told from one
    // that reported false.
    std::optional<bool> reported;
    // The context is built by hand instead of by a navigation controller, which lets the test
    // cancel it at a moment of its own choice.
    TransitionContext::Setup setup;
    setup.container = container;
    setup.from = from;
    setup.to = to;
    setup.interactive = true;
    setup.onComplete = [&reported](bool completed) { reported = completed; };
    auto context = std::make_shared<TransitionContext>(setup);
    std::shared_ptr<AnimatedTransitioning> animator;
    if (push) {
      animator = std::make_shared<KVViewControllerTransitioningPushByPresentStyle>();
    } else {
      animator = std::make_shared<KVViewControllerTransitioningPopByDismissStyle>();
    }
    animator->animateTransition(context);
    // The cancellation comes after the animation has started but before the clock moves, so the
    // animator learns of it only when it finishes.
    context->cancelInteractiveTransition();
    world.advance(0.3);
    ASSERT_TRUE(reported.has_value());
    // The push reports true in spite of the cancellation, while the pop reports false, so the
    // expected value is the loop variable itself.
    EXPECT_EQ(*reported, push);
    // Clears the window for the second pass, which builds its own container.
    container->removeFromSuperview();
  }
}

}  // namespace

namespace {

// The interface through which a screen takes its configuration. It has no tie to ViewController,
// so code holding a controller pointer has to ask at run time whether the object supports it.
class CountingInputs {
 public:
  virtual ~CountingInputs() = default;
  int configured = 0;
};

// Has both bases, so a cast across from the controller to the inputs succeeds.
class ConfigurableScreen : public ViewController, public CountingInputs {};

}  // namespace

// Opening by class name: the configuration reaches a class that takes the
// inputs, a class that does not is still made, and an unknown name is one
// error line naming who asked, not a crash or a plain stand-in.
TEST(OpenScreenTest, MakesTheRegisteredClassConfiguresItsInputsAndSaysWhoAskedForAnUnknownOne) {
  tarlin::test::UiWorld world;
  // Screens are found by the registered name and not by their C++ type, so registration has to
  // succeed before the first one can be made.
  ASSERT_TRUE(ClassRegistry::shared().registerClassOf<ConfigurableScreen>("ConfigurableScreen").ok());
  ASSERT_TRUE(ClassRegistry::shared().registerClassOf<ViewController>("PlainScreen").ok());
  auto configure = [](CountingInputs& inputs) { ++inputs.configured; };

  auto made = ui::makeScreen<CountingInputs>("ConfigurableScreen", "test", configure);
  ASSERT_NE(dynamic_cast<ConfigurableScreen*>(made.get()), nullptr);
  // Exactly one call of the configuration is expected, made before the caller receives the screen.
  EXPECT_EQ(dynamic_cast<CountingInputs*>(made.get())->configured, 1);
  // This class lacks the inputs, so the configuration is skipped and the screen is still returned.
  EXPECT_NE(ui::makeScreen<CountingInputs>("PlainScreen", "test", configure), nullptr);

  auto console = platform::Console::capture();
  // Neither an input type nor a configuration is given here; both are optional when a screen is
  // made by name.
  EXPECT_EQ(ui::makeScreen("NoSuchScreen", "the opener"), nullptr);
  EXPECT_NE(console.text().find("the opener: "), std::string::npos) << console.text();
  EXPECT_NE(console.text().find("NoSuchScreen"), std::string::npos) << console.text();
  // The registry is shared by the whole process, so the names are cleared to keep them out of
  // later tests.
  ClassRegistry::shared().reset();
}
