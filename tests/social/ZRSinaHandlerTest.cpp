/*
 * Drives the Weibo handler through the hub: a request leaves a call in the SDK's recorder, the
 * test reads that call, plays back Weibo's answer through the driver and checks what the report
 * block heard. The first fixture covers authorisation, sharing and local refusals. The second
 * builds on it and points the API hosts at a development cloud, so that profile requests get
 * prepared users or raw bodies as replies. Work is queued, so refusals and profiles are checked
 * only after the queue has been run until idle. Between the fixtures stands a plain test of the
 * query escaping that the profile request depends on.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PlatformHandlerFixture.h"
#include "devcloud/DevCloud.h"
#include "devcloud/SocialApiService.h"
#include "platform/Dispatch.h"
#include "platform/social/WeiboSDK.h"
#include "social/ApiHosts.h"
#include "social/ZRSinaHandler.h"
#include "social/ZRSoicalRequestHandler.h"
#include "social/ZRUserInfoItem.h"

namespace {

using platform::social::SdkCall;
using platform::social::WeiboSDK;
using social::test::ImageContent;
using social::test::Reports;
using social::test::TextContent;
using social::test::WebPageContent;

// Registered in SetUp and expected back unchanged in the authorize call and in the auth fields of
// a share.
constexpr const char* kRedirect = "https://example.com/weibo/callback";

class ZRSinaHandlerTest : public social::test::PlatformHandlerTest {
 protected:
  void SetUp() override {
    // The base part goes first because hub and driver belong to it and are used right after.
    PlatformHandlerTest::SetUp();
    hub->registerPlatformAppKeyRedirectURL(ZRSocialPlatformWeibo, social::test::kWeiboAppKey, kRedirect);
    // Shares need this: the "Weibo missing" row below shows that without the app a text share ends
    // in a local error.
    driver.setInstalled(ZRSocialPlatformWeibo, true);
  }

  // Passes the request through reports.during and returns the hub's own yes or no. The outcome
  // itself arrives later, in reports.
  bool authorise() {
    return reports.during([&] {
      return hub->authWithPlatformAuthModeControllerHandler(ZRSocialPlatformWeibo, ZRAuthModeToken, nullptr,
                                                            reports.auth());
    });
  }
  // Hands scene and kind to the hub unchanged, so a test can ask for one scene and compare it with
  // the scene that is reported.
  bool share(uint64_t scene, uint64_t kind, const std::shared_ptr<ZRSocialShareContentProtocol>& content) {
    return reports.during([&] {
      return hub->shareWithPlatformControllerShareSceneContentTypeProtocolHandler(ZRSocialPlatformWeibo, nullptr, scene,
                                                                                  kind, content, reports.share());
    });
  }
  // Gives the newest share only, so it has to be read before the next one is sent. With no share
  // recorded it gives an empty call, and the comparisons fail instead of reading an empty
  // optional.
  SdkCall lastSend() const { return sdk->recorder().lastCallOf("sendMessage").value_or(SdkCall{}); }

  std::shared_ptr<WeiboSDK> sdk = WeiboSDK::shared();
  Reports reports;
};

// Status 0 succeeds, -1 is a cancellation without an error, and the other listed codes fail with
// the status itself as the error code: -99 in gives code -99 out.
TEST_F(ZRSinaHandlerTest, AuthorisationCarriesTheRedirectAndEndsOnceByStatus) {
  struct Row {
    int status;
    uint64_t state;
    std::optional<base::Error> error;
  };
  const Row rows[] = {
      {0, ZRSocialEventStateSucceeded, std::nullopt},
      {-1, ZRSocialEventStateCancelled, std::nullopt},
      {-2, ZRSocialEventStateFailed, base::Error{"sina Auth error", -2, "授权失败"}},
      {-3, ZRSocialEventStateFailed, base::Error{"sina Auth error", -3, "授权失败"}},
      {-99, ZRSocialEventStateFailed, base::Error{"sina Auth error", -99, "授权失败"}},
      {-100, ZRSocialEventStateFailed, base::Error{"sina Auth error", -100, "授权失败"}},
      // Codes the library does not list end the request too.
      {-8, ZRSocialEventStateFailed, base::Error{"sina Auth error", -8, "授权失败"}},
  };
  for (const Row& row : rows) {
    // Entries of an earlier row would otherwise count towards this row's single start and end.
    reports = {};
    EXPECT_TRUE(authorise());
    EXPECT_EQ(sdk->recorder().lastCallOf("authorize")->line(),
              std::string("authorize redirectURI=") + kRedirect + " scope=all shouldOpenInstallPage=NO");
    // The same user data goes with failing statuses too, so it is the status that decides the end
    // and not the presence of a token.
    const base::json userInfo = {{"access_token", "wb-token"}, {"uid", "1900000001"}, {"expires_in", "157679999"}};
    ASSERT_TRUE(driver.answerWeibo(WeiboSDK::AuthorizeResponse{row.status, userInfo})) << row.status;
    // A second reply, a success whatever the row says, arrives after the request has ended. The
    // URL is still taken, but it must add no report: in the -1 row the last state has to remain
    // cancelled.
    EXPECT_TRUE(driver.openURL(sdk->urlForResponse(WeiboSDK::AuthorizeResponse{0, userInfo})));
    EXPECT_TRUE(reports.startedThenEndedOnce()) << row.status;
    EXPECT_EQ(reports.last().state, row.state) << row.status;
    EXPECT_EQ(reports.last().error, row.error) << row.status;
    if (row.state == ZRSocialEventStateSucceeded) {
      EXPECT_EQ(reports.last().item->thirdToken, "wb-token");
      EXPECT_EQ(reports.last().item->thirdId, "1900000001");
    }
  }
}

// Follows the same status rule as authorisation, with its own domain and message. The domain "Sina
// Share error" has a small "e", while the local refusals further down use a capital one, and the
// comparison tells them apart.
TEST_F(ZRSinaHandlerTest, EveryReportNamesScene4AndTheStatusDecidesTheEnd) {
  struct Row {
    int status;
    uint64_t state;
    std::optional<base::Error> error;
  };
  const Row rows[] = {
      {0, ZRSocialEventStateSucceeded, std::nullopt},
      {-1, ZRSocialEventStateCancelled, std::nullopt},
      {-2, ZRSocialEventStateFailed, base::Error{"Sina Share error", -2, "分享失败"}},
      {-99, ZRSocialEventStateFailed, base::Error{"Sina Share error", -99, "分享失败"}},
      {-8, ZRSocialEventStateFailed, base::Error{"Sina Share error", -8, "分享失败"}},
  };
  for (const Row& row : rows) {
    reports = {};
    // Scene 0 is asked for on purpose: the entries must still name ZRShareSceneWeibo, so the
    // reported scene does not follow the argument.
    EXPECT_TRUE(share(0, ZRShareContentTypeText, std::make_shared<TextContent>()));
    // The share carries the registered redirect and the scope along with its text. The line ends
    // at "accessToken=", so the token is expected to be empty.
    EXPECT_EQ(lastSend().line(), std::string("sendMessage text=Ten thousand steps today auth.redirectURI=") +
                                     kRedirect + " auth.scope=all auth.shouldOpenInstallPage=NO accessToken=");
    ASSERT_TRUE(driver.answerWeibo(WeiboSDK::SendMessageResponse{row.status}));
    EXPECT_TRUE(driver.openURL(sdk->urlForResponse(WeiboSDK::SendMessageResponse{0})));
    EXPECT_TRUE(reports.startedThenEndedOnce()) << row.status;
    for (const Reports::Entry& entry : reports.entries) EXPECT_EQ(entry.scene, ZRShareSceneWeibo);
    EXPECT_EQ(reports.last().state, row.state) << row.status;
    EXPECT_EQ(reports.last().error, row.error) << row.status;
  }
  // Without a block nothing starts and nothing is reported.
  auto handler = hub->handlerWithPlatForm(ZRSocialPlatformWeibo);
  // The handler is asked directly because the hub refuses a share without a block itself, and the
  // handler's own check would not be reached.
  EXPECT_EQ(handler->shareWithControllerShareSceneContentTypeProtocolHandler(nullptr, 4, ZRShareContentTypeText,
                                                                             std::make_shared<TextContent>(), nullptr),
            false);
}

// With byImage set, the page's text, title, description and address are joined without separators.
// "Look: " + "A" + "" + "u" gives "Look: Au", and a missing page text adds nothing, which leaves
// "Au".
TEST_F(ZRSinaHandlerTest, AWebPageGoesAsAnImageWithItsTextsJoinedWhenItAsks) {
  struct Row {
    std::optional<std::string> pageText;
    std::string text;
  };
  const Row rows[] = {{std::nullopt, "Au"}, {std::string("Look: "), "Look: Au"}};
  for (const Row& row : rows) {
    auto page = std::make_shared<WebPageContent>();
    page->title = "A";
    page->description = "";
    page->webpageUrl = "u";
    page->text = row.pageText;
    page->byImage = true;
    page->imageData = social::test::photoJpeg(64, 64);
    EXPECT_TRUE(share(4, ZRShareContentTypeWebPage, page));
    // The content is asked exactly once, and with scene 4. A second question would make the list
    // longer and fail here.
    EXPECT_EQ(page->scenesAsked, std::vector<uint64_t>{4});
    const SdkCall sent = lastSend();
    EXPECT_EQ(sent.field("text"), row.text);
    EXPECT_EQ(sent.bytes("imageData"), *page->imageData);
    // The image form replaces the web page form, so the address travels only inside the text.
    EXPECT_FALSE(sent.field("webpageUrl"));
  }
  // Otherwise it is a web page with a thumbnail of at most 32 KB.
  auto page = std::make_shared<WebPageContent>();
  page->imageData = social::test::photoJpeg(600, 300, 50 * 1024);
  EXPECT_TRUE(share(4, ZRShareContentTypeWebPage, page));
  const SdkCall sent = lastSend();
  EXPECT_EQ(sent.field("objectID"), "run-1");
  EXPECT_EQ(sent.field("webpageUrl"), "https://example.com/run/1");
  EXPECT_EQ(sent.field("text"), "");
  EXPECT_LE(sent.bytes("thumbnailData").size(), 32768u);
  // 600 x 300 is scaled by 0.3 to 180 x 90, which keeps the 2:1 shape. The byte limit checked
  // above is 32 * 1024 = 32768.
  EXPECT_EQ(social::test::pixelSize(sent.bytes("thumbnailData")), (std::pair<int, int>{180, 90}));
}

// An image with a text goes out whole. The table then takes requests that end before Weibo is
// asked, where the error has to come from the handler itself.
TEST_F(ZRSinaHandlerTest, ImagesCarryTheirTextAndLocalFailuresNameTheirCause) {
  auto image = std::make_shared<ImageContent>();
  image->imageData = social::test::photoJpeg(32, 32);
  image->text = "Seven days";
  EXPECT_TRUE(share(4, ZRShareContentTypeImage, image));
  EXPECT_EQ(lastSend().field("text"), "Seven days");

  struct Row {
    const char* what;
    uint64_t kind;
    std::shared_ptr<ZRSocialShareContentProtocol> content;
    bool installed;
    base::Error error;
  };
  const std::string conditions = ZRSinaHandler::kShareConditions;
  auto longText = std::make_shared<TextContent>();
  // If two units make one character, 282 units are 141 characters, the first whole number past
  // 140.
  longText->text = std::string(141 * 2, 'x');  // 282 units
  // Its imageData is left unset, which is what the last row needs.
  auto imageless = std::make_shared<ImageContent>();
  // A wrong format names the content's class and the kind, where ZRShareContentTypeWebPage prints
  // as 2. A missing app, a long text and a missing image share one domain, code and message, so
  // the error alone does not tell these three apart.
  const Row rows[] = {
      {"a text as a web page",
       ZRShareContentTypeWebPage,
       std::make_shared<TextContent>(),
       true,
       {"Sina Share Error", -1, "分享格式错误:TextContent shareType:2"}},
      {"kind 3",
       3,
       std::make_shared<TextContent>(),
       true,
       {"Sina Share Error", -1, "分享格式错误:TextContent shareType:3"}},
      {"Weibo missing",
       ZRShareContentTypeText,
       std::make_shared<TextContent>(),
       false,
       {"Sina Local Share Error", -1, conditions}},
      {"a text past 140 characters",
       ZRShareContentTypeText,
       longText,
       true,
       {"Sina Local Share Error", -1, conditions}},
      {"an image without bytes", ZRShareContentTypeImage, imageless, true, {"Sina Local Share Error", -1, conditions}},
  };
  for (const Row& row : rows) {
    reports = {};
    // Set again for each row, since the row after "Weibo missing" needs the app back to reach its
    // own check.
    driver.setInstalled(ZRSocialPlatformWeibo, row.installed);
    auto handler = hub->handlerWithPlatForm(ZRSocialPlatformWeibo);
    // The hub refuses kind 3 itself; the handler is asked directly.
    EXPECT_EQ(reports.during([&] {
      // The answer is NO, yet the block still hears a start and an end. A caller that acts on both
      // the answer and the report would handle one failure twice.
      return handler->shareWithControllerShareSceneContentTypeProtocolHandler(nullptr, 4, row.kind, row.content,
                                                                              reports.share());
    }),
              false)
        << row.what;
    // Lets queued reports arrive before they are counted, so that a late second ending would show
    // as well.
    platform::runUntilIdle();
    EXPECT_TRUE(reports.startedThenEndedOnce()) << row.what;
    EXPECT_EQ(reports.last().error, row.error) << row.what;
  }
}

// The pairs come out sorted by key, as the JSON object keeps them: uid is written first but ends
// last. The number 1 and the text "1" give the same output. A space becomes %20 and not "+", and 名
// is escaped as its three UTF-8 bytes.
TEST(ZRSoicalRequestHandlerQueryTest, KeysAndValuesAreEscapedInTheObjectsOrder) {
  struct Row {
    base::json params;
    std::string query;
  };
  const Row rows[] = {
      {{{"uid", 1}}, "uid=1"},
      {{{"uid", "1"}, {"access_token", "a&b=c d"}, {"source", "2045436852"}},
       "access_token=a%26b%3Dc%20d&source=2045436852&uid=1"},
      {{{"名", "值"}}, "%E5%90%8D=%E5%80%BC"},
      {base::json::object(), ""},
  };
  for (const Row& row : rows) EXPECT_EQ(ZRSoicalRequestHandler::queryWithParams(row.params), row.query);
  // Without a handle to receive the result, the call gives back null instead of a request.
  EXPECT_EQ(ZRSoicalRequestHandler::sendAsynWithURLParamsCompleteHandle("http://127.0.0.1:9/x", {{"uid", 1}}, nullptr),
            nullptr);
}

// The profile comes from the development cloud's Weibo API.
class ZRSinaProfileTest : public ZRSinaHandlerTest {
 protected:
  // The base URL is read only after the cloud has started. The token contains "&" so that a query
  // built without escaping would split it and the user would not be found.
  void SetUp() override {
    ZRSinaHandlerTest::SetUp();
    api = devcloud::SocialApiService::install(cloud);
    ASSERT_TRUE(cloud.start().ok());
    social::setApiHosts({cloud.baseUrl(), cloud.baseUrl()});
    api->setWeiboUser("wb-token&1", social::test::kWeiboAppKey, "1900000001",
                      {{"screen_name", "跑者"},
                       {"gender", "m"},
                       {"avatar_large", "https://w.example/l"},
                       {"description", "Runs at dawn"}});
  }

  // The call count reveals a block that was skipped or run twice, which the item and the error
  // alone would not show.
  struct Profile {
    std::shared_ptr<ZRUserInfoItem> item;
    std::optional<base::Error> error;
    int calls = 0;
    bool onMain = false;
  };
  // The block writes to the local profile by reference, so the answer has to arrive while
  // runUntilIdle is running. A block called after the return would write to a variable that is
  // gone.
  Profile profileOf(std::string token, std::string uid) {
    Profile profile;
    auto item = std::make_shared<ZRAuthItem>(std::move(token), std::move(uid));
    EXPECT_TRUE(hub->getUserInfoWithPlatformAuthItemHandler(
        ZRSocialPlatformWeibo, item,
        [&profile](const std::shared_ptr<ZRUserInfoItem>& got, const std::optional<base::Error>& error) {
          profile.item = got;
          profile.error = error;
          profile.onMain = platform::isMainThread();
          ++profile.calls;
        }));
    platform::runUntilIdle();
    return profile;
  }

  // Members are destroyed in reverse order, so the api pointer is released before the cloud it was
  // installed on.
  devcloud::DevCloud cloud;
  std::shared_ptr<devcloud::SocialApiService> api;
};

TEST_F(ZRSinaProfileTest, TheProfileComesOnTheMainQueueWithEscapedParameters) {
  Profile profile = profileOf("wb-token&1", "1900000001");
  ASSERT_EQ(profile.calls, 1);
  EXPECT_TRUE(profile.onMain);
  // The error is read only if this assertion fails, which is when there is no item.
  ASSERT_NE(profile.item, nullptr) << profile.error->toString();
  // Shows the mapping of fields: screen_name gives the nickname, "m" the male gender, avatar_large
  // the avatar and description the text.
  EXPECT_EQ(profile.item->nickName(), "跑者");
  EXPECT_EQ(profile.item->genderType(), ZRUserInfoItem::GenderMale);
  EXPECT_EQ(profile.item->avatarURL(), "https://w.example/l");
  EXPECT_EQ(profile.item->desString(), "Runs at dawn");
  auto request = cloud.lastRequest(devcloud::SocialApiService::kWeiboUserShowPath);
  ASSERT_TRUE(request);
  // The token's "&" arrived escaped, so the cloud read three parameters.
  EXPECT_EQ(request->query,
            (devcloud::Fields{
                {"access_token", "wb-token&1"}, {"source", social::test::kWeiboAppKey}, {"uid", "1900000001"}}));
}

// An unknown token and an unknown user both come back as "Sina Error" with the API's own code and
// text, not with an HTTP status.
TEST_F(ZRSinaProfileTest, ErrorsOfTheApiAndUnreadableRepliesReachTheBlock) {
  Profile unknown = profileOf("stale", "1900000001");
  ASSERT_TRUE(unknown.error);
  EXPECT_EQ(*unknown.error, (base::Error{"Sina Error", 21332, "invalid_access_token"}));
  Profile other = profileOf("wb-token&1", "1900000002");
  EXPECT_EQ(other.error, (base::Error{"Sina Error", 20003, "user does not exists"}));

  struct Row {
    const char* what;
    int status;
    std::string body;
    std::optional<std::string> domain;  // none: an item with empty fields
    long code;
  };
  // The body decides, not the HTTP status: "21327" as a text becomes the number 21327, and the 502
  // page gives code 1. Error code 0 counts as no error, so that item is built. The last body holds
  // 10 << 20 = 10485760 letters plus 11 bytes of JSON around them, just over 10 MB, and ends as a
  // loading error.
  const Row rows[] = {
      {"an error code as a text", 400, R"({"error_code": "21327", "error": "expired_token"})", "Sina Error", 21327},
      {"error code 0", 200, R"({"error_code": 0, "screen_name": "z"})", std::nullopt, 0},
      {"not JSON", 502, "<html>bad gateway</html>", "ZRSoicalRequestHandler", 1},
      {"an empty body", 200, "", "ZRSoicalRequestHandler", 1},
      {"an array", 200, "[1, 2]", std::nullopt, 0},
      {"no fields", 200, "{}", std::nullopt, 0},
      {"10 MB", 200, "{\"pad\": \"" + std::string(10 << 20, 'a') + "\"}", "NSURLErrorDomain", -1103},
  };
  for (const Row& row : rows) {
    api->answerRaw(devcloud::SocialApiService::kWeiboUserShowPath, row.status, row.body);
    // Token and user are valid in each row, so only the raw reply can change the outcome.
    Profile profile = profileOf("wb-token&1", "1900000001");
    ASSERT_EQ(profile.calls, 1) << row.what;
    if (!row.domain) {
      ASSERT_NE(profile.item, nullptr) << row.what;
      // Only the "error code 0" body contains "z" in quotes. The array and the empty object must
      // give an empty name, not a missing item.
      EXPECT_EQ(profile.item->nickName(), row.body.find("\"z\"") != std::string::npos ? "z" : "") << row.what;
      EXPECT_EQ(profile.item->avatarURL(), "") << row.what;
      continue;
    }
    EXPECT_EQ(profile.item, nullptr) << row.what;
    ASSERT_TRUE(profile.error) << row.what;
    EXPECT_EQ(profile.error->domain, *row.domain) << row.what;
    EXPECT_EQ(profile.error->code, row.code) << row.what;
  }
  // Without an auth item the hub refuses at once with NO.
  EXPECT_FALSE(
      hub->getUserInfoWithPlatformAuthItemHandler(ZRSocialPlatformWeibo, nullptr, [](const auto&, const auto&) {}));
}

}  // namespace
