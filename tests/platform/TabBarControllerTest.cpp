/*
 * Checks a tab bar controller as a user and as code would drive it: the order of appearance
 * callbacks, the delegate's say, navigation stacks inside a tab, and how the bar looks. The
 * fixture's recording controllers and its delegate write to one shared log, so a single list shows
 * how their calls interleave. SetUp shows three tabs with the first selected and then empties the
 * log. Animated changes need the world's time advanced before their result is read, and a last
 * test, with a world of its own, renders a full screen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarController.h"
#include "support/ui/RecordingController.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using platform::graphics::Image;
using tarlin::test::CallbackLog;
using tarlin::test::RecordingController;
using tarlin::test::UiDriver;

// A solid square lets a single pixel tell which image a button shows, while the mode decides
// whether the bar may tint it.
std::shared_ptr<const Image> square(const Color& color, Image::RenderingMode mode) {
  return std::make_shared<const Image>(Image::filled(color, {30, 30}, 2).value().withRenderingMode(mode));
}

// Logs each question before answering it, so a refused tap still leaves its "should" entry. The
// log is used without a check and has to be set before the delegate is attached. An empty `answer`
// stands for a delegate that does not implement the method.
struct Delegate : TabBarControllerDelegate {
  std::shared_ptr<CallbackLog> log;
  std::optional<bool> answer;
  std::optional<bool> tabBarControllerShouldSelectViewController(TabBarController&,
                                                                 const std::shared_ptr<ViewController>& c) override {
    log->push_back(std::string("should ") + c->className());
    return answer;
  }
  void tabBarControllerDidSelectViewController(TabBarController&, const std::shared_ptr<ViewController>& c) override {
    log->push_back(std::string("did ") + c->className());
  }
};

// The members are built in the order declared: the world before the driver that reads its window,
// and the log before the controllers that are given it.
struct TabBarControllerTest : ::testing::Test {
  tarlin::test::UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<CallbackLog> log = std::make_shared<CallbackLog>();
  std::shared_ptr<RecordingController> a = RecordingController::make("A", log);
  std::shared_ptr<RecordingController> b = RecordingController::make("B", log);
  std::shared_ptr<RecordingController> c = RecordingController::make("C", log);
  std::shared_ptr<TabBarController> tabs = std::make_shared<TabBarController>();
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();

  void SetUp() override {
    tabs->setViewControllers({a, b, c});
    delegate->log = log;
    tabs->delegate = delegate;
    world.keyWindow()->setRootViewController(tabs);
    world.settle();
    // Drops what the first tab wrote as it loaded and appeared, so a test sees only the callbacks
    // it causes.
    log->clear();
  }
  // Returns what was logged since the last call and empties the log, so each expectation covers
  // one step. The list is cleared in place and not replaced, because the controllers and the
  // delegate hold the same pointer.
  CallbackLog take() {
    CallbackLog taken = *log;
    log->clear();
    return taken;
  }
};

TEST_F(TabBarControllerTest, AUserTapChangesTabInOrderAndTellsTheDelegateButCodeDoesNot) {
  EXPECT_TRUE(driver.tapTab(*tabs, 1));
  // The delegate is asked before the new view is even loaded, and told only after both controllers
  // have finished. The load comes once: the return to the first tab below has no "A.load", while
  // the third tab loads on its first showing.
  EXPECT_EQ(take(), (CallbackLog{"should B", "B.load", "A.willDisappear", "B.willAppear", "A.didDisappear",
                                 "B.didAppear", "did B"}));
  EXPECT_EQ(tabs->selectedIndex(), 1u);
  EXPECT_EQ(tabs->tabBar()->selectedItem(), b->tabBarItem());
  // The view of the tab just left is taken out of the hierarchy, not only covered.
  EXPECT_EQ(a->view()->superview(), nullptr);
  EXPECT_EQ(b->view()->frame(), Rect::make(0, 0, 375, 667 - TabBar::kHeight));

  EXPECT_TRUE(driver.tapTab(*tabs, 1));
  EXPECT_EQ(take(), (CallbackLog{"should B", "did B"})) << "a tap on the selected tab is still told";

  // Selecting from code gives the same appearance callbacks as a tap, but no "should" or "did"
  // entries.
  tabs->setSelectedIndex(0);
  EXPECT_EQ(take(), (CallbackLog{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
  tabs->setSelectedViewController(c);
  EXPECT_EQ(take(), (CallbackLog{"C.load", "A.willDisappear", "C.willAppear", "A.didDisappear", "C.didAppear"}));
  EXPECT_EQ(driver.shownController(), c);
}

TEST_F(TabBarControllerTest, ShouldSelectIsOptionalAndOnlyANoRefuses) {
  // Pairs the delegate's answer with whether the tap goes through; an absent answer counts as a
  // yes.
  const std::vector<std::pair<std::optional<bool>, bool>> answers = {
      {std::nullopt, true}, {true, true}, {false, false}};
  for (const auto& [answer, selects] : answers) {
    SCOPED_TRACE(answer ? (*answer ? "yes" : "no") : "not implemented");
    // The row before may have left the third tab selected, and going back logs appearance
    // callbacks, so the log is cleared after the reset.
    tabs->setSelectedIndex(0);
    log->clear();
    delegate->answer = answer;
    driver.tapTab(*tabs, 2);
    EXPECT_EQ(tabs->selectedIndex(), selects ? 2u : 0u);
    // Nothing follows a refusal, so the question stays the last entry; a selection ends with
    // "did".
    EXPECT_EQ(log->back(), selects ? "did C" : "should C");
  }
}

TEST_F(TabBarControllerTest, DisabledItemsAndBadSelectionsChangeNothing) {
  b->tabBarItem()->setEnabled(false);
  driver.tapTab(*tabs, 1);
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  EXPECT_EQ(take(), CallbackLog{}) << "the delegate is not even asked";
  EXPECT_FALSE(tabs->tabBar()->buttons()[1]->isEnabled());

  // Capturing starts only here, so the two lines counted belong to the two bad selections: index 3
  // where the last is 2, and a controller that is in no tab. Each is reported on the console and
  // leaves the selection alone.
  auto console = platform::Console::capture();
  tabs->setSelectedIndex(3);
  tabs->setSelectedViewController(RecordingController::make("stranger", log));
  EXPECT_EQ(console.lines().size(), 2u);
  EXPECT_EQ(tabs->selectedIndex(), 0u);
}

TEST_F(TabBarControllerTest, ATapOnTheSelectedNavigationTabPopsItToItsRoot) {
  auto navigation = NavigationController::withRootViewController(RecordingController::make("R", log));
  tabs->setViewControllers({navigation, b});
  EXPECT_EQ(tabs->selectedIndex(), 0u) << "the former selection is gone: the first tab";
  navigation->pushViewController(RecordingController::make("P", log), false);
  // The navigation tab is already selected, so this tap changes no tab and pops its stack instead.
  // The pop is animated, hence the advance before the stack is read.
  driver.tapTab(*tabs, 0);
  world.advance(ViewController::kDefaultTransitionDuration);
  EXPECT_EQ(UiDriver::stackOf(*navigation), std::vector<std::string>{"R"});
  EXPECT_EQ(a->parentViewController(), nullptr) << "a removed tab leaves";
  EXPECT_EQ(navigation->tabBarController(), tabs);
}

TEST_F(TabBarControllerTest, APushedPageThatHidesTheBarHidesItWhileInTheStack) {
  auto root = RecordingController::make("R", log);
  root->hidesBottomBarWhenPushed = true;  // the root never hides it
  auto navigation = NavigationController::withRootViewController(root);
  tabs->setViewControllers({navigation, b});
  world.settle();
  // The window's full height, 667: the content gets 618 of it while the bar shows and all of it
  // while the bar is hidden.
  const double full = world.keyWindow()->bounds().size.height;
  EXPECT_FALSE(tabs->tabBar()->isHidden());
  EXPECT_EQ(navigation->view()->frame().size.height, full - TabBar::kHeight);

  auto page = RecordingController::make("P", log);
  page->hidesBottomBarWhenPushed = true;
  navigation->pushViewController(page, true);
  // The push is animated, so a whole transition has to pass before the bar and the frame are at
  // their final state.
  world.advance(ViewController::kDefaultTransitionDuration);
  EXPECT_TRUE(tabs->tabBar()->isHidden());
  EXPECT_EQ(navigation->view()->frame().size.height, full);
  // A page above it keeps the bar hidden; back at the root it shows again.
  navigation->pushViewController(RecordingController::make("Q", log), false);
  world.settle();
  EXPECT_TRUE(tabs->tabBar()->isHidden());
  navigation->popToRootViewControllerAnimated(false);
  world.settle();
  EXPECT_FALSE(tabs->tabBar()->isHidden());
  EXPECT_EQ(navigation->view()->frame().size.height, full - TabBar::kHeight);
}

TEST_F(TabBarControllerTest, TheBarIs49HighAndDrawsItsItemsImagesAndTitlesPerState) {
  auto bar = tabs->tabBar();
  // Written as 49 and not as TabBar::kHeight, so that a change of the constant fails here. Three
  // tabs share the 375 points, which puts the second button at 125.
  EXPECT_EQ(bar->frame(), Rect::make(0, 667 - 49, 375, 49));
  EXPECT_EQ(bar->buttons().size(), 3u);
  EXPECT_EQ(bar->buttons()[1]->frame(), Rect::make(125, 0, 125, 49));

  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  auto original = std::make_shared<TabBarItem>("Home", square(red, Image::RenderingMode::alwaysOriginal),
                                               square(blue, Image::RenderingMode::alwaysOriginal));
  original->setTitleTextAttributes({Color::fromWhite(0.5), std::nullopt}, ControlState::normal);
  original->setTitleTextAttributes({red, std::nullopt}, ControlState::selected);
  a->setTabBarItem(original);
  b->tabBarItem()->setImage(square(red, Image::RenderingMode::automatic));
  tabs->setViewControllers({a, b});
  // The buttons are looked up after the new tabs are set. These references are used again after
  // setSelectedIndex below, so the test relies on the bar keeping its button objects when only the
  // selection changes.
  const auto& home = *bar->buttons()[0];
  EXPECT_FALSE(home.imageTint()) << "shown in its own colours";
  // The first tab is still selected after the change of tabs, so its button shows the blue
  // selected image and the red title. Selecting the other tab turns them to the red image and the
  // grey title.
  EXPECT_EQ(home.imageView()->image()->pixel(10, 10), (platform::graphics::Rgba{0, 0, 255, 255}))
      << "the selected image";
  EXPECT_EQ(home.titleLabel()->textColor(), red);
  const auto& other = *bar->buttons()[1];
  EXPECT_EQ(other.imageTint(), bar->unselectedItemTintColor) << "an automatic image is tinted";
  tabs->setSelectedIndex(1);
  EXPECT_EQ(home.titleLabel()->textColor(), Color::fromWhite(0.5));
  EXPECT_EQ(home.imageView()->image()->pixel(10, 10), (platform::graphics::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(other.imageTint(), bar->tintColor);

  EXPECT_TRUE(bar->backgroundView()->backgroundColor()) << "the platform's fill";
  EXPECT_TRUE(bar->shadowView()->backgroundColor()) << "the platform's top line";
  // Any image set, even a blank one of a single pixel, replaces the platform's own fill and line,
  // which is how an app gets a bar with neither.
  auto empty = std::make_shared<const Image>(Image::blank(1, 1).value());
  bar->setBackgroundImage(empty);
  bar->setShadowImage(empty);
  EXPECT_FALSE(bar->backgroundView()->backgroundColor());
  EXPECT_FALSE(bar->shadowView()->backgroundColor());
  EXPECT_EQ(bar->backgroundView()->image(), empty);
}

}  // namespace

namespace {

// A navigation stack with its bar inside a tab, drawn as the user sees it:
// the bar across the top with the title and back button, the content, and
// the tab bar across the bottom.
TEST(TabBarRenderingTest, DrawsANavigationStackWithItsBarAboveTheTabBar) {
  tarlin::test::UiWorld world;
  UiDriver driver(world.keyWindow());
  auto home = ViewController::create();
  home->setTitle("Home");
  auto detail = ViewController::create();
  detail->setTitle("Detail");
  detail->view()->setBackgroundColor(Color::white());
  detail->navigationItem().setRightBarButtonItem(BarButtonItem::withTitle("Edit", [] {}));
  auto navigation = NavigationController::withRootViewController(home);
  navigation->pushViewController(detail, false);
  // The tab's title differs from both page titles, so finding "Stack" among the drawn texts shows
  // that the tab bar drew it.
  navigation->tabBarItem()->setTitle("Stack");
  auto other = ViewController::create();
  other->tabBarItem()->setTitle("Other");
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({navigation, other});
  // With white behind everything, a bar that was not drawn would read as 255; the checks below 255
  // depend on this.
  world.keyWindow()->setBackgroundColor(Color::white());
  world.keyWindow()->setRootViewController(tabs);
  world.settle();

  const auto image = driver.render();
  UiDriver::keepRendering(image, "navigation-stack-in-a-tab");
  const double scale = image.scale();
  const auto at = [&](double x, double y) { return image.pixel(int(x * scale), int(y * scale)); };
  // Taken 5 points from the right edge, near the top of the window. The content is sampled near
  // the middle, and the tab bar 2 points above the bottom.
  const auto barColour = at(370, 22);
  EXPECT_LT(barColour.r, 255) << "the bar's light fill at the top";
  EXPECT_EQ(at(187, 300), (platform::graphics::Rgba{255, 255, 255, 255})) << "the content";
  EXPECT_LT(at(370, 667 - 2).r, 255) << "the tab bar's fill at the bottom";
  const auto texts = UiDriver::drawnTexts(*world.keyWindow());
  // "< Home" is the back button, named after the page under the shown one, so it also proves that
  // both pages are in the stack.
  for (const char* text : {"Detail", "< Home", "Edit", "Stack", "Other"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  }
}

}  // namespace
