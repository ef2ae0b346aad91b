/*
 * Tests the Facebook handler through the shared hub, against an SDK object that records each call
 * as a line of text. A login or share starts inside reports.during; the test then plays the app's
 * or browser's answer through the driver and checks what was reported. The rule behind most cases
 * is that an attempt reports a start and then exactly one end, however often it is answered.
 * Profile requests take a different path, through a callback that arrives once the pending work is
 * run.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PlatformHandlerFixture.h"
#include "base/NotificationCenter.h"
#include "platform/Dispatch.h"
#include "platform/social/FacebookSDK.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "social/ZRFacebookHandler.h"
#include "social/ZRUserInfoItem.h"

namespace {

using platform::social::FacebookSDK;
using platform::social::SdkCall;
using social::test::ImageContent;
using social::test::Reports;
using social::test::TextContent;
using social::test::WebPageContent;
using Lines = std::vector<std::string>;

class ZRFacebookHandlerTest : public social::test::PlatformHandlerTest {
 protected:
  // The base fixture is set up first, since the registration uses what it provides.
  void SetUp() override {
    PlatformHandlerTest::SetUp();
    registerPlatform(ZRSocialPlatformFacebook);
  }

  // Returns whether the hub accepted the login. The outcome comes later through reports, once the
  // test has played an answer.
  bool authorise() {
    return reports.during([&] {
      return hub->authWithPlatformAuthModeControllerHandler(ZRSocialPlatformFacebook, ZRAuthModeToken, screen.get(),
                                                            reports.auth());
    });
  }
  // Scene 7 by default, the scene that the share sheet pairs with Facebook. As with a login, the
  // result tells only whether the share was started.
  bool share(uint64_t kind, const std::shared_ptr<ZRSocialShareContentProtocol>& content, uint64_t scene = 7) {
    return reports.during([&] {
      return hub->shareWithPlatformControllerShareSceneContentTypeProtocolHandler(
          ZRSocialPlatformFacebook, screen.get(), scene, kind, content, reports.share());
    });
  }
  Lines callLines(const char* kind) const {
    Lines lines;
    for (const SdkCall& call : sdk->recorder().callsOf(kind)) lines.push_back(call.line());
    return lines;
  }

  // The shared SDK object the handler talks to; its recorder is how the tests see the handler's
  // calls.
  std::shared_ptr<FacebookSDK> sdk = FacebookSDK::shared();
  std::shared_ptr<platform::ui::ViewController> screen = platform::ui::ViewController::create();
  Reports reports;
};

TEST_F(ZRFacebookHandlerTest, InstalledMeansTheApplicationMayOpenTheAppsScheme) {
  EXPECT_TRUE(social::ZRSocialShareHandler::isInstalledPlatform(ZRSocialPlatformFacebook));
  driver.setInstalled(ZRSocialPlatformFacebook, false);
  EXPECT_FALSE(ZRFacebookHandler::isInstalled());
  // Accepts exactly one URL and refuses the rest, so the handler can answer yes only if it asks
  // for fbauth2:/ in this very form.
  platform::ui::Application::sharedApplication().setCanOpenURLHandler(
      [](const std::string& url) { return url == "fbauth2:/"; });
  EXPECT_TRUE(ZRFacebookHandler::isInstalled());
}

TEST_F(ZRFacebookHandlerTest, TheApplicationsNoticesReachTheLibraryWhileTheHandlerLives) {
  // Registering the handler is enough to turn on the profile refresh, before any other call is
  // made.
  EXPECT_EQ(sdk->recorder().calls().front().line(), "profileRefresh enabled=YES");
  auto& center = base::NotificationCenter::defaultCenter();
  // The notification's user info has to reach the library as the launch options, which the
  // recorded line shows as JSON.
  center.postNotificationName(platform::ui::kApplicationDidFinishLaunchingNotification, {{"url", "tarlin://home"}});
  platform::ui::Application::sharedApplication().post(platform::ui::Application::Notice::didBecomeActive);
  EXPECT_EQ(callLines("didFinishLaunching"), Lines{R"(didFinishLaunching options={"url":"tarlin://home"})"});
  EXPECT_EQ(callLines("activateApp").size(), 1u);

  // A new registration releases the first handler, whose observers go with it.
  std::weak_ptr<ZRSocialHandlerProtocol> first = hub->handlerWithPlatForm(ZRSocialPlatformFacebook);
  registerPlatform(ZRSocialPlatformFacebook);
  EXPECT_TRUE(first.expired());
  platform::ui::Application::sharedApplication().post(platform::ui::Application::Notice::didBecomeActive);
  // Two and not three: had the first handler's observer survived, this one notice would have been
  // passed on twice.
  EXPECT_EQ(callLines("activateApp").size(), 2u);
}

TEST_F(ZRFacebookHandlerTest, ANewLoginLogsThePreviousManagerOutAndEachAnswerEndsItOnce) {
  using Answer = FacebookSDK::LoginAnswer;
  struct Row {
    Answer answer;
    uint64_t state;
    std::optional<base::Error> error;
  };
  const Row rows[] = {
      {Answer::granted({"fb-token", "10150000000000001"}, {"email"}), ZRSocialEventStateSucceeded, std::nullopt},
      {Answer::cancelled(), ZRSocialEventStateCancelled, std::nullopt},
      {Answer::failed(308, "login failed"), ZRSocialEventStateFailed, base::Error{"FacebookSDK", 308, "login failed"}},
  };
  uint64_t manager = 0;
  for (const Row& row : rows) {
    reports = {};
    EXPECT_TRUE(authorise());
    // Every login gets a new manager number, so the expected lines can be counted along. The first
    // login has no earlier manager to log out.
    ++manager;
    const std::string logIn = "logIn manager=" + std::to_string(manager) +
                              " permissions=email,user_friends,public_profile fromViewController=ViewController "
                              "mode=native";
    const std::vector<SdkCall>& calls = sdk->recorder().calls();
    EXPECT_EQ(calls.back().line(), logIn);
    // The previous manager must be logged out directly before the new one logs in: for the second
    // login, "logOut manager=1" comes just before "logIn manager=2".
    if (manager > 1) EXPECT_EQ(calls[calls.size() - 2].line(), "logOut manager=" + std::to_string(manager - 1));
    ASSERT_TRUE(driver.answerFacebookLogin(row.answer));
    // Delivers the same answer a second time as a URL. The URL still counts as handled, but the
    // attempt has already ended and must not report another end.
    EXPECT_TRUE(driver.openURL(sdk->urlForLogin(row.answer)));
    EXPECT_TRUE(reports.startedThenEndedOnce());
    EXPECT_EQ(reports.last().state, row.state);
    EXPECT_EQ(reports.last().error, row.error);
  }
  reports = {};
  // A further login for the account details, as the last row of the loop failed and left no item
  // to look at.
  EXPECT_TRUE(authorise());
  ASSERT_TRUE(driver.answerFacebookLogin(Answer::granted({"fb-token", "10150000000000001"}, {"email"})));
  ASSERT_NE(reports.last().item, nullptr);
  EXPECT_EQ(reports.last().item->thirdToken, "fb-token");
  EXPECT_EQ(reports.last().item->thirdId, "10150000000000001");
  EXPECT_EQ(sdk->currentAccessToken()->userID, "10150000000000001");
}

TEST_F(ZRFacebookHandlerTest, TheProfileIsTheGraphsAnswerForMe) {
  struct Profile {
    std::shared_ptr<ZRUserInfoItem> item;
    std::optional<base::Error> error;
  };
  // Asks for the profile and returns what the callback brought. The callback writes to the local
  // got by reference, which works because the pending work is run before the function returns.
  auto profile = [&] {
    Profile got;
    EXPECT_TRUE(hub->getUserInfoWithPlatformAuthItemHandler(ZRSocialPlatformFacebook, nullptr,
                                                            [&got](const auto& item, const auto& error) {
                                                              got.item = item;
                                                              got.error = error;
                                                            }));
    EXPECT_EQ(got.item, nullptr);  // not before the call has returned
    platform::runUntilIdle();
    return got;
  };
  Profile none = profile();
  // Without a login the request is still accepted, and the missing token is reported as an error
  // through the callback.
  EXPECT_EQ(none.error->code, FacebookSDK::kErrorNoAccessToken);

  EXPECT_TRUE(authorise());
  ASSERT_TRUE(driver.answerFacebookLogin(FacebookSDK::LoginAnswer::granted({"fb-token", "42"}, {})));
  // The avatar address lies three levels down, under picture, data and url, in the form the Graph
  // API uses.
  sdk->setGraphReply("me", {{"id", "42"},
                            {"name", "Ada"},
                            {"gender", "female"},
                            {"picture", {{"data", {{"url", "https://f.example/a.png"}}}}}});
  Profile ada = profile();
  ASSERT_NE(ada.item, nullptr);
  EXPECT_EQ(ada.item->nickName(), "Ada");
  EXPECT_EQ(ada.item->genderType(), ZRUserInfoItem::GenderFemale);
  EXPECT_EQ(ada.item->avatarURL(), "https://f.example/a.png");
  EXPECT_EQ(sdk->recorder().lastCallOf("graphRequest")->line(),
            "graphRequest path=me fields=id,about,birthday,email,gender,name,picture");

  sdk->setGraphError("me", base::Error{"FacebookSDK", 190, "token expired"});
  // A Graph error reaches the caller unchanged, with its domain, code and message.
  EXPECT_EQ(profile().error, (base::Error{"FacebookSDK", 190, "token expired"}));
}

TEST_F(ZRFacebookHandlerTest, TheShareDialogOpensInTheAppOrTheBrowser) {
  auto image = std::make_shared<ImageContent>();
  // Two mebibytes of JPEG, over the 1048576 bytes allowed for a full image, so the handler has to
  // reduce it. The photo in the recorded lines is therefore 1024 x 512 instead of 2048 x 1024.
  image->imageData = social::test::photoJpeg(2048, 1024, 2 << 20);
  auto page = std::make_shared<WebPageContent>();
  page->thumbnailURL = "https://example.com/run/1.png";
  struct Row {
    bool installed;
    uint64_t kind;
    std::shared_ptr<ZRSocialShareContentProtocol> content;
    std::string line;
  };
  const Row rows[] = {
      {true, ZRShareContentTypeImage, image,
       "shareDialog mode=native photos=1 photo=1024x512 userGenerated=YES fromViewController=ViewController"},
      {false, ZRShareContentTypeImage, image,
       "shareDialog mode=browser photos=1 photo=1024x512 userGenerated=YES fromViewController=ViewController"},
      {false, ZRShareContentTypeWebPage, page,
       "shareDialog mode=browser contentURL=https://example.com/run/1 title=Morning run description=5 km in 27 "
       "minutes imageURL=https://example.com/run/1.png fromViewController=ViewController"},
  };
  for (const Row& row : rows) {
    reports = {};
    // Decides the dialog's mode: native when the app is installed, browser when it is not. The
    // same image is shared both ways and must otherwise give the same line.
    driver.setInstalled(ZRSocialPlatformFacebook, row.installed);
    EXPECT_TRUE(share(row.kind, row.content));
    // Read before the answer is played, so the line describes the dialog as it was opened.
    EXPECT_EQ(sdk->recorder().lastCallOf("shareDialog")->line(), row.line);
    ASSERT_TRUE(driver.answerFacebookShare(FacebookSDK::ShareAnswer::completed({{"postId", "1_2"}})));
    EXPECT_TRUE(reports.startedThenEndedOnce());
    EXPECT_EQ(reports.last().state, ZRSocialEventStateSucceeded);
    EXPECT_EQ(reports.last().scene, 7u);
  }
}

TEST_F(ZRFacebookHandlerTest, TheDialogsAnswerDecidesTheEndAndAnEmptyResultIsACancel) {
  using Answer = FacebookSDK::ShareAnswer;
  struct Row {
    Answer answer;
    uint64_t state;
    std::optional<base::Error> error;
  };
  // A completed answer counts as success only if it carries a result such as postId. An empty one
  // ends as cancelled and without an error, like a real cancel.
  const Row rows[] = {
      {Answer::completed({{"postId", "1_2"}}), ZRSocialEventStateSucceeded, std::nullopt},
      {Answer::completed({}), ZRSocialEventStateCancelled, std::nullopt},
      {Answer::cancelled(), ZRSocialEventStateCancelled, std::nullopt},
      {Answer::failed(2, "dialog failed"), ZRSocialEventStateFailed, base::Error{"FacebookSDK", 2, "dialog failed"}},
  };
  for (const Row& row : rows) {
    reports = {};
    EXPECT_TRUE(share(ZRShareContentTypeWebPage, std::make_shared<WebPageContent>()));
    ASSERT_TRUE(driver.answerFacebookShare(row.answer));
    // A late success for another post arrives after the end. It is taken as handled, but must not
    // turn a cancelled or failed share into a successful one.
    EXPECT_TRUE(driver.openURL(sdk->urlForShare(Answer::completed({{"postId", "9"}}))));
    EXPECT_TRUE(reports.startedThenEndedOnce());
    EXPECT_EQ(reports.last().state, row.state);
    EXPECT_EQ(reports.last().error, row.error);
  }
}

TEST_F(ZRFacebookHandlerTest, TextsAndWrongKindsFailAfterStateZero) {
  auto undecodable = std::make_shared<ImageContent>();
  // Long enough to need reducing, but no picture format, so decoding fails and the photo has no
  // image.
  undecodable->imageData = base::Bytes(2 << 20, 0x11);
  struct Row {
    const char* what;
    uint64_t kind;
    std::shared_ptr<ZRSocialShareContentProtocol> content;
    bool answer;
    base::Error error;
  };
  // The first two rows are refused by the handler itself, which answers false. The third passes
  // the kind check, so the call answers true and the error comes from the SDK. The message of the
  // second row names the content's class and the kind asked for, 1 for an image.
  const Row rows[] = {
      {"a text", ZRShareContentTypeText, std::make_shared<TextContent>(), false, {"不支持的分享类型", -1, ""}},
      {"a text as an image",
       ZRShareContentTypeImage,
       std::make_shared<TextContent>(),
       false,
       {"Facebook Share Error", -1, "分享格式错误:TextContent shareType:1"}},
      // The dialog refuses a photo without a picture.
      {"an undecodable image",
       ZRShareContentTypeImage,
       undecodable,
       true,
       {"FacebookSDK", FacebookSDK::kErrorInvalidContent, "the share content is empty"}},
  };
  for (const Row& row : rows) {
    reports = {};
    EXPECT_EQ(share(row.kind, row.content), row.answer) << row.what;
    // Runs pending work first, so that an error delivered after the call has returned is counted
    // as well.
    platform::runUntilIdle();
    // Even a share refused at once reports its start before the failure, so a caller can rely on
    // the same sequence in each case.
    EXPECT_TRUE(reports.startedThenEndedOnce()) << row.what;
    EXPECT_EQ(reports.last().state, ZRSocialEventStateFailed) << row.what;
    EXPECT_EQ(reports.last().error, row.error) << row.what;
  }
}

}  // namespace
