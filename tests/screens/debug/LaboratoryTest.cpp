/*
 * Covers the laboratory list with its table of modules, and the application's debug menu with the
 * pages it opens. A module number yields pairs of row title and class name; the list shows the
 * titles, and selecting a row makes the named controller through the class registry and pushes it.
 * The debug menu is presented modally, and where its entries open depends on what lies beneath it:
 * the menu's own stack over a plain root, or the selected tab's stack over a tab bar. Screens must
 * be registered before rows are selected, which the fixture's set-up does.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/ui/Button.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "screens/debug/AppDebugChangeTestServerVC.h"
#include "screens/debug/AppDebugRootVC.h"
#include "screens/debug/AppDebugSettingsVC.h"
#include "screens/debug/DebugScreens.h"
#include "screens/debug/KVLaboratoryDataSource.h"
#include "screens/debug/KVLaboratoryViewController.h"
#include "support/ui/RecordingController.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/dialogs/KVAlertView.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// The visible rows' texts of a table, top first.
std::vector<std::string> rowTexts(TableView& table) {
  // Layout comes first so that the table has placed its rows; without it the visible paths could
  // be missing or stale. Rows scrolled out of view are not returned, so the tables compared here
  // must fit the screen.
  table.layoutIfNeeded();
  std::vector<std::string> out;
  for (const IndexPath& path : table.indexPathsForVisibleRows()) {
    out.push_back(table.cellForRowAtIndexPath(path)->textLabel()->text());
  }
  return out;
}

TEST(KVLaboratoryDataSourceTest, ModulesAndTitlesMapAsTheTableSays) {
  struct Case {
    long module;
    KVLaboratoryModules entry;
  };
  const Case cases[] = {
      {0, {{"积分模块", "KVLaboratoryViewController"}}},
      {1, {{"转换能量算法测试", "KVEnergyConvertionTestsViewController"}}},
      {2, {{"切换api环境", "KVLaboratoryChangeAPIEnvViewController"}}},
      {3, {{"实时log", "KVRealTimeLoggerViewController"}}},
      {4, {{"导出log", "KVImportLogViewController"}}},
      {5, {}},
      {-1, {}},
  };
  // Numbers on either side of the valid range, 5 and -1, give an empty list rather than an error.
  for (const Case& c : cases) EXPECT_EQ(KVLaboratoryDataSource::datasAryWithModule(c.module), c.entry) << c.module;

  // This is not the inverse of the table above. The title 积分模块 is the row of module 0, yet its key
  // gives 1, the module whose rows the nested list shows. Titles that lead to no nested list, and
  // the empty string, give 0.
  EXPECT_EQ(KVLaboratoryDataSource::moduleForKey("积分模块"), 1);
  EXPECT_EQ(KVLaboratoryDataSource::moduleForKey("切换api环境"), 2);
  for (const char* other : {"实时log", "导出log", "转换能量算法测试", ""}) {
    EXPECT_EQ(KVLaboratoryDataSource::moduleForKey(other), 0) << other;
  }
}

class LaboratoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screens::debug::registerDebugScreens().ok());
    ASSERT_TRUE(KVAlertView::registerInterfaceFiles().ok());
  }

  // Shows a laboratory list of `modules` at the root of a navigation stack.
  std::shared_ptr<KVLaboratoryViewController> showLaboratory(const std::vector<long>& modules) {
    // The rows follow the order of the given modules: {0, 2} yields 积分模块 and then 切换api环境. The
    // list is made the root of its stack, so a stack size of 1 later means that nothing was
    // pushed.
    auto lab = KVLaboratoryViewController::create(KVLaboratoryDataSource::mergedModules(modules));
    navigation = NavigationController::withRootViewController(lab);
    world.keyWindow()->setRootViewController(navigation);
    world.settle();
    return lab;
  }

  std::shared_ptr<ViewController> top() const { return navigation->topViewController(); }

  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<NavigationController> navigation;
};

TEST_F(LaboratoryTest, AboutPageLaboratoryOpensTheNestedPointsListAndItsEnergyTest) {
  // The energy library registers the conversion test; a controller of its name stands for it here.
  auto log = std::make_shared<tarlin::test::CallbackLog>();
  // Registration must come before the row is selected, because the controller is looked up by its
  // class name at that moment. The log is captured by value and so lives as long as the maker.
  ASSERT_TRUE(ClassRegistry::shared()
                  .registerClass("KVEnergyConvertionTestsViewController",
                                 [log] {
                                   return std::shared_ptr<ViewController>(tarlin::test::RecordingController::make(
                                       "KVEnergyConvertionTestsViewController", log));
                                 })
                  .ok());
  auto lab = showLaboratory({0, 2});
  EXPECT_EQ(rowTexts(*lab->tableView()), (std::vector<std::string>{"积分模块", "切换api环境"}));

  // Row 0 names KVLaboratoryViewController itself. Its title maps to module 1, so a second list
  // opens with that module's single row, the energy conversion test.
  ASSERT_TRUE(driver.selectRow(lab->tableView(), {0, 0}));
  world.advance(1);
  auto nested = std::dynamic_pointer_cast<KVLaboratoryViewController>(top());
  ASSERT_NE(nested, nullptr);
  // Both lists have the same class, so the pointers are compared to prove that a new controller
  // was pushed and not the first one found again.
  ASSERT_NE(nested, lab);
  EXPECT_EQ(rowTexts(*nested->tableView()), std::vector<std::string>{"转换能量算法测试"});
  EXPECT_FALSE(lab->tableView()->indexPathForSelectedRow().has_value());  // deselected on selection

  ASSERT_TRUE(driver.selectRow(nested->tableView(), {0, 0}));
  world.advance(1);
  EXPECT_EQ(UiDriver::stackOf(*navigation),
            (std::vector<std::string>{"KVLaboratoryViewController", "KVLaboratoryViewController",
                                      "KVEnergyConvertionTestsViewController"}));
}

TEST_F(LaboratoryTest, HookLaboratoryShowsFourModulesAndOpensEachByClassName) {
  // Module 1 is left out because its row is reached through the nested list behind module 0.
  auto lab = showLaboratory({0, 2, 3, 4});
  EXPECT_EQ(rowTexts(*lab->tableView()), (std::vector<std::string>{"积分模块", "切换api环境", "实时log", "导出log"}));
  const char* expected[] = {"KVLaboratoryViewController", "KVLaboratoryChangeAPIEnvViewController",
                            "KVRealTimeLoggerViewController", "KVImportLogViewController"};
  for (size_t row = 0; row < 4; ++row) {
    ASSERT_TRUE(driver.selectRow(lab->tableView(), {0, row}));
    world.advance(1);
    EXPECT_STREQ(top()->className(), expected[row]) << row;
    // Back to the root without animation, so that the list is on top and its rows can be selected
    // in the next pass.
    navigation->popToRootViewControllerAnimated(false);
    world.settle();
  }
}

TEST_F(LaboratoryTest, RowsThatNameNoControllerAndModulesOutOfRangeDoNothing) {
  // Module 7 does not exist, so merging it adds no row and the list comes up empty.
  auto lab = showLaboratory({7});
  EXPECT_TRUE(rowTexts(*lab->tableView()).empty());

  // Two ways to fail: the first name belongs to no registered class, and the second is a class
  // that is not a screen. Either way the selection is ignored and the stack keeps its one
  // controller.
  lab->setDatasDic({{"Unknown", "KVNoSuchViewController"}, {"Also", "KVLaboratoryDataSource"}});
  for (size_t row = 0; row < 2; ++row) {
    ASSERT_TRUE(driver.selectRow(lab->tableView(), {0, row}));
    world.advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << row;
  }
}

TEST_F(LaboratoryTest, BackButtonPopsTheList) {
  showLaboratory({0});
  auto lab = std::static_pointer_cast<KVLaboratoryViewController>(navigation->topViewController());
  ASSERT_TRUE(driver.selectRow(lab->tableView(), {0, 0}));
  world.advance(1);
  ASSERT_EQ(navigation->viewControllers().size(), 2u);
  // The button is taken by position: the test relies on the back button being the first subview of
  // the list's view. The cast gives null if another kind of view comes first, and the next check
  // then ends the test.
  auto back = std::dynamic_pointer_cast<Button>(top()->view()->subviews().front());
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(driver.tap(back));
  world.advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

class AppDebugTest : public LaboratoryTest {
 protected:
  // Presents the debug menu over a plain root and returns its navigation.
  std::shared_ptr<NavigationController> presentMenu() {
    // A fresh plain root has no tab bar, which makes the entries open on the menu's own stack. It
    // also drops whatever an earlier call presented, so the helper can be called in a loop.
    world.keyWindow()->setRootViewController(ViewController::create());
    world.settle();
    AppDebugRootVC::presentAppDebugRootVC();
    world.advance(1);
    // Null when nothing was presented or when the presented controller is not a navigation stack,
    // so callers can assert on the result.
    return std::dynamic_pointer_cast<NavigationController>(
        world.keyWindow()->rootViewController()->presentedViewController());
  }
  // Registers a recording controller under the class `name`; its class name.
  std::string recordUnder(const char* name) {
    auto& classes = platform::ui::ClassRegistry::shared();
    auto log = std::make_shared<tarlin::test::CallbackLog>();
    const std::string standIn = std::string(name) + "StandIn";
    // Both values are captured by copy because the registry keeps the maker after this function
    // has returned. The controller reports the suffixed name, which tells it apart from a screen
    // made by the class's own maker.
    auto maker = [log, standIn] {
      return std::shared_ptr<ViewController>(tarlin::test::RecordingController::make(standIn, log));
    };
    // The name may or may not be registered already, so the matching call is chosen first. EXPECT
    // is used because the ASSERT macros return without a value and cannot stand in a function that
    // returns a string.
    EXPECT_TRUE((classes.hasClass(name) ? classes.replaceClass(name, maker) : classes.registerClass(name, maker)).ok());
    return standIn;
  }
};

TEST_F(AppDebugTest, MenuShowsUserIdAndRowsAndDoneDismissesIt) {
  // The id is set before the menu is presented, because the menu takes its title from it.
  KVUserInfo::defaultUserInfo()->updateUserId("100234");
  auto menuNav = presentMenu();
  ASSERT_NE(menuNav, nullptr);
  auto menu = std::dynamic_pointer_cast<AppDebugRootVC>(menuNav->topViewController());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), "100234");
  EXPECT_EQ(rowTexts(*menu->tableView()),
            (std::vector<std::string>{"changeTestHost", "ALGO Ver: 1.0.77", "appSettings", "emailLogin", "weightScreen",
                                      "scaleSearch", "scalePage"}));

  // This row is for information: selecting it must leave the menu's stack at one controller.
  ASSERT_TRUE(driver.selectRow(menu->tableView(), {0, 1}));  // the version row
  world.advance(1);
  EXPECT_EQ(menuNav->viewControllers().size(), 1u);

  ASSERT_NE(menu->navigationItem().rightBarButtonItem(), nullptr);
  EXPECT_EQ(menu->navigationItem().rightBarButtonItem()->title, "Done");
  // The item's action is called directly instead of being tapped through the driver.
  menu->navigationItem().rightBarButtonItem()->action();
  world.advance(1);
  EXPECT_EQ(world.keyWindow()->rootViewController()->presentedViewController(), nullptr);
}

TEST_F(AppDebugTest, TheDevelopmentEntriesPushTheClassesOfTheirNames) {
  const std::pair<size_t, const char*> entries[] = {{3, "KVUSLoginViewController"},
                                                    {4, "KVWeightViewController"},
                                                    {5, "KVSearchScaleViewController"},
                                                    {6, "KVScaleViewController"}};
  for (const auto& [row, name] : entries) {
    // The class is replaced before the menu opens, so the selection below creates the recording
    // controller. Row 3, for example, must push one named KVUSLoginViewControllerStandIn.
    const std::string standIn = recordUnder(name);
    auto menuNav = presentMenu();
    auto menu = std::static_pointer_cast<AppDebugRootVC>(menuNav->topViewController());
    ASSERT_TRUE(driver.selectRow(menu->tableView(), {0, row}));
    world.advance(1);
    EXPECT_EQ(menuNav->topViewController()->className(), standIn);
    // The menu is closed before the next pass, since presentMenu() then builds a new root and a
    // new menu on it.
    menuNav->dismissViewControllerAnimated(false);
    world.settle();
  }
}

// Over the application's tab bar the menu closes and the screen goes onto
// the selected tab's stack, as the application's own screens push it, not
// onto the stack around the tab bar, whose screens the home tab never reaches.
TEST_F(AppDebugTest, OverATabBarADevelopmentEntryOpensOnTheSelectedTabsStack) {
  const std::string standIn = recordUnder("KVSearchScaleViewController");
  auto tabs = std::make_shared<platform::ui::TabBarController>();
  auto first = NavigationController::withRootViewController(ViewController::create());
  auto second = NavigationController::withRootViewController(ViewController::create());
  tabs->setViewControllers({first, second});
  // The second tab is selected so that a push onto the first tab's stack, the easy wrong choice,
  // cannot pass unnoticed.
  tabs->setSelectedIndex(1);
  // The application's root: a stack around the tab bar.
  auto root = NavigationController::withRootViewController(tabs);
  world.keyWindow()->setRootViewController(root);
  world.settle();
  AppDebugRootVC::presentAppDebugRootVC();
  world.advance(1);
  auto menuNav = std::dynamic_pointer_cast<NavigationController>(root->presentedViewController());
  ASSERT_NE(menuNav, nullptr);
  auto menu = std::static_pointer_cast<AppDebugRootVC>(menuNav->topViewController());
  ASSERT_TRUE(driver.selectRow(menu->tableView(), {0, 5}));
  world.advance(1);
  EXPECT_EQ(root->presentedViewController(), nullptr) << "the menu closed";
  // The outer stack still holds just the tab bar and the first tab just its root. Together with
  // the second tab's count of 2, this pins the push to one stack.
  EXPECT_EQ(root->viewControllers().size(), 1u);
  ASSERT_EQ(second->viewControllers().size(), 2u);
  EXPECT_EQ(second->topViewController()->className(), standIn);
  EXPECT_TRUE(second->topViewController()->hidesBottomBarWhenPushed);
  EXPECT_EQ(first->viewControllers().size(), 1u);
}

TEST_F(AppDebugTest, TestHostIsStoredWithSlashAndAnnounced) {
  auto menuNav = presentMenu();
  auto menu = std::static_pointer_cast<AppDebugRootVC>(menuNav->topViewController());
  ASSERT_TRUE(driver.selectRow(menu->tableView(), {0, 0}));
  world.advance(1);
  auto screen = std::dynamic_pointer_cast<AppDebugChangeTestServerVC>(menuNav->topViewController());
  ASSERT_NE(screen, nullptr);

  ASSERT_TRUE(driver.tap(screen->hostTextField));
  ASSERT_TRUE(driver.type("http://10.0.0.7:8080"));
  // Capturing starts right before the tap, so the lines compared below are those of the store
  // action and not of opening the page or typing.
  auto console = platform::Console::capture();
  ASSERT_TRUE(driver.tap(screen->useButton));
  world.advance(1);
  // The host is typed without a trailing slash; the stored and the printed value gain one, whereas
  // the alert's message repeats the text as typed.
  EXPECT_EQ(KVAppCommonInfo::defaultAppCommonInfo()->getDebugTestHost(), "http://10.0.0.7:8080/");
  EXPECT_EQ(console.lines(), std::vector<std::string>{"http://10.0.0.7:8080/"});

  std::shared_ptr<KVAlertView> alert;
  // The alert's window is not known here, so the direct subviews of each window are searched. If
  // several alerts were up, the last one found would be kept.
  for (const auto& window : Window::windows()) {
    for (const auto& sub : window->subviews()) {
      if (auto found = std::dynamic_pointer_cast<KVAlertView>(sub)) alert = found;
    }
  }
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Change Test host Successfully, \nPlease Re-Start App");
  EXPECT_EQ(alert->message(), "http://10.0.0.7:8080");
  EXPECT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "ok");
}

TEST_F(AppDebugTest, BindSwitchShowsAndStoresTheDebugFlag) {
  // The flag is set before the page opens, so the switch coming up on shows that it read the
  // stored value.
  KVAppCommonInfo::defaultAppCommonInfo()->setAppDebugBindInfo(true);
  auto menuNav = presentMenu();
  auto menu = std::static_pointer_cast<AppDebugRootVC>(menuNav->topViewController());
  ASSERT_TRUE(driver.selectRow(menu->tableView(), {0, 2}));
  world.advance(1);
  auto settings = std::dynamic_pointer_cast<AppDebugSettingsVC>(menuNav->topViewController());
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->bindSwitch->isOn());

  // No save step follows: a tap stores the new value at once. The second tap covers the way back
  // from off to on.
  ASSERT_TRUE(driver.tap(settings->bindSwitch));
  EXPECT_FALSE(KVAppCommonInfo::defaultAppCommonInfo()->appDebugBindInfo());
  ASSERT_TRUE(driver.tap(settings->bindSwitch));
  EXPECT_TRUE(KVAppCommonInfo::defaultAppCommonInfo()->appDebugBindInfo());
}

}  // namespace
