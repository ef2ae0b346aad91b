/*
 * Drives the devices page inside a simulated app with a band, a scale and a development cloud, and
 * checks what the page shows and opens. A test changes the world from outside, through cloud
 * bindings, band states, dropped links or taps, then lets time run and reads the page's rows,
 * banner and navigation stack. Changes to the cloud reach the page at its next refresh, which
 * happens when it appears, so tests seed the cloud before open() or call reappear() afterwards.
 * Band states go through the shared BandLogic and reach the open page directly. The last test
 * walks through the real screens to unbind the band and bind it again.
 */
#include "screens/devices/KVMyDevicesViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "banddata/bandconfig/KVWatchInfo.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "blesim/SimulatedBand.h"
#include "blesim/SimulatedScale.h"
#include "devcloud/BandDataService.h"
#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"
#include "devcloud/ProfileService.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "platform/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "scalecontrol/ScaleLogic.h"
#include "screens/devices/KVAddDeviceViewController.h"
#include "screens/devices/KVBandPairingModeViewController.h"
#include "screens/devices/KVBandSearchViewController.h"
#include "screens/devices/KVBandViewController.h"
#include "screens/devices/KVDevicesIntroductionViewController.h"
#include "screens/devices/KVDevicesUnbindViewController.h"
#include "screens/devices/KVMyDevicesManager.h"
#include "screens/devices/KVMyDevicesTableViewCell.h"
#include "support/TestSupport.h"
#include "support/ui/RecordingController.h"
#include "support/ui/ScreenWorld.h"
#include "ui/hud/KVRotationHUDRing.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/style/KVAppColor.h"
#include "web/KVWebViewController.h"
#include "DevicesTestSupport.h"

namespace {

using Page = KVMyDevicesViewController;
using Cell = KVMyDevicesTableViewCell;
using tarlin::test::ScreenWorld;
using tarlin::test::UiQuery;
using Names = std::vector<std::vector<std::string>>;

// The address of the bind list the page asks for. One test replaces its answer and later looks for
// it among the recorded requests.
constexpr const char* kProfilePath = "/v1/user/users/devices.json";
// Seeding and clearing the watch must use the same id, as the cloud keeps bindings by device id.
constexpr const char* kWatchId = "W-0042";

// Goes through the byte form and back, so the record handed to the page is a parsed one, like one
// read from a band.
BandBatteryInfo batteryAt(int64_t level) {
  BandBatteryInfo made;
  made.setBatteryLevel(level);
  made.setBatteryStatus(1);
  made.setLastChargeDate(platform::Clock::current().now().dateByAddingTimeInterval(-3600));
  return BandBatteryInfo::initWithBandBatteryData(made.data().value());
}

// The page on the signed-in world: the band bound and connected, the scale
// bound and connected, no watch until a test seeds one in the cloud.
class KVMyDevicesViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { devices::test::startAnalytics(); }
  // Takes the page off the window and the progress view down while the world still exists, then
  // gives the work this sets off a second to finish.
  void TearDown() override {
    world.keyWindow()->setRootViewController(nullptr);
    ZRProgressHUD::dismiss();
    world.advance(1);
  }

  devcloud::DevCloud& cloud() const { return world.data().development().cloud(); }
  devcloud::BandDataService& bindings() const { return *world.data().development().profileService().bandService(); }
  // Finds the user through the band's own binding, so the phone must still know the band's id.
  // Call it, and seedWatch(), before forgetBandOnThePhone().
  std::string userId() const {
    return bindings().binding(KVBandInfo::defaultBandInfo()->currentPeripheralDeviceID()).value().userId;
  }
  // Changes the cloud alone. An open page shows the watch after its next refresh, so follow this
  // with open() or reappear().
  void seedWatch() {
    devcloud::BandDataService::Binding watch;
    watch.userId = userId();
    watch.deviceType = KVBindPeripheralRecord::kTypeWatch;
    watch.deviceSource = KVBindPeripheralRecord::kSourceWatch;
    watch.mac = "A1B2C3D4E5F6";
    watch.appTime = platform::Clock::current().now().timeIntervalSince1970();
    bindings().setBinding(kWatchId, watch);
  }
  // The band forgotten by the phone alone (the cloud keeps it).
  static void forgetBandOnThePhone() {
    // Empties the device id and the MAC but hands the current UUID back unchanged.
    auto info = KVBandInfo::defaultBandInfo();
    info->updateDeviceIDCurrentMACIDCurrentUUID("", "", info->currentPeripheralUUID());
  }

  // Returns with the first refresh finished, so a test can read the rows at once.
  std::shared_ptr<Page> open() {
    page = std::make_shared<Page>();
    navigation = world.showInNavigation(page);
    settleRefresh();
    return page;
  }
  // The watch refresh is answered and its spinner gone.
  void settleRefresh() {
    // Waits until the progress view is absent or has left its parent, with a limit of 10. The
    // result is not checked, so running into the limit does not fail the test here.
    world.settle();
    devices::test::runUntil([] { return !ZRProgressHUD::sharedView() || !ZRProgressHUD::sharedView()->superview(); },
                            10);
    world.advance(0.5);
  }
  // Shows the page again, as coming back to it does.
  void reappear() {
    // Covers the page with an empty controller and uncovers it, which makes it appear again and
    // refresh. Neither move is animated, so no transition has to be waited for.
    navigation->pushViewController(platform::ui::ViewController::create(), false);
    world.settle();
    navigation->popViewControllerAnimated(false);
    settleRefresh();
  }
  // Reads the page's data source and not the table's cells, so the result shows the sections as
  // chosen, whatever is on screen.
  Names rowNames() const {
    Names out;
    for (const auto& section : page->dataSource()) {
      out.emplace_back();
      for (const auto& row : section) out.back().push_back(row->itemName);
    }
    return out;
  }
  // Gives null when there is no such cell or it has another class. The callers use the result
  // directly, so the row must exist.
  std::shared_ptr<Cell> cell(size_t section, size_t row) const {
    return std::dynamic_pointer_cast<Cell>(page->deviceTableView->cellForRowAtIndexPath({section, row}));
  }
  // Sends the state the way the band logic announces it, then leaves time for the page's reaction,
  // including a reconnection that is answered at once.
  void state(int64_t s) {
    BandLogic::shareInstance()->sendBandStateSingal(s);
    world.settle();
    world.advance(0.5);
  }
  // The expected row names are looked up like the page's own, so the checks hold in any language.
  static std::string band() { return base::localized("mydevice_zentrix_band"); }
  static std::string watchRow() { return base::localized("watch_zentrix_sport_watch"); }
  static std::string call() { return base::localized("functionRemind_callReminder"); }
  static std::string alarms() { return base::localized("functionRemind_clock"); }

  // Declared before page and navigation, so it is destroyed after them and the screens never
  // outlive the world they use.
  ScreenWorld world{ScreenWorld::Options{.signedInWeek = true}};
  std::shared_ptr<Page> page;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

// Takes one page through the statuses 0, 3, 2 and 7 in turn. Each stage builds on the bindings the
// previous one left, so the order matters.
TEST_F(KVMyDevicesViewControllerTest, TheBindingStatusChoosesTheSectionsAndViews) {
  open();
  EXPECT_EQ(rowNames(), (Names{{band()}, {call(), alarms()}})) << "status 0";
  EXPECT_EQ(page->navigationTitle->text(), base::localized("mydevice_myDevices"));
  EXPECT_TRUE(UiQuery::isShown(*page->deviceTableView));
  EXPECT_FALSE(UiQuery::isShown(*page->addDeviceView));
  EXPECT_TRUE(UiQuery::isShown(*page->addDeviceToUnbindButton));
  EXPECT_EQ(cell(0, 0)->labelItemDetailName->text(), base::localized("mydevice_just_synced"));
  EXPECT_FALSE(UiQuery::isShown(*page->konwMoreView)) << "English";
  EXPECT_TRUE(page->tarlinSupportLabel->isHidden());
  EXPECT_EQ(page->tarlinSupportLabel->text(), base::localized("mydevice_tarlin_can_support"));

  // The binding is new in the cloud alone; the refresh on reappearing moves the status from 0 to 3
  // and adds the watch beside the band.
  seedWatch();
  reappear();
  EXPECT_EQ(rowNames(), (Names{{band(), watchRow()}, {call(), alarms()}})) << "status 3";
  // The watch row carries a hint to use the watch app in place of a sync time, and has no battery
  // picture.
  EXPECT_EQ(cell(0, 1)->labelItemDetailName->text(), base::localized("watch_need_watch_app_bind_synchronize"));
  EXPECT_EQ(cell(0, 1)->imageViewBattery->image(), nullptr);

  // Unbound elsewhere: the phone forgot the band, which went.
  forgetBandOnThePhone();
  // The link does not end at once, so the test waits for it. The page must reappear with the band
  // both forgotten and disconnected.
  world.data().band()->dropLink();
  ASSERT_TRUE(devices::test::runUntil([] { return !BandLogic::shareInstance()->isConnectedBand(); }, 30));
  reappear();
  EXPECT_EQ(rowNames(), (Names{{watchRow()}})) << "status 2";
  // Without a band the banner is transparent and also shifted up by its full height, so it takes
  // no room above the rows.
  EXPECT_EQ(page->connectingContainer->alpha(), 0);
  EXPECT_EQ(page->connectingContainerTopConstraint, -Page::kContainerHeight);

  // Overwrites the watch's entry with an empty binding. With the band gone as well, nothing is
  // left and the status becomes 7.
  bindings().setBinding(kWatchId, devcloud::BandDataService::Binding{});
  reappear();
  EXPECT_FALSE(KVWatchInfo::defaultWatchInfo()->hasBindedWatch());
  EXPECT_FALSE(UiQuery::isShown(*page->deviceView)) << "status 7";
  EXPECT_FALSE(UiQuery::isShown(*page->addDeviceToUnbindButton));
  EXPECT_TRUE(UiQuery::isShown(*page->addDeviceView));
  // With nothing bound the whole view acts as the button that opens the add-device page.
  ASSERT_TRUE(world.driver().tap(page->addDeviceView));
  world.advance(1);
  auto add = std::dynamic_pointer_cast<KVAddDeviceViewController>(navigation->topViewController());
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->viewType(), KVAddDeviceViewController::kViewTypePlain);

  // On to the band's product page, on the development cloud.
  add->supportDevice();
  world.advance(1);
  auto introduction = std::dynamic_pointer_cast<KVDevicesIntroductionViewController>(navigation->topViewController());
  ASSERT_NE(introduction, nullptr);
  introduction->bottomButtonAction();
  world.advance(1);
  auto shop = std::dynamic_pointer_cast<KVWebViewController>(navigation->topViewController());
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->urlString(), cloud().baseUrl() + "/web/shop/zentrix-band");
  // The address alone would not show that the page loads, so this waits for the request to arrive
  // at the development cloud.
  EXPECT_TRUE(devices::test::runUntil([&] { return cloud().lastRequest("/web/shop/zentrix-band").has_value(); }, 30));
}

// The watch flag is the cloud's bind list's: a failed request or a list of
// the wrong shape changes nothing, a long list is taken whole, no network
// asks nothing.
TEST_F(KVMyDevicesViewControllerTest, TheWatchFlagFollowsTheCloudsBindList) {
  seedWatch();
  open();
  // The flag has to be true first, or the answers below that must leave it alone would prove
  // nothing.
  ASSERT_TRUE(KVWatchInfo::defaultWatchInfo()->hasBindedWatch());
  // Replaces the cloud's answer until the next call. The list is captured by value because the
  // handler runs long after this call has returned.
  auto answer = [&](base::json bindinfo) {
    cloud().setHandler("GET", kProfilePath, [bindinfo](const devcloud::Request&) {
      return devcloud::envelopeReply(1, "success", base::json{{"bindinfo", bindinfo}});
    });
  };
  // Takes the type as JSON and not as a number, so that an entry can be valid in everything but
  // its type.
  auto watchEntry = [](base::json type) {
    return base::json{{"device_source", 400},  {"device_type", type}, {"deviceid", kWatchId},
                      {"mac", "A1B2C3D4E5F6"}, {"binding_status", 1}, {"last_update_time", 1772400000}};
  };

  // The flag and the two device rows, band and watch, must survive an error reply.
  cloud().setHandler("GET", kProfilePath, [](const devcloud::Request&) { return devcloud::Reply::json(500, {}); });
  reappear();
  EXPECT_TRUE(KVWatchInfo::defaultWatchInfo()->hasBindedWatch()) << "a failed request";
  EXPECT_EQ(rowNames().front().size(), 2u);

  // Here the request succeeds, but bindinfo is a string and not an array, so it is treated as no
  // answer and the old flag stays.
  answer("not a list");
  reappear();
  EXPECT_TRUE(KVWatchInfo::defaultWatchInfo()->hasBindedWatch()) << "no list";

  // A type that is no number (numeric text reads as its number) and entries
  // that are no records.
  answer(base::json::array({watchEntry(base::json{{"type", 4}}), 4, "watch", nullptr}));
  reappear();
  // Unlike the two answers before, this is a real array, so it is applied: it holds no usable
  // watch entry, and the flag drops to false.
  EXPECT_FALSE(KVWatchInfo::defaultWatchInfo()->hasBindedWatch()) << "a type of the wrong kind is no watch";
  EXPECT_EQ(rowNames().front(), std::vector<std::string>{band()});

  // Ten thousand band entries come first and the watch is added last, so the flag turns true again
  // only if the list is read to its end. The stored count is then 10000 + 1.
  base::json many = base::json::array();
  for (int k = 0; k < 10000; ++k) {
    many.push_back({{"device_source", 6},
                    {"device_type", 0},
                    {"deviceid", "B-" + std::to_string(k)},
                    {"mac", "C80F10000000"},
                    {"binding_status", 2},
                    {"last_update_time", 1772000000 + k}});
  }
  many.push_back(watchEntry(4));
  answer(many);
  reappear();
  EXPECT_TRUE(KVWatchInfo::defaultWatchInfo()->hasBindedWatch());
  EXPECT_EQ(
      KVBindPeripheralList::defaultPeripheralList()->bandList().value_or(std::vector<KVBindPeripheralRecord>{}).size(),
      10001u)
      << "the whole list";

  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
  world.advance(0.5);
  // Cleared after the pause, so requests made before or because of the status change are not
  // counted against the page.
  cloud().clearRequests();
  // Done by hand and not with reappear(), which would wait for the notice to go before its text
  // could be read.
  navigation->pushViewController(platform::ui::ViewController::create(), false);
  navigation->popViewControllerAnimated(false);
  world.settle();
  EXPECT_EQ(ZRProgressHUD::sharedView()->existingStatusLabel()->text(), base::localized("public_netError"));
  // Leaves time for a late request, so that finding none means the page did not ask.
  world.advance(3);
  EXPECT_FALSE(cloud().lastRequest(kProfilePath).has_value());
  // The manager is shared, so the network is put back for whatever runs next.
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWiFi);
}

// The banner by band state: failures alternate, Bluetooth off and on, a
// disconnection reconnects; a retry tap records its event twice.
TEST_F(KVMyDevicesViewControllerTest, TheBannerFollowsTheBandsStates) {
  open();
  EXPECT_EQ(page->errorView->errorType(), KVFunctionReminderErrorTypeBandAndScaleConnected);
  EXPECT_TRUE(page->isConnectedZentrix());
  EXPECT_TRUE(cell(1, 0)->isUserInteractionEnabled());

  // The banner and the connection are those after the state has settled, not the ones passed
  // through on the way. The events must match in order and number.
  struct Step {
    int64_t state;
    int64_t banner;
    bool connected;
    std::vector<std::string> events;
  };
  // The steps depend on their order. The first failure shows Nearby and the second
  // BluetoothRestart. Bluetooth coming on reconnects while the Bluetooth notice is up; the same
  // state sent again finds no such notice and records nothing. A disconnection logs status 0,
  // retries, and ends connected with status 1.
  const Step steps[] = {
      {kBandStateConnectFailed, KVFunctionReminderErrorTypeNearby, false, {}},
      {kBandStateConnectFailed, KVFunctionReminderErrorTypeBluetoothRestart, false, {}},
      {kBandStateBluetoothOff, KVFunctionReminderErrorTypeBluetoothOff, false, {}},
      // After the Bluetooth notice, its coming back reconnects: the band,
      // connected, answers at once with state 2.
      {kBandStateBluetoothOn,
       KVFunctionReminderErrorTypeBandAndScaleConnected,
       true,
       {"ReminderRetryConnect", "ReminderPage ConnectStatus=1"}},
      {kBandStateBluetoothOn, KVFunctionReminderErrorTypeBandAndScaleConnected, true, {}},
      {kBandStateConnected, KVFunctionReminderErrorTypeBandAndScaleConnected, true, {"ReminderPage ConnectStatus=1"}},
      {kBandStateDisconnected,
       KVFunctionReminderErrorTypeBandAndScaleConnected,
       true,
       {"ReminderPage ConnectStatus=0", "ReminderRetryConnect", "ReminderPage ConnectStatus=1"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.state);
    // Remembers how many events there were, so that the step is compared with its own events
    // alone.
    const size_t before = devices::test::events().size();
    state(s.state);
    EXPECT_EQ(page->errorView->errorType(), s.banner);
    EXPECT_EQ(page->isConnectedZentrix(), s.connected);
    EXPECT_EQ(cell(1, 0)->isUserInteractionEnabled(), s.connected) << "the reminders need the band";
    EXPECT_TRUE(cell(0, 0)->isUserInteractionEnabled()) << "the devices never lock";
    // The banner stays in view in each of these states because a band is bound, connected or not.
    EXPECT_EQ(page->connectingContainer->alpha(), 1);
    if (s.connected) {
      // "Connected" waits for nothing and has nothing to retry.
      EXPECT_FALSE(UiQuery::isShown(*page->errorView->rotationView));
      EXPECT_FALSE(UiQuery::isShown(*page->errorView->buttonRetry));
    }
    std::vector<std::string> heard;
    for (const std::string& e : devices::test::events(before)) {
      // Searching backwards from position 0 can match only at the start, so this keeps events that
      // begin with "Reminder" and drops the rest.
      if (e.rfind("Reminder", 0) == 0) heard.push_back(e);
    }
    EXPECT_EQ(heard, s.events);
  }

  // The table ends connected, where the retry button is hidden, so a failure is needed to bring it
  // back.
  state(kBandStateConnectFailed);
  ASSERT_TRUE(UiQuery::isShown(*page->errorView->buttonRetry));
  const size_t before = devices::test::events().size();
  ASSERT_TRUE(world.driver().tap(page->errorView->buttonRetry));
  world.advance(0.5);
  const auto heard = devices::test::events(before);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "ReminderRetryConnect"), 2) << "kept as the page always did";
  // The band is still within reach, so the retry succeeds and the banner returns to the connected
  // text.
  EXPECT_EQ(page->errorView->errorType(), KVFunctionReminderErrorTypeBandAndScaleConnected);
}

// The scale's half of the banner follows the scale at every check.
TEST_F(KVMyDevicesViewControllerTest, TheScalesTextEndsWhenTheScaleGoes) {
  open();
  ASSERT_EQ(page->errorView->errorType(), KVFunctionReminderErrorTypeBandAndScaleConnected);
  world.data().scale()->dropLink();
  ASSERT_TRUE(devices::test::runUntil([] { return !ScaleLogic::defaultControl()->isConnectedScale(); }, 30));
  // The band's state has not changed. It is sent again to make the page check both devices, and
  // that check finds the scale gone.
  state(kBandStateConnected);
  EXPECT_FALSE(page->isConnectedScale());
  EXPECT_EQ(page->errorView->errorType(), KVFunctionReminderErrorTypeBandConnected);
}

TEST_F(KVMyDevicesViewControllerTest, BatteryRecordsAreKeptAndRedrawTheBandsPicture) {
  open();
  auto logic = BandLogic::shareInstance();
  // The three levels fall into different ranges (full, half and low), so each record has to change
  // the picture.
  for (int64_t level : {85, 30, 12}) {
    SCOPED_TRACE(level);
    // Calls the page's listener path with a parsed record, without a refresh in between: the store
    // must hold the new level and the visible cell must already show it.
    logic->BandSetupLogicReadOrNotifyBatteryInfo(*logic->setupLogic(), batteryAt(level));
    world.settle();
    EXPECT_EQ(KVBandInfo::defaultBandInfo()->currentBatteryInfo()->batteryLevel(), level);
    EXPECT_EQ(cell(0, 0)->imageViewBattery->image()->name(), KVMyDevicesManager::batteryImageNameForLevel(level));
    EXPECT_EQ(cell(0, 0)->imageViewBattery->alpha(), 1);
  }
}

// Rows open their screens by class name; the reminder screens get the
// platform's bar, which the page hides again when it shows.
TEST_F(KVMyDevicesViewControllerTest, RowTapsOpenTheirScreensByName) {
  auto log = std::make_shared<tarlin::test::CallbackLog>();
  // Swaps the four target screens for recording ones under the same names, so the taps test the
  // lookup by name without running the real screens. This has to happen before a row is tapped.
  for (const char* name :
       {Page::kBandClassName, Page::kWatchGuideClassName, Page::kPhoneReminderClassName, Page::kAlarmClassName}) {
    // The factory keeps its own copy of the name, since it is called after the loop has ended.
    std::string n = name;
    ASSERT_TRUE(platform::ui::ClassRegistry::shared()
                    .replaceClass(n,
                                  [n, log] {
                                    return std::shared_ptr<platform::ui::ViewController>(
                                        tarlin::test::RecordingController::make(n, log));
                                  })
                    .ok());
  }
  // Without a watch there would be no row 1 in the first section to tap.
  seedWatch();
  open();
  struct Case {
    platform::ui::IndexPath path;
    const char* opened;
    bool bar;
  };
  const Case cases[] = {{{0, 0}, Page::kBandClassName, false},
                        {{0, 1}, Page::kWatchGuideClassName, false},
                        {{1, 0}, Page::kPhoneReminderClassName, true},
                        {{1, 1}, Page::kAlarmClassName, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    ASSERT_TRUE(world.driver().selectRow(page->deviceTableView, c.path));
    world.advance(1);
    EXPECT_STREQ(navigation->topViewController()->className(), c.opened);
    EXPECT_TRUE(navigation->topViewController()->hidesBottomBarWhenPushed);
    // The device screens keep the platform's bar hidden, while the two reminder screens need it
    // shown.
    EXPECT_EQ(navigation->isNavigationBarHidden(), !c.bar);
    navigation->popViewControllerAnimated(false);
    settleRefresh();
    // Checked after each return, since a bar left over from a reminder screen would otherwise stay
    // on the page.
    EXPECT_TRUE(navigation->isNavigationBarHidden());
  }
}

// The walk as the home screen opens it: the page made by its class name on
// a stack without the platform's bar; the band's row, its settings, the
// unbind; back on the page the notice has rebuilt the rows with nothing
// bound; the band settings bind the band again, through the search and the
// wear position.
TEST_F(KVMyDevicesViewControllerTest, AWalkUnbindsTheBandAndBindsItAgain) {
  // Asks the registry by name, so a missing registration fails here, and the cast below shows that
  // the real class was made.
  auto made = platform::ui::ClassRegistry::shared().makeController(Page::kNibName);
  ASSERT_TRUE(made.ok());
  page = std::dynamic_pointer_cast<Page>(*made);
  ASSERT_NE(page, nullptr) << "the page itself, not a stand-in";
  page->hidesBottomBarWhenPushed = true;
  auto home = platform::ui::ViewController::create();
  // The home screen's setup is built by hand in place of open(), because the stack's class and its
  // hidden bar are part of what is tested.
  navigation = platform::ui::NavigationController::withRootViewController<KVNavigationController>(home);
  navigation->setNavigationBarHidden(true);
  world.setRoot(navigation);
  navigation->pushViewController(page, false);
  settleRefresh();

  ASSERT_TRUE(world.driver().selectRow(page->deviceTableView, {0, 0}));
  world.advance(1);
  auto settings = std::dynamic_pointer_cast<KVBandViewController>(navigation->topViewController());
  ASSERT_NE(settings, nullptr);
  // The link is given time to come up before the unbind button is tapped, so the unbind starts
  // with a connected band.
  ASSERT_TRUE(devices::test::runUntil([&] { return settings->isConnected(); }, 60));
  ASSERT_TRUE(world.driver().tap(settings->unconnectButton));
  world.advance(1);
  auto unbind = std::dynamic_pointer_cast<KVDevicesUnbindViewController>(navigation->topViewController());
  ASSERT_NE(unbind, nullptr);
  ASSERT_TRUE(world.driver().tap(unbind->buttonUnbind));
  // Unbinding takes a while before it asks, hence the long limit. Answer 1 lets it go on, and the
  // unbind page then closes back to the same settings screen.
  ASSERT_TRUE(devices::test::runUntil([] { return devices::test::shownAlert() != nullptr; }, 300));
  EXPECT_EQ(devices::test::shownAlert()->message(), base::localized("band_unBind_isDisCon"));
  ASSERT_TRUE(devices::test::answerAlert(1));
  ASSERT_TRUE(devices::test::runUntil([&] { return navigation->topViewController() == settings; }, 120));
  world.advance(1);
  // The phone has forgotten the band, and the settings screen, which stayed open underneath, has
  // already switched to its unbound view.
  EXPECT_FALSE(KVBandInfo::defaultBandInfo()->hasBindedBand());
  EXPECT_TRUE(UiQuery::isShown(*settings->notBindContainer));
  EXPECT_EQ(settings->labelNavigationBandState->text(), "");

  ASSERT_TRUE(world.driver().tap(settings->buttonBack));
  settleRefresh();
  EXPECT_EQ(navigation->topViewController(), page);
  // Nobody refreshed the page by hand: with the band gone and no watch seeded, it has to show the
  // add-device view on return.
  EXPECT_TRUE(UiQuery::isShown(*page->addDeviceView));
  EXPECT_FALSE(UiQuery::isShown(*page->deviceView));

  // Bound again from the band settings the add-device page leads to.
  ASSERT_TRUE(world.driver().tap(page->addDeviceView));
  world.advance(1);
  auto add = std::dynamic_pointer_cast<KVAddDeviceViewController>(navigation->topViewController());
  ASSERT_NE(add, nullptr);
  ASSERT_TRUE(world.driver().selectRow(add->tableView, {0, 0}));
  world.advance(1);
  // This is a new settings screen opened from the add-device list, so the variable no longer
  // points to the one used for the unbind.
  settings = std::dynamic_pointer_cast<KVBandViewController>(navigation->topViewController());
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(world.driver().tap(settings->buttonBindNewBand));
  world.settle();
  // The search is presented over the stack in a navigation controller of its own, so it is not
  // found on the main one.
  auto presented = std::dynamic_pointer_cast<platform::ui::NavigationController>(navigation->presentedViewController());
  ASSERT_NE(presented, nullptr);
  auto search = std::dynamic_pointer_cast<KVBandSearchViewController>(presented->topViewController());
  ASSERT_NE(search, nullptr);
  // The pairing page appears on the main stack and not on the presented one, so that is where the
  // test looks for it. The result is kept and asserted further down.
  const bool paired = devices::test::runUntil(
      [&] { return navigation->topViewController()->isKindOfClass("KVBandPairingModeViewController"); }, 300);
  // Cleans up before the assertion ends the test: a bind still running is cancelled and waited
  // for, so it does not reach into a world that is being taken down.
  if (!paired && search->bindLogic()) {
    // A run still going ends in this world.
    search->bindLogic()->cancelBind();
    devices::test::runUntil([&] { return !search->bindLogic()->isWorkingOn(); }, 60);
  }
  ASSERT_TRUE(paired);
  auto pairing = std::dynamic_pointer_cast<KVBandPairingModeViewController>(navigation->topViewController());
  // The class name was checked just above, so the cast is expected to succeed. A wear position is
  // chosen before saving, and saving returns to the settings screen.
  pairing->wristClick();
  world.advance(1);
  pairing->saveClick();
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), settings);
  EXPECT_TRUE(KVBandInfo::defaultBandInfo()->hasBindedBand());
  // The band counts as bound straight away, but its link may take longer, so the connection is
  // waited for separately.
  ASSERT_TRUE(devices::test::runUntil([&] { return settings->isConnected(); }, 60));
  EXPECT_TRUE(UiQuery::isShown(*settings->bindedContainer));

  ASSERT_TRUE(world.driver().tap(settings->buttonBack));
  settleRefresh();
  // One tap on back reaches the devices page itself, past the add-device page that led to the
  // settings.
  EXPECT_EQ(navigation->topViewController(), page);
  // The rows are those of status 0 again, as the walk began: the band, and with it the call and
  // alarms section.
  EXPECT_EQ(rowNames(), (Names{{band()}, {call(), alarms()}}));
}

}  // namespace
