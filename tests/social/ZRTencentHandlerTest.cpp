/*
 * Drives QQ sign-in, sharing and profile loading through the hub and checks what the handler
 * reports back. A request is made inside reports.during, the driver or a URL then plays the QQ
 * app's answer, and the collected reports show the start and the single end. The sharing tests
 * also read the recorder of the shared QQSDK to see what was sent. The profile fixture adds a
 * local cloud that stands in for the open API, and its requests need an auth item from a sign-in
 * made earlier in the same test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PlatformHandlerFixture.h"
#include "devcloud/DevCloud.h"
#include "devcloud/SocialApiService.h"
#include "platform/Dispatch.h"
#include "platform/social/QQSDK.h"
#include "social/ApiHosts.h"
#include "social/ZRTencentHandler.h"
#include "social/ZRUserInfoItem.h"

namespace {

using platform::social::QQSDK;
using platform::social::SdkCall;
using social::test::ImageContent;
using social::test::Reports;
using social::test::TextContent;
using social::test::WebPageContent;
using Login = QQSDK::LoginAnswer;

constexpr const char* kToken = "qq-token-1";
constexpr const char* kOpenId = "OPENID0001";

class ZRTencentHandlerTest : public social::test::PlatformHandlerTest {
 protected:
  // Registration needs the hub of the base fixture, and the requests below are addressed to the
  // platform registered here.
  void SetUp() override {
    PlatformHandlerTest::SetUp();
    registerPlatform(ZRSocialPlatformQQ);
  }

  // Returns the hub's immediate answer, which says that the sign-in was started and not how it
  // ended: it is true even when the login later fails or finds no network.
  bool authorise() {
    return reports.during([&] {
      return hub->authWithPlatformAuthModeControllerHandler(ZRSocialPlatformQQ, ZRAuthModeToken, nullptr,
                                                            reports.auth());
    });
  }
  // A finished sign-in's auth item.
  std::shared_ptr<ZRAuthItem> signIn() {
    // Earlier reports are discarded, so last() can belong to this sign-in alone. A test that still
    // needs its old reports must read them before calling signIn().
    reports = {};
    EXPECT_TRUE(authorise());
    EXPECT_TRUE(driver.answerQQLogin(Login::loggedIn(kToken, kOpenId, 7776000)));
    return reports.entries.empty() ? nullptr : reports.last().item;
  }
  // Unlike signIn(), this leaves the earlier reports in place, so a test that counts them clears
  // them first. In the tests below scene 2 goes to QQ friends and scene 3 to QZone.
  bool share(uint64_t scene, uint64_t kind, const std::shared_ptr<ZRSocialShareContentProtocol>& content) {
    return reports.during([&] {
      return hub->shareWithPlatformControllerShareSceneContentTypeProtocolHandler(ZRSocialPlatformQQ, nullptr, scene,
                                                                                  kind, content, reports.share());
    });
  }
  // An empty call takes the place of a missing one, so a share that sent nothing shows up as
  // failed comparisons and not as access to an empty optional.
  SdkCall lastSend() const { return sdk->recorder().lastCallOf("sendMessage").value_or(SdkCall{}); }

  std::shared_ptr<QQSDK> sdk = QQSDK::shared();
  Reports reports;
};

TEST_F(ZRTencentHandlerTest, AuthorisationAsksForTheThirteenPermissionsInTheAppOrTheBrowser) {
  struct Row {
    bool installed;
    bool singleSignOn;
    const char* inSafari;
  };
  // The sign-in stays in the app only if QQ is installed and also supports single sign-on; if
  // either is lacking, it moves to the browser.
  const Row rows[] = {{true, true, "NO"}, {true, false, "YES"}, {false, true, "YES"}, {false, false, "YES"}};
  for (const Row& row : rows) {
    driver.setInstalled(ZRSocialPlatformQQ, row.installed);
    sdk->setSupportsSingleSignOn(row.singleSignOn);
    reports = {};
    EXPECT_TRUE(authorise());
    EXPECT_EQ(sdk->recorder().lastCallOf("authorize")->line(),
              std::string("authorize permissions=add_topic,add_one_blog,add_album,upload_pic,list_album,add_share,"
                          "check_page_fans,get_info,get_other_info,get_vip_info,get_vip_rich_info,get_user_info,"
                          "get_simple_userinfo inSafari=") +
                  row.inSafari);
    // Ends this row's sign-in before the next row starts another.
    EXPECT_TRUE(driver.answerQQLogin(Login::cancelled()));
  }
}

TEST_F(ZRTencentHandlerTest, EachLoginOutcomeEndsTheAuthorisationOnce) {
  struct Row {
    const char* what;
    // The empty case has its own driver call, because a missing network is not one of the
    // LoginAnswer values.
    std::optional<Login> answer;  // none: no network
    uint64_t state;
    std::optional<base::Error> error;
  };
  const Row rows[] = {
      {"logged in", Login::loggedIn(kToken, kOpenId, 60), ZRSocialEventStateSucceeded, std::nullopt},
      {"cancelled", Login::cancelled(), ZRSocialEventStateCancelled, std::nullopt},
      {"failed", Login::failed(), ZRSocialEventStateFailed, base::Error{"tencent login Error", -1, "登录失败"}},
      {"no network", std::nullopt, ZRSocialEventStateFailed, base::Error{"tencent login Error", -1, "网络出错了"}},
  };
  for (const Row& row : rows) {
    reports = {};
    EXPECT_TRUE(authorise()) << row.what;
    if (row.answer) {
      ASSERT_TRUE(driver.answerQQLogin(*row.answer)) << row.what;
      // A second answer arrives after the sign-in has ended. The URL is still accepted, but it
      // must not add a report, which startedThenEndedOnce() checks below.
      EXPECT_TRUE(driver.openURL(sdk->urlForLogin(Login::loggedIn("late", "late", 60)))) << row.what;
    } else {
      ASSERT_TRUE(driver.answerQQLoginWithoutNetwork());
    }
    EXPECT_TRUE(reports.startedThenEndedOnce()) << row.what;
    EXPECT_EQ(reports.last().state, row.state) << row.what;
    EXPECT_EQ(reports.last().error, row.error) << row.what;
  }
  // The rows above end without a network, so a fresh sign-in supplies the item whose contents are
  // checked.
  std::shared_ptr<ZRAuthItem> item = signIn();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->thirdToken, kToken);
  EXPECT_EQ(item->thirdId, kOpenId);
  auto handler = std::dynamic_pointer_cast<ZRTencentHandler>(hub->handlerWithPlatForm(ZRSocialPlatformQQ));
  // The item carries the handler's own authorisation object, not a copy. Profile requests depend
  // on this identity: an item with another object is turned away.
  EXPECT_EQ(item->rawObject, handler->tencentOAuth());
  EXPECT_EQ(handler->tencentOAuth()->appId(), social::test::kQQAppId);
}

TEST_F(ZRTencentHandlerTest, EverySendResultCodeIsReported) {
  struct Row {
    int code;
    std::optional<base::Error> error;  // none: handed over, no report yet
  };
  const std::string params =
      "请检查分享格式是否满足如下条件(如果有内容的话):\n1、文本分享\n(1)文本长度不能超过1536个字符\n2、"
      "多媒体分享\n(1)标题长度不能超过128个字符(2)描述内容长度不能超过512个字符(3)缩略图数据大小不能"
      "超过1M(4)图片真实数据内容大小不能超过5M(5)网页的url地址长度不能超过512个字符";
  // Codes 2 and 8 share one error, so 8 is reported as 2. Codes without a text of their own, such
  // as 7 and 42, keep their number and get the general message. The two QZone codes also change
  // the error's domain.
  const Row rows[] = {
      {0, std::nullopt},
      {1, base::Error{"QQ Share Error", 1, "QQ客户端未安装"}},
      {2, base::Error{"QQ Share Error", 2, "QQ不支持的API"}},
      {8, base::Error{"QQ Share Error", 2, "QQ不支持的API"}},
      {3, base::Error{"QQ Share Error", 3, "分享类型不合法"}},
      {4, base::Error{"QQ Share Error", 4, "分享内容为NULL"}},
      {5, base::Error{"QQ Share Error", 5, "分享内容不合法"}},
      {6, base::Error{"QQ Share Error", 6, "应用未注册"}},
      {10000, base::Error{"QZone Share Error", 10000, "qzone分享不支持text类型分享"}},
      {10001, base::Error{"QZone Share Error", 10001, "qzone分享不支持image类型分享"}},
      {-1, base::Error{"QQ Share Error", -1, params}},
      {7, base::Error{"QQ Share Error", 7, "QQ分享失败"}},
      {42, base::Error{"QQ Share Error", 42, "QQ分享失败"}},
  };
  for (const Row& row : rows) {
    reports = {};
    sdk->setSendResult(row.code);
    // The hub answers true for code 0 alone; with the other codes the caller learns of the failure
    // twice, from this result and from the report.
    EXPECT_EQ(share(2, ZRShareContentTypeText, std::make_shared<TextContent>()), row.code == 0) << row.code;
    // Lets queued work finish, so that the reports are complete when they are read.
    platform::runUntilIdle();
    if (!row.error) {
      // Code 0 means that the QQ app has taken the message over. The share is still open, so just
      // the start state 0 is there until the app answers.
      EXPECT_EQ(reports.states(), std::vector<uint64_t>{0});
      continue;
    }
    EXPECT_TRUE(reports.startedThenEndedOnce()) << row.code;
    EXPECT_EQ(reports.last().state, ZRSocialEventStateFailed) << row.code;
    EXPECT_EQ(reports.last().error, row.error) << row.code;
  }
}

TEST_F(ZRTencentHandlerTest, ImagesGoToQZoneAsNewsAndToFriendsAsImages) {
  auto image = std::make_shared<ImageContent>();
  // The picture is twice as wide as high, which makes the scaling visible: 400 shrinks to 180, a
  // factor of 0.45, and 200 therefore to 90.
  image->imageData = social::test::photoJpeg(400, 200, 40 * 1024);
  EXPECT_TRUE(share(3, ZRShareContentTypeImage, image));
  SdkCall sent = lastSend();
  EXPECT_EQ(sent.field("to"), "QZone");
  EXPECT_EQ(sent.field("object"), "news");
  EXPECT_EQ(sent.field("url"), "https://example.com/week");
  EXPECT_EQ(sent.field("targetType"), "3");
  // The preview is sized as a thumbnail, whatever the larger limit passed.
  EXPECT_EQ(social::test::pixelSize(sent.bytes("previewImageData")), (std::pair<int, int>{180, 90}));

  // The same content sent to friends is an image object with its original bytes; for QZone it had
  // to become a news object with a link.
  EXPECT_TRUE(share(2, ZRShareContentTypeImage, image));
  sent = lastSend();
  EXPECT_EQ(sent.field("to"), "QQ");
  EXPECT_EQ(sent.field("object"), "image");
  EXPECT_EQ(sent.bytes("data"), *image->imageData);
  EXPECT_EQ(sent.field("title"), "My week");

  auto page = std::make_shared<WebPageContent>();
  // A page is sent as news to friends too. This one has no picture, hence the preview of 0 bytes,
  // and it is sent all the same.
  EXPECT_TRUE(share(2, ZRShareContentTypeWebPage, page));
  EXPECT_EQ(lastSend().line(),
            "sendMessage to=QQ object=news url=https://example.com/run/1 title=Morning run description=5 km in 27 "
            "minutes previewImageData=<0 bytes> targetType=3");

  // What the library itself refuses: a text to QZone, an empty text.
  reports = {};
  // The send result is left at its default here, so the refusal comes from the library's own check
  // of the content.
  EXPECT_FALSE(share(3, ZRShareContentTypeText, std::make_shared<TextContent>()));
  platform::runUntilIdle();
  EXPECT_EQ(reports.last().error, (base::Error{"QZone Share Error", 10000, "qzone分享不支持text类型分享"}));
  auto empty = std::make_shared<TextContent>();
  empty->text = "";
  reports = {};
  EXPECT_FALSE(share(2, ZRShareContentTypeText, empty));
  platform::runUntilIdle();
  // An empty text gives the same code as missing content in the table above.
  EXPECT_EQ(reports.last().error->code, 4);
}

TEST_F(ZRTencentHandlerTest, TheAppsShareAnswerDecidesTheFinalState) {
  struct Row {
    const char* result;
    uint64_t state;
    std::optional<base::Error> error;
  };
  // The answer's result is text that has to be read as a number. "-4" is the user's cancel and
  // carries no error, "-5" keeps its number, and "oops", which is no number, becomes -1. The app's
  // description turns into the message only on failure.
  const Row rows[] = {
      {"0", ZRSocialEventStateSucceeded, std::nullopt},
      {"-4", ZRSocialEventStateCancelled, std::nullopt},
      {"-5", ZRSocialEventStateFailed, base::Error{"QQ Share Error", -5, "no rights"}},
      {"oops", ZRSocialEventStateFailed, base::Error{"QQ Share Error", -1, "no rights"}},
  };
  for (const Row& row : rows) {
    reports = {};
    EXPECT_TRUE(share(2, ZRShareContentTypeText, std::make_shared<TextContent>()));
    ASSERT_TRUE(driver.answerQQShare({row.result, "no rights"})) << row.result;
    // The share is already over, so this success must be taken without changing or repeating the
    // end, even after a cancel or a failure.
    EXPECT_TRUE(driver.openURL(sdk->urlForResponse({"0", ""})));
    EXPECT_TRUE(reports.startedThenEndedOnce()) << row.result;
    EXPECT_EQ(reports.last().state, row.state) << row.result;
    EXPECT_EQ(reports.last().error, row.error) << row.result;
  }
  // A request of the QQ app's own is taken and answers nothing.
  reports = {};
  EXPECT_TRUE(share(2, ZRShareContentTypeText, std::make_shared<TextContent>()));
  EXPECT_TRUE(driver.openURL(sdk->urlForAppRequest({"showMessage"})));
  // The share still waits for its answer: the app's request must not be mistaken for one.
  EXPECT_EQ(reports.states(), std::vector<uint64_t>{0});
}

TEST_F(ZRTencentHandlerTest, ContentOfTheWrongKindFailsWithItsClassName) {
  EXPECT_FALSE(share(2, ZRShareContentTypeImage, std::make_shared<TextContent>()));
  platform::runUntilIdle();
  EXPECT_TRUE(reports.startedThenEndedOnce());
  // The domain differs from that of the SDK's send results, which tells a mismatch found by the
  // handler from a refusal by QQ. The number at the end is the requested content type.
  EXPECT_EQ(reports.last().error,
            (base::Error{"QQ Local Share Error", -1, "share format error:TextContent shareType:1"}));
}

// The profile comes from the development cloud's QQ open API.
class ZRTencentProfileTest : public ZRTencentHandlerTest {
 protected:
  // The order matters: the service is installed on the cloud, the cloud is started, and its base
  // URL is then handed to the handlers as API host. A failed start ends SetUp before that URL is
  // used.
  void SetUp() override {
    ZRTencentHandlerTest::SetUp();
    api = devcloud::SocialApiService::install(cloud);
    ASSERT_TRUE(cloud.start().ok());
    social::setApiHosts({cloud.baseUrl(), cloud.baseUrl()});
    // The cloud knows this token, app ID and open ID together; a sign-in with another token is
    // refused. Two avatar addresses are given so that the choice between them can be seen.
    api->setQQUser(kToken, social::test::kQQAppId, kOpenId,
                   {{"nickname", "小明"},
                    {"gender", "女"},
                    {"figureurl_qq_1", "https://q.example/40"},
                    {"figureurl_qq_2", "https://q.example/100"}});
  }

  // The count tells a handler that was not called from one called with nothing, and catches a
  // second call.
  struct Profile {
    std::shared_ptr<ZRUserInfoItem> item;
    std::optional<base::Error> error;
    int calls = 0;
  };
  // The hub's immediate answer is passed out through the optional pointer, while the result comes
  // through the handler. That handler writes into a local variable by reference, so the queue has
  // to be drained before the return.
  Profile profileOf(const std::shared_ptr<ZRAuthItem>& item, bool* answer = nullptr) {
    Profile profile;
    const bool started = hub->getUserInfoWithPlatformAuthItemHandler(
        ZRSocialPlatformQQ, item,
        [&profile](const std::shared_ptr<ZRUserInfoItem>& got, const std::optional<base::Error>& error) {
          profile.item = got;
          profile.error = error;
          ++profile.calls;
        });
    if (answer) *answer = started;
    platform::runUntilIdle();
    return profile;
  }

  devcloud::DevCloud cloud;
  std::shared_ptr<devcloud::SocialApiService> api;
};

TEST_F(ZRTencentProfileTest, TheProfileComesFromTheOpenApiWithTheSignInsCredentials) {
  std::shared_ptr<ZRAuthItem> item = signIn();
  bool started = false;
  Profile profile = profileOf(item, &started);
  EXPECT_TRUE(started);
  ASSERT_EQ(profile.calls, 1);
  ASSERT_NE(profile.item, nullptr) << profile.error->toString();
  EXPECT_EQ(profile.item->platform(), ZRSocialPlatformQQ);
  EXPECT_EQ(profile.item->nickName(), "小明");
  EXPECT_EQ(profile.item->genderType(), ZRUserInfoItem::GenderFemale);
  // The address from figureurl_qq_2 is taken over the one from figureurl_qq_1.
  EXPECT_EQ(profile.item->avatarURL(), "https://q.example/100");
  auto request = cloud.lastRequest(devcloud::SocialApiService::kQQUserInfoPath);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "GET");
  // The token and open ID come from the auth item, and the consumer key is the app ID that QQ was
  // registered with.
  EXPECT_EQ(request->query,
            (devcloud::Fields{
                {"access_token", kToken}, {"oauth_consumer_key", social::test::kQQAppId}, {"openid", kOpenId}}));
}

TEST_F(ZRTencentProfileTest, RefusedAndUnreadableRepliesGiveAnError) {
  std::shared_ptr<ZRAuthItem> item = signIn();
  struct Row {
    const char* what;
    int status;
    std::string body;
    long code;
    std::string description;  // a part of it
  };
  // "ret" may be a number or a number written as text, and a nonzero one is passed on as the error
  // code. Replies from which no such number can be read share kApiRetFailed and differ in their
  // description. The last body is well-formed with "ret" 0, but its 10 << 20 = 10485760 letters of
  // padding make the request itself fail.
  const Row rows[] = {
      {"an error", 200, R"({"ret": 100030, "msg": "no rights"})", 100030, "no rights"},
      {"\"ret\" as a text", 200, R"({"ret": "100031", "msg": "text code"})", 100031, "text code"},
      {"\"ret\" that is no number", 200, R"({"ret": "abc", "msg": "?"})", QQSDK::kApiRetFailed, "no integer \"ret\""},
      {"no \"ret\"", 200, R"({"nickname": "x"})", QQSDK::kApiRetFailed, "no integer \"ret\""},
      {"not JSON", 502, "<html>bad gateway</html>", QQSDK::kApiRetFailed, "(HTTP 502) is not JSON"},
      {"an array", 200, "[0, 1]", QQSDK::kApiRetFailed, "not a JSON object"},
      {"an empty body", 200, "", QQSDK::kApiRetFailed, "is not JSON"},
      {"10 MB", 200, "{\"ret\": 0, \"pad\": \"" + std::string(10 << 20, 'a') + "\"}", QQSDK::kApiRetFailed,
       "the request failed"},
  };
  for (const Row& row : rows) {
    api->answerRaw(devcloud::SocialApiService::kQQUserInfoPath, row.status, row.body);
    Profile profile = profileOf(item);
    ASSERT_EQ(profile.calls, 1) << row.what;
    EXPECT_EQ(profile.item, nullptr) << row.what;
    ASSERT_TRUE(profile.error) << row.what;
    EXPECT_EQ(profile.error->domain, "GET USer info Error") << row.what;
    EXPECT_EQ(profile.error->code, row.code) << row.what;
    // Compares a part of the message, since the table gives just the telling words.
    EXPECT_NE(profile.error->message.find(row.description), std::string::npos)
        << row.what << ": " << profile.error->message;
  }
  // A reply without the profile's fields gives an item with empty ones.
  api->answerRaw(devcloud::SocialApiService::kQQUserInfoPath, 200, R"({"ret": "0", "nickname": 7})");
  // The text "0" counts as success like the number. The nickname 7 is not text and is dropped, not
  // turned into "7".
  Profile bare = profileOf(item);
  ASSERT_NE(bare.item, nullptr);
  EXPECT_EQ(bare.item->nickName(), "");
  EXPECT_EQ(bare.item->genderType(), ZRUserInfoItem::GenderUnknown);
  EXPECT_EQ(bare.item->avatarURL(), "");
}

TEST_F(ZRTencentProfileTest, TheCloudRefusesATokenItDoesNotKnow) {
  reports = {};
  EXPECT_TRUE(authorise());
  // The sign-in itself succeeds, as the SDK does not ask the cloud about the token. The refusal
  // comes with the profile request, and its code and message reach the caller unchanged.
  EXPECT_TRUE(driver.answerQQLogin(Login::loggedIn("stale-token", kOpenId, 60)));
  Profile profile = profileOf(reports.last().item);
  ASSERT_TRUE(profile.error);
  EXPECT_EQ(*profile.error, (base::Error{"GET USer info Error", 100016, "access token check failed"}));
}

TEST_F(ZRTencentProfileTest, ARequestWithoutABlockOrWithAnotherSignInsItemSendsNothing) {
  std::shared_ptr<ZRAuthItem> item = signIn();
  EXPECT_FALSE(hub->getUserInfoWithPlatformAuthItemHandler(ZRSocialPlatformQQ, item, nullptr));
  // Token and open ID are the right ones; just the raw object is foreign. The refusal therefore
  // rests on that object and not on the credentials.
  auto foreign = std::make_shared<ZRAuthItem>(kToken, kOpenId, std::make_shared<int>(1));
  // Starts as true so that the false below must have come from the hub.
  bool started = true;
  Profile profile = profileOf(foreign, &started);
  EXPECT_FALSE(started);
  EXPECT_EQ(profile.calls, 0);
  // Holds for the whole test, so the sign-in sent nothing to the cloud either.
  EXPECT_TRUE(cloud.requests().empty());
  EXPECT_EQ(console.lines().back(), "ZRTencentHandler: the auth item is not of this handler's QQ authorisation");
}

}  // namespace
