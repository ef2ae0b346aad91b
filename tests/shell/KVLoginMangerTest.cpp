/*
 * Drives sign-in, sign-out, re-login and routing against a cloud inside the test process. Signing
 * in asks for the account, makes it the current user, pulls the profile, the band data and, where
 * enabled, the credits, and then routes to a screen. Each stage is reported as a number and
 * collected in Stages together with the error of a failed run. The tests compare those stages with
 * the cloud's request log, the stored user id, the delegate's recorded calls, the notices posted
 * and the root of the window. User ids follow the order of sign-up, so the accounts a test
 * creates, and their order, decide its expected values.
 */
#include "shell/KVLoginManger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AccountWorld.h"
#include "shell/KVAppDelegate.h"
#include "band/schedule/KVMainLogic.h"
#include "base/Calendar.h"
#include "base/NotificationCenter.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/account/KVIDHandler.h"
#include "cloud/email/KVUSLoginTool.h"
#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"
#include "discovery/KVDiscoveryNetWorkLogic.h"
#include "energy/TLEnergyCenter.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/UserStoreHooks.h"
#include "sport/KVSportNetWorkConfig.h"
#include "sport/KVSportPersistenceStack.h"
#include "ui/navigation/KVTabbarViewController.h"
#include "screens/profile/KVLoginViewController.h"
#include "screens/profile/KVProfileDetailViewController.h"

namespace {

using tarlin::test::Stages;
using States = std::vector<uint64_t>;

constexpr const char* kAda = "ada@mail.example.com";
constexpr const char* kBen = "ben@mail.example.com";
// The e-mail accounts of a fresh cloud, in sign-up order.
constexpr const char* kFirstUserId = "2000000001";
constexpr const char* kProfilePath = "/v1/user/users/devices.json";
// Summaries and minutes share this path and differ only in query_type, so a test must look at the
// parameter to tell them apart.
constexpr const char* kBandDataPath = "/v1/data/band.json";

platform::Preferences& standard() { return platform::Preferences::standard(); }

// A missing key reads as "(absent)", which keeps it apart from the empty id that is stored when
// nobody is the current user.
std::string storedUserId() { return standard().stringForKey("TARLIN_USERINFO_SAVE_STR").value_or("(absent)"); }

// Counts a notice while alive.
struct Notices {
  // The object's own address is the observer key, and the destructor removes it by the same key,
  // so the callback cannot run on a counter that is gone.
  explicit Notices(const char* name) {
    base::NotificationCenter::defaultCenter().addObserver(this, name, [this](const base::Notification&) { ++count; });
  }
  ~Notices() { base::NotificationCenter::defaultCenter().removeObserver(this); }
  int count = 0;
};

class KVLoginMangerTest : public tarlin::test::AccountWorld {
 protected:
  // The application delegate's calls after the launch.
  std::vector<std::string> delegateCalls() const { return callsSinceLaunch(); }
  // The root of the window's navigation stack.
  std::shared_ptr<platform::ui::ViewController> shownRoot() const {
    // A missing window, a root that is no navigation controller and an empty stack all give null,
    // so callers check the result before using it.
    auto window = appDelegate().window();
    if (!window) return nullptr;
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(window->rootViewController());
    // The bottom of the stack and not its top: routing replaces the root, while pushed screens
    // would hide it.
    return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front() : nullptr;
  }
  // Where the cloud's first request to `path` (matching `which`) stands among all.
  std::optional<size_t> position(const std::string& path, const std::string& queryType = "") const {
    // Works on one copy of the log, so the index stays valid while more requests arrive. Positions
    // count requests to every path, which makes those of different paths comparable.
    auto requests = cloud().requests();
    for (size_t i = 0; i < requests.size(); ++i) {
      if (requests[i].path == path && (queryType.empty() || requests[i].paramOr("query_type") == queryType)) return i;
    }
    return std::nullopt;
  }
};

TEST_F(KVLoginMangerTest, ANewUserIsPulledSavedAndSentToTheWelcomeScreen) {
  // Observing begins before the sign-in, so a notice posted at any stage would be counted.
  Notices login(KVLoginManger::kLoginNotification);
  Stages stages = signIn(kAda);
  // Other tests write these same stages as 0, 1 and 2, with 3 for a failure.
  EXPECT_EQ(stages.states, (States{KVLoginStateRequesting, KVLoginStatePulling, KVLoginStateCompleted}));
  ASSERT_EQ(KVAccountSDK::userId(), kFirstUserId);
  EXPECT_TRUE(KVLoginManger::isLogin());
  EXPECT_TRUE(KVLoginManger::needPerfectProfile());

  // Region and provider: an e-mail account registers in the US, which the run engine hears as 1.
  EXPECT_EQ(KVLoginManger::currentLoginRegion(), KVLoginRegionUS);
  EXPECT_EQ(KVLoginManger::currentLoginPlatform(), KVLoginPlatformEmail);
  EXPECT_EQ(KVSportNetWorkConfig::shareInstance().region(), 1u);
  // The current user: stored id, folder, profile and run store.
  EXPECT_EQ(storedUserId(), kFirstUserId);
  const std::string folder = platform::Files::documentsDirectory() + "/" + kFirstUserId;
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/UserConfig"));
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->getUserId(), kFirstUserId);
  EXPECT_EQ(KVSportPersistenceStack::sharedInstance()->storeDirectoryURL(), folder);

  // The pull: the profile, then the band's summaries and minutes from the first day; no
  // credits with the energy feature off.
  auto profile = position(kProfilePath);
  auto summaries = position(kBandDataPath, "summary");
  auto minutes = position(kBandDataPath, "detail");
  // The positions are optional, so their presence is asserted before they are dereferenced for the
  // order checks.
  ASSERT_TRUE(profile && summaries && minutes);
  EXPECT_LT(*profile, *summaries);
  EXPECT_LT(*summaries, *minutes);
  // The day comes from the platform clock, the same one the pull reads, and is written the way the
  // request parameter is.
  const std::string today = base::Calendar::format(platform::Clock::current().now(), "yyyy-MM-dd");
  for (const auto& request : requestsTo(kBandDataPath)) {
    EXPECT_EQ(request.paramOr("from_date"), "2015-08-08");
    EXPECT_EQ(request.paramOr("to_date"), today);
  }
  EXPECT_TRUE(KVAppCommonInfo::defaultAppCommonInfo()->isFetchSuccessAllBandData());
  EXPECT_TRUE(requestsTo("/users/" + std::string(kFirstUserId) + "/credit").empty());
  // The optional pull polled discovery and marked the new user.
  EXPECT_TRUE(KVDiscoveryNetWorkLogic::sharedLogic()->isNewUserLogin());

  // The tokens were saved: a fresh handler reads them back.
  KVIDHandler::resetSharedInstance();
  // With the old handler dropped, a positive answer can only come from what was saved.
  EXPECT_TRUE(KVAccountSDK::isLogin());
  // An incomplete profile: the welcome screen, and no notice.
  EXPECT_EQ(login.count, 0);
  // The list is compared as a whole: with an incomplete profile there is no gotoMainVC and no
  // change of root.
  EXPECT_EQ(delegateCalls(), (std::vector<std::string>{"uploadLoginTagForStatistic", "removeSplashSnapshot"}));
}

TEST_F(KVLoginMangerTest, ACompleteProfileGoesToTheMainScreensWithOneNoticeAndTheSchedulerRuns) {
  // The profile is completed for the id before the account exists. It works because the first
  // sign-up on a fresh cloud receives exactly this id.
  completeProfileOnCloud(kFirstUserId);
  Notices login(KVLoginManger::kLoginNotification);
  Stages stages = signIn(kAda);
  EXPECT_EQ(stages.states, (States{0, 1, 2}));
  EXPECT_FALSE(KVLoginManger::needPerfectProfile());
  // The login notice goes with the main screens: one here, none for the new user who is sent to
  // the welcome screen.
  EXPECT_EQ(login.count, 1);
  EXPECT_EQ(delegateCalls(), (std::vector<std::string>{"uploadLoginTagForStatistic", "gotoMainVC",
                                                       "setWindowRootViewController KVNavigationController",
                                                       "registerRvPushParametersToServer"}));
  // In English the main screen is the home screen alone, without the tab bar.
  auto home = shownRoot();
  ASSERT_NE(home, nullptr);
  EXPECT_STREQ(home->className(), "KVStatusViewController");

  // The sign-in starts the phone's steps; their fetch starts the scheduler's timer.
  auto scheduler = KVMainLogic::shareInstance();
  // The interval is set only once the step fetch has come back, which happens after the last
  // sign-in stage was reported, so it has to be waited for.
  EXPECT_TRUE(pumpUntil([&] { return scheduler->runTimerInterval() == KVMainLogic::kRunInterval; }, 120));
  EXPECT_EQ(signOut(true).states, (States{KVLogoutStateStarted, KVLogoutStateSignedOut}));
  // No value means that no timer is running: signing out must stop the scheduler, not just change
  // its interval.
  EXPECT_EQ(scheduler->runTimerInterval(), std::nullopt);
  // The tab bar controller is shared by the whole process, so it is reset to keep this test's
  // state out of later ones.
  KVTabbarViewController::resetForTesting();
}

// The first failing step ends the pull with its error; the account is signed
// out at the ID service, and nobody is the current user, without a sign-out notice.
TEST_F(KVLoginMangerTest, AFailingStepEndsThePullWithItsDomainAndLeavesNobodyCurrent) {
  struct Case {
    const char* name;
    const char* path;
    const char* queryType;  // "" for any request to the path
    const char* domain;
    const char* notAskedType;  // the band request that must not follow ("" for none)
  };
  const Case cases[] = {
      {"profile refused", kProfilePath, "", "GetProfile Error", "summary"},
      {"summaries refused", kBandDataPath, "summary", "FetchBandSummary Error", "detail"},
      {"minutes refused", kBandDataPath, "detail", "fetchBandDetailFrom Error", ""},
  };
  Notices logout(KVLoginManger::kLogoutNotification);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    devcloud::DevCloud* server = &cloud();
    // The handler takes the case by value and the server by pointer, since it needs the server's
    // normal answer for the requests it lets through.
    cloud().setHandler("GET", c.path, [server, c](const devcloud::Request& request) {
      // Only the chosen query type is refused. In the "minutes refused" case the summaries still
      // succeed on the same path, so the pull gets as far as the step under test.
      if (*c.queryType && request.paramOr("query_type") != c.queryType) return server->defaultReply(request);
      return devcloud::envelopeReply(3, "refused for the test", nullptr);
    });
    // position() searches the whole log, so requests from the previous case must be gone or they
    // would count as made in this one.
    cloud().clearRequests();
    // A new account for each case, so nothing pulled or stored for an earlier user can take the
    // place of a request.
    Stages stages = signIn("user" + std::to_string(++n) + "@mail.example.com");
    // Restored before the checks, because a fatal one would leave the test with the refusal still
    // in place.
    cloud().restoreHandler("GET", c.path);
    EXPECT_EQ(stages.states, (States{0, 1, KVLoginStateFailed}));
    ASSERT_TRUE(stages.error);
    // The domain tells which step failed, while code 3 and the message come through unchanged from
    // the cloud's envelope.
    EXPECT_EQ(stages.error->domain, c.domain);
    EXPECT_EQ(stages.error->code, 3);
    EXPECT_EQ(stages.error->message, "refused for the test");
    if (*c.notAskedType) EXPECT_EQ(position(kBandDataPath, c.notAskedType), std::nullopt);
    EXPECT_FALSE(KVAppCommonInfo::defaultAppCommonInfo()->isFetchSuccessAllBandData());
    // Nobody current: the stored id is "" and the stores hold nobody.
    EXPECT_EQ(storedUserId(), "");
    EXPECT_EQ(KVUserInfo::defaultUserInfo()->getUserId(), "");
    EXPECT_FALSE(KVLoginManger::isLogin());
    // The local state is empty at once, but the sign-out at the ID service is a request of its own
    // and ends later, so the tokens are waited for.
    EXPECT_TRUE(pumpUntil([] { return !KVAccountSDK::isLogin(); })) << "the tokens stay";
  }
  EXPECT_EQ(logout.count, 0);
  // Three cases with one recorded call each. A routing call in any of them would raise the total.
  EXPECT_TRUE(delegateCalls().size() == 3u) << "a login tag each, no routing";
}

TEST_F(KVLoginMangerTest, CreditsArePulledOnlyWithTheEnergyFeatureOn) {
  // The case gives the stages and whether credits were asked for separately, because the refused
  // run asks for them and still fails.
  struct Case {
    const char* name;
    const char* language;
    const char* locale;
    bool refuseStatuses;
    States states;
    bool asked;
  };
  const Case cases[] = {
      {"energy off", "en", "en_US", false, {0, 1, 2}, false},
      {"energy on", "zh-Hans", "zh_Hans_CN", false, {0, 1, 2}, true},
      {"energy on, statuses refused", "zh-Hans", "zh_Hans_CN", true, {0, 1, 3}, true},
  };
  // The locale is the process's: it goes back however the test ends.
  struct RestoredLocale {
    ~RestoredLocale() { base::Calendar::setDefaultLocale(tarlin::test::kLocale); }
  } restored;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Language and locale are both in place before the sign-in, as the pull decides during it
    // whether to ask for credits.
    ASSERT_TRUE(standard().setObjectForKey(base::json::array({c.language}), "AppleLanguages"));
    base::Calendar::setDefaultLocale(c.locale);
    // The id is worked out in advance from the sign-up order: the first pass gives "2000000001",
    // the second "2000000002". This needs a fresh cloud, exactly one new account per pass and
    // fewer than ten passes.
    const std::string userId = "200000000" + std::to_string(++n);
    const std::string statuses = "/users/" + userId + "/taskStatuses";
    if (c.refuseStatuses) {
      cloud().setHandler("GET", statuses, [](const devcloud::Request&) {
        return devcloud::Reply::json(500, {{"message", "refused for the test"}});
      });
    }
    cloud().clearRequests();
    Stages stages = signIn("user" + std::to_string(n) + "@mail.example.com");
    EXPECT_EQ(stages.states, c.states);
    // The credit request is expected in the refused case too, since only the task statuses are
    // turned down there.
    EXPECT_EQ(!requestsTo("/users/" + userId + "/credit").empty(), c.asked);
    EXPECT_EQ(!requestsTo(statuses).empty(), c.asked);
    if (c.refuseStatuses) {
      ASSERT_TRUE(stages.error);
      EXPECT_EQ(stages.error->domain, "FetchCreditInfo Error");
      // The HTTP status 500 is not passed on as the code. It is 0 here, unlike the band and
      // profile steps, which carry the envelope's number.
      EXPECT_EQ(stages.error->code, 0);
      cloud().restoreHandler("GET", statuses);
    } else {
      // Needed only after a completed sign-in; a failed pull has already left nobody current.
      signOut(true);
    }
  }
}

// Nothing of one user reaches the next, even what a sign-out's clear keeps
// (the profile's goals and ranks); each user's own files come back.
TEST_F(KVLoginMangerTest, ASecondUserInheritsNothingAndTheFirstGetsTheirOwnBack) {
  signIn(kAda);
  auto profile = KVUserInfo::defaultUserInfo();
  profile->setStepGoal(12345);
  profile->updateUserDailyStepRank(77);
  // Written to the user's own file. The value in memory is replaced by the next user's, so the
  // last part of the test depends on this.
  ASSERT_TRUE(profile->saveToFile());
  const base::json credit = {{"totalCredit", 40}, {"step", 0}, {"runDistance", 0}, {"energyExchangeTime", 1}};
  // The credit goes both into memory and into the user's file. The first lets the test see the
  // sign-out clear it to 0, the second lets the 40 come back when the same user returns.
  TLEnergyCenter::shareInstance()->setCredicInfo(credit);
  TLEnergyCenter::shareInstance()->saveCreditInfoToLocal(credit);
  signOut(true);
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->stepGoal(), 12345u) << "a sign-out keeps the goals in memory";
  EXPECT_EQ(TLEnergyCenter::shareInstance()->totalCredic(), 0u);

  EXPECT_EQ(signIn(kBen).states, (States{0, 1, 2}));
  // The 12345 was still in memory after the sign-out, so it is the second sign-in that has to
  // replace it.
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->stepGoal(), 0u);
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->getUserDailyStepRank(), 0);
  EXPECT_EQ(TLEnergyCenter::shareInstance()->totalCredic(), 0u);
  signOut(true);

  // The same address signs in to the same account, so the id and with it the folder of stored
  // files are the earlier ones.
  EXPECT_EQ(signIn(kAda).states, (States{0, 1, 2}));
  EXPECT_EQ(KVAccountSDK::userId(), kFirstUserId);
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->stepGoal(), 12345u);
  EXPECT_EQ(TLEnergyCenter::shareInstance()->totalCredic(), 40u);
}

// The local sign-out, in order: the per-user stores by rank, then an empty
// current user, then the notice; the region and provider stay.
TEST_F(KVLoginMangerTest, DidLogoutClearsByRankThenEmptiesTheUserAndAnnouncesIt) {
  signIn(kAda);
  // The login source and the provider are set by hand, so that their absence after the sign-out
  // shows they were removed.
  KVUSLoginTool::saveLoginSource(KVUSLoginTool::kEmailLoginSource);
  ASSERT_TRUE(standard().setObjectForKey(3, "TLLoginPlatForm"));
  std::vector<std::string> record;
  // The hook reads the stored id at the moment it runs, so each line proves that the user was
  // still current while that store was being cleared. The names are literals, so keeping just the
  // pointer is enough.
  auto hook = [&record](const char* name, int rank) {
    return shell::UserStoreHook{
        name, rank, [&record, name] { record.push_back(std::string("clear ") + name + " of " + storedUserId()); },
        [] {}};
  };
  // Installed in the order 200, 100, 1100 and expected to run as 100, 200, 1100, so the rank and
  // not the order of installing must decide.
  ASSERT_TRUE(shell::UserStoreHooks::shared()
                  .install({hook("band configuration", 200), hook("profile", 100), hook("energy credit", 1100)})
                  .ok());
  // The address of the record serves as the observer key. The id is read inside the callback,
  // which shows it is already empty when others hear of the sign-out.
  base::NotificationCenter::defaultCenter().addObserver(
      &record, KVLoginManger::kLogoutNotification,
      [&record](const base::Notification&) { record.push_back("notice, user \"" + storedUserId() + "\""); });
  KVLoginManger::sharedInstance()->didLogout();
  base::NotificationCenter::defaultCenter().removeObserver(&record);
  const std::string user = kFirstUserId;
  // One vector holds clears and notice together, so the order between the two is checked as well
  // as the order of the clears.
  EXPECT_EQ(record, (std::vector<std::string>{"clear profile of " + user, "clear band configuration of " + user,
                                              "clear energy credit of " + user, "notice, user \"\""}));
  EXPECT_FALSE(KVUSLoginTool::isEmailLoginFromLocal());
  EXPECT_FALSE(standard().objectForKey("TLLoginPlatForm").has_value());
  EXPECT_EQ(KVLoginManger::currentLoginRegion(), KVLoginRegionUS);
  EXPECT_EQ(KVLoginManger::currentLoginPlatform(), KVLoginPlatformEmail);
  // The push alias goes too (the push client answers its delegate).
  EXPECT_TRUE(pumpUntil([&] {
    // Looks through all recorded calls again on each round, because the answer of the push client
    // comes later than didLogout() returns.
    for (const std::string& call : appDelegate().calls()) {
      // A search backwards from position 0 can match only at the start, so this tests for the
      // prefix and ignores what follows the colon.
      if (call.rfind("push unsetAlias:", 0) == 0) return true;
    }
    return false;
  }));
}

// The ID service out of reach (or refusing the login token): a forced
// sign-out goes on locally, an unforced one ends with its error.
TEST_F(KVLoginMangerTest, SigningOutWithAndWithoutForceWhenTheServiceFails) {
  struct Case {
    const char* name;
    bool force;
    bool offline;  // else the service refuses the login token
    States states;
    const char* reason;
  };
  // Force decides the final stage and the kind of failure decides the logged reason: "3" when the
  // service cannot be reached, "1" when it refuses the login token.
  const Case cases[] = {
      {"forced, offline", true, true, {0, KVLogoutStateSignedOut}, "3"},
      {"unforced, offline", false, true, {0, KVLogoutStateFailed}, "3"},
      {"forced, login refused", true, false, {0, KVLogoutStateSignedOut}, "1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signIn("user" + std::to_string(++n) + "@mail.example.com");
    const std::string userId = KVAccountSDK::userId();
    Notices logout(KVLoginManger::kLogoutNotification);
    // A fresh recorder for each case, so the one event expected below cannot be confused with
    // those of the sign-in or of an earlier pass.
    platform::analytics::UsageAnalytics::install(nullptr);
    platform::analytics::UsageAnalytics::shared()->start("", 0, "test");
    // Remembered so that the cloud can come back on the same port; its address must stay the one
    // already in use.
    const int port = cloud().port();
    if (c.offline) {
      cloud().stop();
    } else {
      cloud().setHandler("POST", "/v1/client/logout", [](const devcloud::Request&) {
        // The refusal is in the body, under an HTTP status of 200, so the client has to read
        // error_code to notice it.
        return devcloud::Reply::json(200, {{"error_code", "0105"}, {"message", "the login token ended"}});
      });
    }
    Stages stages = signOut(c.force);
    // Brought back before the checks, and in time for the clean-up sign-out at the end of the
    // unforced case.
    if (c.offline) ASSERT_TRUE(cloud().start(port).ok());
    cloud().restoreHandler("POST", "/v1/client/logout");
    EXPECT_EQ(stages.states, c.states);
    const auto events = platform::analytics::UsageAnalytics::shared()->events();
    // The failure is logged in the forced cases as well, even though these end as signed out.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "LogoutFail");
    EXPECT_EQ(events[0].attributes, (std::map<std::string, std::string>{{"Reason", c.reason}}));
    if (c.force) {
      EXPECT_EQ(logout.count, 1);
      EXPECT_EQ(storedUserId(), "");
      EXPECT_FALSE(KVLoginManger::isLogin());
      auto screen = std::dynamic_pointer_cast<KVLoginViewController>(shownRoot());
      ASSERT_NE(screen, nullptr) << "a new sign-in screen is the root";
      // A sign-out passes animation type 1 to the sign-in screen, whereas a failed re-login gives
      // 0.
      EXPECT_EQ(screen->animationType, 1u);
    } else {
      ASSERT_TRUE(stages.error);
      EXPECT_EQ(logout.count, 0);
      // An unforced failure must leave everything as it was: the same stored id, no notice, still
      // signed in.
      EXPECT_EQ(storedUserId(), userId);
      EXPECT_TRUE(KVLoginManger::isLogin()) << "nothing cleared";
      // The user is still signed in after the unforced failure, so a forced sign-out clears the
      // way for the next account.
      signOut(true);
    }
  }
}

TEST_F(KVLoginMangerTest, ReLoginPullsAgainAndAFailedPullShowsTheSignInScreen) {
  // With nobody signed in there is nothing to pull again: the call returns false.
  EXPECT_FALSE(KVLoginManger::sharedInstance()->reLoginWithCompleteBlock(nullptr));
  signIn(kAda);
  Notices logout(KVLoginManger::kLogoutNotification);
  // The successful pass comes first and keeps the user signed in, which the refused pass needs as
  // its starting point.
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "the profile refused" : "pulled");
    if (refused) {
      cloud().setHandler("GET", kProfilePath,
                         [](const devcloud::Request&) { return devcloud::envelopeReply(3, "refused", nullptr); });
    }
    // The callback shares ownership of the stages, so a late call after this pass would still
    // write to a live object.
    auto stages = std::make_shared<Stages>();
    const auto rootBefore = shownRoot();
    ASSERT_TRUE(KVLoginManger::sharedInstance()->reLoginWithCompleteBlock(
        [stages](uint64_t state, const std::optional<base::Error>& error) {
          stages->states.push_back(state);
          // Kept only when present, so a later stage without an error does not wipe it out.
          if (error) stages->error = error;
        }));
    // Stages 2 and 3 are the final ones, so the wait ends on success and on failure alike.
    ASSERT_TRUE(pumpUntil([&] { return !stages->states.empty() && stages->states.back() >= 2; }));
    // Routing comes after the last stage, and the extra time also lets an unwanted change of
    // screen show up.
    platform::runFor(2);
    if (!refused) {
      EXPECT_EQ(stages->states, (States{0, 1, 2}));
      EXPECT_TRUE(KVLoginManger::isLogin());
      EXPECT_EQ(shownRoot(), rootBefore) << "a re-login routes nowhere";
      continue;
    }
    cloud().restoreHandler("GET", kProfilePath);
    EXPECT_EQ(stages->states, (States{0, 1, 3}));
    EXPECT_EQ(stages->error->domain, "GetProfile Error");
    EXPECT_FALSE(KVAccountSDK::isLogin());
    auto screen = std::dynamic_pointer_cast<KVLoginViewController>(shownRoot());
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen, rootBefore) << "a new sign-in screen";
    EXPECT_EQ(screen->animationType, 0u);
    // A failed re-login drops the tokens but does not run the local sign-out. The stored id stays
    // and no notice is posted, unlike a failed first sign-in, which empties the id.
    EXPECT_EQ(storedUserId(), kFirstUserId) << "no local sign-out";
  }
  EXPECT_EQ(logout.count, 0);
}

TEST_F(KVLoginMangerTest, RoutingMakesEachScreenByItsClassName) {
  auto manager = KVLoginManger::sharedInstance();
  // A separate stack that is not the window's, so pushes can be counted without touching the
  // screens on show.
  auto navigation = platform::ui::NavigationController::withRootViewController(platform::ui::ViewController::create());
  // An empty view type is compared only for screens that have one; for the welcome screen it is
  // not looked at.
  struct Case {
    uint64_t type;
    std::optional<base::json> userInfo;
    const char* pushed;  // the class stood for, or "" when nothing is pushed
    std::optional<uint64_t> viewType;
    std::vector<std::string> calls;
  };
  // The profile form and the band search receive view type 1. Type 5 matches no route, so it must
  // neither push anything nor call the delegate.
  const Case cases[] = {
      {KVLoginGotoTypeWelcome, std::nullopt, "KVWelcomeViewController", std::nullopt, {"removeSplashSnapshot"}},
      {KVLoginGotoTypeProfile, std::nullopt, "KVProfileDetailViewController", 1, {"removeSplashSnapshot"}},
      {KVLoginGotoTypeBandSearch, std::nullopt, "KVBandSearchViewController", 1, {"removeSplashSnapshot"}},
      {5, std::nullopt, "", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const size_t before = navigation->viewControllers().size();
    const size_t calls = delegateCalls().size();
    manager->viewControllerGotoTypeUserInfoAnimated(navigation, c.type, c.userInfo, false);
    std::vector<std::string> made = delegateCalls();
    // The recorded calls add up over the cases. Cutting off the number counted before leaves those
    // made by this one.
    made.erase(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(calls));
    EXPECT_EQ(made, c.calls);
    if (!*c.pushed) {
      EXPECT_EQ(navigation->viewControllers().size(), before);
      continue;
    }
    auto top = navigation->topViewController();
    ASSERT_NE(top, nullptr);
    // The view type lives on two unrelated screen types, so a cast decides where to read it from.
    // The class name is compared on both paths.
    if (auto search = std::dynamic_pointer_cast<KVBandSearchScreen>(top)) {
      EXPECT_EQ(std::string(top->className()), c.pushed);
      EXPECT_EQ(search->viewType(), c.viewType);
      continue;
    }
    EXPECT_EQ(std::string(top->className()), c.pushed);
    if (auto form = std::dynamic_pointer_cast<KVProfileDetailViewController>(top))
      EXPECT_EQ(form->viewType, c.viewType);
  }
  // The sign-in screen as the window's root with the animation type given (0
  // for none or for what is no number in range).
  const std::pair<std::optional<base::json>, uint64_t> animations[] = {
      {base::json(2), 2}, {std::nullopt, 0}, {base::json("1"), 0}, {base::json(-4), 0}};
  for (const auto& [userInfo, expected] : animations) {
    // Signing in needs no navigation controller: the screen becomes the root of the window, so
    // null is passed and the result is read from shownRoot().
    manager->viewControllerGotoTypeUserInfoAnimated(nullptr, KVLoginGotoTypeLogin, userInfo, false);
    auto screen = std::dynamic_pointer_cast<KVLoginViewController>(shownRoot());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->animationType, expected);
  }
}

TEST_F(KVLoginMangerTest, StoredRegionAndProviderReadWithTheirDefaults) {
  struct Case {
    std::optional<base::json> stored;
    uint64_t region;
    uint64_t platform;
  };
  // A missing value, a text and a negative number all read as the defaults, 0 for the region and 6
  // for the provider. Numbers such as 2 and 5 are returned as stored.
  const Case cases[] = {
      {std::nullopt, 0, 6},    {base::json(2), 2, 2},  {base::json(5), 5, 5},
      {base::json("1"), 0, 6}, {base::json(-1), 0, 6},
  };
  for (const Case& c : cases) {
    // Both keys get the same stored value, so one row checks the two readers and their different
    // defaults.
    for (const char* key : {KVLoginManger::kRegionKey, KVLoginManger::kPlatformKey}) {
      // Both arms are cast to void because the two arms of the choice need a common type and
      // neither result is used.
      c.stored ? (void)standard().setObjectForKey(*c.stored, key) : (void)standard().removeObjectForKey(key);
    }
    EXPECT_EQ(KVLoginManger::currentLoginRegion(), c.region) << (c.stored ? c.stored->dump() : "absent");
    EXPECT_EQ(KVLoginManger::currentLoginPlatform(), c.platform) << (c.stored ? c.stored->dump() : "absent");
  }
}

// A user id names folders: one that could leave the documents folder is refused.
TEST_F(KVLoginMangerTest, AUserIdThatIsNoPlainFolderNameIsRefused) {
  auto manager = KVLoginManger::sharedInstance();
  Stages stages;
  // Only the last error is kept, but all stages are, so each refused id adds to the same list.
  manager->setLoginBlock([&stages](uint64_t state, const std::optional<base::Error>& error) {
    stages.states.push_back(state);
    stages.error = error;
  });
  // The ids try a way up, a separator inside the name, the parent folder itself and no name at
  // all.
  for (const char* userId : {"../escaped", "a/b", "..", ""}) {
    // The login item is built directly from a dictionary, so an id that the cloud would not hand
    // out can be tried.
    auto item =
        KVIDLoginItem::initWithDict({{"token_info", {{"app_token", "t"}, {"app_ttl", 60}, {"user_id", userId}}}});
    manager->getUserInfoWithViewControllerLoginItem(nullptr, item);
    // Read straight after the call without pumping: the refusal is reported before the function
    // returns, ahead of any request.
    EXPECT_EQ(stages.states.back(), KVLoginStateFailed) << userId;
    EXPECT_EQ(storedUserId(), "") << userId;
  }
  // The first id would have created its folder beside the documents folder, so this looks at
  // exactly that place.
  EXPECT_FALSE(std::filesystem::exists(platform::Files::documentsDirectory() + "/../escaped"));
}

}  // namespace
