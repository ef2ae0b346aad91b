/*
 * Runs the screen that searches for a scale and binds it, against a simulated radio, network,
 * scale and cloud. Some tests hand readings and result codes straight to the screen's callbacks;
 * others let someone step on the simulated scale and follow the path from the reading through the
 * question and the bind to the next screen. Failures are read in two places: the screen's
 * errorType gives the reason, the embedded error screen's type what the user sees. Radio, network,
 * user and members are shared between tests, so each test starts from the state set up here and
 * its search is stopped at the end.
 */
#include "screens/weight/KVSearchScaleViewController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WeightWorld.h"
#include "blesim/SimulatedScale.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "devcloud/DevCloud.h"
#include "devworld/DataWorld.h"
#include "discovery/KVHelpViewController.h"
#include "foundation/KVUserInfo.h"
#include "platform/Reachability.h"
#include "platform/ble/SimulatedCentral.h"
#include "platform/ui/Button.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/ScaleLogic.h"
#include "screens/weight/KVFamilyProfileViewController.h"
#include "screenapi/KVBindErrorEmbedding.h"
#include "support/Waits.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVTabbarViewController.h"

namespace weighttest {
namespace {

using Search = KVSearchScaleViewController;
// The longest wait for the found-scale question. The not-found test waits five seconds more, so
// that the end of the search falls inside its wait.
constexpr double kSearchSeconds = 20;

class KVSearchScaleViewControllerTest : public WeightWorld {
 protected:
  KVSearchScaleViewControllerTest() : WeightWorld(SignedInOnly{}) {}

  void SetUp() override {
    // The world without a band never needed Bluetooth: the phone switches it on.
    setBluetooth(platform::ble::ManagerState::poweredOn);
    // No member may be left over. A record under the owner's id would make
    // isNeedFinishMemberInfo() false, and the bound scale would then not lead to the editor.
    for (const KVFamilyMember& member : KVFamilyMemberHandler::allFamilyMembers()) {
      ASSERT_TRUE(KVFamilyMemberHandler::deleteFamilyMemberWithMemberId(member.memberid()));
    }
    // 0 counts as no activity type; the tests that need one set 1 or 2 themselves.
    KVUserInfo::defaultUserInfo()->setCareer(0);
    // The controller exists from the start, as in the application: a weighing
    // in the second it was made counts as one it has seen.
    (void)ScaleLogic::defaultControl();
    // More than a second, so the clock is sure to leave the second in which the controller was
    // made.
    world.advance(1.5);
  }
  void TearDown() override {
    // A search or bind the screen started ends in this test.
    if (screen) screen->stopBind();
    screen.reset();
    navigation.reset();
    world.advance(1);
    closeAlerts();
    ZRProgressHUD::sharedView()->clearAll();
    // The network test ends with the phone unreachable, and the shared manager would carry that
    // into the next test. Bluetooth needs no such step here because SetUp switches it on.
    platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWiFi);
  }

  // The central changes at once but BLEHospital learns of it later, so the helper waits until both
  // agree. Opening the screen sooner could show it the old state.
  void setBluetooth(platform::ble::ManagerState state) {
    world.data().central()->setState(state);
    const bool on = state == platform::ble::ManagerState::poweredOn;
    ASSERT_TRUE(runUntil([on] { return BLEHospital::defaultInstance()->blueToothHasOpened() == on; }, 5));
  }
  void setNetwork(int status) {
    platform::Reachability::sharedManager().setStatus(status);
    world.settle();
  }
  // The condition is checked between steps of a tenth of a second on the virtual clock, so the
  // wait ends as soon as it holds and the time given is just an upper limit.
  bool runUntil(const std::function<bool()>& done, double seconds) {
    return tarlin::test::runUntil(done, seconds, 0.1, [this](double step) { world.advance(step); });
  }
  std::shared_ptr<Search> open() {
    screen = std::make_shared<Search>();
    navigation = world.showInNavigation(screen);
    world.settle();
    return screen;
  }
  int64_t errorScreen() const { return screen->bindErrorViewController()->type(); }
  std::string shownWeight() const { return screen->resultLabel()->text(); }
  // Both weight fields get the same kilogram value. The time is the same 1000 unless a test passes
  // another, so two readings made with the default count as taken at one moment.
  static ScaleDataModel reading(float kg, bool stable, double time = 1000) {
    ScaleDataModel model;
    model.kgWeight = model.weight = kg;
    model.isStableData = stable;
    model.time = time;
    return model;
  }
  // Someone steps on the simulated scale; the found-scale alert once it asks.
  std::shared_ptr<KVAlertView> stepOnUntilAsked(double kg) {
    world.data().scale()->stepOn(kg, 500, {.unstableSteps = 2, .interval = 0.3, .holdStable = 10});
    // If no alert comes, this records a failure and the function returns null; the callers assert
    // on the pointer to stop there.
    EXPECT_TRUE(runUntil([] { return shownAlert() != nullptr; }, kSearchSeconds));
    return shownAlert();
  }

  std::shared_ptr<Search> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVSearchScaleViewControllerTest, APhoneWithoutBluetoothLEShowsWhyAndDoesNotSearch) {
  // Installing a profile changes it for the whole process, so the real one is kept and put back at
  // the end. The copies differ from it in the model alone, and Bluetooth is on, so the model is
  // what prevents the search.
  const platform::ui::DeviceProfile phone = platform::ui::DeviceProfile::current();
  for (const auto& [model, type] : {std::pair<const char*, int64_t>{"iPhone 4", KVBindErrorTypeDeviceTooOld},
                                    std::pair<const char*, int64_t>{"iPad 2", KVBindErrorTypeNoBluetoothLE}}) {
    platform::ui::DeviceProfile old = phone;
    old.model = model;
    platform::ui::DeviceProfile::install(old);
    open();
    EXPECT_EQ(errorScreen(), type) << model;
    EXPECT_FALSE(screen->isSearching());
  }
  platform::ui::DeviceProfile::install(phone);
}

TEST_F(KVSearchScaleViewControllerTest, BluetoothOffThenOnAgainRestartsTheSearch) {
  setBluetooth(platform::ble::ManagerState::poweredOff);
  open();
  EXPECT_EQ(screen->errorType(), Search::kErrorBluetoothOff);
  EXPECT_EQ(errorScreen(), KVBindErrorTypeBluetoothOff);
  EXPECT_FALSE(screen->isSearching());
  setBluetooth(platform::ble::ManagerState::poweredOn);
  // The restart follows the radio's change with a delay, so it is waited for and not read at once.
  ASSERT_TRUE(runUntil([&] { return screen->isSearching(); }, 2));
  EXPECT_EQ(errorScreen(), KVBindErrorTypeNone);
  EXPECT_EQ(shownWeight(), "0.0");

  // Switched off during the search: the search stops behind the error screen.
  setBluetooth(platform::ble::ManagerState::poweredOff);
  ASSERT_TRUE(runUntil([&] { return errorScreen() == KVBindErrorTypeBluetoothOff; }, 2));
  EXPECT_FALSE(screen->isSearching());
}

TEST_F(KVSearchScaleViewControllerTest, WithoutNetworkTheNetworkScreenShowsUntilTheNetworkReturns) {
  setNetwork(platform::Reachability::kStatusNotReachable);
  open();
  EXPECT_EQ(screen->errorType(), Search::kErrorNetwork);
  EXPECT_EQ(errorScreen(), KVBindErrorTypeNetwork);
  // A mobile connection is enough to resume, and the search starts without a tap on the error
  // screen.
  setNetwork(platform::Reachability::kStatusReachableViaWWAN);
  EXPECT_TRUE(screen->isSearching());
  EXPECT_EQ(errorScreen(), KVBindErrorTypeNone);
  // Lost again while searching.
  setNetwork(platform::Reachability::kStatusNotReachable);
  EXPECT_FALSE(screen->isSearching());
  EXPECT_EQ(errorScreen(), KVBindErrorTypeNetwork);
}

TEST_F(KVSearchScaleViewControllerTest, ReadingsShowInTheUsersUnitUntilAScaleIsChosenAndOneAlertAsks) {
  useUnit(KVWeightUnit::jin);
  open();
  // A jin is half a kilogram, so 60.25 shows as 120.5 and the 61 below as 122.0. A reading that is
  // not stable moves the number but chooses no scale.
  screen->scaleBindSendScaleData(reading(60.25f, false));
  EXPECT_EQ(shownWeight(), "120.5");
  auto scale = std::make_shared<BLEPeripheralModal>();
  screen->scaleBindReadyWithModel(scale, reading(61, true));
  world.advance(0.5);
  auto asked = shownAlert();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->tag(), Search::kFoundAlertTag);
  EXPECT_EQ(asked->title(), "scale_search_discovered");
  EXPECT_EQ(screen->peripheralModal(), scale);
  EXPECT_EQ(shownWeight(), "122.0");
  // Once chosen, later readings change nothing and no second alert asks.
  screen->scaleBindSendScaleData(reading(59, false));
  // The later time, 1001 against 1000, rules out that this reading is ignored merely as a repeat
  // of the first. Had it counted, the label would show 118.0.
  screen->scaleBindReadyWithModel(std::make_shared<BLEPeripheralModal>(), reading(59, true, 1001));
  world.advance(0.5);
  EXPECT_EQ(shownWeight(), "122.0");
  EXPECT_EQ(shownAlert(), asked);
  EXPECT_EQ(screen->peripheralModal(), scale);
  // Trying again forgets the scale and searches anew.
  ASSERT_TRUE(answerShownAlert(0));
  EXPECT_FALSE(screen->peripheralModal());
  EXPECT_TRUE(screen->isSearching());
  EXPECT_EQ(shownWeight(), "0.0");
}

TEST_F(KVSearchScaleViewControllerTest, EachBindResultShowsItsErrorScreenOrTheNetworkAlert) {
  struct Case {
    int64_t result;
    int64_t screenType;
  };
  // Results 1 and 3 lead to the same error screen, and only errorType still tells them apart.
  // Every case opens a new screen, since a result ends the search of the one before.
  for (const Case& c : {Case{1, KVBindErrorTypeNearbyError}, Case{2, KVBindErrorTypeNotFound},
                        Case{3, KVBindErrorTypeNearbyError}, Case{4, KVBindErrorTypeBluetoothOff}}) {
    open();
    screen->scaleBindResult(c.result);
    EXPECT_EQ(errorScreen(), c.screenType) << c.result;
    EXPECT_FALSE(screen->isSearching()) << c.result;
    EXPECT_EQ(screen->errorType(), c.result);
  }
  // A failed server bind: the alert while the phone has network, else the network screen.
  open();
  screen->scaleBindResult(5);
  world.advance(0.5);
  ASSERT_TRUE(shownAlert());
  EXPECT_EQ(shownAlert()->message(), "band_search_netError");
  EXPECT_EQ(errorScreen(), KVBindErrorTypeNone);
  ASSERT_TRUE(answerShownAlert(0));
  // Asks the mapping directly for the case the phone is not in here, a failed server bind without
  // network. A code outside the known ones, such as 7, maps to no screen at all.
  EXPECT_EQ(Search::errorScreenTypeFor(5, false), KVBindErrorTypeNetwork);
  EXPECT_EQ(Search::errorScreenTypeFor(7, true), std::nullopt);
  // The 5 of the failed server bind must survive: an unknown code neither replaces the reason nor
  // clears it.
  screen->scaleBindResult(9);
  EXPECT_EQ(screen->errorType(), 5) << "an unknown result changes nothing";
}

TEST_F(KVSearchScaleViewControllerTest, NoScaleInTwentySecondsShowsTheNotFoundScreenAndRetrySearchesAgain) {
  open();
  ASSERT_TRUE(runUntil([&] { return errorScreen() == KVBindErrorTypeNotFound; }, kSearchSeconds + 5));
  EXPECT_EQ(screen->errorType(), Search::kErrorNoScale);
  // Calls the handler of the error screen's retry button directly, with no sender, so the handler
  // must work without one.
  screen->bindErrorViewControllerResearchWithSender(*screen->bindErrorViewController(), nullptr);
  EXPECT_EQ(errorScreen(), KVBindErrorTypeNone);
  EXPECT_TRUE(screen->isSearching());
}

TEST_F(KVSearchScaleViewControllerTest, AScaleThatRefusesTheConnectionShowsTheAddingFailedScreen) {
  world.data().scale()->setConnectBehaviour(platform::ble::ConnectBehaviour::refuse);
  open();
  ASSERT_TRUE(stepOnUntilAsked(68.4));
  // Button 1 agrees to bind the found scale; button 0, used in the readings test, searches again.
  ASSERT_TRUE(answerShownAlert(1));
  ASSERT_TRUE(runUntil([&] { return errorScreen() != KVBindErrorTypeNone; }, 60));
  EXPECT_EQ(screen->errorType(), Search::kErrorConnect);
  EXPECT_EQ(errorScreen(), KVBindErrorTypeNearbyError);
  EXPECT_FALSE(KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool());
}

TEST_F(KVSearchScaleViewControllerTest, TheCloudRefusingTheBindShowsTheNetworkAlert) {
  cloud().setHandler("POST", "/v1/device/bind.json", [](const devcloud::Request&) {
    // The refusal is in the body's code: the HTTP status is 200, so the screen must not take a
    // reply that arrived for a bind that worked.
    return devcloud::Reply::json(200, {{"code", 3}, {"message", "refused"}});
  });
  open();
  ASSERT_TRUE(stepOnUntilAsked(68.4));
  ASSERT_TRUE(answerShownAlert(1));
  // The scale itself connects in this test, so the failure comes at the server step. The reason is
  // set first and the alert is given half a second more to appear.
  ASSERT_TRUE(runUntil([&] { return screen->errorType() == Search::kErrorNetwork; }, 60));
  world.advance(0.5);
  ASSERT_TRUE(shownAlert());
  EXPECT_EQ(shownAlert()->message(), "band_search_netError");
  EXPECT_FALSE(KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool());
}

TEST_F(KVSearchScaleViewControllerTest, ABoundScaleLeadsAnOwnerWithAnActivityTypeToTheirOwnRecord) {
  // An activity type is set and SetUp removed the members, so the owner's record still needs
  // completing. That combination sends a finished bind to the editor and not to the home tab.
  KVUserInfo::defaultUserInfo()->setCareer(1);
  open();
  auto asked = stepOnUntilAsked(68.4);
  ASSERT_TRUE(asked);
  EXPECT_EQ(shownWeight(), "68.4");
  ASSERT_TRUE(answerShownAlert(1));
  EXPECT_EQ(ZRProgressHUD::sharedView()->existingStatusLabel()->text(), "band_connecting");
  ASSERT_TRUE(runUntil([&] { return navigation->topViewController() != screen; }, 60));
  EXPECT_TRUE(KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool());
  auto editor = std::dynamic_pointer_cast<KVFamilyProfileViewController>(navigation->topViewController());
  ASSERT_TRUE(editor);
  const std::string owner = KVUserInfo::defaultUserInfo()->getUserId();
  EXPECT_EQ(editor->memberId(), owner);
  EXPECT_EQ(editor->viewType(), static_cast<uint64_t>(KVFamilyProfileInputs::kViewTypeEdit));
  EXPECT_EQ(editor->fromViewControllerType(), 0u);
  // SetUp deleted every member, so this record was made on the way from the bind to the editor.
  // That is why the editor opens to edit and not to add.
  EXPECT_TRUE(KVFamilyMemberHandler::familyMemberWithMemberId(owner));
  EXPECT_FALSE(screen->isSearching());
}

TEST_F(KVSearchScaleViewControllerTest, OnlyASetActivityTypeWithoutAnOwnRecordNeedsCompleting) {
  const std::string owner = KVUserInfo::defaultUserInfo()->getUserId();
  // Both -1 and 0 stand for an activity type that is not set, so there is nothing to complete even
  // without a record.
  for (int64_t career : {-1, 0}) {
    KVUserInfo::defaultUserInfo()->setCareer(career);
    EXPECT_FALSE(Search::isNeedFinishMemberInfo()) << career;
  }
  KVUserInfo::defaultUserInfo()->setCareer(2);
  EXPECT_TRUE(Search::isNeedFinishMemberInfo());
  // The activity type stays at 2, so the stored record alone turns the answer to false.
  storeMember(owner, "Demo");
  EXPECT_FALSE(Search::isNeedFinishMemberInfo());

  // Nothing to complete: the home tab.
  open();
  auto tabs = KVTabbarViewController::newTabbarViewController();
  // Starts on another tab, so that index 0 below can come only from goNextViewController().
  tabs->setSelectedIndex(2);
  screen->goNextViewController();
  world.settle();
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(KVSearchScaleViewControllerTest, SkipHelpAndTheLowBatteryAlert) {
  open();
  screen->bindErrorViewControllerDidTapButtonGetHelp(*screen->bindErrorViewController(), nullptr);
  world.advance(1);
  auto help = std::dynamic_pointer_cast<KVHelpViewController>(navigation->topViewController());
  ASSERT_TRUE(help);
  EXPECT_EQ(help->viewType(), Search::kScaleHelpViewType);
  EXPECT_FALSE(screen->isSearching()) << "left, the screen stops searching";
  navigation->popViewControllerAnimated(false);
  world.settle();

  // A "0" means the battery is not low and must raise nothing; the "1" after it, sent the same
  // way, shows that the signal does reach the screen.
  ScaleLogic::defaultControl()->scaleConnectLogicSendLowBatterySignal("0");
  world.settle();

  EXPECT_FALSE(shownAlert());
  ScaleLogic::defaultControl()->scaleConnectLogicSendLowBatterySignal("1");
  world.advance(0.5);
  ASSERT_TRUE(shownAlert());
  EXPECT_EQ(shownAlert()->message(), Search::kLowBatteryText);
  ASSERT_TRUE(answerShownAlert(0));

  // Taken after the help screen is popped, so that the one level lost below is the search screen
  // itself.
  const size_t depth = navigation->viewControllers().size();
  screen->bindErrorViewControllerDidTapButtonSkipBind(*screen->bindErrorViewController(), nullptr);
  world.advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), depth - 1) << "opened inside the application: it pops";
}

}  // namespace
}  // namespace weighttest
