/*
 * Drives the screen that switches requests between dev, live and custom hosts, and follows the
 * custom URLs through three places: the text fields, the stored list and the static state of
 * KVNetworkCommon. SetUp clears the last two, open() shows a new screen, and the helpers act on it
 * by tapping and pasting. A confirm carries the fields into both the store and the network layer,
 * while a reset rewrites the fields and the store only. The tests therefore depend on the order of
 * typing, confirming and switching, and compare the three places after each step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/network/KVNetworkCommon.h"
#include "platform/Console.h"
#include "platform/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "screens/debug/DebugScreens.h"
#include "screens/debug/KVLaboratoryChangeAPIEnvViewController.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/dialogs/KVAlertView.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;
using Screen = KVLaboratoryChangeAPIEnvViewController;
using Urls = std::vector<std::string>;

// Slots 0 and 1 are app hosts, 2 and 3 run hosts. All four differ, so a URL that lands in the
// wrong slot fails a comparison.
const Urls kCustom = {"http://10.1.0.2/app/", "http://10.1.0.3/app/", "http://10.1.0.4/run/", "http://10.1.0.5/run/"};

class ApiEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screens::debug::registerDebugScreens().ok());
    ASSERT_TRUE(KVAlertView::registerInterfaceFiles().ok());
    KVNetworkCommon::resetForTesting();
    // Read after the reset. The expected defaults are built from this list, so they follow the
    // network layer's own hosts instead of literals.
    live = KVNetworkCommon::liveEntryUrls();
    // The suite's file outlives a test.
    ASSERT_TRUE(suite().removeObjectForKey("CustomUrlKey"));
  }

  // Opens the screen as the laboratory does: pushed onto a shown stack.
  std::shared_ptr<Screen> open() {
    // Each call builds a new stack and makes it the window's root, so navigation refers to the
    // latest one. The plain root lets a test pop the screen again.
    auto root = ViewController::create();
    navigation = NavigationController::withRootViewController(root);
    world.keyWindow()->setRootViewController(navigation);
    world.settle();
    auto screen = std::make_shared<Screen>();
    navigation->pushViewController(screen, false);
    world.settle();
    return screen;
  }

  static std::shared_ptr<Button> button(const Screen& screen, const std::string& id) {
    return outlet<Button>(const_cast<Screen&>(screen).view(), id);
  }

  void tap(const Screen& screen, const std::string& id) {
    auto b = button(screen, id);
    // A failed ASSERT leaves only this helper. The failure is recorded, but the calling test goes
    // on with its next line.
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(driver.tap(b)) << id;
  }

  // Replaces the text of each field as a user would.
  void typeUrls(const Screen& screen, const Urls& urls) {
    for (size_t i = 0; i < urls.size(); ++i) {
      // The tap gives the field the focus that deleteBackward() and paste() act on. Callers choose
      // the custom environment first, so the fields are on show.
      ASSERT_TRUE(driver.tap(screen.urlTextFields[i]));
      while (!screen.urlTextFields[i]->text().empty()) ASSERT_TRUE(driver.deleteBackward());
      ASSERT_TRUE(driver.paste(urls[i]));
    }
  }

  static Urls fields(const Screen& screen) {
    Urls out;
    for (const auto& f : screen.urlTextFields) out.push_back(f->text());
    return out;
  }

  static bool customShown(const Screen& screen) {
    // False means that at least one view is hidden or the list is empty, not that all are hidden.
    for (const auto& v : screen.customElements) {
      if (v->isHidden()) return false;
    }
    return !screen.customElements.empty();
  }

  // The suite and the key inside it share the name "CustomUrlKey"; the tests store the list under
  // that key.
  static platform::Preferences& suite() { return *platform::Preferences::suite("CustomUrlKey").value(); }

  // Must stay above driver, whose initializer asks world for the key window; members are built in
  // the order of declaration.
  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<NavigationController> navigation;
  Urls live;
};

TEST_F(ApiEnvironmentTest, LabelAndCustomViewsFollowTheEnvironment) {
  auto screen = open();
  EXPECT_EQ(screen->currentEnv->text(), "APILIVE");
  EXPECT_FALSE(customShown(*screen));

  struct Step {
    const char* button;
    int64_t env;
    const char* label;
    bool custom;
  };
  // Live is the starting state, so it comes last: that step then proves a real change back, with
  // the custom views hidden again after being shown.
  const Step steps[] = {{Screen::kDevId, 0, "APIDEV", false},
                        {Screen::kCustomId, 2, "APICUSTOM", true},
                        {Screen::kLiveId, 1, "APILIVE", false}};
  for (const Step& s : steps) {
    tap(*screen, s.button);
    EXPECT_EQ(KVNetworkCommon::getEnv(), s.env) << s.button;
    EXPECT_EQ(screen->currentEnv->text(), s.label) << s.button;
    EXPECT_EQ(customShown(*screen), s.custom) << s.button;
  }
}

TEST_F(ApiEnvironmentTest, CustomWithNothingStoredShowsLiveHostsWithTheRunHostTwice) {
  auto screen = open();
  // The screen has four fields but takes three live hosts, so the third one fills both run slots.
  EXPECT_EQ(screen->aliveUrls, (Urls{live[0], live[1], live[2], live[2]}));
  tap(*screen, Screen::kCustomId);
  EXPECT_EQ(fields(*screen), (Urls{live[0], live[1], live[2], live[2]}));
}

TEST_F(ApiEnvironmentTest, ConfirmStoresAndHandsOverWithoutChangingTheEnvironment) {
  auto screen = open();
  tap(*screen, Screen::kCustomId);
  typeUrls(*screen, kCustom);
  tap(*screen, Screen::kLiveId);
  // Hidden while live, but a confirm still takes the fields.
  screen->confirmAction();
  // The environment is still live, so the app host stays live[0] although the new list is already
  // stored. Choosing custom afterwards brings the confirmed hosts into use with no second confirm.
  EXPECT_EQ(KVNetworkCommon::getEnv(), 1);
  EXPECT_EQ(suite().objectForKey("CustomUrlKey"), base::json(kCustom));
  EXPECT_EQ(KVNetworkCommon::appServerHost(), live[0]);

  tap(*screen, Screen::kCustomId);
  EXPECT_EQ(KVNetworkCommon::appServerHost(), kCustom[0]);
  EXPECT_EQ(KVNetworkCommon::appRunServerHost(), kCustom[2]);
  EXPECT_EQ(fields(*screen), kCustom);
}

TEST_F(ApiEnvironmentTest, ResetRefillsDefaultsButRequestsKeepTheConfirmedHosts) {
  auto screen = open();
  tap(*screen, Screen::kCustomId);
  typeUrls(*screen, kCustom);
  tap(*screen, Screen::kConfirmId);
  tap(*screen, Screen::kResetId);
  EXPECT_EQ(fields(*screen), screen->aliveUrls);
  EXPECT_EQ(suite().objectForKey("CustomUrlKey"), base::json(screen->aliveUrls));
  // The environment is still custom here, and requests go on using slots 0 and 3 of the confirmed
  // list, although the fields and the store hold the defaults again.
  EXPECT_EQ(KVNetworkCommon::getApiRequestUrl(), kCustom[0]);
  EXPECT_EQ(KVNetworkCommon::getApiUSRunRequestUrl(), kCustom[3]);
}

TEST_F(ApiEnvironmentTest, AfterARestartLiveIsShownAndStoredUrlsWaitForAConfirm) {
  {
    // Leaving the block drops only the local pointer; navigation keeps this first screen until the
    // second open() replaces the stack.
    auto screen = open();
    tap(*screen, Screen::kCustomId);
    typeUrls(*screen, kCustom);
    tap(*screen, Screen::kConfirmId);
  }
  KVNetworkCommon::resetForTesting();  // what a new launch finds
  auto screen = open();
  EXPECT_EQ(screen->currentEnv->text(), "APILIVE");
  tap(*screen, Screen::kCustomId);
  EXPECT_EQ(fields(*screen), kCustom);
  EXPECT_EQ(KVNetworkCommon::appServerHost(), live[0]);  // the custom entry holds the live hosts
}

TEST_F(ApiEnvironmentTest, UrlTheNetworkLayerCannotHoldIsNotConfirmed) {
  auto screen = open();
  tap(*screen, Screen::kCustomId);
  typeUrls(*screen, kCustom);
  tap(*screen, Screen::kConfirmId);

  Urls tooLong = kCustom;
  tooLong[2] = "http://" + std::string(121, 'r') + "/";  // 129 bytes
  // Only slot 2 is too long, yet the whole list is refused: the store and the run host keep the
  // earlier confirm.
  typeUrls(*screen, tooLong);
  // Capturing starts after the typing, so the single line expected below belongs to the confirm.
  auto console = platform::Console::capture();
  tap(*screen, Screen::kConfirmId);
  world.advance(1);

  EXPECT_EQ(suite().objectForKey("CustomUrlKey"), base::json(kCustom));
  EXPECT_EQ(KVNetworkCommon::appRunServerHost(), kCustom[2]);
  ASSERT_EQ(console.lines().size(), 1u);
  EXPECT_EQ(console.lines()[0], "Custom URLs not confirmed: run CN is 129 bytes (at most 127 bytes each)");
  std::shared_ptr<KVAlertView> alert;
  // The alert is looked for among the direct subviews of every window, because the test holds no
  // pointer to it.
  for (const auto& window : Window::windows()) {
    for (const auto& sub : window->subviews()) {
      if (auto found = std::dynamic_pointer_cast<KVAlertView>(sub)) alert = found;
    }
  }
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Custom URLs not confirmed");

  // Opened again, the fields show what was last confirmed, not the refused text.
  navigation->popViewControllerAnimated(false);
  auto again = open();
  tap(*again, Screen::kCustomId);
  EXPECT_EQ(fields(*again), kCustom);

  // Exactly 127 bytes fit.
  Urls longest = kCustom;
  longest[0] = "http://" + std::string(119, 'a') + "/";
  typeUrls(*again, longest);
  tap(*again, Screen::kConfirmId);
  EXPECT_EQ(KVNetworkCommon::appServerHost(), longest[0]);
}

TEST_F(ApiEnvironmentTest, BadStoredValuesShowTheDefaultsWithAConsoleLine) {
  struct Case {
    const char* name;
    base::json stored;
    Urls shown;
    bool line;
  };
  const Urls defaults = {live[0], live[1], live[2], live[2]};
  // A list needs at least four entries, all strings. Five entries still log a line, but the first
  // four are shown instead of the defaults.
  const Case cases[] = {
      {"three", base::json(Urls{"a", "b", "c"}), defaults, true},
      {"a number inside", base::json::array({"a", "b", 3, "d"}), defaults, true},
      {"not an array", base::json("http://one/"), defaults, true},
      {"an object", base::json::object({{"a", "b"}}), defaults, true},
      {"five", base::json(Urls{"a", "b", "c", "d", "e"}), Urls{"a", "b", "c", "d"}, true},
      {"four", base::json(Urls{"a", "b", "c", "d"}), Urls{"a", "b", "c", "d"}, false},
  };
  // With custom chosen beforehand, open() alone fills the fields from the store, so no tap is
  // needed in the loop.
  KVNetworkCommon::setEnv(2);
  for (const Case& c : cases) {
    ASSERT_TRUE(suite().setObjectForKey(c.stored, "CustomUrlKey"));
    auto console = platform::Console::capture();
    auto screen = open();
    EXPECT_EQ(fields(*screen), c.shown) << c.name;
    EXPECT_EQ(console.lines().size(), c.line ? 1u : 0u) << c.name;
  }
}

}  // namespace
