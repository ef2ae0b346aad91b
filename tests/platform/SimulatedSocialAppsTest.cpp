/*
 * Checks the round trip of a share or sign-in between the application and simulated social apps. A
 * request goes out through one of the libraries, the installed simulation answers after a delay by
 * opening a URL on the application, and the Receiver passes that URL to the libraries until one
 * takes it. That library then calls back with a typed response, which the Receiver notes as a
 * short string. The simulation exists as long as the object returned by install() does.
 */
#include "platform/social/SimulatedSocialApps.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/social/ComposeSheet.h"
#include "platform/social/QQSDK.h"
#include "platform/social/WeChatSDK.h"
#include "platform/social/WeiboSDK.h"
#include "platform/ui/Application.h"
#include "support/TestSupport.h"

namespace platform::social {
namespace {

// The application's side, as its delegate hands every incoming URL to the
// libraries; what each library delivered, in a word.
class Receiver : public ui::ApplicationDelegate,
                 public WeChatSDK::Delegate,
                 public QQSDK::MessageDelegate,
                 public WeiboSDK::Delegate {
 public:
  // The libraries are asked in turn and the first to take the URL ends the search. The result
  // tells the caller whether any of them did.
  bool applicationOpenURLOptions(const std::string& url, const base::json&) override {
    urls.push_back(url);
    return WeChatSDK::shared()->handleOpenURL(url, *this) || QQSDK::shared()->handleOpenURL(url, *this) ||
           WeiboSDK::shared()->handleOpenURL(url, *this);
  }
  // The response is a variant; kinds other than these two are ignored.
  void onResponse(const WeChatSDK::Response& response) override {
    if (const auto* auth = std::get_if<WeChatSDK::AuthResponse>(&response)) {
      heard.push_back("wechat auth " + std::to_string(auth->errCode) + " " + auth->code + " " + auth->state);
    } else if (const auto* sent = std::get_if<WeChatSDK::SendMessageResponse>(&response)) {
      heard.push_back("wechat sent " + std::to_string(sent->errCode));
    }
  }
  void onRequest(const QQSDK::AppRequest&) override {}
  void onResponse(const QQSDK::SendMessageResponse& response) override {
    heard.push_back("qq sent " + response.result);
  }
  void didReceiveRequest(const WeiboSDK::AppRequest&) override {}
  void didReceiveResponse(const WeiboSDK::Response& response) override {
    if (const auto* sent = std::get_if<WeiboSDK::SendMessageResponse>(&response)) {
      heard.push_back("weibo sent " + std::to_string(sent->statusCode));
    }
  }

  std::vector<std::string> urls;
  std::vector<std::string> heard;
};

class SimulatedSocialAppsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WeChatSDK::shared()->registerApp("wx01", "");
    oauth_ = QQSDK::shared()->makeOAuth("1101", {});
    WeiboSDK::shared()->registerApp("2001");
    ui::Application::sharedApplication().setDelegate(receiver_);
  }
  // The application object is shared and outlives the fixture, so it must not keep this test's
  // receiver as its delegate.
  void TearDown() override { ui::Application::sharedApplication().setDelegate(nullptr); }

  // The caller owns the installation. The callback captures this, so the result must not outlive
  // the fixture; the tests hold it in a local variable.
  std::unique_ptr<SimulatedSocialApps> install() {
    return SimulatedSocialApps::install([this](const std::string& line) { told_.push_back(line); });
  }

  std::shared_ptr<Receiver> receiver_ = std::make_shared<Receiver>();
  std::shared_ptr<QQSDK::OAuth> oauth_;
  std::vector<std::string> told_;
};

TEST_F(SimulatedSocialAppsTest, EachAppAnswersAShareASecondLaterThroughTheApplicationsURL) {
  auto apps = install();
  // One row per app: how to share, and what the URL, the receiver and the installer's callback
  // should then show. The recorder is a reference, so pending() is read live after the answer.
  struct Row {
    const char* platform;
    std::function<bool()> share;
    std::string scheme;
    const SdkRecorder& recorder;
    std::string heard;
    std::string told;
  };
  const Row rows[] = {
      {"WeChat",
       [] {
         return WeChatSDK::shared()->sendRequest(WeChatSDK::SendMessageRequest{std::nullopt, "steps", true, 1});
       },
       "wxwx01://", WeChatSDK::shared()->recorder(), "wechat sent 0",
       "WeChat posted the share to Moments, the application took the answer"},
      {"QQ", [] { return QQSDK::shared()->sendToQQ({QQSDK::TextObject{"steps"}}) == QQSDK::kSendSuccess; },
       "tencent1101://", QQSDK::shared()->recorder(), "qq sent 0",
       "QQ posted the share to a QQ friend, the application took the answer"},
      {"Weibo",
       [] {
         WeiboSDK::SendMessageRequest request;
         request.message.text = "steps";
         return WeiboSDK::shared()->sendRequest(request);
       },
       "wb2001://", WeiboSDK::shared()->recorder(), "weibo sent 0",
       "Weibo posted the share, the application took the answer"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.platform);
    receiver_->urls.clear();
    receiver_->heard.clear();
    told_.clear();
    ASSERT_TRUE(row.share()) << "handed over: the app is installed";
    // Stops 0.1 s short of the answer to show that nothing arrives early; the next 0.1 s brings
    // it.
    runFor(SimulatedSocialApps::kAnswerSeconds - 0.1);
    EXPECT_TRUE(receiver_->urls.empty()) << "the person is still in the app";
    runFor(0.1);
    ASSERT_EQ(receiver_->urls.size(), 1u);
    // rfind() with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(receiver_->urls[0].rfind(row.scheme, 0), 0u) << receiver_->urls[0];
    EXPECT_EQ(receiver_->heard, std::vector<std::string>{row.heard});
    EXPECT_TRUE(row.recorder.pending().empty()) << "answered once";
    EXPECT_EQ(told_, std::vector<std::string>{row.told});
  }
  // Extra time would expose a repeated answer; the total stays at one for each of the three
  // shares.
  runFor(10);
  EXPECT_EQ(apps->answers(), 3);
}

// The code is made up by the simulated app, while the state 1990 comes back unchanged from the
// request. The 0 in the heard line is the error code.
TEST_F(SimulatedSocialAppsTest, WeChatGrantsASignInWithACodeOfItsOwnAndTheRequestsState) {
  auto apps = install();
  ASSERT_TRUE(WeChatSDK::shared()->sendAuthRequest({"snsapi_userinfo", "1990"}, nullptr));
  runFor(SimulatedSocialApps::kAnswerSeconds);
  EXPECT_EQ(receiver_->heard, std::vector<std::string>{"wechat auth 0 devcode-1-1 1990"});
  EXPECT_EQ(told_, std::vector<std::string>{"WeChat granted the sign-in, the application took the answer"});
}

TEST_F(SimulatedSocialAppsTest, GoneAppsAreMissingAgainAndLeaveTheirAnswersUnsent) {
  auto apps = install();
  EXPECT_TRUE(WeChatSDK::shared()->isAppInstalled());
  EXPECT_TRUE(ui::Application::sharedApplication().canOpenURL("fbauth2:/"));
  EXPECT_TRUE(ComposeSheet::isAvailableForServiceType(ComposeSheet::kServiceTypeTwitter));
  ASSERT_TRUE(WeChatSDK::shared()->sendRequest(WeChatSDK::SendMessageRequest{std::nullopt, "steps", true, 0}));
  // Destroys the simulation while an answer is still due. The pending answer dies with it, and the
  // checks that passed above turn false.
  apps.reset();
  runFor(10);
  EXPECT_TRUE(receiver_->urls.empty());
  EXPECT_FALSE(WeChatSDK::shared()->isAppInstalled());
  EXPECT_FALSE(QQSDK::shared()->isAppInstalled());
  EXPECT_FALSE(ui::Application::sharedApplication().canOpenURL("fbauth2:/"));
  EXPECT_FALSE(ComposeSheet::isAvailableForServiceType(ComposeSheet::kServiceTypeTwitter));
}

}  // namespace
}  // namespace platform::social
