/*
 * Tests the reminder hub and the banner that reports its connection. The banner is first tried
 * alone, where its type decides the icon, line, spinner, retry button and text inset. The hub
 * tests then send band states through BandLogic or let real attempts fail, and watch the banner
 * change, the rows lock or unlock and the banner slide away. Row taps lead to recording
 * controllers put in place of the real screens, and leaving the hub uploads changed settings to
 * the development cloud. Rows come from a shared factory that the hub empties as it goes, so tests
 * that supply their own rows must do so afterwards.
 */
#include "screens/devices/KVFunctionReminderViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/JsonParse.h"
#include "base/Localization.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "screens/devices/KVBluetoothIgnoreHintViewController.h"
#include "support/TestSupport.h"
#include "support/ui/RecordingController.h"
#include "support/ui/ScreenWorld.h"
#include "devcloud/DevCloud.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "ui/hud/KVRotationHUDRing.h"
#include "ui/style/KVAppColor.h"
#include "DevicesTestSupport.h"

namespace {

using Banner = KVFunctionReminderErrorView;
using Hub = KVFunctionReminderViewController;
using tarlin::test::ScreenWorld;
using tarlin::test::UiQuery;

// Counts the retry requests, so a test can see that one tap asks exactly once.
class Retry : public KVFunctionReminderErrorDelegate {
 public:
  void reconnect() override { ++count; }
  int count = 0;
};

// The banner alone, on a plain screen.
class KVFunctionReminderErrorViewTest : public ::testing::Test {
 protected:
  // Set before the banner is loaded, because its connected line chooses its punctuation by the
  // interface language.
  void SetUp() override {
    // An English interface, whatever the machine's languages or an earlier test left.
    ASSERT_TRUE(platform::Preferences::standard().setObjectForKey(base::json::array({"en"}), "AppleLanguages"));
    devices::test::registerDevicesScreensAlone();
    auto root = platform::ui::ViewController::create();
    world.setRoot(root);
    banner = Banner::loadFromNib();
    // Given the full width of the root view, since the layout checks measure the text and the
    // button against the banner's own width.
    banner->setFrame(platform::ui::Rect::make(0, 100, root->view()->bounds().size.width, Banner::kHeight));
    root->view()->addSubview(banner);
  }
  ScreenWorld world;
  std::shared_ptr<Banner> banner;
};

TEST_F(KVFunctionReminderErrorViewTest, EachTypeShowsItsIconTextSpinnerAndRetry) {
  struct Case {
    int64_t type;
    const char* icon;
    const char* text;  // the shown line
    bool connectedLine;
    bool spinner;
    bool retry;
    double inset;
  };
  // The inset follows the retry button: 64 leaves room for it on the right, 14 is the margin
  // without it. The texts are compared as localization keys, and the space in "remind_lighthint_
  // bluetooth_icon" belongs to the image name.
  const Case cases[] = {
      {1000, "remind_lighthint_remind_icon", "functionRemind_error_noBind", false, false, false, 14},
      {1001, "remind_lighthint_remind_icon", "functionRemind_error_connecting", false, true, false, 14},
      {1002, "remind_lighthint_remind_icon", "functionRemind_error_nearby", false, false, true, 64},
      {1003, "remind_lighthint_remind_icon", "functionRemind_error_blueToothRestart", false, false, true, 64},
      {1004, "remind_lighthint_ bluetooth_icon", "functionRemind_error_blueTooth", false, false, false, 14},
      // Connected lines: nothing to wait for and nothing to retry.
      {1005, "remind_lighthint_ bluetooth_icon", "band_alreadyConnect: mydevice_zentrix_band", true, false, false, 14},
      {1006, "remind_lighthint_ bluetooth_icon", "scale_connected: mydevice_body_fat_scale", true, false, false, 14},
      {1007, "remind_lighthint_ bluetooth_icon", "band_alreadyConnect: mydevice_zentrix_band, mydevice_body_fat_scale",
       true, false, false, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // One banner goes through all the types, so each case also checks that what the previous one
    // showed is taken back. From 1003 to 1004, for instance, the retry button must go and the
    // inset must fall from 64 to 14.
    banner->setErrorType(c.type);
    EXPECT_EQ(banner->errorType(), c.type);
    // The connected types come after 1004 in the table because they keep the icon already there,
    // in this case the one 1004 put up.
    EXPECT_EQ(banner->imageViewIcon->image()->name(), c.icon) << "the connected types keep the icon";
    // The banner has two labels for its text and shows one at a time; the other must be hidden
    // whichever type came before.
    const auto& line = c.connectedLine ? banner->labelConnectedItemName : banner->labelItemName;
    const auto& other = c.connectedLine ? banner->labelItemName : banner->labelConnectedItemName;
    EXPECT_TRUE(UiQuery::isShown(*line));
    EXPECT_EQ(line->text(), c.text);
    EXPECT_FALSE(UiQuery::isShown(*other));
    EXPECT_EQ(UiQuery::isShown(*banner->rotationView), c.spinner);
    EXPECT_EQ(UiQuery::isShown(*banner->buttonRetry), c.retry);
    EXPECT_EQ(banner->buttonRetry->currentTitle(), "retry");
    EXPECT_EQ(banner->labelItemNameRightConstraint, c.inset);
    EXPECT_EQ(line->frame().maxX(), banner->bounds().size.width - c.inset);
  }
}

TEST_F(KVFunctionReminderErrorViewTest, TheConnectedLineTakesFullWidthMarksOnlyInAChineseInterface) {
  auto& preferences = platform::Preferences::standard();
  // The preferences are shared by the whole process, so the earlier value is kept and put back at
  // the end.
  const auto previous = preferences.objectForKey("AppleLanguages");
  struct Case {
    const char* language;
    int64_t type;
    const char* text;
  };
  const Case cases[] = {
      {"en", 1007, "band_alreadyConnect: mydevice_zentrix_band, mydevice_body_fat_scale"},
      {"zh-Hans", 1007, "band_alreadyConnect：mydevice_zentrix_band，mydevice_body_fat_scale"},
      {"zh-Hans", 1006, "scale_connected：mydevice_body_fat_scale"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(preferences.setObjectForKey(base::json::array({c.language}), "AppleLanguages"));
    // A new banner for each case is needed: the first two cases have the same type, and setting an
    // unchanged type does nothing, so the old punctuation would stay.
    auto fresh = Banner::loadFromNib();
    fresh->setErrorType(c.type);
    EXPECT_EQ(fresh->labelConnectedItemName->text(), c.text) << c.language;
  }
  if (previous) {
    preferences.setObjectForKey(*previous, "AppleLanguages");
  } else {
    // With no earlier value the key is removed, which leaves the preferences as they were found.
    preferences.removeObjectForKey("AppleLanguages");
  }
}

// The connecting spinner turns as one arc, not as the home screen's ring,
// whose two chasing arcs the kit's ring maker hands out.
TEST(KVFunctionReminderErrorViewSpinnerTest, TheSpinnerTurnsAsOneArc) {
  // Draws the plain ring twice, so each frame holds two strokes. A banner that took its spinner
  // from the ring maker would be found out by the count.
  class TwoArcs : public KVPlainRotationRing {
   public:
    UI_VIEW_CLASS(TwoArcs, KVPlainRotationRing)
   protected:
    void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override {
      KVPlainRotationRing::drawRect(context, rect);
      KVPlainRotationRing::drawRect(context, rect);
    }
  };
  ScreenWorld world;
  devices::test::registerDevicesScreensAlone();
  // Installed before the banner is loaded and removed only after the connecting type is set, so it
  // covers both moments at which the banner could ask for a ring.
  KVRotationHUDRing::setMaker([] { return std::make_shared<TwoArcs>(); });
  auto root = platform::ui::ViewController::create();
  world.setRoot(root);
  auto banner = Banner::loadFromNib();
  banner->setFrame(platform::ui::Rect::make(0, 100, root->view()->bounds().size.width, Banner::kHeight));
  root->view()->addSubview(banner);
  banner->setErrorType(KVFunctionReminderErrorTypeConnecting);
  KVRotationHUDRing::setMaker(nullptr);
  // The cast alone proves little, since TwoArcs derives from the same class and would pass too.
  // The stroke count below is what tells them apart.
  auto ring = std::dynamic_pointer_cast<KVPlainRotationRing>(banner->rotationView);
  ASSERT_TRUE(ring);
  EXPECT_TRUE(ring->isRotating());
  // Looks at six moments, from 0.2 to 1.2 seconds, so a second arc that shows up only later in the
  // turn is noticed as well.
  for (int frame = 0; frame < 6; ++frame) {
    world.advance(0.2);
    const auto& drawing = ring->layer()->drawing();
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->operationsOfKind(platform::graphics::DrawOperation::Kind::strokePath).size(), 1u)
        << "at " << 0.2 * (frame + 1) << " s";
  }
  // One stroke in each frame could also be a ring standing still, so the spin animation is looked
  // for by its key.
  const auto keys = ring->layer()->animationKeys();
  EXPECT_NE(std::find(keys.begin(), keys.end(), KVPlainRotationRing::kSpinAnimationKey), keys.end()) << "it turns";
}

TEST_F(KVFunctionReminderErrorViewTest, TheSpinnerStandsBetweenTheTextAndTheRetryButton) {
  for (int64_t type : {1002, 1005, 1006, 1007}) {
    SCOPED_TRACE(type);
    banner->setErrorType(type);
    const auto& line = type >= 1005 ? banner->labelConnectedItemName : banner->labelItemName;
    const platform::ui::Rect retry = banner->buttonRetry->frame();
    // sizeThatFits gives the width the title would like to have, and the label must offer at least
    // that. The small allowance takes up floating point rounding.
    EXPECT_LE(banner->buttonRetry->titleLabel()->sizeThatFits({}).width,
              banner->buttonRetry->titleLabel()->frame().size.width + 1e-6)
        << "the whole title shows";
    EXPECT_LE(retry.maxX(), banner->bounds().size.width);
    if (!UiQuery::isShown(*banner->rotationView)) continue;
    const platform::ui::Rect ring = banner->rotationView->frame();
    EXPECT_GE(ring.minX(), line->frame().maxX()) << "clear of the text";
    EXPECT_LE(ring.maxX(), retry.minX()) << "clear of the retry button";
  }
}

// The label and spinner are changed by hand to values that type 1001 would not give. They survive
// only if the second call leaves the view alone.
TEST_F(KVFunctionReminderErrorViewTest, SettingTheSameTypeChangesNothing) {
  banner->setErrorType(1001);
  banner->labelItemName->setText("changed by hand");
  banner->rotationView->setHidden(true);
  banner->setErrorType(1001);
  EXPECT_EQ(banner->labelItemName->text(), "changed by hand");
  EXPECT_TRUE(banner->rotationView->isHidden());
}

TEST_F(KVFunctionReminderErrorViewTest, FailuresAlternateNotNearbyAndRestartAndRetryAsksTheDelegate) {
  EXPECT_EQ(banner->errorTipShowingTimes(), 0);
  std::vector<int64_t> types;
  // Even calls give 1002 and odd ones 1003, counting from 0. The loop ends on 1003, a type that
  // shows the retry button, so the tap below has something to hit.
  for (int k = 0; k < 4; ++k) {
    banner->showErrorTip();
    types.push_back(banner->errorType());
  }
  EXPECT_EQ(types, (std::vector<int64_t>{1002, 1003, 1002, 1003}));
  auto retry = std::make_shared<Retry>();
  banner->setDelegate(retry);
  ASSERT_TRUE(world.driver().tap(banner->buttonRetry));
  EXPECT_EQ(retry->count, 1);
}

// The hub on the signed-in world without a band; the tests bind a band the
// radio never finds, so every connection attempt really fails.
class KVFunctionReminderViewControllerTest : public ::testing::Test {
 protected:
  KVFunctionReminderViewControllerTest() : world(options()) {}
  // Static because it runs in the initialiser of `world`, before the other members have been
  // built.
  static ScreenWorld::Options options() {
    ScreenWorld::Options o;
    o.signedInWeek = true;
    o.bandBound = false;
    return o;
  }
  void SetUp() override {
    devices::test::startAnalytics();
    log = std::make_shared<tarlin::test::CallbackLog>();
    // The two screens behind the rows are replaced by recording controllers under the same class
    // names. A tap then goes through the usual lookup by name, without the real screens and what
    // they need.
    for (const char* name : {Hub::kAlarmClassName, Hub::kPhoneReminderClassName}) {
      std::string n = name;
      auto replaced = platform::ui::ClassRegistry::shared().replaceClass(n, [n, this] {
        return std::shared_ptr<platform::ui::ViewController>(tarlin::test::RecordingController::make(n, log));
      });
      ASSERT_TRUE(replaced.ok());
    }
  }

  // Call this before open(): the hub connects when it appears, and without a bound band it makes
  // no attempt.
  void bindUnreachableBand() {
    KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("away", "C80F10000001", "");
  }
  // Built from the nib as the initial controller and shown in a new navigation controller.
  // `navigation` therefore belongs to the hub opened last.
  std::shared_ptr<Hub> open() {
    auto made = platform::ui::NibRegistry::shared().instantiateInitialViewController(Hub::kNibName);
    EXPECT_TRUE(made.ok());
    auto hub = std::dynamic_pointer_cast<Hub>(*made);
    navigation = world.showInNavigation(hub);
    world.settle();
    return hub;
  }
  // Looks the table up in the world each time, so the cell comes from the hub now on screen. The
  // result is null when there is no such cell, which rowsEnabled() counts as a mismatch.
  std::shared_ptr<KVFunctionReminderCell> cell(size_t row) {
    auto table = world.one<platform::ui::TableView>(Hub::kTableId);
    return std::dynamic_pointer_cast<KVFunctionReminderCell>(table->cellForRowAtIndexPath({0, row}));
  }
  // Both rows must agree in touch, icon, arrow and text colour. rowsEnabled(false) thus demands
  // that both are fully locked and is not the opposite of rowsEnabled(true): a half-changed row
  // fails either way.
  bool rowsEnabled(bool enabled) {
    for (size_t row = 0; row < 2; ++row) {
      auto c = cell(row);
      if (!c) return false;
      const double alpha = enabled ? 1 : KVFunctionReminderCell::kDisabledAlpha;
      const auto color = enabled ? KVAppColor::kvDarkTextColor() : KVAppColor::kvDisabledLightGrayTextColor();
      if (c->isUserInteractionEnabled() != enabled || c->imageViewIcon->alpha() != alpha ||
          c->imageViewArrow->alpha() != alpha || c->labelItemName->textColor() != color) {
        return false;
      }
    }
    return true;
  }
  bool connectFailed() {
    return devices::test::runUntil(
        [] { return BandLogic::shareInstance()->curStateSignal() == kBandStateConnectFailed; }, 300);
  }
  // Sends a band state as if BandLogic had found it, then lets the hub react. Where the middle of
  // an animation matters, the signal is sent without this settling.
  void state(int64_t s) {
    BandLogic::shareInstance()->sendBandStateSingal(s);
    world.settle();
  }

  ScreenWorld world;
  std::shared_ptr<tarlin::test::CallbackLog> log;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVFunctionReminderViewControllerTest, WithoutABandTheBannerSaysSoAndTheRowsAreLocked) {
  auto hub = open();
  EXPECT_EQ(hub->errorView->errorType(), 1000);
  EXPECT_FALSE(UiQuery::isShown(*hub->errorView->rotationView));
  EXPECT_FALSE(UiQuery::isShown(*hub->errorView->buttonRetry));
  EXPECT_FALSE(hub->connected());
  EXPECT_TRUE(rowsEnabled(false));
  // With no band bound, appearing must leave BandLogic idle; the banner's text alone would not
  // show that.
  EXPECT_EQ(BandLogic::shareInstance()->curOperType(), kBandOperNone) << "no connection attempt";
  EXPECT_EQ(hub->title(), "smartReminder_title");
}

// Appearing connects; each real failure alternates the two failure texts,
// and the retry button (or a disconnection) tries again.
TEST_F(KVFunctionReminderViewControllerTest, RepeatedFailuresAlternateTheBannerAndRetryReconnects) {
  bindUnreachableBand();
  // Taken before the hub opens, so the count of retry events further down covers the first
  // appearance too.
  const size_t before = devices::test::events().size();
  auto hub = open();
  EXPECT_EQ(hub->errorView->errorType(), 1001);
  EXPECT_TRUE(UiQuery::isShown(*hub->errorView->rotationView));
  EXPECT_EQ(devices::test::events(before).front(), "ReminderPage ConnectStatus=0");
  ASSERT_TRUE(connectFailed());
  world.settle();
  EXPECT_EQ(hub->errorView->errorType(), 1002);
  // The first failure has already shown 1002, so the two retries give 1003 and then 1002.
  std::vector<int64_t> types;
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(world.driver().tap(hub->errorView->buttonRetry));
    EXPECT_EQ(hub->errorView->errorType(), 1001);
    // The tap puts the banner back to 1001, so any other type means that the attempt has ended.
    ASSERT_TRUE(devices::test::runUntil([&] { return hub->errorView->errorType() != 1001; }, 300));
    types.push_back(hub->errorView->errorType());
  }
  EXPECT_EQ(types, (std::vector<int64_t>{1003, 1002}));
  const auto events = devices::test::events(before);
  // Two taps give two events, so the connection made on appearing is not reported as a retry.
  EXPECT_EQ(std::count(events.begin(), events.end(), "ReminderRetryConnect"), 2);
  state(kBandStateDisconnected);
  EXPECT_EQ(hub->errorView->errorType(), 1001);
}

TEST_F(KVFunctionReminderViewControllerTest, BluetoothOffAndOnAndTheSlideWhenTheBandConnects) {
  bindUnreachableBand();
  auto hub = open();
  state(kBandStateBluetoothOff);
  EXPECT_EQ(hub->errorView->errorType(), 1004);
  EXPECT_FALSE(UiQuery::isShown(*hub->errorView->buttonRetry));
  const size_t before = devices::test::events().size();
  state(kBandStateBluetoothOn);
  EXPECT_EQ(hub->errorView->errorType(), 1001);
  EXPECT_EQ(devices::test::events(before), std::vector<std::string>{"ReminderRetryConnect"});
  // The first signal has already moved the banner to connecting, so the same signal again must not
  // start another attempt.
  state(kBandStateBluetoothOn);
  EXPECT_EQ(devices::test::events(before).size(), 1u) << "only after a failure or with Bluetooth off";

  // Sent directly and not through state(), whose settling could run past the slide. At 0.2 seconds
  // the presentation layer, which holds the values on screen during an animation, must be part way
  // through the fade; at 0.4 it is over.
  BandLogic::shareInstance()->sendBandStateSingal(kBandStateConnected);
  platform::runFor(0.2);
  EXPECT_TRUE(hub->connected());
  EXPECT_GT(hub->connectingContainer->layer()->presentationLayer()->opacity(), 0.0);
  EXPECT_LT(hub->connectingContainer->layer()->presentationLayer()->opacity(), 1.0);
  platform::runFor(0.2);
  // At the end the container lies its own height above its place and is transparent, and the table
  // has moved up to the navigation bar.
  EXPECT_EQ(hub->connectingContainerTopConstraint, -Hub::kContainerHeight);
  EXPECT_EQ(hub->connectingContainer->alpha(), 0);
  EXPECT_TRUE(rowsEnabled(true));
  EXPECT_EQ(world.one<platform::ui::TableView>(Hub::kTableId)->frame().minY(), Hub::kNavigationBarHeight);
}

// Taps push the screens registered under the two names; the call reminder
// row is built again on return, with the delay chosen meanwhile.
TEST_F(KVFunctionReminderViewControllerTest, RowTapsPushByClassNameAndTheDelayTextIsRebuilt) {
  // The real texts are needed here because the row's detail line has the delay put into it.
  base::setLocalizationRoot(tarlin::test::sourceDirectory() + "/resources");
  bindUnreachableBand();
  auto hub = open();
  state(kBandStateConnected);
  world.advance(1);
  // No delay has been chosen yet, so the row shows the default of 3 seconds.
  EXPECT_EQ(cell(0)->labelItemDetailName->text(),
            base::stringWithFormat(base::localized("functionRemind_callReminderText"), 3L));
  ASSERT_TRUE(world.driver().selectRow(world.one<platform::ui::TableView>(Hub::kTableId), {0, 1}));
  world.advance(1);
  EXPECT_STREQ(navigation->topViewController()->className(), Hub::kAlarmClassName);
  navigation->popViewControllerAnimated(false);
  world.advance(1);
  // Coming back makes the hub connect again, and this band cannot be reached, so the connected
  // state is sent once more to unlock the rows before the next tap.
  state(kBandStateConnected);
  world.advance(1);
  ASSERT_TRUE(world.driver().selectRow(world.one<platform::ui::TableView>(Hub::kTableId), {0, 0}));
  world.advance(1);
  EXPECT_STREQ(navigation->topViewController()->className(), Hub::kPhoneReminderClassName);
  // Leaving has dropped the factory's rows. The delay changed while the other screen is up is
  // therefore picked up when the rows are built on return, and the line changes from 3 to 10.
  EXPECT_FALSE(KVFunctionReminderCellModelFactory::sharedInstance()->hasFunctionReminderCellModels());
  KVBandInfo::defaultBandInfo()->updatePhoneCallNotify(std::string("10"));
  navigation->popViewControllerAnimated(false);
  world.advance(1);
  EXPECT_EQ(cell(0)->labelItemDetailName->text(),
            base::stringWithFormat(base::localized("functionRemind_callReminderText"), 10L));
}

// A switch row: on unless the setting is off or unset; off presents the
// hint (type 1); neither writes anything.
TEST_F(KVFunctionReminderViewControllerTest, SwitchRowsReportAndOffPresentsTheHint) {
  bindUnreachableBand();
  auto row = std::make_shared<KVFunctionReminderCellModel>();
  row->itemName = "call";
  row->itemType = KVFunctionReminderCellModel::kItemTypeCallReminder;
  row->accessoryType = KVFunctionReminderCellModel::kAccessorySwitch;
  auto factory = KVFunctionReminderCellModelFactory::sharedInstance();
  // "5" comes last because the rest of the test goes on with the hub that the loop leaves behind,
  // and it needs a switch that is on.
  for (const char* stored : {"", "-1", "5"}) {
    SCOPED_TRACE(stored);
    // Stored before the hub opens, since the switch is to take its position from this text: empty
    // and "-1" give off, "5" gives on.
    KVBandInfo::defaultBandInfo()->updatePhoneCallNotify(std::string(stored));
    // The hub shown before drops the factory's rows as it goes.
    world.setRoot(platform::ui::ViewController::create());
    world.advance(1);
    // One section with one row takes the place of the usual rows. It must be set before open(), so
    // that the hub finds rows ready and uses them.
    factory->setFunctionReminderCellModels(KVFunctionReminderCellModelFactory::Sections{{row}});
    open();
    ASSERT_NE(cell(0)->switchFunctionReminder, nullptr);
    EXPECT_EQ(cell(0)->switchFunctionReminder->isOn(), std::string(stored) == "5");
  }
  auto hub = std::dynamic_pointer_cast<Hub>(navigation->topViewController());
  // The rows are locked until the band is connected, so without this the tap would not reach the
  // switch.
  state(kBandStateConnected);
  world.advance(1);
  const size_t before = devices::test::events().size();
  ASSERT_TRUE(world.driver().tap(cell(0)->switchFunctionReminder));
  world.advance(1);
  // The cell is fetched again after the tap, in case the table has put another in its place.
  auto switched = std::dynamic_pointer_cast<KVFunctionReminderCell>(hub->tableView->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(switched, nullptr);
  EXPECT_FALSE(switched->switchFunctionReminder->isOn());
  // Presented over the whole stack, by the navigation controller.
  auto hint = std::dynamic_pointer_cast<KVBluetoothIgnoreHintViewController>(navigation->presentedViewController());
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->type(), 1);
  // The whole list is compared, so the switch and the hint must each report once, in this order.
  EXPECT_EQ(devices::test::events(before),
            (std::vector<std::string>{"ReminderComingCallOn_Off ClickStatus=0", "ReminderRelieveConnectPage"}));
  // Turning the switch off shows the hint but leaves the stored delay as it was.
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->getPhoneCallNotify(), "5");
}

// After it has disappeared the hub uploads the changed band settings; the
// development cloud records the upload.
TEST_F(KVFunctionReminderViewControllerTest, DisappearingUploadsTheChangedSettings) {
  open();
  KVBandInfo::defaultBandInfo()->updatePhoneCallNotify(std::string("10"));
  auto& cloud = world.data().development().cloud();
  // Cleared after the change and before leaving, so a request found below was made by the hub as
  // it went and not while it opened.
  cloud.clearRequests();
  navigation->popViewControllerAnimated(false);
  ASSERT_TRUE(devices::test::runUntil([&] { return cloud.lastRequest("/v1/user/devices.json").has_value(); }, 30));
  auto upload = cloud.lastRequest("/v1/user/devices.json");
  EXPECT_EQ(upload->method, "POST");
  EXPECT_EQ(upload->param("devicetype"), "0");
  // Both sides are parsed, so spacing does not matter, and the upload must hold the changed
  // setting and nothing else.
  EXPECT_EQ(base::parseJson(upload->paramOr("params")), base::parseJson(R"({"inComingCallNotifyTime": "10"})"));
  EXPECT_TRUE(KVBandInfo::defaultBandInfo()->getSysServiceBandDict().empty()) << "the change record is cleared";
}

}  // namespace
