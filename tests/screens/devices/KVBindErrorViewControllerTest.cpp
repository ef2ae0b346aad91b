/*
 * Drives the bind-error screen through its setters and buttons inside a ScreenWorld and checks
 * what is visible, which analytics events were logged and which delegate calls arrived. The number
 * given to setType selects the panel, texts and events, so most tests are tables walked by type.
 * The event log keeps growing during a test, so a check takes its size first and compares what was
 * added after it. The Host fake turns delegate calls into strings in one list, which lets a test
 * compare content and order together.
 */
#include "screens/devices/KVBindErrorViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/analytics/UsageAnalytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "support/ui/ScreenWorld.h"
#include "DevicesTestSupport.h"

namespace {

using platform::ui::Button;
using platform::ui::Label;
using tarlin::test::ScreenWorld;
using tarlin::test::UiQuery;
using Screen = KVBindErrorViewController;
using Lines = std::vector<std::string>;

// What the host hears, in order.
class Host : public KVBindErrorViewControllerDelegate {
 public:
  // The embedding and the button are dropped here and in the other callbacks: the tests prove
  // which call came, not which objects came with it.
  void bindErrorViewControllerDidTapButtonSkipBind(KVBindErrorEmbedding&, Button*) override { calls.push_back("skip"); }
  void bindErrorViewControllerResearchWithSender(KVBindErrorEmbedding&, Button*) override {
    calls.push_back("research");
  }
  void bindErrorViewControllerOpenBluetoothWithSender(KVBindErrorEmbedding&, Button*) override {
    calls.push_back("bluetooth");
  }
  // Stores how many events were logged at the moment of the call, which exposes the order. With 12
  // events before the tap, the entry reads 12 if the host is told before BindBandHelp is logged,
  // and 13 if the logging comes first.
  void bindErrorViewControllerDidTapButtonGetHelp(KVBindErrorEmbedding&, Button*) override {
    calls.push_back("help, events so far " + std::to_string(devices::test::events().size()));
  }
  // Grows until a test clears it; the loops that check it clear it for each case, so a call from
  // one case cannot satisfy the next.
  Lines calls;
};

class KVBindErrorViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devices::test::registerDevicesScreensAlone();
    devices::test::startAnalytics();
    // The fixture keeps its own reference, so the host outlives each screen a test opens and its
    // calls stay readable, however a screen holds its delegate.
    host = std::make_shared<Host>();
  }

  // Makes a new screen and configures it before it becomes the root. Tests that loop over cases
  // therefore start each one from an unused screen, with nothing carried over from the type
  // before.
  std::shared_ptr<Screen> open(int64_t type, bool scale = false) {
    auto screen = std::make_shared<Screen>();
    screen->setDelegate(host);
    screen->setIsScaleError(scale);
    // Surfaces in the event of type 5 alone, as "BandTooMuch Reason=3".
    screen->setTooManyDevicesReason(3);
    // Set after the scale flag and the reason, because the texts and the event of a type depend on
    // them: they must be in place when the type is applied.
    screen->setType(type);
    world.setRoot(screen);
    return screen;
  }

  // Reduces a label to one string that a table can hold. "?" means no label was found and "hidden"
  // one that exists but is not visible; otherwise attributed text wins over plain text. Visibility
  // is tested before the text, so "" means a label on screen without text: type 3 expects "" for
  // its info and "hidden" for its tip.
  std::string shown(const char* id) {
    auto label = world.one<Label>(id);
    if (!label) return "?";
    if (!UiQuery::isShown(*label)) return "hidden";
    return label->attributedText() ? label->attributedText()->string() : label->text();
  }

  // A failed ASSERT leaves only this helper, not the test that called it, so the caller's next
  // checks still run and may fail as a consequence. The id in the message tells which button was
  // the cause.
  void tap(const char* id) {
    auto button = world.one<Button>(id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(world.driver().tap(button)) << id;
  }

  ScreenWorld world;
  std::shared_ptr<Host> host;
};

// Each type of the common panel, band and scale: what it shows and the event
// its showing logs (string keys answer themselves here).
TEST_F(KVBindErrorViewControllerTest, EachCommonTypeShowsItsTextsIconAndButtonsAndLogsItsEvent) {
  struct Case {
    int64_t type;
    bool scale;
    // The complete list, so {} asserts silence: type 6 logs nothing in either mode, and type 8
    // logs BindBandNotFound for a band but nothing for a scale.
    Lines event;
    const char* title;
    const char* info;
    const char* tip;  // "hidden" when not shown
    const char* icon;
    const char* resolve;
    // True for types 6 and 8, in both modes.
    bool help;
    // Follows the scale flag and not the type: bindError_skip for a band, scale_search_cancel for
    // a scale.
    const char* skip;
  };
  // Band mode covers types 3 to 8, scale mode repeats 3, 4, 6 and 8. For 3 and 4 the scale changes
  // just the skip label; for 6 and 8 it changes the title and info too, and for 8 also the event.
  const Case cases[] = {
      {3,
       false,
       {"BindBandNetTips"},
       "band_keepOnLine",
       "",
       "hidden",
       "bound_network_img_wifi",
       "band_clickRetry",
       false,
       "bindError_skip"},
      {4,
       false,
       {"BindBandBLETips"},
       "band_error_openBlueTooth",
       "",
       "bindError_click_set",
       "binding_failure_btn_bluetooth",
       "band_touchOpen",
       false,
       "bindError_skip"},
      {5,
       false,
       {"BandTooMuch Reason=3"},
       "bandError_leave_otherBands_retry",
       "",
       "hidden",
       "binding_failure_btn_search",
       "band_notFind_retry",
       false,
       "bindError_skip"},
      {6,
       false,
       {},
       "bandError_error",
       "bandError_nearby",
       "hidden",
       "binding_failure_btn_search",
       "band_notFind_retry",
       true,
       "bindError_skip"},
      {7,
       false,
       {"BindByOthers"},
       "band_beConnected",
       "bandError_unBlind_retry",
       "hidden",
       "binding_failure_btn_search",
       "band_notFind_retry",
       false,
       "bindError_skip"},
      {8,
       false,
       {"BindBandNotFound"},
       "band_notFind_band",
       "bandError_keepPower_closeTo_phone",
       "hidden",
       "binding_failure_btn_search",
       "band_notFind_retry",
       true,
       "bindError_skip"},
      {3,
       true,
       {"BindBandNetTips"},
       "band_keepOnLine",
       "",
       "hidden",
       "bound_network_img_wifi",
       "band_clickRetry",
       false,
       "scale_search_cancel"},
      {4,
       true,
       {"BindBandBLETips"},
       "band_error_openBlueTooth",
       "",
       "bindError_click_set",
       "binding_failure_btn_bluetooth",
       "band_touchOpen",
       false,
       "scale_search_cancel"},
      {6,
       true,
       {},
       "scale_search_add_failed",
       "scale_search_restart_bluetooth",
       "hidden",
       "binding_failure_btn_search",
       "band_notFind_retry",
       true,
       "scale_search_cancel"},
      {8,
       true,
       {},
       "scale_search_result_failed",
       "scale_search_result_failed_makesure_installed_right",
       "hidden",
       "binding_failure_btn_search",
       "band_notFind_retry",
       true,
       "scale_search_cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.scale ? " scale" : " band"));
    // Taken before the screen is opened, since the opening is what logs the event under test.
    const size_t before = devices::test::events().size();
    auto screen = open(c.type, c.scale);
    EXPECT_EQ(devices::test::events(before), c.event);
    EXPECT_TRUE(UiQuery::isShown(*screen->commonPanel));
    EXPECT_TRUE(screen->unsupportedPanel->isHidden());
    EXPECT_EQ(shown(Screen::kTitleId), c.title);
    EXPECT_EQ(shown(Screen::kInfoId), c.info);
    EXPECT_EQ(shown(Screen::kTipId), c.tip);
    EXPECT_EQ(screen->imageViewIcon->image()->name(), c.icon);
    EXPECT_EQ(shown(Screen::kResolveLabelId), c.resolve);
    EXPECT_EQ(UiQuery::isShown(*screen->buttonGetHelp), c.help);
    EXPECT_EQ(shown(Screen::kSkipLabelId), c.skip);
  }
}

// Walks one screen through types 7, 7, 0, 9 and 7. The last 7 logs again because the type changed
// in between. The log size is taken once, after the opening, so the final comparison covers the
// whole walk: one BindByOthers in total, with nothing from 0 or 9.
TEST_F(KVBindErrorViewControllerTest, OnlyAChangeOfTypeReconfiguresAndTypeZeroHidesEverything) {
  auto screen = open(7);
  const size_t before = devices::test::events().size();
  screen->setType(7);
  EXPECT_TRUE(devices::test::events(before).empty()) << "the same type logs nothing";

  screen->setType(0);
  world.settle();
  EXPECT_FALSE(UiQuery::isShown(*screen->view()));
  // Looks from the window's side as well: with type 0 no visible resolve button can be found, so
  // there is nothing left to tap.
  EXPECT_TRUE(world.query().identifier(Screen::kResolveId).visibleOnly().all().empty());

  screen->setType(9);  // no such type: nothing shows, nothing is logged
  EXPECT_FALSE(UiQuery::isShown(*screen->view()));
  screen->setType(7);
  world.settle();
  EXPECT_TRUE(UiQuery::isShown(*screen->commonPanel));
  EXPECT_EQ(devices::test::events(before), Lines{"BindByOthers"});
}

// The OK button reaches the host through the same call as the common panel's skip button, so a
// host needs no separate handling for types 1 and 2.
TEST_F(KVBindErrorViewControllerTest, TheUnsupportedPanelShowsTypesOneAndTwoAndItsButtonSkips) {
  struct Case {
    int64_t type;
    const char* subtitle;
    const char* image;
    Lines skipEvent;
  };
  const Case cases[] = {
      {1, "bindError_need_iphone4s_above", "binding_failure_version_low", {}},
      {2, "band_searchError_bluetoothInfo", "binding_failure_img_bluetooth", {"BindBandSkipPair Page=2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    host->calls.clear();
    // Taken before the opening, so the comparison after the tap covers both steps: showing type 1
    // or 2 must log nothing of its own.
    const size_t before = devices::test::events().size();
    auto screen = open(c.type);
    EXPECT_TRUE(screen->commonPanel->isHidden());
    EXPECT_EQ(shown(Screen::kUnsupportedTitleId), "multi_devices_title");
    EXPECT_EQ(shown(Screen::kUnsupportedSubtitleId), c.subtitle);
    EXPECT_EQ(screen->imageViewUnsupported->image()->name(), c.image);
    EXPECT_EQ(screen->buttonOK->currentTitle(), "bluetooth_ignore_hint_i_know");
    tap(Screen::kOKId);
    EXPECT_EQ(devices::test::events(before), c.skipEvent);
    EXPECT_EQ(host->calls, Lines{"skip"});
  }
}

// The resolve, skip and help buttons: the event of each type, then the host.
TEST_F(KVBindErrorViewControllerTest, ButtonsLogTheirEventByTypeThenTellTheHost) {
  struct Case {
    int64_t type;
    bool scale;
    Lines resolveEvents;
    // Type 4 expects "bluetooth", every other row "research".
    const char* resolveCall;
    Lines skipEvents;
  };
  // The logged numbers run against the type: for the skip button types 3, 4, 5 and 7 give Page 6,
  // 5, 4 and 3, and for the resolve button types 5, 7 and 8 give Source 3, 2 and 1. Type 6, and
  // type 8 for a scale, log nothing on either button but still tell the host.
  const Case cases[] = {
      {3, false, {"BindBandNetTipsTurnOn"}, "research", {"BindBandSkipPair Page=6"}},
      {4, false, {"BindBandBLETipsTurnOn"}, "bluetooth", {"BindBandSkipPair Page=5"}},
      {5, false, {"BindBandScanAgain Source=3"}, "research", {"BindBandSkipPair Page=4"}},
      {6, false, {}, "research", {}},
      {7, false, {"BindBandScanAgain Source=2"}, "research", {"BindBandSkipPair Page=3"}},
      {8, false, {"BindBandScanAgain Source=1"}, "research", {}},
      {8, true, {}, "research", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.scale ? " scale" : " band"));
    open(c.type, c.scale);
    host->calls.clear();
    // Taken after the opening, so the event logged by showing the type does not count as the
    // button's.
    size_t before = devices::test::events().size();
    tap(Screen::kResolveId);
    EXPECT_EQ(devices::test::events(before), c.resolveEvents);
    EXPECT_EQ(host->calls, Lines{c.resolveCall});

    // Measured again to keep the resolve tap's events out of the skip check. The host's calls are
    // not cleared in between, which is why just the last one is compared below.
    before = devices::test::events().size();
    tap(Screen::kSkipId);
    EXPECT_EQ(devices::test::events(before), c.skipEvents);
    EXPECT_EQ(host->calls.back(), "skip");
  }
  // Help tells the host first, then logs.
  open(6);
  host->calls.clear();
  const size_t before = devices::test::events().size();
  tap(Screen::kHelpId);
  EXPECT_EQ(host->calls, Lines{"help, events so far " + std::to_string(before)});
  EXPECT_EQ(devices::test::events(before), Lines{"BindBandHelp"});
}

TEST_F(KVBindErrorViewControllerTest, WithoutAHostTheButtonsOnlyLog) {
  auto screen = open(3);
  // The host is removed once the screen is up, so both buttons meet an empty delegate. They must
  // log the same events as with a host, in the order of the taps.
  screen->setDelegate({});
  const size_t before = devices::test::events().size();
  tap(Screen::kResolveId);
  tap(Screen::kSkipId);
  EXPECT_EQ(devices::test::events(before), (Lines{"BindBandNetTipsTurnOn", "BindBandSkipPair Page=6"}));
}

// Embedded as the search screens embed it: a child of the host, its view
// pinned to the container's edges, following the container's size.
TEST_F(KVBindErrorViewControllerTest, AnEmbeddedScreenIsAChildFillingItsContainer) {
  auto hostScreen = platform::ui::ViewController::create();
  world.setRoot(hostScreen);
  auto screen = std::make_shared<Screen>();
  screen->addToViewInViewController(hostScreen->view(), hostScreen);
  EXPECT_EQ(screen->parentViewController(), hostScreen);
  EXPECT_EQ(screen->view()->superview(), hostScreen->view());
  // The reverse of open(): here the type comes when the view already sits in its container, and
  // the panel must appear all the same.
  screen->setType(8);
  auto frame = hostScreen->view()->frame();
  // Makes the container 100 points shorter after the embedding. A frame merely copied at embedding
  // time would now be 100 points too tall, so the comparison below passes only if the view
  // follows.
  hostScreen->view()->setFrame(platform::ui::Rect::make(0, 0, frame.size.width, frame.size.height - 100));
  world.settle();
  // A child's frame is expressed in its container's coordinates, so it is compared with the
  // container's bounds and not with its frame.
  EXPECT_EQ(screen->view()->frame(), hostScreen->view()->bounds());
  EXPECT_TRUE(UiQuery::isShown(*screen->commonPanel));
}

}  // namespace
