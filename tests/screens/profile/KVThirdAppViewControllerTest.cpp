/*
 * Exercises the screen that connects WeChat and presents the health page, first through the plain
 * reading of bind replies and then through whole journeys in a running app. Opening the screen or
 * becoming active sends a user-info request, whose reply is read against the shared connection
 * record; the row's labels, the analytics events and the one-time mission follow from the result.
 * Tests script the service's replies, tap rows through the table and move time on explicitly, so
 * an assertion is meaningful once the wait before it has let the reply arrive.
 */
#include "screens/profile/KVThirdAppViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "devcloud/WeChatBindingService.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVUserInfo.h"
#include "MeWorld.h"
#include "social/HandlerClassRegistry.h"
#include "social/ZRSocialShareHandler.h"
#include "social/ZRWeChatHandler.h"
#include "platform/Console.h"
#include "platform/social/WeChatSDK.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "screens/profile/KVHealthKitViewController.h"
#include "screens/profile/KVThirdAppCell.h"
#include "screens/profile/KVThirdPlatformConnectionsInfo.h"
#include "shell/KVLoginManger.h"
#include "social/ZRSocialHandlerProtocol.h"
#include "support/social/SocialDriver.h"
#include "ui/hud/ZRProgressHUD.h"

namespace {

using platform::ui::IndexPath;
using Reply = KVWeChatBindReply;
using Service = devcloud::WeChatBindingService;
using tarlin::test::hudText;

// The second argument of read tells whether the record was connected before the reply came. The
// first two cases share one reply and differ in that flag alone: false makes it a new binding,
// true does not, and both apply the same nickname and image.
TEST(KVWeChatBindReplyTest, EachReplyShapeHasOneOutcome) {
  struct Case {
    const char* reply;
    bool connected;
    bool newlyBound;
    // An empty optional means the record is left as it stands, while a default State overwrites it
    // with empty values and so disconnects it. The two results must stay distinct in the table.
    std::optional<Reply::State> apply;
  };
  const Case cases[] = {
      {R"({"bind":1,"nickname":"Ann","headimgurl":"https://img.example/a.png"})", false, true,
       Reply::State{"Ann", "https://img.example/a.png"}},
      {R"({"bind":1,"nickname":"Ann","headimgurl":"https://img.example/a.png"})", true, false,
       Reply::State{"Ann", "https://img.example/a.png"}},
      {R"({"bind":1.0,"nickname":"Ann"})", false, true, Reply::State{"Ann", ""}},
      // A null value changes nothing, but the binding still counts.
      {R"({"bind":1,"nickname":null,"headimgurl":"https://img.example/a.png"})", false, true, std::nullopt},
      {R"({"bind":1,"nickname":"Ann","headimgurl":null})", false, true, std::nullopt},
      // A missing or non-text nickname is an empty one: not connected.
      {R"({"bind":1,"headimgurl":"https://img.example/a.png"})", false, true,
       Reply::State{"", "https://img.example/a.png"}},
      {R"({"bind":1,"nickname":42})", false, true, Reply::State{"", ""}},
      // Only web addresses are kept.
      {R"({"bind":1,"nickname":"Ann","headimgurl":"file:///etc/passwd"})", false, true, Reply::State{"Ann", ""}},
      {R"({"bind":1,"nickname":"Ann","headimgurl":"HTTP://img.example/a.png"})", false, true,
       Reply::State{"Ann", "HTTP://img.example/a.png"}},
      // Anything but the number 1 is not bound.
      {R"({"bind":0,"nickname":"Ann"})", true, false, Reply::State{}},
      {R"({"bind":"1","nickname":"Ann"})", true, false, Reply::State{}},
      {R"({"bind":true,"nickname":"Ann"})", false, false, Reply::State{}},
      {R"({"nickname":"Ann"})", true, false, Reply::State{}},
      // Not a dictionary: nothing.
      {R"([{"bind":1}])", false, false, std::nullopt},
      {"null", true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const Reply read = Reply::read(base::json::parse(c.reply), c.connected);
    EXPECT_EQ(read.newlyBound, c.newlyBound) << c.reply;
    EXPECT_EQ(read.apply, c.apply) << c.reply;
  }
}

class KVThirdAppViewControllerTest : public tarlin::test::MeCloudTest {
 protected:
  // The handler class is registered before the platform is configured. WeChat starts out
  // installed, because a tap without it ends in the install alert and never reaches the network.
  void SetUp() override {
    MeCloudTest::SetUp();
    ASSERT_TRUE(social::HandlerClassRegistry::shared().registerClass(ZRWeChatHandler::handlerClass()).ok());
    social::ZRSocialShareHandler::sharedInstance()->registerPlatformAppKeyAppSecretRedirectURLAppDescription(
        ZRSocialPlatformWeChat, "wx5c1f2e3d4b6a7980", "", "", "tarlin");
    social.setInstalled(ZRSocialPlatformWeChat, true);
  }
  Service& service() const { return *binding; }
  // A new controller is made on each call, and the fixture keeps a reference to it. The first
  // refresh has been answered by the time this returns, so tests can check the record and the cell
  // straight away.
  std::shared_ptr<KVThirdAppViewController> open() {
    screen = me().show(std::make_shared<KVThirdAppViewController>());
    return screen;
  }
  // The wait lets the tap's requests and alerts play out; a caller that wants to see the spinner
  // passes a shorter one. A failed ASSERT in here leaves just this helper, and the test goes on.
  void tapRow(size_t row, double wait = 1) {
    ASSERT_TRUE(world().driver().selectRow(screen->tableView(), IndexPath{0, row}));
    world().advance(wait);
  }
  // Posting the notification starts the refresh, and the second that follows gives its reply time
  // to reach the record and the cell.
  void becomeActive() {
    base::NotificationCenter::defaultCenter().postNotificationName(
        platform::ui::kApplicationDidBecomeActiveNotification);
    world().advance(1);
  }
  // The cell is looked up anew on each call, so a check made after a refresh reads what the table
  // holds then. The cast yields null if the first row has a cell of another type.
  std::shared_ptr<KVThirdAppCell> weChatCell() const {
    return std::dynamic_pointer_cast<KVThirdAppCell>(screen->tableView()->cellForRowAtIndexPath(IndexPath{0, 0}));
  }
  static bool connected() { return KVThirdPlatformConnectionsInfo::sharedInstance()->isWeChatConnection(); }
  // Counts today's locally stored energy events that carry the bind id. count_if returns a signed
  // number, and the cast lets it be compared with 1u.
  static size_t bindMissions() {
    auto events = TLEnergyEventManager::localEventsToday();
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const TLEnergyEvent& event) {
      return event.eventId == KVThirdAppViewController::kWeChatBindEvent;
    }));
  }

  tarlin::test::SocialDriver social;
  // This reference keeps the controller alive after navigation drops it, so a test about a
  // released screen must reset it first.
  std::shared_ptr<KVThirdAppViewController> screen;
};

TEST_F(KVThirdAppViewControllerTest, TheBindStateIsRefreshedBeforeShowingAndOnBecomingActiveAndABindingCountsOnce) {
  service().setBinding(userId(), Service::Binding{"Ann", "https://img.example/a.png"});
  open();
  // Later counts build on this one: opening sends the first request, and each return to the
  // foreground adds another while the screen lives.
  EXPECT_EQ(requestsTo(Service::kUserInfoPath), 1u);
  EXPECT_TRUE(connected());
  EXPECT_EQ(KVThirdPlatformConnectionsInfo::sharedInstance()->wechatHeadImgURL(), "https://img.example/a.png");
  EXPECT_EQ(weChatCell()->labelItemName()->text(), "WeChat connected");
  EXPECT_EQ(weChatCell()->ENlabelItemNickName()->text(), "Ann");
  EXPECT_EQ(me().countOf("MeConnectWeChatSuccess"), 1u);
  EXPECT_EQ(bindMissions(), 1u);

  becomeActive();
  EXPECT_EQ(requestsTo(Service::kUserInfoPath), 2u);
  EXPECT_EQ(me().countOf("MeConnectWeChatSuccess"), 1u) << "the record said connected already";

  // With the binding gone, the reply is no longer a bound one, so the refresh empties the nickname
  // and the image address together.
  service().setBinding(userId(), std::nullopt);
  becomeActive();
  EXPECT_FALSE(connected());
  EXPECT_EQ(KVThirdPlatformConnectionsInfo::sharedInstance()->wechatHeadImgURL(), "");
  EXPECT_EQ(weChatCell()->labelItemName()->text(), "Connect WeChat");

  // Both owners have to let go: the fixture's pointer here and the navigation stack below. The
  // activation after that must leave the count at 3, that is one opening and two earlier
  // activations.
  screen.reset();
  me().navigation()->popViewControllerAnimated(false);
  world().advance(1);
  becomeActive();
  EXPECT_EQ(requestsTo(Service::kUserInfoPath), 3u) << "a released screen observes nothing";
}

// A null value makes the reply apply nothing, so the record still says not connected when the next
// reply arrives. Opening and one activation therefore give two success events, while the mission
// is counted once.
TEST_F(KVThirdAppViewControllerTest, ANullNicknameKeepsTheRecordSoEveryRefreshCountsTheBindingAgain) {
  service().setData(Service::kUserInfoPath, 1, {{"bind", 1}, {"nickname", nullptr}, {"headimgurl", nullptr}});
  open();
  becomeActive();
  EXPECT_FALSE(connected());
  EXPECT_EQ(me().countOf("MeConnectWeChatSuccess"), 2u);
  EXPECT_EQ(bindMissions(), 1u) << "the mission is one-time";

  // A reply code of 0 makes the request fail, unlike the 1 used above. The capture starts before
  // the activation so that the line logged by the failing refresh is in it.
  service().setData(Service::kUserInfoPath, 0, nullptr);
  platform::ConsoleCapture console = platform::Console::capture();
  becomeActive();
  EXPECT_FALSE(connected()) << "a failed refresh changes nothing";
  const auto lines = console.lines();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.starts_with("getWeChatUserMsg:["); }),
            lines.end());
}

// The tap event is recorded before either check, so two taps that go nowhere still give a count of
// 2, with no ticket requested.
TEST_F(KVThirdAppViewControllerTest, ATapRecordsFirstThenChecksTheAppAndTheNetwork) {
  open();
  social.setInstalled(ZRSocialPlatformWeChat, false);
  tapRow(0);
  EXPECT_EQ(me().shownAlertTitle(), "Please install WeChat first");
  // The alert has to be answered before the next tap, which is meant to get past the installation
  // check and stop at the network one.
  ASSERT_TRUE(me().answerAlert(0));
  social.setInstalled(ZRSocialPlatformWeChat, true);
  me().offline();
  tapRow(0);
  EXPECT_EQ(hudText(), "No network connection");
  EXPECT_EQ(me().countOf("MeConnectWeChat"), 2u);
  EXPECT_EQ(requestsTo(Service::kQRCodePath), 0u);
}

// Follows a binding over both apps: the tap fetches a ticket, the ticket travels in the jump's
// extMsg, the service completes the binding for that ticket, and the refresh on return discovers
// it.
TEST_F(KVThirdAppViewControllerTest, BindingJumpsIntoWeChatWithTheTicketAndTheReturnFindsTheUserBound) {
  open();
  platform::ConsoleCapture console = platform::Console::capture();
  // Half a second is enough for the ticket to arrive and the jump to be made, yet short enough to
  // find the spinner still up.
  tapRow(0, 0.5);
  EXPECT_EQ(hudText(), "Opening WeChat…");
  ASSERT_EQ(service().tickets().size(), 1u);
  const std::string ticket = service().tickets().front();
  auto jump = platform::social::WeChatSDK::shared()->recorder().lastCallOf("jumpToProfile");
  ASSERT_TRUE(jump);
  EXPECT_EQ(jump->field("username"), Service::kOfficialAccount);
  EXPECT_EQ(jump->field("extMsg"), ticket);
  EXPECT_EQ(jump->field("profileType"), "1");
  // The tap already took 0.5 seconds, so this brings the total to 1.9, just under the two-second
  // spinner. The next advance makes it 2.9, well past the end.
  world().advance(1.4);
  EXPECT_TRUE(me().hudShown()) << "the spinner stays two seconds";
  world().advance(1);
  EXPECT_FALSE(me().hudShown());

  ASSERT_TRUE(service().completeBinding(ticket, {"Ann", "https://img.example/a.png"}));
  becomeActive();
  EXPECT_TRUE(connected());
  EXPECT_EQ(me().countOf("MeConnectWeChatSuccess"), 1u);
  // The capture has run since before the ticket was fetched, so these checks cover the whole
  // exchange: neither the ticket nor the nickname nor the image host may appear in the log.
  for (const std::string& line : console.lines()) {
    EXPECT_EQ(line.find(ticket), std::string::npos) << line;
    EXPECT_EQ(line.find("Ann"), std::string::npos) << line;
    EXPECT_EQ(line.find("img.example"), std::string::npos) << line;
  }
}

// The user signs out after the screen is open, so the ticket request fails before anything is
// sent. tapRow waits one second, less than the spinner's usual two, which shows that the failure
// itself hid it.
TEST_F(KVThirdAppViewControllerTest, ATicketThatFailsEndsTheSpinnerAndChangesNothing) {
  open();
  KVLoginManger::sharedInstance()->logout();
  world().settle();
  tapRow(0);
  EXPECT_FALSE(me().hudShown()) << "signed out: the request layer's failure ends the spinner at once";
  EXPECT_EQ(me().shownAlertTitle(), "WeChat could not be connected. Please try again.");
  EXPECT_TRUE(me().answerAlert(0));
  EXPECT_EQ(requestsTo(Service::kQRCodePath), 0u);
}

// Button 0 of the alert cancels and button 1 confirms. The three rounds are a cancel, a
// confirmation that the service refuses and a confirmation that succeeds.
TEST_F(KVThirdAppViewControllerTest, UnbindingAsksFirstAndCountsTheConfirmationAndTheSuccess) {
  service().setBinding(userId(), Service::Binding{"Ann", "https://img.example/a.png"});
  open();
  tapRow(0);
  EXPECT_EQ(me().shownAlertTitle(), "Disconnect WeChat?");
  ASSERT_TRUE(me().answerAlert(0));
  EXPECT_EQ(requestsTo(Service::kUnbindPath), 0u);

  // Code 5 makes the unbind request fail. The record must stay connected, since the binding still
  // exists on the service.
  service().setData(Service::kUnbindPath, 5, nullptr);
  tapRow(0);
  ASSERT_TRUE(me().answerAlert(1));
  world().advance(1);
  EXPECT_EQ(me().shownAlertTitle(), "WeChat could not be disconnected. Please try again.");
  EXPECT_TRUE(connected());
  ASSERT_TRUE(me().answerAlert(0));

  // Drops the scripted refusal, so the service handles the unbind itself and really removes the
  // binding, as the check on service().binding shows.
  service().restoreReplies();
  tapRow(0);
  ASSERT_TRUE(me().answerAlert(1));
  world().advance(1);
  EXPECT_FALSE(connected());
  EXPECT_FALSE(service().binding(userId()));
  EXPECT_EQ(weChatCell()->labelItemName()->text(), "Connect WeChat");
  const auto names = me().eventNames();
  const auto first = std::find(names.begin(), names.end(), "MeRelieveWeChat");
  ASSERT_NE(first, names.end());
  // The refused and the successful round each record a confirmation, the cancelled one records
  // none, and the success event comes once, after everything else.
  EXPECT_EQ(std::count(names.begin(), names.end(), "MeRelieveWeChat"), 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "MeRelieveWeChatSuccess"), 1);
  EXPECT_EQ(names.back(), "MeRelieveWeChatSuccess");
}

// The image address is empty here, and the nickname alone makes the row connected. English puts
// the nickname on its own line and needs 64 points; Simplified Chinese keeps it beside the title
// within 49.
TEST_F(KVThirdAppViewControllerTest, AConnectedRowTakesTwoLinesInEnglishAndOneInSimplifiedChinese) {
  service().setBinding(userId(), Service::Binding{"Ann", ""});
  struct Case {
    const char* language;
    const char* locale;
    double height;
    bool nicknameBeside;
  };
  for (const Case& c : {Case{"en", "en_US", 64, false}, Case{"zh-Hans", "zh_Hans_CN", 49, true}}) {
    // The language is set before the screen is opened, so the new controller lays out its rows in
    // it. The second row stays at 49 in both languages.
    me().useLanguage(c.language, c.locale);
    open();
    EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath(IndexPath{0, 0}).size.height, c.height) << c.language;
    EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath(IndexPath{0, 1}).size.height, 49) << c.language;
    EXPECT_EQ(!weChatCell()->labelItemNickName()->isHidden(), c.nicknameBeside) << c.language;
    EXPECT_EQ(!weChatCell()->ENlabelItemNickName()->isHidden(), !c.nicknameBeside) << c.language;
  }
}

TEST_F(KVThirdAppViewControllerTest, TheHealthRowPresentsTheInformationPageUntilItsButton) {
  open();
  tapRow(1);
  auto presented = world().driver().presentedControllers();
  ASSERT_EQ(presented.size(), 1u);
  auto page = std::dynamic_pointer_cast<KVHealthKitViewController>(presented.front());
  ASSERT_TRUE(page);
  // The top distance is scaled, 36 * 1.171875 = 42.1875, while the title's font below keeps its
  // plain 16 points.
  EXPECT_DOUBLE_EQ(page->labelTitleTopConstraint()->constant(), 36 * 1.171875);
  EXPECT_EQ(page->labelTitle()->font().pointSize, 16);
  me().tap(page->buttonOK());
  EXPECT_TRUE(world().driver().presentedControllers().empty());
}

}  // namespace
