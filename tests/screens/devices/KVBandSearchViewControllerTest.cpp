#include "screens/devices/KVBandSearchViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ble/core/BLEHospital.h"
#include "blesim/SimulatedBand.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "discovery/KVHelpViewController.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVAppCommonInfo.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/ble/SimulatedCentral.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/devices/KVBindErrorViewController.h"
#include "screens/devices/KVFirmwareUpdateViewController.h"
#include "shell/KVLoginManger.h"
#include "support/TestSupport.h"
#include "support/ui/ScreenWorld.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVNavigationController.h"
#include "DevicesTestSupport.h"

namespace {

using tarlin::test::ScreenWorld;
using tarlin::test::UiDriver;
using tarlin::test::UiQuery;
using Search = KVBandSearchViewController;
using Lines = std::vector<std::string>;

class Opener : public KVBandSearchDelegate {
 public:
  void bandSearchViewControllerDidDismiss(KVBandSearchScreen& screen) override { told.push_back(screen.bandSuccess()); }
  std::vector<bool> told;
};

// The application's alert on screen, in a window of its own; null when none.
std::shared_ptr<KVAlertView> shownAlert() {
  for (const auto& window : platform::ui::Window::windows()) {
    auto root = window->rootViewController();
    if (!root) continue;
    if (auto alert = std::dynamic_pointer_cast<KVAlertView>(root->view()); alert && alert->isVisible()) return alert;
  }
  return nullptr;
}

std::vector<std::shared_ptr<BLEPeripheralModal>> devicesSeen(size_t n) {
  return std::vector<std::shared_ptr<BLEPeripheralModal>>(n);
}

// The search opened as the band settings open it (view type 0: presented in
// its own stack with the bar hidden) on the signed-in world whose band is in
// range but not bound.
class BandSearchTest : public ::testing::Test {
 protected:
  explicit BandSearchTest(ScreenWorld::Options options = {.signedInWeek = true, .bandBound = false}) : world(options) {}

  void SetUp() override {
    devices::test::startAnalytics();
    opener = std::make_shared<Opener>();
    // The world without a band never needed Bluetooth: the phone switches it on.
    world.data().central()->setState(platform::ble::ManagerState::poweredOn);
    ASSERT_TRUE(devices::test::runUntil([] { return BLEHospital::defaultInstance()->blueToothHasOpened(); }, 5));
    world.settle();
  }
  // A run the test left going (a silenced one goes on to its next step, and a
  // connection waits seconds for its services) ends in this world: carried
  // into the next test's, its steps spoke to that test's band and central.
  void TearDown() override {
    auto search = opened.lock();
    if (!search || !search->bindLogic()) return;
    auto logic = search->bindLogic();
    logic->cancelBind();
    // Clean-up, not a check: a run waiting for a tap ends with its wait.
    devices::test::runUntil([&] { return !logic->isWorkingOn(); }, 60);
    world.advance(1);
  }

  std::shared_ptr<Search> open(uint64_t viewType = 0) {
    home = platform::ui::ViewController::create();
    world.setRoot(home);
    auto search = std::make_shared<Search>();
    search->setViewType(viewType);
    search->setDelegate(opener);
    navigation = platform::ui::NavigationController::withRootViewController<KVNavigationController>(search);
    navigation->setNavigationBarHidden(true);
    home->presentViewController(navigation, false);
    world.settle();
    opened = search;
    return search;
  }
  // The screen's own run goes on unheard: the test speaks for the bind logic.
  static void silence(Search& search) {
    search.bindLogic()->setDelegate({});
    search.bindLogic()->cancelBind();
  }
  std::shared_ptr<Search> openSilenced() {
    auto search = open();
    silence(*search);
    return search;
  }

  static int64_t errorType(const Search& search) { return search.bindErrorViewController()->type(); }
  static int64_t reason(const Search& search) {
    return std::dynamic_pointer_cast<KVBindErrorViewController>(search.bindErrorViewController())
        ->tooManyDevicesReason();
  }
  std::string subtitle(const Search& search) const {
    return search.labelSearchSubTitle->attributedText() ? search.labelSearchSubTitle->attributedText()->string() : "";
  }
  void setNetwork(int status) {
    platform::Reachability::sharedManager().setStatus(status);
    world.settle();
  }
  bool closed() const { return home && home->presentedViewController() == nullptr; }

  ScreenWorld world;
  std::weak_ptr<Search> opened;
  std::shared_ptr<Opener> opener;
  std::shared_ptr<platform::ui::ViewController> home;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

// Every failure of the bind logic, with the bands the last scan saw, gives
// an error type, a reason and usage events.
TEST_F(BandSearchTest, TheFailureTableGivesTypeReasonAndEvents) {
  struct Case {
    const char* name;
    BandBindErrorType error;
    size_t seen;
    bool knockConfirmed;
    bool bluetoothOff;
    int64_t type;
    int64_t reason;  // 0: not looked at
    Lines events;
  };
  using E = BandBindErrorType;
  const Case cases[] = {
      {"Bluetooth off", E::bluetoothOff, 0, false, false, 4, 0, {"BindBandBLETips"}},
      {"no band, none seen", E::noBand, 0, false, false, 8, 0, {"BindBandNotFound"}},
      {"no band, one seen", E::noBand, 1, false, false, 5, 4, {"BandTooMuch Reason=4"}},
      {"a Bluetooth step", E::stepFailed, 3, false, false, 6, 0, {}},
      {"no knock, one seen", E::notTapped, 1, false, false, 6, 0, {"BindBandConfirmTimeout"}},
      {"no knock, two seen", E::notTapped, 2, false, false, 5, 3, {"BindBandConfirmTimeout", "BandTooMuch Reason=3"}},
      {"bound by another, one seen",
       E::boundByOther,
       1,
       true,
       false,
       7,
       0,
       {"BindBandFail", "VerifyCanBeBinding NetStatus=0", "BindByOthers"}},
      {"bound by another, two seen", E::boundByOther, 2, false, false, 5, 2, {"BandTooMuch Reason=2"}},
      {"a cancel the screen did not ask for", E::canceled, 0, false, false, 6, 0, {}},
      {"an unknown number", static_cast<E>(7), 0, false, false, 6, 0, {}},
      // The power-off notice showed type 4 already: its event came then.
      {"Bluetooth off now, whatever the error", E::stepFailed, 0, false, true, 4, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto search = openSilenced();
    search->BandBindLogicSearchedDevices(*search->bindLogic(), devicesSeen(c.seen));
    if (c.knockConfirmed) search->BandBindLogicWaitingServerForBind(*search->bindLogic());
    if (c.bluetoothOff) world.data().central()->setState(platform::ble::ManagerState::poweredOff);
    ASSERT_TRUE(devices::test::runUntil([&] { return search->isBluetoothOn() != c.bluetoothOff; }, 5));
    // The power-off notice reaches the screen after the central's state: wait for what it shows.
    if (c.bluetoothOff) ASSERT_TRUE(devices::test::runUntil([&] { return errorType(*search) == 4; }, 5));
    const size_t before = devices::test::events().size();
    search->BandBindLogicBindFailWithError(*search->bindLogic(), c.error);
    world.settle();
    EXPECT_FALSE(search->isSearching());
    EXPECT_FALSE(search->hasClickFit());
    EXPECT_EQ(errorType(*search), c.type);
    if (c.reason) EXPECT_EQ(reason(*search), c.reason);
    EXPECT_EQ(devices::test::events(before), c.events);
    EXPECT_FALSE(closed());
    if (c.bluetoothOff) world.data().central()->setState(platform::ble::ManagerState::poweredOn);
    ASSERT_TRUE(devices::test::runUntil([&] { return search->isBluetoothOn(); }, 5));
  }
}

// Error 6 with the network up: the alert and no error screen; its button
// closes the screen without telling the opener.
TEST_F(BandSearchTest, ErrorSixWithTheNetworkUpShowsTheAlertWhichCloses) {
  auto search = openSilenced();
  search->BandBindLogicWaitingServerForBind(*search->bindLogic());
  const size_t before = devices::test::events().size();
  search->BandBindLogicBindFailWithError(*search->bindLogic(), BandBindErrorType::cloud);
  world.settle();
  EXPECT_EQ(errorType(*search), KVBindErrorTypeNone);
  EXPECT_EQ(devices::test::events(before), (Lines{"BindBandFail", "VerifyCanBeBinding NetStatus=0"}));
  auto alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), "band_search_netError");
  EXPECT_EQ(alert->cancelButtonTitle(), "public_Iknow");
  world.advance(KVAlertView::kShowDuration);
  alert->buttonCancelTapped();
  EXPECT_TRUE(devices::test::runUntil([&] { return closed(); }, 5));
  EXPECT_FALSE(search->bandSuccess());
  EXPECT_TRUE(opener->told.empty());
}

// Without network no search starts; the network coming back while type 3
// shows starts it; once closed the screen hears the network no more.
TEST_F(BandSearchTest, TheNetworkComingBackWhileTypeThreeShowsSearchesAgain) {
  setNetwork(platform::Reachability::kStatusNotReachable);
  const size_t before = devices::test::events().size();
  auto search = open();
  EXPECT_EQ(errorType(*search), KVBindErrorTypeNetwork);
  EXPECT_FALSE(search->isSearching());
  EXPECT_FALSE(search->bindLogic()->isWorkingOn());
  const Lines opened = devices::test::events(before);
  EXPECT_NE(std::find(opened.begin(), opened.end(), "BindBandNetStatus NetStatus=0"), opened.end());

  setNetwork(platform::Reachability::kStatusReachableViaWWAN);
  EXPECT_TRUE(search->isSearching());
  EXPECT_EQ(errorType(*search), KVBindErrorTypeNone);
  EXPECT_TRUE(search->bindLogic()->isWorkingOn());

  search->buttonSearchSkipBindTapped();
  ASSERT_TRUE(devices::test::runUntil([&] { return closed(); }, 5));
  setNetwork(platform::Reachability::kStatusNotReachable);
  EXPECT_FALSE(search->isSearching());
  EXPECT_EQ(errorType(*search), KVBindErrorTypeNone) << "the closed screen's hook is gone";
  setNetwork(platform::Reachability::kStatusReachableViaWiFi);
}

// The tips: the first 1 s after the search starts, then every 10 s, the
// seventh back at tip 0; a confirmed knock stops them at tip 0.
TEST_F(BandSearchTest, TipsChangeAfterOneSecondThenEveryTenSeconds) {
  auto search = openSilenced();
  search->labelSearchSubTitle->setText("");
  search->labelSearchSubTitle->setAttributedText(platform::graphics::AttributedString("none yet"));
  world.advance(0.9);
  EXPECT_EQ(subtitle(*search), "none yet");
  world.advance(0.2);
  EXPECT_EQ(subtitle(*search), "bandSearch_tip_keepColse");
  const char* const next[] = {"bandSearch_tip_enoughPower", "bandSearch_tip_faraway",    "bandSearch_tip_BLEClear",
                              "bandSearch_tip_bandClear",   "bandSearch_tip_oneAccount", "bandSearch_tip_keepColse",
                              "bandSearch_tip_enoughPower"};
  for (const char* tip : next) {
    world.advance(10);
    EXPECT_EQ(subtitle(*search), tip);
  }
  search->BandBindLogicWaitingServerForBind(*search->bindLogic());
  EXPECT_EQ(subtitle(*search), "bandSearch_tip_keepColse");
  world.advance(30);
  EXPECT_EQ(subtitle(*search), "bandSearch_tip_keepColse");
}

// The knock frames: 9 to 54 every 0.06 s on one timer, then 9 again.
TEST_F(BandSearchTest, TheKnockFramesLoopOnOneTimer) {
  auto search = openSilenced();
  const size_t before = devices::test::events().size();
  search->BandBindLogicNeedKnock(*search->bindLogic(), nullptr);
  EXPECT_TRUE(UiQuery::isShown(*search->connectContainer));
  EXPECT_FALSE(UiQuery::isShown(*search->searchContainer));
  const Lines found = devices::test::events(before);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].rfind("BindBandFound BindingType=1 Time1=", 0), 0u) << found[0];
  EXPECT_NE(found[0].find("Volume=0"), std::string::npos);

  auto shownFrame = [&] {
    auto image = search->imageViewBand->image();
    return image ? image->size() : platform::ui::Size{};
  };
  EXPECT_EQ(search->animationIndex(), 9);
  // Every check lands half a frame off the ticks: where the search started on
  // the virtual clock varies with the radio, and a check exactly on a tick
  // would depend on rounding.
  world.advance(0.03);
  EXPECT_EQ(search->animationIndex(), 9);
  world.advance(0.06);
  EXPECT_EQ(search->animationIndex(), 10) << "frame 9 shown";
  EXPECT_EQ(shownFrame().width, 200);
  world.advance(0.06 * 45);
  EXPECT_EQ(search->animationIndex(), 9) << "frame 54 shown, 9 next";
  world.advance(0.06 * 3);
  EXPECT_EQ(search->animationIndex(), 12);
  search->BandBindLogicNeedKnock(*search->bindLogic(), nullptr);
  EXPECT_EQ(search->animationIndex(), 12) << "a second prompt starts no second timer";
  world.advance(0.06);
  EXPECT_EQ(search->animationIndex(), 13);

  search->buttonConnectNotVibratedTapped();
  EXPECT_FALSE(search->hasAnimationTimer());
  EXPECT_EQ(errorType(*search), KVBindErrorTypeTooManyDevices);
  EXPECT_EQ(reason(*search), 1);
}

TEST_F(BandSearchTest, HelpPushesTheBindingHelp) {
  auto search = openSilenced();
  search->BandBindLogicBindFailWithError(*search->bindLogic(), BandBindErrorType::noBand);
  world.settle();
  auto screen = std::dynamic_pointer_cast<KVBindErrorViewController>(search->bindErrorViewController());
  ASSERT_TRUE(world.driver().tap(screen->buttonGetHelp));
  world.advance(1);
  auto help = std::dynamic_pointer_cast<KVHelpViewController>(navigation->topViewController());
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->viewType(), 0u);
}

// Bluetooth going off while the knock is prompted shows type 4 at once and
// cancels the bind; coming back on searches again; a notice without a
// numeric state is ignored.
TEST_F(BandSearchTest, BluetoothOffCancelsAndBluetoothOnSearchesAgain) {
  world.data().band()->setTapDelay(30);
  auto search = open();
  ASSERT_TRUE(devices::test::runUntil([&] { return UiQuery::isShown(*search->connectContainer); }, 120));
  base::NotificationCenter::defaultCenter().postNotificationName(kBLEBluetoothTurnedNotification,
                                                                 base::json{{"CBCMState", "off"}});
  world.settle();
  EXPECT_TRUE(search->isSearching());
  world.data().central()->setState(platform::ble::ManagerState::poweredOff);
  ASSERT_TRUE(devices::test::runUntil([&] { return errorType(*search) == KVBindErrorTypeBluetoothOff; }, 5));
  EXPECT_FALSE(search->isSearching());
  EXPECT_FALSE(search->hasAnimationTimer());
  world.advance(5);
  EXPECT_EQ(errorType(*search), KVBindErrorTypeBluetoothOff) << "the cancelled run's end shows nothing";

  world.data().central()->setState(platform::ble::ManagerState::poweredOn);
  ASSERT_TRUE(devices::test::runUntil([&] { return search->isSearching(); }, 5));
  EXPECT_EQ(errorType(*search), KVBindErrorTypeNone);
}

// The run this screen cancelled still works when the search starts again:
// its error 8 shows nothing, and the search starts then.
TEST_F(BandSearchTest, ACancelledRunsEndStartsTheSearchAskedForMeanwhile) {
  world.data().band()->setAdvertising(false);
  auto search = open();
  world.advance(2);
  ASSERT_TRUE(search->bindLogic()->isWorkingOn());
  search->buttonConnectNotVibratedTapped();  // stops the bind: reason 1, type 5
  EXPECT_EQ(errorType(*search), KVBindErrorTypeTooManyDevices);
  search->researchBand();
  EXPECT_TRUE(search->isSearching());
  world.data().band()->setAdvertising(true);
  ASSERT_TRUE(devices::test::runUntil([&] { return search->hasClickFit() || closed(); }, 200));
  EXPECT_EQ(errorType(*search), KVBindErrorTypeNone);
}

// The band and the cloud decide: a band held by another account that the
// cloud refuses, a band nobody taps, a registration the cloud fails.
TEST_F(BandSearchTest, TheBandAndTheCloudChooseTheErrorScreen) {
  auto band = world.data().band();
  auto& cloud = world.data().development().cloud();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int64_t type;  // 0: the network alert instead
    const char* event;
  };
  const Case cases[] = {
      {"bound to another account",
       [&] {
         band->setStoredUser(424242);
         cloud.setHandler("GET", "/v1/device/bind.json", [](const devcloud::Request&) {
           return devcloud::envelopeReply(1, "ok", {{"status", -2}});
         });
       },
       KVBindErrorTypeBoundByOthers, "BindByOthers"},
      {"nobody taps",
       [&] {
         cloud.restoreHandler("GET", "/v1/device/bind.json");
         band->setStoredUser(std::nullopt);
         band->setConfirmsPairByTap(false);
       },
       KVBindErrorTypeNearbyError, "BindBandConfirmTimeout"},
      {"the registration fails",
       [&] {
         band->setConfirmsPairByTap(true);
         cloud.setHandler("POST", "/v1/device/bind.json", [](const devcloud::Request&) {
           return devcloud::envelopeReply(2, "bad parameter", nullptr);
         });
       },
       KVBindErrorTypeNone, "BindBandFail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const size_t before = devices::test::events().size();
    auto search = open();
    ASSERT_TRUE(devices::test::runUntil([&] { return !search->isSearching(); }, 300));
    world.settle();
    EXPECT_EQ(errorType(*search), c.type);
    const Lines events = devices::test::events(before);
    EXPECT_NE(std::find(events.begin(), events.end(), c.event), events.end());
    EXPECT_EQ(shownAlert() != nullptr, c.type == KVBindErrorTypeNone);
    if (auto alert = shownAlert()) alert->dismissWithClickedButtonIndexAnimated(alert->cancelButtonIndex(), false);
    world.settle();
  }
  cloud.restoreHandler("POST", "/v1/device/bind.json");
}

// A whole bind on the simulated band: knock, registration, success events in
// order, the energy event, the opener told; the firmware is current, so no
// offer follows.
TEST_F(BandSearchTest, ABindSucceedsAndTellsTheOpener) {
  world.data().band()->setTapDelay(3);
  const size_t before = devices::test::events().size();
  auto search = open();
  ASSERT_TRUE(devices::test::runUntil([&] { return !opener->told.empty(); }, 300));
  EXPECT_EQ(opener->told, std::vector<bool>{true});
  EXPECT_TRUE(closed());
  Lines order;
  for (const std::string& e : devices::test::events(before)) {
    for (const char* name : {"BindBandNetStatus", "BindBandBLEStatus", "BindBandFound", "BindBandConfirm",
                             "VerifyCanBeBinding", "BindBandSuccess"}) {
      if (e.rfind(name, 0) == 0 && (e.size() == std::string(name).size() || e[std::string(name).size()] == ' ')) {
        order.push_back(name);
      }
    }
  }
  EXPECT_EQ(order, (Lines{"BindBandNetStatus", "BindBandBLEStatus", "BindBandFound", "BindBandConfirm",
                          "VerifyCanBeBinding", "BindBandSuccess"}));
  const auto today = TLEnergyEventManager::localEventsToday();
  EXPECT_NE(std::find_if(today.begin(), today.end(), [](const auto& e) { return e.eventId == "1100000"; }),
            today.end());
  world.advance(2);
  EXPECT_EQ(home->presentedViewController(), nullptr) << "no firmware offer for current firmware";
}

// After sign-in (view type 1) skipping leads to the main screen and tells nobody.
TEST_F(BandSearchTest, SkippingAfterSignInLeadsToTheMainScreen) {
  int logins = 0;
  base::NotificationCenter::defaultCenter().addObserver(this, KVLoginManger::kLoginNotification,
                                                        [&](const base::Notification&) { ++logins; });
  auto root = platform::ui::ViewController::create();
  auto signIn = platform::ui::NavigationController::withRootViewController<KVNavigationController>(root);
  world.setRoot(signIn);
  auto search = std::make_shared<Search>();
  search->setViewType(1);
  search->setDelegate(opener);
  signIn->pushViewController(search, false);
  world.settle();
  const size_t before = devices::test::events().size();
  ASSERT_TRUE(world.driver().tap(search->buttonSkip));
  world.settle();
  EXPECT_EQ(devices::test::events(before), Lines{"BindBandSkipPair Page=1"});
  EXPECT_EQ(logins, 1);
  EXPECT_TRUE(opener->told.empty());
  EXPECT_FALSE(search->bindLogic()->isWorkingOn() && search->isSearching());
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

// With the band on the older firmware the offer follows the closing once,
// from the top-most screen; the run-time suppression stops it.
class BandSearchOlderFirmwareTest : public BandSearchTest, public ::testing::WithParamInterface<bool> {
 protected:
  BandSearchOlderFirmwareTest() : BandSearchTest({.signedInWeek = true, .bandBound = false, .olderFirmware = true}) {}
};

TEST_P(BandSearchOlderFirmwareTest, TheFirmwareUpdateIsOfferedUnlessSuppressed) {
  const bool suppressed = GetParam();
  KVAppCommonInfo::defaultAppCommonInfo()->setAppSignForWithoutUpgradeFW(suppressed);
  auto search = open();
  ASSERT_TRUE(devices::test::runUntil([&] { return !opener->told.empty(); }, 300));
  world.settle();
  auto offered = std::dynamic_pointer_cast<KVFirmwareUpdateViewController>(home->presentedViewController());
  EXPECT_EQ(offered != nullptr, !suppressed);
  KVAppCommonInfo::defaultAppCommonInfo()->setAppSignForWithoutUpgradeFW(false);
}

// After a first sign-in (view type 1) the main screen replaces the sign-in
// stack, the search with it; the offer still comes, over the main screen.
TEST_F(BandSearchOlderFirmwareTest, AfterSignInTheOfferGoesOverTheMainScreen) {
  auto root = platform::ui::ViewController::create();
  auto signIn = platform::ui::NavigationController::withRootViewController<KVNavigationController>(root);
  world.setRoot(signIn);
  auto search = std::make_shared<Search>();
  search->setViewType(1);
  signIn->pushViewController(search, false);
  world.settle();
  opened = search;
  const platform::ui::ViewController* signInStack = signIn.get();
  search.reset();
  signIn.reset();
  ASSERT_TRUE(devices::test::runUntil(
      [&] {
        auto window = platform::ui::Window::keyWindow();
        return window && window->rootViewController() && window->rootViewController().get() != signInStack &&
               window->rootViewController()->presentedViewController();
      },
      300));
  world.settle();
  auto main = platform::ui::Window::keyWindow()->rootViewController();
  EXPECT_NE(std::dynamic_pointer_cast<KVFirmwareUpdateViewController>(main->presentedViewController()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Suppression, BandSearchOlderFirmwareTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("suppressed") : std::string("offered");
                         });

// On a 4-inch phone a tip longer than one line of the subtitle is aligned
// left, a shorter one centred; larger phones centre them all.
class BandSearchSmallPhoneTest : public BandSearchTest {
 protected:
  BandSearchSmallPhoneTest()
      : BandSearchTest(
            {.profile = platform::ui::DeviceProfile::phone4Inch(), .signedInWeek = true, .bandBound = false}) {}
};

// The shipped English texts for the test's length (keys answer themselves otherwise).
struct ShippedEnglish {
  ShippedEnglish() : keysOnly(base::localizationRoot()) {
    base::setLocalizationRoot(tarlin::test::sourceDirectory() + "/resources");
    base::setLocalizationLanguage("en");
  }
  ~ShippedEnglish() { base::setLocalizationRoot(keysOnly); }
  std::string keysOnly;
};

TEST_F(BandSearchSmallPhoneTest, LongTipsAreAlignedLeft) {
  ShippedEnglish english;
  auto search = openSilenced();
  world.advance(1.5);
  EXPECT_EQ(search->labelSearchSubTitle->textAlignment(), platform::ui::TextAlignment::center) << subtitle(*search);
  search->showSearchTips(3);
  EXPECT_EQ(search->labelSearchSubTitle->textAlignment(), platform::ui::TextAlignment::left) << subtitle(*search);
}

TEST_F(BandSearchTest, LargerPhonesCentreEveryTip) {
  ShippedEnglish english;
  auto search = openSilenced();
  search->showSearchTips(3);
  EXPECT_EQ(search->labelSearchSubTitle->textAlignment(), platform::ui::TextAlignment::center);
}

}  // namespace
