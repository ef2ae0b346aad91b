/*
 * Runs partner sign-ins from the handler's first call to the outcome its block hears, through the
 * real login screens, a loopback passport and a web page that ends in a redirect. Outcomes are
 * kept as lines of platform and state: "4 0" for the start, then "4 1" for success, "4 2" with an
 * error for failure or "4 3" for a cancel. Most tests start a sign-in, let the login screen
 * appear, sign in and compare the lines; others check the redirect and query parsing directly. The
 * network set-up and the link settings are static, so they are put back after each test.
 */
#include "screens/partner/ZRRVHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "cloud/account/KVAccountSDK.h"
#include "devcloud/PassportService.h"
#include "platform/Dispatch.h"
#include "platform/net/CookieStorage.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/web/WebEngine.h"
#include "screens/partner/PartnerScreens.h"
#include "screens/partner/ZRRVLoginViewController.h"
#include "screens/partner/ZRRVRequestHandle.h"
#include "social/PartnerNetwork.h"
#include "social/Social.h"
#include "social/ZRSocialShareHandler.h"
#include "social/ZRUserInfoItem.h"
#include "support/IdServiceFixture.h"
#include "support/partner/PartnerCloud.h"
#include "support/ui/ScreenWorld.h"
#include "support/web/WebDriver.h"

namespace {

using devcloud::PassportService;
using platform::ui::Button;
using platform::ui::TextField;
using tarlin::test::ScreenWorld;
using tarlin::test::UiDriver;
using Names = std::vector<std::string>;
using Response = std::map<std::string, std::string>;
using Login = ZRRVLoginViewController;

constexpr const char* kAppKey = "5230117402958361047";
constexpr const char* kRedirect = "https://tarlin.app/partner/oauth";

// What the hub's block heard, one line per call.
struct Outcomes {
  std::vector<std::string> lines;
  std::shared_ptr<ZRAuthItem> item;
  // The block captures this object by address, so the outcomes must outlive any sign-in that still
  // holds it.
  ZRAuthHandler block() {
    return [this](uint64_t platform, uint64_t state, const std::shared_ptr<ZRAuthItem>& given,
                  const std::optional<base::Error>& error) {
      std::string line = std::to_string(platform) + " " + std::to_string(state);
      // Only a failure adds a domain and a code, which is why successes and cancels compare as two
      // numbers.
      if (error) line += " " + error->domain + " " + std::to_string(error->code);
      lines.push_back(line);
      // The last item given is kept when a later call brings none, and clearing the lines does not
      // clear it.
      if (given) item = given;
    };
  }
};

// A partner sign-in end to end: the handler's screens over the passport on
// the loopback cloud's HTTPS listener (the same cloud serves the ID service),
// the authorisation page fetched by the web engine with the jar's cookies.
class ZRRVHandlerTest : public tarlin::test::IdServiceTest {
 protected:
  void SetUp() override {
    IdServiceTest::SetUp();
    world = std::make_unique<ScreenWorld>();
    ASSERT_TRUE(screens::partner::registerPartnerScreens().ok());
    // The secure listener has to run before its port can go into the hosts below.
    ASSERT_TRUE(cloud.startTls().ok());
    passport = PassportService::install(cloud);
    passport->addAccount({"alice", "pass-alice-1", 1001});
    // The fourth value puts bob behind a second step, where he has to enter a one-time code after
    // his password.
    passport->addAccount({"bob", "pass-bob-2", 1002, true});
    // The redirect registered here is the same text the handler gets below.
    passport->registerClient(kAppKey, kRedirect);
    hosts = tarlin::test::PartnerCloud::hostsFor(cloud.tlsPort(), cloud.caCertificatePem());
    social::PartnerNetwork::configure(hosts);
    // Pages are fetched through the passport's transport, which is why the cookies of the native
    // sign-in reach the authorisation page. It is taken after the hosts are configured.
    platform::web::WebEngine::useFetching(social::PartnerNetwork::passportTransport());
    host = platform::ui::ViewController::create();
    world->setRoot(host);
    handler = ZRRVHandler::create();
    // The secret and the description are left empty; the tests need only the key and the redirect.
    handler->registerWithAppKeyAppSecretRedirectURLAppDescription(kAppKey, "", kRedirect, "");
  }
  void TearDown() override {
    // The handler goes first, while the network settings and the screens it works with still
    // exist.
    handler.reset();
    // Static settings, which would otherwise carry over into the next test.
    ZRRVHandler::configShouldShowRegisterShowForgotPassword(false, false);
    social::PartnerNetwork::configure({});
    world.reset();
    IdServiceTest::TearDown();
  }

  void settle() {
    // An answer may start a screen change, and a new screen may send the next request, so the two
    // are alternated. Four rounds also give the animations two seconds.
    for (int i = 0; i < 4; ++i) {
      platform::runUntilIdle();
      world->advance(0.5);
    }
  }
  std::shared_ptr<platform::ui::NavigationController> shownNavigation() {
    auto presented = world->driver().presentedControllers();
    // Gives null when nothing is presented, and also when the first presented controller is not a
    // navigation.
    return presented.empty() ? nullptr : std::dynamic_pointer_cast<platform::ui::NavigationController>(presented[0]);
  }
  // Empty texts keep what the fields hold.
  void signIn(const std::string& account, const std::string& password) {
    for (const auto& [field, text] :
         {std::pair{Login::kAccountFieldId, account}, {Login::kPasswordFieldId, password}}) {
      if (text.empty()) continue;
      // Typing adds to what a field holds, so it is emptied first.
      world->one<TextField>(field)->setText("");
      ASSERT_TRUE(world->driver().tap(world->one<TextField>(field)));
      ASSERT_TRUE(world->driver().type(text));
    }
    // Gives the keyboard time to finish moving before the button is tapped.
    world->advance(0.3);
    ASSERT_TRUE(world->driver().tap(world->one<Button>(Login::kLoginButtonId)));
    settle();
  }
  bool start(uint64_t mode) {
    // A call that returns no answer counts as refused.
    return handler->authWithModeControllerHandler(mode, host.get(), outcomes.block()).value_or(false);
  }
  // The authorisation page answers with a page of its own, so that it stays.
  void holdTheAuthorizePage() {
    // Replaces the passport's own handler for the rest of the test. Without a redirect in the
    // reply the page stays open and the sign-in waits on it.
    cloud.setHandler("GET", "/oauth2/authorize", [](const devcloud::Request&) {
      devcloud::Reply reply;
      reply.contentType = "text/html";
      reply.body = "<html><body>authorize?</body></html>";
      return reply;
    });
  }

  std::unique_ptr<ScreenWorld> world;
  std::shared_ptr<PassportService> passport;
  social::PartnerHosts hosts;
  std::shared_ptr<platform::ui::ViewController> host;
  std::shared_ptr<ZRRVHandler> handler;
  Outcomes outcomes;
};

TEST_F(ZRRVHandlerTest, CodeModeEndsWithTheCodeAfterTheScreensAreGone) {
  ASSERT_TRUE(start(ZRAuthModeCode));
  // The start is reported before the call returns; no time has passed yet.
  EXPECT_EQ(outcomes.lines, Names{"4 0"});
  world->advance(1);
  auto navigation = shownNavigation();
  ASSERT_TRUE(navigation);
  EXPECT_EQ(UiDriver::stackOf(*navigation), Names{"ZRRVLoginViewController"});
  // The handler gives out its navigation only while the screens are up; it is gone again once the
  // outcome has arrived.
  EXPECT_EQ(handler->navigationController(), navigation);

  signIn("alice", "pass-alice-1");
  EXPECT_EQ(outcomes.lines, (Names{"4 0", "4 1"}));
  EXPECT_TRUE(world->driver().presentedControllers().empty()) << "dismissed before the outcome";
  EXPECT_FALSE(handler->navigationController());
  ASSERT_TRUE(outcomes.item);
  // rfind with position 0 tests for a prefix: code mode hands over an authorisation code in the
  // token's place, and no user id.
  EXPECT_EQ(outcomes.item->thirdToken.rfind("ac_", 0), 0u) << outcomes.item->thirdToken;
  EXPECT_TRUE(outcomes.item->thirdId.empty());

  // Kept as a copy of the list, because the iterator found below points into it.
  auto authorize = cloud.requests();
  auto it = std::find_if(authorize.begin(), authorize.end(),
                         [](const devcloud::Request& r) { return r.path == "/oauth2/authorize"; });
  ASSERT_NE(it, authorize.end());
  EXPECT_EQ(it->paramOr("client_id"), kAppKey);
  EXPECT_EQ(it->paramOr("redirect_uri"), kRedirect);
  EXPECT_EQ(it->paramOr("response_type"), "code");
  // The state is checked on the way back, so each authorisation request has to carry one.
  EXPECT_EQ(it->paramOr("state").size(), 32u);
  // The colon is encoded and the slashes are not, so the exact spelling of the target is compared
  // here and not only the decoded value.
  EXPECT_NE(it->target.find("redirect_uri=https%3A//tarlin.app/partner/oauth&"), std::string::npos)
      << "values are percent-encoded";
  // The cookie from the native login goes along with the page's request, so the page knows the
  // user without asking again.
  EXPECT_NE(it->header("Cookie").value_or("").find("passToken="), std::string::npos) << "the native session";

  // Late callbacks find no block.
  base::NotificationCenter::defaultCenter().postNotificationName(ZRRVHandler::kLoginCancelNotification);
  base::NotificationCenter::defaultCenter().postNotificationName(ZRRVHandler::kLoginAuthNotification);
  settle();
  EXPECT_EQ(outcomes.lines.size(), 2u);
  // The passport gives the user id back as text; 1001 is the id alice was added with.
  EXPECT_EQ(passport->redeemCode(outcomes.item->thirdToken), "1001") << "a code of alice's";
}

TEST_F(ZRRVHandlerTest, TokenModeReadsTheFragmentAndOpensTheProfile) {
  ASSERT_TRUE(start(ZRAuthModeToken));
  world->advance(1);
  signIn("bob", "pass-bob-2");
  // Bob's password alone does not finish the sign-in; the verify screen is now on top and waits
  // for the code.
  ASSERT_TRUE(world->driver().tap(world->one<TextField>("zrrv.verify.code")));
  ASSERT_TRUE(world->driver().type("135790"));
  world->advance(0.3);
  ASSERT_TRUE(world->driver().tap(world->one<Button>("zrrv.verify.confirm")));
  settle();
  ASSERT_EQ(outcomes.lines, (Names{"4 0", "4 1"}));
  EXPECT_EQ(outcomes.item->thirdToken.rfind("at_", 0), 0u);
  // The passport itself resolves the token, so this is a token it issued to bob and not merely a
  // text with the right prefix.
  EXPECT_EQ(passport->tokenUser(outcomes.item->thirdToken), 1002);

  std::shared_ptr<ZRUserInfoItem> profile;
  int calls = 0;
  // True means only that the request was accepted. The profile comes later through the block,
  // which must run exactly once.
  EXPECT_TRUE(handler
                  ->getUserInfoWithAuthItemHandler(
                      outcomes.item,
                      [&](const std::shared_ptr<ZRUserInfoItem>& item, const std::optional<base::Error>& error) {
                        ++calls;
                        profile = item;
                        EXPECT_FALSE(error);
                      })
                  .value_or(false));
  settle();
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->platform(), ZRSocialPlatformRV);
}

TEST_F(ZRRVHandlerTest, CancelFromEitherScreenEndsAsCancelled) {
  ASSERT_TRUE(start(ZRAuthModeCode));
  world->advance(1);
  ASSERT_TRUE(world->driver().tap(world->one<Button>(ZRRVBaseViewController::kLeftButtonId)));
  EXPECT_EQ(outcomes.lines, Names{"4 0"}) << "only after the dismissal";
  settle();
  EXPECT_EQ(outcomes.lines, (Names{"4 0", "4 3"}));

  // From here on the authorisation page stays open, so the second cancel comes from that page and
  // not from the login screen.
  holdTheAuthorizePage();
  // The same handler starts a second sign-in, so a cancel must leave it ready for use.
  outcomes.lines.clear();
  ASSERT_TRUE(start(ZRAuthModeCode));
  world->advance(1);
  signIn("alice", "pass-alice-1");
  auto navigation = shownNavigation();
  ASSERT_TRUE(navigation);
  // Without this check the tap could land on the login screen again and prove nothing about the
  // page.
  ASSERT_EQ(UiDriver::stackOf(*navigation), (Names{"ZRRVLoginViewController", "ZRRVAuthViewController"}));
  ASSERT_TRUE(world->driver().tap(world->one<Button>(ZRRVBaseViewController::kLeftButtonId)));
  settle();
  EXPECT_EQ(outcomes.lines, (Names{"4 0", "4 3"})) << "cancelled, not failed";
}

TEST_F(ZRRVHandlerTest, SwitchingAccountsPopsThePageAndTheSignInGoesOn) {
  holdTheAuthorizePage();
  ASSERT_TRUE(start(ZRAuthModeCode));
  world->advance(1);
  signIn("alice", "pass-alice-1");
  auto navigation = shownNavigation();
  auto page = std::dynamic_pointer_cast<ZRRVAuthViewController>(navigation->topViewController());
  ASSERT_TRUE(page);
  tarlin::test::WebDriver driver(*page->webView.lock());
  // An ordinary step on the account host is let through and shows the activity indicator.
  EXPECT_TRUE(driver.navigate(hosts.account + "/oauth2/userAuthorization?x=1"));
  EXPECT_TRUE(page->activityIndicator.lock()->isAnimating());
  // This path is the signal to change accounts: the page is popped, but the sign-in is not ended,
  // so no further outcome appears.
  EXPECT_TRUE(driver.navigate(hosts.account + "/oauth2/switchAccounts?callback=x"));
  settle();
  EXPECT_EQ(UiDriver::stackOf(*navigation), Names{"ZRRVLoginViewController"});
  EXPECT_EQ(outcomes.lines, Names{"4 0"});

  // Replaces the held page with a redirect that repeats the state it was sent; a different state
  // would make the sign-in fail.
  cloud.setHandler("GET", "/oauth2/authorize", [](const devcloud::Request& request) {
    return devcloud::Reply::redirect(302, std::string(kRedirect) + "?code=ac_x&state=" + request.paramOr("state"));
  });
  signIn("", "");  // the fields keep alice and her password
  EXPECT_EQ(outcomes.lines, (Names{"4 0", "4 1"}));
}

TEST_F(ZRRVHandlerTest, ARefusedOrTamperedRedirectFails) {
  struct Case {
    const char* answer;  // after the redirect address; "STATE" is the state sent
    const char* line;
  };
  // A numeric error is passed on as the code, 96009 here, and a worded one becomes -1. The other
  // rows also end as -1: a state that was not the one sent, no code at all, and a code in the
  // fragment, where code mode does not look.
  for (const Case& c : {Case{"?error=96009&error_description=no&state=STATE", "4 2 RvPassportSDKErrorDomain 96009"},
                        Case{"?error=access_denied&state=STATE", "4 2 RvPassportSDKErrorDomain -1"},
                        Case{"?code=ac_1&state=forged", "4 2 RvPassportSDKErrorDomain -1"},
                        Case{"?state=STATE", "4 2 RvPassportSDKErrorDomain -1"},
                        Case{"#code=ac_1&state=STATE", "4 2 RvPassportSDKErrorDomain -1"}}) {
    // Copied into a string that the handler captures by value, because it runs later, during the
    // sign-in.
    const std::string answer = c.answer;
    cloud.setHandler("GET", "/oauth2/authorize", [answer](const devcloud::Request& request) {
      std::string location = std::string(kRedirect) + answer;
      // The search is case-sensitive, so it skips the parameter name "state" and finds only the
      // placeholder, whose five characters are replaced. The forged row has none and goes out as
      // written.
      if (size_t at = location.find("STATE"); at != std::string::npos)
        location.replace(at, 5, request.paramOr("state"));
      return devcloud::Reply::redirect(302, location);
    });
    // One handler serves all rounds, so a failure must leave it able to start again.
    outcomes.lines.clear();
    ASSERT_TRUE(start(ZRAuthModeCode));
    world->advance(1);
    signIn("alice", "pass-alice-1");
    EXPECT_EQ(outcomes.lines, (Names{"4 0", c.line})) << c.answer;
    EXPECT_TRUE(world->driver().presentedControllers().empty());
  }
}

TEST_F(ZRRVHandlerTest, OnlyTheRegisteredRedirectEndsThePage) {
  struct Case {
    const char* address;
    bool matches;
  };
  // Scheme and host compare without regard to case, and port 443 equals none. The path has to be
  // the same to its end, so "/oauthx" and "/oauth/more" fail; query and fragment do not count. A
  // registered address inside another's query is no match.
  for (const Case& c :
       {Case{"https://tarlin.app/partner/oauth?code=1", true},
        Case{"HTTPS://Tarlin.App:443/partner/oauth#access_token=1", true},
        Case{"https://tarlin.app/partner/oauth/more?code=1", false},
        Case{"https://tarlin.app/partner/oauthx?code=1", false},
        Case{"https://tarlin.app.evil.test/partner/oauth?code=1", false},
        Case{"https://tarlin.app:8443/partner/oauth?code=1", false},
        Case{"http://tarlin.app/partner/oauth?code=1", false},
        Case{"https://evil.test/?next=https://tarlin.app/partner/oauth", false}, Case{"not a url", false}}) {
    EXPECT_EQ(ZRRVAuthViewController::isRedirectTo(c.address, kRedirect), c.matches) << c.address;
  }
  // An empty redirect matches nothing, not even a well-formed address.
  EXPECT_FALSE(ZRRVAuthViewController::isRedirectTo("https://tarlin.app/partner/oauth", ""));
}

TEST_F(ZRRVHandlerTest, QueryTextsParseAsWritten) {
  struct Case {
    std::string query;
    Response expected;
  };
  // The results are those of splitting at "&" and then taking the first and the last part around
  // "=". So "k=x=y" gives y, "lone" is its own value, and an empty piece becomes an empty name
  // with an empty value. A repeated name keeps the last value, and nothing is percent-decoded.
  for (const Case& c : std::vector<Case>{{"code=1&state=s", {{"code", "1"}, {"state", "s"}}},
                                         {"", {{"", ""}}},
                                         {"a=1&&b=2", {{"a", "1"}, {"", ""}, {"b", "2"}}},
                                         {"=", {{"", ""}}},
                                         {"a=1&a=2", {{"a", "2"}}},
                                         {"k=x=y", {{"k", "y"}}},
                                         {"lone", {{"lone", "lone"}}},
                                         {"a=%41+b", {{"a", "%41+b"}}}}) {
    EXPECT_EQ(ZRRVAuthViewController::responseFromqueryString(c.query), c.expected) << c.query;
  }
  // A value of 102400 characters must come through uncut.
  const std::string big(100 * 1024, 'x');
  EXPECT_EQ(ZRRVAuthViewController::responseFromqueryString("code=" + big).at("code").size(), big.size());
}

TEST_F(ZRRVHandlerTest, RequestsThatCannotRunAreRefused) {
  // Each of the two calls lacks one thing, first the block and then the controller to present
  // from. Both are refused without even the start being reported.
  EXPECT_EQ(handler->authWithModeControllerHandler(0, host.get(), nullptr), false);
  EXPECT_EQ(handler->authWithModeControllerHandler(0, nullptr, outcomes.block()), false);
  EXPECT_TRUE(outcomes.lines.empty());
  EXPECT_TRUE(world->driver().presentedControllers().empty());

  // An item as code mode leaves it, holding a code but no access token, which the profile request
  // needs.
  auto codeItem =
      std::make_shared<ZRAuthItem>(ZRAuthItem{"ac_1", "", std::make_shared<base::json>(base::json{{"code", "ac_1"}})});
  int calls = 0;
  auto count = [&calls](const std::shared_ptr<ZRUserInfoItem>&, const std::optional<base::Error>&) { ++calls; };
  EXPECT_EQ(handler->getUserInfoWithAuthItemHandler(codeItem, count), false);
  EXPECT_EQ(handler->getUserInfoWithAuthItemHandler(codeItem, nullptr), false);
  // A refusal shows in the return value alone; the block is not called.
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(console);
  // The refusal also leaves a line on the console that tells the integrator a token is needed.
  EXPECT_NE(console->text().find(ZRRVHandler::kTokenNeededLine), std::string::npos);
}

TEST_F(ZRRVHandlerTest, TheLinksFollowTheConfiguration) {
  struct Case {
    bool showRegister, showForgot;
  };
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    // Set before the start, because the login screen is made during it.
    ZRRVHandler::configShouldShowRegisterShowForgotPassword(c.showRegister, c.showForgot);
    ASSERT_TRUE(start(ZRAuthModeCode));
    world->advance(1);
    EXPECT_EQ(!world->one(Login::kRegisterButtonId)->isHidden(), c.showRegister);
    EXPECT_EQ(!world->one(Login::kForgetButtonId)->isHidden(), c.showForgot);
    // Ends the round as a cancel would, so the next one can present its own screens.
    handler->rvLoginCancelNotification();
    settle();
  }
}

// The account facade's partner road: login platform 0 goes to hub platform 4
// in code mode, and the ID service takes the partner's code.
TEST_F(ZRRVHandlerTest, TheAccountFacadeSignsInWithThePartnersCode) {
  // The facade finds the handler through this registry, so the class is registered before the
  // social layer starts and the platform's key is set after. The handler made in SetUp takes no
  // part here.
  ASSERT_TRUE(social::HandlerClassRegistry::shared().registerClass(ZRRVHandler::handlerClass()).ok());
  social::start();
  social::ZRSocialShareHandler::sharedInstance()->registerPlatformAppKeyRedirectURL(4, kAppKey, kRedirect);
  tarlin::test::LoginEvents events;
  EXPECT_TRUE(
      KVAccountSDK::loginWithPlatFormViewControllerCompleteHandle(KVLoginPlatformRV, host.get(), events.handler()));
  world->advance(1);
  signIn("alice", "pass-alice-1");
  // A second wait, because the ID service has its own exchange to finish after the partner's
  // screens are gone.
  settle();
  EXPECT_EQ(events.events, (std::vector<uint64_t>{0, 1, 2}));
  auto search = requestsTo("/v1/client/search");
  ASSERT_FALSE(search.empty());
  // The partner's short name tells the ID service whose code it is being given.
  EXPECT_EQ(search.back().paramOr("third_name"), "rv");
  EXPECT_TRUE(KVAccountSDK::isLogin());
}

}  // namespace
