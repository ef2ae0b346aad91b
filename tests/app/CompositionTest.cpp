/*
 * Checks what Composition::startUp connects: cloud hosts, platform hooks, account flows, screens,
 * the scale and the log. A test fills StartUpOptions, starts up, asserts success before touching
 * the value, and then asks the shared objects what they now hold. Those objects outlive the
 * returned composition, so the order within a test matters: state the launch should see is set
 * before startUp, and state for a later sign-in or screen after it. Releasing the composition is
 * part of the contract too, as it ends logging and clears the push delegate.
 */
#include "app/Composition.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/KVAppDelegate.h"
#include "activity/KVReachGoalObserver.h"
#include "band/control/BandLogicBase.h"
#include "band/schedule/KVMainLogic.h"
#include "band/firmware/BandFwUpgradeLogic.h"
#include "band/sync/BandLogic.h"
#include "band/unbind/BandUnbindLogic.h"
#include "banddata/KVDayGoalSource.h"
#include "ble/band/BLEORBand.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEScaleTask.h"
#include "ble/scale/BLEORScale.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/account/KVIDHandler.h"
#include "cloud/account/KVIDNetWorkClient.h"
#include "cloud/email/KVUSRequestTask.h"
#include "cloud/network/KVNetworkCommon.h"
#include "cloud/user/KVProfileStores.h"
#include "discovery/KVAboutViewController.h"
#include "discovery/KVDiscoveryNetWorkLogic.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/health/HealthStore.h"
#include "platform/objectstore/ObjectContext.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "push/RvPushSDKController.h"
#include "base/NotificationCenter.h"
#include "foundation/KVUserInfo.h"
#include "sport/KVSportPersistenceStack.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "scale/ScaleEnvironment.h"
#include "scalecontrol/KVBodyfatSuggestionTable.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/ScaleInfoBoundScaleReceiver.h"
#include "screens/debug/KVLaboratoryDataSource.h"
#include "screens/debug/KVLaboratoryViewController.h"
#include "shell/KVAppDelegateServices.h"
#include "shell/KVBandBoundHooks.h"
#include "shell/UserStoreHooks.h"
#include "social/ApiHosts.h"
#include "social/ZRSocialShareHandler.h"
#include "sport/KVSportUnitsTool.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "UnreachablePush.h"
#include "ui/navigation/KVTabbarViewController.h"
#include "ui/style/DistanceTextProvider.h"

namespace {

using app::Composition;
using app::StartUpOptions;

// Pumps the main queue, as the application's loop would, until `done` or 10 s of virtual time.
struct AccountWaits {
  static bool until(const std::function<bool()>& done) { return tarlin::test::runUntil(done, 10, 0.1); }
};

// A file that cannot be opened yields an empty string, so a search in it fails as an ordinary
// expectation. Binary mode keeps the bytes as they were written.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class CompositionTest : public tarlin::test::TempHome {
 protected:
  // The push client's launch registration reaches nothing outside the machine.
  static StartUpOptions options() {
    // Built anew on each call, so a test can change its copy without affecting another test.
    StartUpOptions options;
    options.pushService = unreachablePushService();
    return options;
  }
};

TEST_F(CompositionTest, PointsEveryCloudClientAtTheGivenAddress) {
  // The this-> is needed: the new variable already hides the function of the same name inside its
  // own initializer.
  StartUpOptions options = this->options();
  options.cloudBaseUrl = "http://127.0.0.1:9";
  options.requestHealthSharing = false;
  auto started = Composition::startUp(options);
  ASSERT_TRUE(started.ok()) << started.error().toString();
  const std::string url = options.cloudBaseUrl;
  EXPECT_EQ(started.value()->cloudBaseUrl(), url);

  EXPECT_EQ(KVNetworkCommon::getEnv(), KVApiEnvironmentCustom);
  // The application and service hosts carry a trailing slash, while the identity and social hosts
  // below are the bare address. Code that joins paths to them depends on that difference.
  EXPECT_EQ(KVNetworkCommon::appServerHost(), url + "/");
  EXPECT_EQ(KVUSRequestTask::serviceHost(), url + "/");
  cloud::IdServiceHosts hosts = KVIDNetWorkClient::shareClient()->serviceHosts();
  // Every identity host is redirected, production and test alike, so no choice of environment can
  // lead a request back to a real server.
  for (const std::string& host :
       {hosts.production, hosts.test, hosts.globalProduction, hosts.globalTest, hosts.usLive, hosts.usTest}) {
    EXPECT_EQ(host, url);
  }
  EXPECT_EQ(social::apiHosts().qq, url);
  EXPECT_EQ(social::apiHosts().weibo, url);
}

TEST_F(CompositionTest, TheHubFindsEveryPlatformHandlerClassTwitterIncluded) {
  StartUpOptions options;
  options.requestHealthSharing = false;
  auto started = Composition::startUp(options);
  ASSERT_TRUE(started.ok()) << started.error().toString();
  for (uint64_t platform : {1, 2, 3, 6, 7}) {
    auto handlerClass = social::ZRSocialShareHandler::classWithPlatForm(platform);
    // The assertion has to stop the test here, because the next line calls through the class it
    // found.
    ASSERT_TRUE(handlerClass) << platform;
    EXPECT_NE(handlerClass->make(), nullptr) << platform;
  }
  // The classes only: platforms are registered by the launch.
  EXPECT_EQ(social::ZRSocialShareHandler::sharedInstance()->handlerWithPlatForm(7), nullptr);
}

TEST_F(CompositionTest, OpensTheRunStoreOfAUserSignedInAtLaunch) {
  auto stack = KVSportPersistenceStack::sharedInstance();
  {
    // The block ends this composition before the second start-up, while the run store, a shared
    // instance, stays. The null context here shows that the store found later was opened by the
    // second launch.
    auto started = Composition::startUp(options());
    ASSERT_TRUE(started.ok()) << started.error().toString();
    EXPECT_EQ(stack->mainManagedObjectContext(), nullptr) << "nobody is signed in";
  }
  // The account client's user, as the launch asks it.
  KVIDHandler::sharedInstance()->setAppTokenItem(
      KVIDAppTokenItem::initWithAppTokenDict({{"app_token", "at"}, {"app_ttl", 3600}, {"user_id", "10001"}}));
  // The user id has to be in place before the next startUp, since the launch itself opens the
  // store. It also names the folder: 10001 gives a 10001 folder under the documents directory.
  KVUserInfo::defaultUserInfo()->updateUserId("10001");
  auto started = Composition::startUp(options());
  ASSERT_TRUE(started.ok()) << started.error().toString();
  const std::string folder = platform::Files::documentsDirectory() + "/10001";
  // Asserted, not just expected, because the coordinator check further down calls through this
  // context.
  ASSERT_NE(stack->parentWriteContext(), nullptr);
  EXPECT_EQ(stack->storeDirectoryURL(), folder);
  EXPECT_TRUE(std::filesystem::exists(folder + "/KVSportModel"));
  EXPECT_NE(stack->parentWriteContext()->persistentStoreCoordinator(), nullptr);
  // Later sign-ins point the store themselves (the login manager): start-up
  // leaves nothing listening for the notice.
  KVUserInfo::defaultUserInfo()->updateUserId("20002");
  base::NotificationCenter::defaultCenter().postNotificationName("KVDidLoginNotification");
  EXPECT_EQ(stack->storeDirectoryURL(), folder);
}

TEST_F(CompositionTest, WithoutCloudOptionsTheClientsKeepTheirShippedHosts) {
  // Read before start-up, since a value read afterwards would only be compared with itself.
  const std::string shipped = KVNetworkCommon::appServerHost();
  auto started = Composition::startUp(options());
  ASSERT_TRUE(started.ok());
  EXPECT_EQ(started.value()->cloudBaseUrl(), "");
  EXPECT_EQ(KVNetworkCommon::appServerHost(), shipped);
}

TEST_F(CompositionTest, RegistersWhatTheLowerLayersDeclared) {
  // Captured by reference and flipped below, which proves that the callback is asked at each query
  // and not once at start-up. It is declared before the options and the composition, so it
  // outlives both.
  bool background = true;
  StartUpOptions options = this->options();
  options.appIsOnBackground = [&background] { return background; };
  options.healthStore = std::make_shared<platform::health::InMemoryHealthStore>();
  auto started = Composition::startUp(options);
  ASSERT_TRUE(started.ok());

  // The cast gives null when nothing was registered and also when an object of another type was,
  // so one check covers both. The same form is used for the receivers, rooms and operations below.
  EXPECT_NE(std::dynamic_pointer_cast<KVUserGoalHistorySource>(KVDayGoalSource::current()), nullptr);
  EXPECT_TRUE(BandLogicBase::appIsOnBackground());
  background = false;
  EXPECT_FALSE(BandLogicBase::appIsOnBackground());
  // Compares pointers: the health store must be the very object handed in, not another one of the
  // same kind.
  EXPECT_EQ(platform::health::HealthStore::device(), options.healthStore);
  // A bound scale of the profile intake reaches the bound-scale record.
  EXPECT_NE(std::dynamic_pointer_cast<ScaleInfoBoundScaleReceiver>(KVBoundScaleReceiver::current()), nullptr);
  // Band and scale tasks find their rooms (made on their first task).
  BLEBandTask::getTaskbyActionType("read.DeviceInfo")->doRegister();
  BLEScaleTask::getTaskbyActionType("scaleDiscoverService")->doRegister();
  // The lookup comes after both registrations because a room does not exist until its first task
  // asks for it.
  EXPECT_NE(std::dynamic_pointer_cast<BLEORBand>(BLEHospital::defaultInstance()->curORWithType("orBand")), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<BLEORScale>(BLEHospital::defaultInstance()->curORWithType("orScale")), nullptr);
  // The band controller drives the unbind and firmware-upgrade operations.
  EXPECT_NE(std::dynamic_pointer_cast<BandUnbindLogic>(BandLogic::shareInstance()->unbindLogic()), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<BandFwUpgradeLogic>(BandLogic::shareInstance()->fwUpgradeLogic()), nullptr);
  // The UI kit's distance texts are the sport library's.
  auto distances = ui::registeredDistanceTextProvider();
  ASSERT_NE(distances, nullptr);
  // The expected text comes from the sport library itself, so the check holds whichever distance
  // unit is current.
  EXPECT_EQ(distances->distanceStringByMeter(12345), KVSportUnitsTool::distanceStringByMeter(12345));
  EXPECT_FALSE(distances->currentDistanceUnit().empty());
  // Lets work queued on the main queue finish while the composition is still alive, as it is
  // destroyed when the test returns.
  platform::runUntilIdle();
}

// The account flows as start-up wires them: the per-user hooks by rank, the
// application delegate (also the push client's delegate from the
// launch registration), the scheduler asking the login manager, and the tab
// bar's one set of services.
TEST_F(CompositionTest, WiresTheAccountFlows) {
  StartUpOptions options = this->options();
  options.cloudBaseUrl = "http://127.0.0.1:9";
  auto started = Composition::startUp(options);
  ASSERT_TRUE(started.ok()) << started.error().toString();
  // The whole list is compared in order, so adding, removing or re-ranking a hook means changing
  // this expectation at the matching position.
  EXPECT_EQ(shell::UserStoreHooks::shared().names(),
            (std::vector<std::string>{"profile", "band configuration", "watch", "application flags", "bound devices",
                                      "phone steps", "run sound settings", "outside connections", "day progress",
                                      "alarm list", "energy credit", "day detail advice", "goal reached"}));
  // The home screen's after-bind rewrite of the call setting comes from the band screens.
  EXPECT_TRUE(KVBandBoundHooks::hasPhoneCallRewrite());
  // The goal-reached observer is made at start-up, before any screen listens to the band.
  EXPECT_TRUE(KVReachGoalObserver::existingInstance());
  auto stand = started.value()->appDelegate();
  EXPECT_EQ(KVAppDelegateServices::shared(), stand);
  // The answer to the registration arrives through the main queue, so the queue is pumped until
  // the call has been noted. Searching backwards from position 0 can only match at the start,
  // which makes it a prefix test and leaves the text after the prefix open.
  EXPECT_TRUE(AccountWaits::until([&] {
    for (const std::string& call : stand->calls()) {
      if (call.rfind("push registerRvPush:type:connect: ", 0) == 0) return true;
    }
    return false;
  })) << "the launch registration answers the delegate";
  EXPECT_FALSE(RvPushSDKController::sharedRvPushSDKSingleton()->isConnectEnabled());

  // Tokens without a profile user: the account client says signed in, the login manager does not.
  auto handler = KVIDHandler::sharedInstance();
  handler->setLoginTokenItem(KVIDLoginTokenItem::initWithLoginTokenDict({{"login_token", "lt"}, {"ttl", 3600}}));
  handler->setAppTokenItem(
      KVIDAppTokenItem::initWithAppTokenDict({{"app_token", "at"}, {"app_ttl", 3600}, {"user_id", "10001"}}));
  // Establishes that the account client is satisfied. Without this, the refusal below could come
  // from missing tokens instead of from the login manager's stricter view.
  ASSERT_TRUE(KVAccountSDK::isLogin());
  auto scheduler = KVMainLogic::shareInstance();
  EXPECT_FALSE(scheduler->appTimerRunCondition());
  // Adds the user id but no other profile data, to show that an id together with tokens is still
  // not enough for the timer to run.
  KVUserInfo::defaultUserInfo()->updateUserId("10001");
  EXPECT_FALSE(scheduler->appTimerRunCondition()) << "the profile is incomplete";

  // The tab bar records its usage events through the usage-event wrapper.
  auto window = platform::ui::Window::create(platform::ui::Screen::main().bounds());
  auto tabbar = KVTabbarViewController::newTabbarViewController();
  window->setRootViewController(tabbar);
  window->makeKeyAndVisible();
  tabbar->showRunningInterface();
  platform::runFor(1);
  bool recorded = false;
  // Scans the whole list because other events may have been recorded before or after the one
  // wanted, so its position is not fixed.
  for (const auto& event : platform::analytics::UsageAnalytics::shared()->events())
    recorded |= event.name == "HomeRunTab";
  EXPECT_TRUE(recorded);
  KVTabbarViewController::resetForTesting();
  // Releases the composition here instead of at the end of the test, so that the effect on the
  // push client can still be observed.
  started.value().reset();
  EXPECT_EQ(RvPushSDKController::sharedRvPushSDKSingleton()->delegate(), nullptr) << "the delegate went with start-up";
}

TEST_F(CompositionTest, TheTabBarPollsDiscoveryAndTheAboutPageOpensTheLaboratory) {
  auto started = Composition::startUp(options());
  ASSERT_TRUE(started.ok());
  // Loading the tab bar polls and clears the new-user flag the sign-in set.
  KVDiscoveryNetWorkLogic::sharedLogic()->setIsNewUserLogin(true);
  // The flag is raised after start-up and before this load, so only loading the tab bar is left to
  // clear it. Creating the controller is not enough; its view has to be loaded.
  KVTabbarViewController::newTabbarViewController()->loadViewIfNeeded();
  EXPECT_FALSE(KVDiscoveryNetWorkLogic::sharedLogic()->isNewUserLogin());

  auto about = std::make_shared<KVAboutViewController>();
  // The about page needs a navigation controller around it, since the button shows the laboratory
  // by putting it on top of the stack. If nothing were pushed, the top would still be the about
  // page and the cast below would give null.
  auto navigation = platform::ui::NavigationController::withRootViewController(about);
  about->onLaboratoryBtn();
  auto laboratory = std::dynamic_pointer_cast<KVLaboratoryViewController>(navigation->topViewController());
  ASSERT_NE(laboratory, nullptr);
  EXPECT_EQ(laboratory->datasDic(), KVLaboratoryDataSource::mergedModules({0, 2}));
  KVTabbarViewController::resetForTesting();
  platform::runUntilIdle();
}

TEST_F(CompositionTest, TheScaleReadsTheProfilesUnitAndTheLocalAdviceTable) {
  auto started = Composition::startUp(options());
  ASSERT_TRUE(started.ok());
  for (KVWeightUnit unit : {KVWeightUnit::pound, KVWeightUnit::jin}) {
    // The unit is captured by value because the reader stays installed after the loop variable is
    // gone. Trying two units shows that the scale asks the reader each time and does not keep the
    // first answer.
    KVUserInfo::setUnitSettingsReader([unit] { return KVUserUnitCodes{KVDistanceUnit::kilometre, unit}; });
    EXPECT_EQ(scale::environment().userWeightUnit(), unit);
  }
  KVBodyfatSuggestion row;
  row.value = "4415293753348";
  row.suggestionId = "5";
  // Takes the language from the same environment the scale uses, so the row suits whatever
  // language the test runs in.
  row.languageType = static_cast<uint64_t>(scale::environment().appLanguage());
  ASSERT_TRUE(KVBodyfatSuggestionTable::insertRows({row}));
  KVDayDetailSuggestPercentDispose::getBodyfatSuggestionDataFromSql();
  // The size is asserted first because the next line indexes the list, which would be out of range
  // if it were empty.
  ASSERT_EQ(KVDayDetailSuggestPercentDispose::singleMeasurementList().size(), 1u);
  EXPECT_EQ(KVDayDetailSuggestPercentDispose::singleMeasurementList()[0].suggestionId, "5");
  // The environment is shared by the whole process, so it is put back before other tests run.
  scale::resetEnvironment();
}

TEST_F(CompositionTest, TheScaleControllerTakesTheBoundScalesRoomAtSignIn) {
  auto started = Composition::startUp(options());
  ASSERT_TRUE(started.ok()) << started.error().toString();
  // The user and the user's configuration folder are set up before the scale is bound, so the
  // binding is recorded for user 10001 and not for nobody.
  KVUserInfo::defaultUserInfo()->updateUserId("10001");
  std::filesystem::create_directories(platform::Files::documentsDirectory() + "/10001/UserConfig");
  KVScaleInfo::defaultScaleInfo()->updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(
      true, "F01122334455", "F011220000334455", "", "V1.2.3");
  auto hospital = BLEHospital::defaultInstance();
  // Start-up or an earlier test may have left a scale room behind. Removing it means that the room
  // found at the end can only come from the sign-in notice.
  if (auto room = hospital->curORWithType("orScale")) hospital->unRegisterOR(room);
  base::NotificationCenter::defaultCenter().postNotificationName("KVDidLoginNotification");
  EXPECT_NE(hospital->curORWithType("orScale"), nullptr);
}

TEST_F(CompositionTest, LogsIntoTheHomeUntilDestroyed) {
  // A folder below the fixture's own home, so the root check below can tell the option's effect
  // from the home already in place. The this-> is needed because the variable hides the function.
  const std::string home = this->home() + "/app";
  StartUpOptions options = this->options();
  options.homeFolder = home;
  options.logFile = "log.txt";
  {
    // The inner block sets the composition's lifetime: the log line is written while it lives, and
    // the checks after the block see the state it leaves behind.
    auto started = Composition::startUp(options);
    ASSERT_TRUE(started.ok());
    EXPECT_EQ(platform::Files::root(), home);
    EXPECT_EQ(started.value()->logFilePath(), platform::Files::documentsDirectory() + "/log.txt");
    KVLogger::log("started up");
  }
  EXPECT_FALSE(KVLogger::sharedInstance().logEnable());
  // Read after the composition is gone, so the text must have reached the file by the time logging
  // ends.
  EXPECT_NE(fileText(platform::Files::documentsDirectory() + "/log.txt").find("started up"), std::string::npos);
}

TEST_F(CompositionTest, RefusesAHomeItCannotCreate) {
  const std::string file = home() + "/plain-file";
  // The unnamed stream is closed at the end of this statement, so the file is complete on disk
  // before start-up runs.
  std::ofstream(file) << "not a folder";
  StartUpOptions options = this->options();
  // A folder cannot be created beneath a regular file, whatever rights the user has, so the
  // failure does not depend on permissions.
  options.homeFolder = file + "/home";
  auto started = Composition::startUp(options);
  ASSERT_FALSE(started.ok());
  // The message must name the folder that was asked for, not merely say that start-up failed.
  EXPECT_NE(started.error().message.find(file + "/home"), std::string::npos) << started.error().message;
}

}  // namespace
