/*
 * Runs the passport's web sign-in and single sign-on from start to end, and checks the layout of
 * the authorize dialog. A test makes a passport, starts one road and calls settle(), which lets
 * fetches, callbacks and animations take their turns. The outcome is then read in three places:
 * the recorder's lines, the controllers still presented, and the URLs the application was asked to
 * open. The passport, the web engine and the screens share the hosts set in SetUp, so that order
 * matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "devcloud/PassportService.h"
#include "platform/Dispatch.h"
#include "platform/net/CookieStorage.h"
#include "platform/ui/Application.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/web/WebEngine.h"
#include "screens/partner/PartnerScreens.h"
#include "screens/partner/RPAuthorizeDialog.h"
#include "screens/partner/RPWebViewController.h"
#include "social/PartnerNetwork.h"
#include "social/QNPassport.h"
#include "support/TestSupport.h"
#include "support/partner/PartnerCloud.h"
#include "support/ui/ScreenWorld.h"
#include "support/web/WebDriver.h"

namespace {

using platform::ui::InterfaceOrientation;
using platform::ui::Rect;
using social::PassportPageParams;
using tarlin::test::ScreenWorld;
using Lines = std::vector<std::string>;

// Used both for the client registered at the passport and for the caller's entry in ssoClients; a
// request has to name this same address to be accepted.
constexpr const char* kRedirect = "https://other.example/cb";

// Keeps one line per callback, and the failures themselves in a second list so that a test can
// look into their userInfo. Clearing the lines does not clear the errors.
class SessionRecorder : public RPSessionDelegate {
 public:
  bool implements(Callback) const override { return true; }
  void passportDidLogin(QNPassport&) override { lines.push_back("login"); }
  void passportFailedWithError(QNPassport&, const social::PartnerError& error) override {
    lines.push_back("failed " + std::to_string(error.code()));
    errors.push_back(error);
  }
  Lines lines;
  std::vector<social::PartnerError> errors;
};

// The passport's web roads with their pages on the web engine, fetching from
// the loopback passport over HTTPS.
class QNPassportWebTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    world = std::make_unique<ScreenWorld>();
    // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs, where the
    // pointers not yet set are simply empty.
    ASSERT_TRUE(screens::partner::registerPartnerScreens().ok());
    partner = std::make_unique<tarlin::test::PartnerCloud>();
    partner->passport().addAccount({"alice", "pass-alice-1", 1001});
    partner->passport().registerClient("c-77", kRedirect);
    social::PartnerHosts hosts = partner->hosts();
    // Added to a copy of the cloud's hosts, so it takes effect only through the configure() call
    // that follows.
    hosts.ssoClients = {{"otherapp", kRedirect}};
    social::PartnerNetwork::configure(hosts);
    // The transport is asked for after configure(), once the hosts are in place.
    platform::web::WebEngine::useFetching(social::PartnerNetwork::passportTransport());
    root = platform::ui::ViewController::create();
    world->setRoot(root);
    // Only addresses that begin with the caller's scheme count as openable, as if just that one
    // app were installed.
    platform::ui::Application::sharedApplication().setCanOpenURLHandler(
        [](const std::string& url) { return url.rfind("otherapp://", 0) == 0; });
  }
  void TearDown() override {
    // The passport is let go before the cloud and the world it works with.
    passport.reset();
    partner.reset();
    world.reset();
    TempHome::TearDown();
  }
  void settle() {
    // Work comes in chains: an answer may start an animation whose end queues more work. Four
    // rounds of draining the queue and moving half a second cover two seconds of the world's time.
    for (int i = 0; i < 4; ++i) {
      platform::runUntilIdle();
      world->advance(0.5);
    }
  }
  // Looks for the web page on top of the navigation stack presented last. It gives null when
  // nothing is presented or something else is on top, so the tests assert it before use.
  std::shared_ptr<RPWebViewController> shownPage() {
    auto presented = world->driver().presentedControllers();
    if (presented.empty()) return nullptr;
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(presented.back());
    return navigation ? std::dynamic_pointer_cast<RPWebViewController>(navigation->topViewController()) : nullptr;
  }
  std::shared_ptr<QNPassport> make(const std::string& user) {
    // Held by the fixture so that it outlives the asynchronous steps. The recorder is the same for
    // each passport made, so its lines add up across them.
    passport = QNPassport::initWithUserIdSidAndDelegate(user, "oauth2.0", session);
    return passport;
  }
  const std::vector<std::string>& opened() { return platform::ui::Application::sharedApplication().openedURLs(); }
  // With its defaults this is a request that gets accepted; a test changes one argument to see it
  // refused. The redirect is encoded because it is an address inside another address's query.
  std::string ssoURL(const std::string& scheme = "otherapp", const std::string& redirect = kRedirect) {
    return "rvpassportsso://authorize?sid=oauth2.0&client_id=c-77&response_type=code&callback_scheme=" + scheme +
           "&redirect_uri=" + QNPassportRequest::urlEncode(redirect) + "&state=s1";
  }

  std::unique_ptr<ScreenWorld> world;
  std::unique_ptr<tarlin::test::PartnerCloud> partner;
  std::shared_ptr<platform::ui::ViewController> root;
  std::shared_ptr<SessionRecorder> session = std::make_shared<SessionRecorder>();
  std::shared_ptr<QNPassport> passport;
};

TEST_F(QNPassportWebTest, TheWebSignInEndsAtTheCallbackWithTheServiceToken) {
  make("")->showLoginWebView();
  settle();
  auto page = shownPage();
  ASSERT_TRUE(page);
  EXPECT_FALSE(passport->callbackUrl().empty()) << "from the first step";
  EXPECT_EQ(page->appRedirectURI, passport->callbackUrl());
  // If the page has no request, an empty URL is searched instead, and the check fails rather than
  // reading a missing value.
  EXPECT_NE(page->webView->request()
                .value_or(platform::web::URLRequest{})
                .url.find("/pass/serviceLogin?sid=oauth2.0&callback="),
            std::string::npos);
  // The user submits the page's form.
  auto form = platform::web::URLRequest::requestWithURL(partner->hosts().account + "/pass/serviceLoginAuth2");
  form.method = "POST";
  // The callback is the one the page was opened with, so the sign-in ends at the address the page
  // is waiting for.
  form.body = "user=alice&pwd=pass-alice-1&sid=oauth2.0&callback=" + QNPassportRequest::urlEncode(page->appRedirectURI);
  form.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
  page->webView->loadRequest(form);
  settle();
  EXPECT_EQ(session->lines, Lines{"login"});
  EXPECT_TRUE(world->driver().presentedControllers().empty()) << "the page hid itself";
  // The page sent the name "alice"; the id 1001 is the one SetUp gave that account.
  EXPECT_EQ(passport->userId(), "1001");
  EXPECT_TRUE(passport->isSessionValid());
}

TEST_F(QNPassportWebTest, APageThatEndsWithoutTheCookiesFails) {
  make("");
  // Set by hand, because opening the page by address skips the first step that would supply a
  // callback.
  passport->setCallbackUrl(partner->hosts().account + "/sts?sid=oauth2.0");
  passport->showLoginWebViewWithURLAuthParams(partner->hosts().account + "/pass/serviceLogin",
                                              {{"sid", "oauth2.0"}, {"missing", std::nullopt}, {"x", "a b"}});
  settle();
  auto page = shownPage();
  ASSERT_TRUE(page);
  tarlin::test::WebDriver driver(*page->webView);
  EXPECT_EQ(driver.requestedURLs().front(), partner->hosts().account + "/pass/serviceLogin?sid=oauth2.0&x=a%20b")
      << "a missing parameter skips only itself";
  // False means the page stopped the load: it takes the address as the callback even with
  // "&nonce=1" added. No cookies came with it, hence the failure.
  EXPECT_FALSE(driver.navigate(passport->callbackUrl() + "&nonce=1"));
  settle();
  ASSERT_EQ(session->lines, Lines{"failed -100"});
  EXPECT_EQ(session->errors[0].userInfo().value("url", ""), passport->callbackUrl() + "&nonce=1");

  // Cleared so that the next check sees only the failure caused by the empty address.
  session->lines.clear();
  passport->showLoginWebViewWithURLAuthParams("", {});
  settle();
  EXPECT_EQ(session->lines, Lines{"failed -100"}) << "no address";
}

TEST_F(QNPassportWebTest, SingleSignOnAnswersTheCallerWithTheRedirect) {
  // A session of the passport's own first: the native road.
  make("alice")->loginWithPasswordEncryptedOrNot("pass-alice-1", false);
  settle();
  ASSERT_EQ(session->lines, Lines{"login"});
  // The call returns once the request is accepted. isSSO() is true from then until the caller has
  // been answered, so it is checked on both sides of settle().
  EXPECT_TRUE(passport->handleOpenURL(ssoURL()));
  EXPECT_TRUE(passport->isSSO());
  settle();
  const auto authorize = partner->requestsTo("/oauth2/authorize");
  ASSERT_EQ(authorize.size(), 1u);
  EXPECT_NE(authorize[0].header("Cookie").value_or("").find("serviceToken="), std::string::npos)
      << "the inner client's cookies";
  ASSERT_EQ(opened().size(), 1u);
  // Only the start is compared, since the rest of the code is made by the passport; the state has
  // to come back as it was sent.
  EXPECT_EQ(opened()[0].rfind("otherapp://authorize?code=ac_", 0), 0u) << opened()[0];
  EXPECT_NE(opened()[0].find("&state=s1"), std::string::npos);
  EXPECT_FALSE(passport->isSSO());
  EXPECT_TRUE(world->driver().presentedControllers().empty());
}

TEST_F(QNPassportWebTest, ACancelledSingleSignOnSaysSoToTheCaller) {
  // Replaces the authorize answer with a plain page instead of a redirect, so the flow stops at a
  // screen the user can cancel.
  partner->cloud().setHandler("GET", "/oauth2/authorize", [](const devcloud::Request&) {
    devcloud::Reply reply;
    reply.contentType = "text/html";
    reply.body = "<html>sign in</html>";
    return reply;
  });
  EXPECT_TRUE(make("")->handleOpenURL(ssoURL()));
  settle();
  auto page = shownPage();
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->arrCookies.empty()) << "no session: the page opens bare";
  ASSERT_TRUE(page->navigationItem().leftBarButtonItem());
  EXPECT_EQ(page->navigationItem().leftBarButtonItem()->title, "Cancel");
  // Calls the button's action directly, in place of a tap.
  page->navigationItem().leftBarButtonItem()->action();
  settle();
  EXPECT_EQ(opened(), Lines{"otherapp://authorize?sso_error_user_cancelled=true"});
  EXPECT_FALSE(passport->isSSO());
  EXPECT_TRUE(world->driver().presentedControllers().empty());
}

TEST_F(QNPassportWebTest, SingleSignOnRequestsThatAreNotRegisteredAreRefused) {
  // The cases are a foreign scheme, an unknown calling app, a redirect other than the registered
  // one, a missing sid, a raw space in a value, and text that is no URL at all.
  for (const std::string& url :
       {std::string("otherscheme://authorize?sid=oauth2.0&callback_scheme=otherapp"), ssoURL("evilapp"),
        ssoURL("otherapp", "https://evil.example/cb"),
        std::string("rvpassportsso://authorize?callback_scheme=otherapp&redirect_uri=") +
            QNPassportRequest::urlEncode(kRedirect),
        std::string("rvpassportsso://authorize?sid=oauth2.0 x&callback_scheme=otherapp"), std::string("not a url")}) {
    // The passports of all rounds report to one recorder, so each round starts with no lines.
    session->lines.clear();
    EXPECT_FALSE(make("")->handleOpenURL(url)) << url;
    settle();
    EXPECT_EQ(session->lines, Lines{"failed -100"}) << url;
    EXPECT_FALSE(passport->isSSO());
  }
  // The refusals come before anything visible happens: no page is shown, no app is opened and no
  // authorize request reaches the cloud.
  EXPECT_TRUE(world->driver().presentedControllers().empty());
  EXPECT_TRUE(opened().empty());
  EXPECT_TRUE(partner->requestsTo("/oauth2/authorize").empty());
}

TEST_F(QNPassportWebTest, TheSingleSignOnReaderKeepsOnlyWholePairs) {
  auto params = QNPassport::ssoParamsOfURL("rvpassportsso://x?sid=s&a=1&b&c=x=y&a=%20two");
  ASSERT_TRUE(params);
  // "b" has no equals sign and "c=x=y" has two, so both are dropped. Of the two values for "a" the
  // later one wins, decoded to " two".
  EXPECT_EQ(*params, (PassportPageParams{{"sid", "s"}, {"a", " two"}}));
  // Without a sid the result is empty, whether there are other parameters or no query at all.
  EXPECT_FALSE(QNPassport::ssoParamsOfURL("rvpassportsso://x?a=1"));
  EXPECT_FALSE(QNPassport::ssoParamsOfURL("rvpassportsso://x"));
}

TEST_F(QNPassportWebTest, TheDialogTakesTheApplicationFrameAndTurnsWithTheInterface) {
  auto dialog = RPAuthorizeDialog::initWithURLAuthParamsCookiesRedirectURIDelegate(
      partner->hosts().account + "/oauth2/authorize", {{"client_id", "c-77"}}, {}, kRedirect, {});
  dialog->show();
  EXPECT_FALSE(tarlin::test::UiDriver::runningAnimations(*dialog).empty()) << "it grows in";
  world->advance(1);
  EXPECT_TRUE(dialog->transform().isIdentity());
  // The area below the 20 point status bar has its centre at 187.5, 343.5. Rounded up to 188, 344,
  // it puts the origin at 188 - 187.5 = 0.5 and 344 - 323.5 = 20.5.
  EXPECT_EQ(dialog->frame(), (Rect::make(0.5, 20.5, 375, 647))) << "the centre rounded up";
  // One point is left free at the left, the top and the right (1 + 373 + 1 = 375), while the
  // bottom edge is flush: 1 + 646 = 647.
  EXPECT_EQ(dialog->webView->frame(), (Rect::make(1, 1, 373, 646)));
  EXPECT_EQ(dialog->closeButton->frame(), (Rect::make(373 - 29, 0, 29, 29)));
  EXPECT_EQ(dialog->modalBackgroundView->superview(), world->keyWindow());

  // Turned to the orientation it has: nothing moves.
  base::NotificationCenter::defaultCenter().postNotificationName(platform::ui::kDeviceOrientationDidChangeNotification);
  world->advance(1);
  EXPECT_EQ(dialog->frame(), (Rect::make(0.5, 20.5, 375, 647)));

  auto profile = platform::ui::DeviceProfile::current();
  struct Case {
    const char* system;
    platform::ui::Size size;
    // b is the sine of the angle, so 0 means unturned and 1 a quarter turn.
    double rotation;  // the transform's b
  };
  // Under 10.2 the window turns by itself and the dialog stays unturned in it; under 7.1 the
  // window stays upright and the dialog turns. The size is the same both times: 667 wide and 375 -
  // 20 = 355 high.
  for (const Case& c : {Case{"10.2", {667, 355}, 0}, Case{"7.1", {667, 355}, 1}}) {
    auto turned = profile.withOrientation(InterfaceOrientation::landscapeRight);
    turned.systemVersion = c.system;
    // Installed before the notification is posted, so the dialog finds the new orientation when it
    // reacts.
    platform::ui::DeviceProfile::install(turned);
    base::NotificationCenter::defaultCenter().postNotificationName(
        platform::ui::kDeviceOrientationDidChangeNotification);
    world->advance(1);
    EXPECT_EQ(dialog->bounds().size, c.size) << c.system;
    EXPECT_NEAR(dialog->transform().b, c.rotation, 1e-9) << c.system << ": a quarter turn in an upright window";
    EXPECT_EQ(dialog->previousOrientation, InterfaceOrientation::landscapeRight);
    // Back to portrait after each case, so the second one also starts from an upright dialog and
    // the shared profile ends as it was.
    platform::ui::DeviceProfile::install(profile);
    base::NotificationCenter::defaultCenter().postNotificationName(
        platform::ui::kDeviceOrientationDidChangeNotification);
    world->advance(1);
    EXPECT_EQ(dialog->previousOrientation, InterfaceOrientation::portrait);
  }

  dialog->cancel();
  EXPECT_TRUE(dialog->superview()) << "leaves on a later turn";
  // Cancelling only begins the removal; settling lets it finish, and the background view has to go
  // along with the dialog.
  world->settle();
  EXPECT_FALSE(dialog->superview());
  EXPECT_FALSE(dialog->modalBackgroundView->superview());
}

}  // namespace
