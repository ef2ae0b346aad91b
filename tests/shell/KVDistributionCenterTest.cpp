/*
 * Checks the router that turns a link into a screen: the query is split into a map, scheme, host
 * and entries are compared, and the run history is then shown on the topmost navigation stack.
 * Showing it pops back to an instance already on that stack or pushes a new one. The tests build
 * real stacks in a simulated window and read them back as class names, settling after each change
 * so that transitions finish before the stack is inspected.
 */
#include "shell/KVDistributionCenter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "support/ui/UiWorld.h"

namespace {

using platform::ui::NavigationController;
using platform::ui::ViewController;
using Info = std::map<std::string, std::string>;

// Two bare controllers, told apart by class name alone, which is also how the router looks for a
// screen on the stack.
struct RunHistory : ViewController {
  UI_CONTROLLER_CLASS(KVRunHistoryViewController, ViewController)
};
struct Other : ViewController {
  UI_CONTROLLER_CLASS(OtherViewController, ViewController)
};

class KVDistributionCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The router creates the run history by its class name, so the name must be registered first.
    // A fatal failure here makes GoogleTest skip the test body.
    ASSERT_TRUE(platform::ui::ClassRegistry::shared().registerClassOf<RunHistory>("KVRunHistoryViewController").ok());
  }

  // Each call puts a fresh stack under the window, so nothing pushed by an earlier case remains.
  std::shared_ptr<NavigationController> rootStack(std::vector<std::shared_ptr<ViewController>> controllers) {
    auto navigation = std::make_shared<NavigationController>();
    navigation->setViewControllers(std::move(controllers), false);
    world_.keyWindow()->setRootViewController(navigation);
    world_.settle();
    return navigation;
  }

  static std::vector<std::string> classes(const NavigationController& navigation) {
    std::vector<std::string> out;
    for (const auto& c : navigation.viewControllers()) out.emplace_back(c->className());
    return out;
  }

  tarlin::test::UiWorld world_;
};

TEST_F(KVDistributionCenterTest, ReadsTheQueryAsItStandsAndTheLaterEntryWins) {
  // Pieces between ampersands that are empty or lack an equals sign are dropped, and text after a
  // second equals sign is cut off: "a=1=2&b" yields only a = 1. Empty keys and values are kept,
  // and percent escapes and plus signs are not decoded.
  const std::pair<const char*, Info> cases[] = {
      {"name=run&target=history", {{"name", "run"}, {"target", "history"}}},
      {"target=history&name=run", {{"name", "run"}, {"target", "history"}}},
      {"name=run&&target=history", {{"name", "run"}, {"target", "history"}}},
      {"name=run&name=walk", {{"name", "walk"}}},
      {"a=1=2&b", {{"a", "1"}}},
      {"a=&=b", {{"a", ""}, {"", "b"}}},
      {"name=r%75n+x", {{"name", "r%75n+x"}}},
      {"", {}},
      {"&&&", {}},
  };
  for (const auto& [query, expected] : cases) {
    EXPECT_EQ(KVDistributionCenter::distributionInfoFromString(query), expected) << query;
  }
}

TEST_F(KVDistributionCenterTest, OpensTheRunHistoryOnlyForItsOwnSchemeHostAndQuery) {
  // Scheme and host are compared with their case, while path, fragment and additional keys are
  // ignored. The later of two equal keys wins, so run followed by walk opens nothing and walk
  // followed by run opens the history.
  const std::pair<const char*, bool> cases[] = {
      {"tarlin://za.zev.iv.adivor?name=run&target=history", true},
      {"tarlin://za.zev.iv.adivor?target=history&name=run", true},
      {"tarlin://za.zev.iv.adivor/any/path?x=1&&name=run&target=history#top", true},
      {"tarlin://za.zev.iv.adivor?name=run&&target=history", true},
      {"TARLIN://za.zev.iv.adivor?name=run&target=history", false},
      {"tarlin://ZA.zev.iv.adivor?name=run&target=history", false},
      {"tarlin://other.host?name=run&target=history", false},
      {"tarlin://za.zev.iv.adivor?name=run&name=walk&target=history", false},
      {"tarlin://za.zev.iv.adivor?name=walk&name=run&target=history", true},
      {"tarlin://za.zev.iv.adivor?name=run", false},
      {"tarlin://za.zev.iv.adivor", false},
      {"tarlin://za.zev.iv.adivor?name=r%75n&target=history", false},
      {"http://za.zev.iv.adivor?name=run&target=history", false},
      {"tarlin:za.zev.iv.adivor?name=run&target=history", false},
      {"", false},
      {"::::", false},
  };
  for (const auto& [url, opens] : cases) {
    auto navigation = rootStack({std::make_shared<Other>()});
    KVDistributionCenter::distributeToViewControllerWithUrl(url);
    world_.settle();
    EXPECT_EQ(classes(*navigation).back() == "KVRunHistoryViewController", opens) << url;
  }
}

TEST_F(KVDistributionCenterTest, PopsBackToTheFirstRunHistoryInsteadOfPushingASecond) {
  auto first = std::make_shared<RunHistory>();
  // Two run histories lie at positions 1 and 3 under another screen. Popping to the lower one
  // leaves two of the five controllers.
  auto navigation = rootStack({std::make_shared<Other>(), first, std::make_shared<Other>(),
                               std::make_shared<RunHistory>(), std::make_shared<Other>()});
  EXPECT_TRUE(KVDistributionCenter::availableControllersContainsController("KVRunHistoryViewController"));
  KVDistributionCenter::showRunHistoryController();
  world_.settle();
  EXPECT_EQ(classes(*navigation), (std::vector<std::string>{"OtherViewController", "KVRunHistoryViewController"}));
  // Compares the object itself, since the class names alone would not reveal a newly created
  // controller in the same place.
  EXPECT_EQ(navigation->topViewController(), first);
}

TEST_F(KVDistributionCenterTest, WorksOnThePresentedStackAndOnTheStackOfAPresentedPlainScreen) {
  // A presented navigation controller is the stack the router uses.
  auto root = rootStack({std::make_shared<Other>()});
  auto presented = NavigationController::withRootViewController(std::make_shared<Other>());
  root->presentViewController(presented, false, {});
  world_.settle();
  EXPECT_EQ(KVDistributionCenter::topMostController(), presented);
  KVDistributionCenter::showRunHistoryController();
  world_.settle();
  EXPECT_EQ(classes(*presented).back(), "KVRunHistoryViewController");
  EXPECT_EQ(classes(*root), std::vector<std::string>{"OtherViewController"});
  // The root must be free again before it can present the plain screen below.
  presented->dismissViewControllerAnimated(false, {});
  world_.settle();

  // A presented plain screen: nothing to push on, and nothing fails.
  auto plain = std::make_shared<Other>();
  root->presentViewController(plain, false, {});
  world_.settle();
  // The root's stack still exists beneath the plain screen, but the router does not fall back to
  // it. That is also why the next check does not find the controller lying there.
  EXPECT_EQ(KVDistributionCenter::topMostNavigationController(), nullptr);
  EXPECT_FALSE(KVDistributionCenter::availableControllersContainsController("OtherViewController"));
  // The same link opens the history in the table above, so only the lack of a usable stack stops
  // it here.
  KVDistributionCenter::distributeToViewControllerWithUrl("tarlin://za.zev.iv.adivor?name=run&target=history");
  world_.settle();
  EXPECT_EQ(classes(*root), std::vector<std::string>{"OtherViewController"});
  EXPECT_EQ(plain->presentedViewController(), nullptr);
}

TEST_F(KVDistributionCenterTest, WithoutAKeyWindowNothingHappens) {
  // The window itself stays; only its root controller is taken away, which leaves the router
  // nothing to start from.
  world_.keyWindow()->setRootViewController(nullptr);
  EXPECT_EQ(KVDistributionCenter::topMostNavigationController(), nullptr);
  // Nothing is compared afterwards: the call passes by returning normally without a stack to push
  // on.
  KVDistributionCenter::showViewController(std::make_shared<Other>());
}

}  // namespace
