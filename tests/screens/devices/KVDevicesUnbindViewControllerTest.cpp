#include "screens/devices/KVDevicesUnbindViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "band/sync/BandLogic.h"
#include "band/unbind/BandUnbindLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Localization.h"
#include "devcloud/BandDataService.h"
#include "devcloud/DevCloud.h"
#include "platform/Clock.h"
#include "platform/Reachability.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/hud/ZRProgressHUD.h"
#include "DevicesTestSupport.h"

namespace {

using Unbind = KVDevicesUnbindViewController;
using Attributes = std::map<std::string, std::string>;

constexpr const char* kUnbindPath = "/v1/device/unbind.json";

// The attributes of the last event `name` recorded from `from` on; none
// when there is none.
std::optional<Attributes> lastEvent(const std::string& name, size_t from = 0) {
  std::optional<Attributes> found;
  const auto all = platform::analytics::UsageAnalytics::shared()->events();
  for (size_t i = from; i < all.size(); ++i) {
    if (all[i].name == name) found = all[i].attributes;
  }
  return found;
}

// The unbind screen over the band stack whose unbind is the real one,
// against the loopback cloud holding the band's binding.
class KVDevicesUnbindViewControllerTest : public devices::test::BandScreensTest {
 protected:
  void SetUp() override {
    BandScreensTest::SetUp();
    BandLogic::setUnbindLogicMaker(
        [](std::weak_ptr<BandUnbindDelegate> delegate) { return BandUnbindLogic::initWithDelegate(delegate); });
    service = devcloud::BandDataService::install(cloud);
    devcloud::BandDataService::Binding binding;
    binding.userId = login_.appToken.userId;
    binding.mac = bandAddress();
    deviceId = KVBandInfo::defaultBandInfo()->currentPeripheralDeviceID();
    service->setBinding(deviceId, binding);
    // The usage events are the process's: a test reads those after its start.
    from = platform::analytics::UsageAnalytics::shared()->events().size();
    // As the launch does: the reachable answer is the monitor's.
    platform::Reachability::sharedManager().startMonitoring();
    world.settle();
  }
  void TearDown() override {
    platform::Reachability::reset();
    BandScreensTest::TearDown();
  }

  std::shared_ptr<Unbind> open() {
    auto root = platform::ui::ViewController::create();
    screen = std::make_shared<Unbind>();
    show(root);
    navigation->pushViewController(screen, false);
    world.settle();
    return screen;
  }
  bool alertShows(const char* messageKey) {
    return runUntil([&] { return alertMessage() == base::localized(messageKey); }, 120);
  }
  static std::string hudText() {
    auto label = ZRProgressHUD::sharedView()->existingStatusLabel();
    return hudShows() && label ? label->text() : "";
  }
  bool unbound() {
    return runUntil([&] { return lastEvent("UnbundBandSuccess", from).has_value(); }, 120);
  }
  std::optional<Attributes> event(const std::string& name) const { return lastEvent(name, from); }
  bool screenGone() {
    return runUntil([&] { return navigation->topViewController() != screen; }, 5);
  }

  std::shared_ptr<devcloud::BandDataService> service;
  std::string deviceId;
  std::shared_ptr<Unbind> screen;
  size_t from = 0;
};

struct Path {
  const char* name;
  int64_t linkBand;
  bool connected;  // the band connected at the tap
  bool syncFails;
  const char* alert;  // the alert the user goes ahead from
};

class KVDevicesUnbindPathTest : public KVDevicesUnbindViewControllerTest, public ::testing::WithParamInterface<Path> {};

// Each alert that leads to the unbind: the band and the cloud let it go, the
// phone forgets it, the success event names the path, and the screen closes
// a second later.
TEST_P(KVDevicesUnbindPathTest, EachAlertUnbindsAndTheSuccessNamesIt) {
  const Path& p = GetParam();
  if (p.syncFails) {
    // A day on the band whose blocks arrive spoilt.
    const base::Date from = platform::Clock::current().now().dateByAddingTimeInterval(-86400);
    band_->storeMinutes(from, base::Bytes(1440 * 3, 3));
    setLastSyncDate(from);
  }
  if (p.connected) connectBand();
  if (p.syncFails) band_->setMisbehaviour({.corruptRecords = true});
  open();
  tap(screen->buttonUnbind);
  if (p.connected) {
    EXPECT_EQ(hudText(), base::localized("band_unBind_loadingData"));
    EXPECT_EQ(screen->unbindStatus(), Unbind::kSynchronising);
  }
  ASSERT_TRUE(alertShows(p.alert));
  world.advance(ZRProgressHUD::kFadeDuration + 0.05);
  EXPECT_FALSE(hudShows());
  EXPECT_EQ(screen->unbindStatus(), Unbind::kIdle);
  // The user takes a while to decide.
  world.advance(30);
  ASSERT_TRUE(devices::test::answerAlert(1));
  EXPECT_EQ(screen->linkBand(), p.linkBand);
  ASSERT_TRUE(unbound());
  const Attributes success = *event("UnbundBandSuccess");
  EXPECT_EQ(success.at("LinkBand"), std::to_string(p.linkBand));
  const double time = std::atof(success.at("Time").c_str());
  const double onSync = std::atof(success.at("TimeOnSync").c_str());
  if (p.connected) {
    EXPECT_GT(onSync, 0) << "the synchronisation before the alert";
    EXPECT_GE(time, onSync + 30) << "counted from the synchronisation's start";
  } else {
    EXPECT_EQ(success.at("TimeOnSync"), "0.000000") << "nothing was synchronised";
    EXPECT_LT(time, 30) << "counted from the unbind's start";
  }
  EXPECT_EQ(hudText(), base::localized("band_unBind_disConSuccess"));
  EXPECT_TRUE(screenGone());
  EXPECT_FALSE(KVBandInfo::defaultBandInfo()->hasBindedBand());
  EXPECT_EQ(service->binding(deviceId), std::nullopt);
  EXPECT_EQ(band_->storedUser().has_value(), !p.connected) << "only a connected band is told";
}

INSTANTIATE_TEST_SUITE_P(ThreeAlerts, KVDevicesUnbindPathTest,
                         ::testing::Values(Path{"confirmed", 1, true, false, "band_unBind_isDisCon"},
                                           Path{"notConnected", 2, false, false, "band_unBind_lostData"},
                                           Path{"syncFailed", 3, true, true, "band_unBind_dataUnSyn"}),
                         [](const ::testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

// The button's checks in order, each with its event (the first two named
// the other way round), and where each stops.
TEST_F(KVDevicesUnbindViewControllerTest, TheButtonChecksTheNetworkBluetoothAndTheBand) {
  open();
  struct Case {
    const char* name;
    int network;
    bool bluetooth;
    std::vector<std::string> events;
    std::string hud;
    std::string alert;
  };
  const Case cases[] = {
      {"no network",
       platform::Reachability::kStatusNotReachable,
       true,
       {"UnbundBandBLEStatus NetStatus=0"},
       base::localized("public_netError"),
       ""},
      {"Bluetooth off",
       platform::Reachability::kStatusReachableViaWiFi,
       false,
       {"UnbundBandBLEStatus NetStatus=1", "UnbundBandNetStatus BLEStatus=0"},
       "",
       ""},
      {"band away",
       platform::Reachability::kStatusReachableViaWiFi,
       true,
       {"UnbundBandBLEStatus NetStatus=1", "UnbundBandNetStatus BLEStatus=1", "UnbundBandLinkStatus LinkStatus=0"},
       "",
       base::localized("band_unBind_lostData")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Reachability::sharedManager().setStatus(c.network);
    sim_->setState(c.bluetooth ? platform::ble::ManagerState::poweredOn : platform::ble::ManagerState::poweredOff);
    world.advance(1);
    const size_t before = devices::test::events().size();
    tap(screen->buttonUnbind);
    EXPECT_EQ(devices::test::events(before), c.events);
    EXPECT_EQ(hudText(), c.hud);
    EXPECT_EQ(alertMessage(), c.alert);
    EXPECT_EQ(screen->unbindStatus(), Unbind::kIdle);
    EXPECT_NE(logic_->curOperType(), kBandOperSync) << "no synchronisation asked for";
    while (devices::test::shownAlert()) devices::test::answerAlert(0);
    ZRProgressHUD::dismiss();
  }
  // Cancelling the connection-failure alert records that and starts nothing.
  EXPECT_EQ(screen->linkBand(), Unbind::kLinkConnectFailed);
  EXPECT_EQ(event("UnbundBandFailOnConnect").value_or(Attributes{}), (Attributes{{"ContinueUnbundBand", "0"}}));
  EXPECT_TRUE(KVBandInfo::defaultBandInfo()->hasBindedBand());
}

// While synchronising a refused unbind is ignored (but recorded) and so is
// an unbind; while unbinding a synchronisation's success and a connection
// failure are; idle, band states change nothing.
TEST_F(KVDevicesUnbindViewControllerTest, StatesOutsideTheirStepAreIgnored) {
  connectBand();
  open();
  for (int64_t state : {kBandStateSyncSucceeded, kBandStateConnectFailed, kBandStateUnbindFailed, kBandStateUnbound}) {
    logic_->sendBandStateSingal(state);
  }
  world.settle();
  EXPECT_EQ(alertMessage(), "") << "idle";
  EXPECT_EQ(event("UnbundBandFailOnServer"), std::nullopt);

  tap(screen->buttonUnbind);
  ASSERT_EQ(screen->unbindStatus(), Unbind::kSynchronising);
  logic_->sendBandStateSingal(kBandStateUnbindFailed);
  EXPECT_EQ(screen->unbindStatus(), Unbind::kSynchronising);
  EXPECT_TRUE(event("UnbundBandFailOnServer").has_value()) << "recorded before the test";
  EXPECT_TRUE(hudShows());
  logic_->sendBandStateSingal(kBandStateUnbound);
  EXPECT_EQ(screen->unbindStatus(), Unbind::kSynchronising);
  world.advance(ZRProgressHUD::kFadeDuration + 0.05);
  EXPECT_FALSE(hudShows()) << "dismissed before the test";
  EXPECT_EQ(event("UnbundBandSuccess"), std::nullopt);

  ASSERT_TRUE(alertShows("band_unBind_isDisCon"));
  // Answered, the unbind starts; what arrives before its own outcome is ignored.
  screen->alertViewClickedButtonAtIndex(*screen->unbindAlertView(), 1);
  EXPECT_EQ(screen->unbindStatus(), Unbind::kUnbinding);
  logic_->sendBandStateSingal(kBandStateSyncSucceeded);
  logic_->sendBandStateSingal(kBandStateConnectFailed);
  EXPECT_EQ(screen->unbindStatus(), Unbind::kUnbinding);
  ASSERT_TRUE(unbound());
  EXPECT_EQ(event("UnbundBandSuccess")->at("LinkBand"), "1");
}

// The cloud refuses: the failure alert, or the network error when the
// network went meanwhile; the band stays bound and its dismissal is the
// plain path again.
TEST_F(KVDevicesUnbindViewControllerTest, ARefusedUnbindKeepsTheBandAndCanBeTriedAgain) {
  cloud.setHandler("DELETE", kUnbindPath, [](const devcloud::Request&) { return devcloud::Reply::json(500, {}); });
  open();
  tap(screen->buttonUnbind);
  ASSERT_TRUE(alertShows("band_unBind_lostData"));
  ASSERT_TRUE(devices::test::answerAlert(1));
  ASSERT_TRUE(alertShows("band_unBind_disConError"));
  EXPECT_EQ(devices::test::shownAlert()->buttonTitleAtIndex(0), base::localized("public_Iknow"));
  EXPECT_EQ(screen->unbindStatus(), Unbind::kIdle);
  EXPECT_TRUE(event("UnbundBandFailOnServer").has_value());
  ASSERT_TRUE(devices::test::answerAlert(0));
  EXPECT_EQ(screen->linkBand(), Unbind::kLinkConfirmed);
  EXPECT_TRUE(KVBandInfo::defaultBandInfo()->hasBindedBand());
  EXPECT_TRUE(service->binding(deviceId).has_value());

  // The network goes while the cloud answers.
  cloud.setHandler("DELETE", kUnbindPath, [](const devcloud::Request&) {
    platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
    return devcloud::Reply::json(500, {});
  });
  tap(screen->buttonUnbind);
  ASSERT_TRUE(alertShows("band_unBind_lostData"));
  ASSERT_TRUE(devices::test::answerAlert(1));
  ASSERT_TRUE(runUntil([&] { return screen->unbindStatus() == Unbind::kIdle; }, 60));
  EXPECT_EQ(alertMessage(), "");
  EXPECT_EQ(hudText(), base::localized("public_netError"));
}

}  // namespace
