/*
 * Drives WeChat sign-in, sharing and profile jumps through the hub and checks both ends: the calls
 * recorded by the library object and the events reported to the caller. A typical test starts an
 * operation, inspects the last recorded call, lets the driver play the app's answer and then reads
 * the final state from Reports. The recorder's accept switch and the driver's installed switch
 * produce the failures that need no answer from the app.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "PlatformHandlerFixture.h"
#include "TestPictures.h"
#include "platform/Dispatch.h"
#include "platform/social/WeChatSDK.h"
#include "platform/ui/ViewController.h"
#include "social/ZRWeChatHandler.h"

namespace {

using platform::social::SdkCall;
using platform::social::WeChatSDK;
using social::test::ImageContent;
using social::test::Reports;
using social::test::TextContent;
using social::test::WebPageContent;
using Lines = std::vector<std::string>;

class ZRWeChatHandlerTest : public social::test::PlatformHandlerTest {
 protected:
  void SetUp() override {
    PlatformHandlerTest::SetUp();
    registerPlatform(ZRSocialPlatformWeChat);
  }

  // Answers the hub's immediate result, not the outcome of the share; the outcome arrives in
  // reports through the handler. The controller is null, as these shares are started without a
  // screen.
  bool share(uint64_t scene, uint64_t kind, const std::shared_ptr<ZRSocialShareContentProtocol>& content) {
    return reports.during([&] {
      return hub->shareWithPlatformControllerShareSceneContentTypeProtocolHandler(
          ZRSocialPlatformWeChat, nullptr, scene, kind, content, reports.share());
    });
  }
  // An empty SdkCall stands in when nothing was sent, so a missing call shows up as a failed
  // comparison and no empty optional is dereferenced.
  SdkCall lastSend() const { return sdk->recorder().lastCallOf("sendMessage").value_or(SdkCall{}); }

  // The hub's calls are recorded on this same shared object, which is why they can be read back
  // here.
  std::shared_ptr<WeChatSDK> sdk = WeChatSDK::shared();
  Reports reports;
};

// The app's code decides the ending: 0 succeeds, -2 is a cancellation and carries no error, while
// -4 and -1 fail with an error that keeps the app's code and text.
TEST_F(ZRWeChatHandlerTest, AuthorisationAsksForTheProfileScopeAndEndsOnceByTheAppsCode) {
  struct Row {
    int errCode;
    uint64_t state;
    std::optional<base::Error> error;
  };
  const Row rows[] = {
      {0, ZRSocialEventStateSucceeded, std::nullopt},
      {-2, ZRSocialEventStateCancelled, std::nullopt},
      {-4, ZRSocialEventStateFailed, base::Error{"WeChat Auth Error", -4, "auth denied"}},
      {-1, ZRSocialEventStateFailed, base::Error{"WeChat Auth Error", -1, "auth denied"}},
  };
  auto screen = platform::ui::ViewController::create();
  for (const Row& row : rows) {
    // Each row starts with fresh reports, because the check for one start and one end would
    // otherwise also see the previous row's events.
    reports = {};
    EXPECT_TRUE(reports.during([&] {
      return hub->authWithPlatformAuthModeControllerHandler(ZRSocialPlatformWeChat, ZRAuthModeToken, screen.get(),
                                                            reports.auth());
    }));
    // The state sent here, 1990, is the one the answers below bring back.
    EXPECT_EQ(sdk->recorder().lastCallOf("auth")->line(),
              "auth scope=snsapi_userinfo state=1990 viewController=ViewController");
    const std::string code = row.errCode == 0 ? "CODE-1" : "";
    ASSERT_TRUE(driver.answerWeChat(WeChatSDK::AuthResponse{row.errCode, "auth denied", code, "1990"}));
    // A second copy of the answer finds no block.
    EXPECT_TRUE(driver.openURL(sdk->urlForResponse(WeChatSDK::AuthResponse{0, "", "CODE-2", "1990"})));

    EXPECT_TRUE(reports.startedThenEndedOnce()) << row.errCode;
    EXPECT_EQ(reports.last().state, row.state) << row.errCode;
    EXPECT_EQ(reports.last().error, row.error) << row.errCode;
    EXPECT_EQ(reports.last().platform, ZRSocialPlatformWeChat);
    if (row.state == ZRSocialEventStateSucceeded) {
      ASSERT_NE(reports.last().item, nullptr);
      // The authorisation code travels in thirdToken. No user id is known at this step, so thirdId
      // stays empty, while rawObject is still set.
      EXPECT_EQ(reports.last().item->thirdToken, "CODE-1");
      EXPECT_EQ(reports.last().item->thirdId, "");
      EXPECT_NE(reports.last().item->rawObject, nullptr);
    } else {
      EXPECT_EQ(reports.last().item, nullptr);
    }
  }
}

// A text goes out in the text field with bText=YES and no message object. Images and web pages go
// out as a message with title, description and thumbnail, with bText=NO and an empty text.
TEST_F(ZRWeChatHandlerTest, EachKindBuildsItsMessageForTheChatOrMoments) {
  auto text = std::make_shared<TextContent>();
  auto image = std::make_shared<ImageContent>();
  image->imageData = social::test::photoJpeg(64, 48);
  auto page = std::make_shared<WebPageContent>();
  page->imageData = social::test::photoJpeg(40, 40);
  struct Row {
    uint64_t scene;
    uint64_t kind;
    std::shared_ptr<ZRSocialShareContentProtocol> content;
    std::string line;
  };
  // Both pictures are small enough to be sent unchanged, so the thumbnails have the byte counts of
  // their sources and the image row shows the same number twice.
  const size_t imageSize = image->imageData->size();
  const size_t thumbSize = page->imageData->size();
  const Row rows[] = {
      {0, ZRShareContentTypeText, text, "sendMessage message=(null) text=Ten thousand steps today bText=YES scene=0"},
      {1, ZRShareContentTypeImage, image,
       "sendMessage message.title=My week message.description= message.thumbData=<" + std::to_string(imageSize) +
           " bytes> message.imageData=<" + std::to_string(imageSize) + " bytes> text= bText=NO scene=1"},
      {1, ZRShareContentTypeWebPage, page,
       "sendMessage message.title=Morning run message.description=5 km in 27 minutes message.thumbData=<" +
           std::to_string(thumbSize) + " bytes> message.webpageUrl=https://example.com/run/1 text= bText=NO scene=1"},
      {0, ZRShareContentTypeWebPage, page, ""},
      {7, ZRShareContentTypeWebPage, page, ""},
  };
  for (const Row& row : rows) {
    reports = {};
    EXPECT_TRUE(share(row.scene, row.kind, row.content)) << row.scene << "/" << row.kind;
    // The last two rows leave the line empty, as they are there for the scene: the page's message
    // is already covered by the row before them.
    if (!row.line.empty()) EXPECT_EQ(lastSend().line(), row.line);
    // Moments only for scene 1; every other scene goes to a chat.
    EXPECT_EQ(lastSend().field("scene"), row.scene == 1 ? "1" : "0");
    ASSERT_TRUE(driver.answerWeChat(WeChatSDK::SendMessageResponse{0, ""}));
    EXPECT_TRUE(reports.startedThenEndedOnce());
    // The event carries the scene the caller asked for: 7 is reported as 7 although it was sent as
    // 0.
    EXPECT_EQ(reports.last().scene, row.scene);
    EXPECT_EQ(reports.last().state, ZRSocialEventStateSucceeded);
  }
}

TEST_F(ZRWeChatHandlerTest, TheThumbnailIsSizedFromItsOwnBytesOrElseFromTheImage) {
  auto image = std::make_shared<ImageContent>();
  // A 400 x 200 picture of 40 KB: above the thumbnail's 32 KB, below the image's 1 MB.
  image->imageData = social::test::photoJpeg(400, 200, 40 * 1024);
  EXPECT_TRUE(share(0, ZRShareContentTypeImage, image));
  const SdkCall sent = lastSend();
  // The image has its own, higher limit and goes out byte for byte; the thumbnail alone is made
  // smaller.
  EXPECT_EQ(sent.bytes("message.imageData"), *image->imageData);
  const base::Bytes& thumbnail = sent.bytes("message.thumbData");
  EXPECT_LE(thumbnail.size(), 32768u);
  // The longer side comes down to 180 and the shape is kept: 400 x 200 scaled by 0.45 is 180 x 90.
  EXPECT_EQ(social::test::pixelSize(thumbnail), (std::pair<int, int>{180, 90}));

  // A thumbnail supplied by the content takes precedence over one made from the image, and at 30 x
  // 30 it is sent without being encoded again.
  image->thumbnailData = social::test::photoJpeg(30, 30);
  EXPECT_TRUE(share(0, ZRShareContentTypeImage, image));
  EXPECT_EQ(lastSend().bytes("message.thumbData"), *image->thumbnailData);
}

TEST_F(ZRWeChatHandlerTest, TheAppsShareAnswerDecidesTheFinalState) {
  struct Row {
    int errCode;
    uint64_t state;
    std::optional<base::Error> error;
  };
  const Row rows[] = {
      {0, ZRSocialEventStateSucceeded, std::nullopt},
      {-2, ZRSocialEventStateCancelled, std::nullopt},
      {-3, ZRSocialEventStateFailed, base::Error{"WeChat Share Error", -3, "sent fail"}},
      {-5, ZRSocialEventStateFailed, base::Error{"WeChat Share Error", -5, "sent fail"}},
  };
  for (const Row& row : rows) {
    reports = {};
    EXPECT_TRUE(share(1, ZRShareContentTypeText, std::make_shared<TextContent>()));
    ASSERT_TRUE(driver.answerWeChat(WeChatSDK::SendMessageResponse{row.errCode, "sent fail"}));
    // A success that arrives after the end must not alter the outcome: the row answered with -3
    // stays failed, with its error.
    EXPECT_TRUE(driver.openURL(sdk->urlForResponse(WeChatSDK::SendMessageResponse{0, ""})));
    EXPECT_TRUE(reports.startedThenEndedOnce()) << row.errCode;
    EXPECT_EQ(reports.last().state, row.state) << row.errCode;
    EXPECT_EQ(reports.last().error, row.error) << row.errCode;
  }
  // The app opening the application from a shared message answers nothing.
  reports = {};
  EXPECT_TRUE(share(0, ZRShareContentTypeText, std::make_shared<TextContent>()));
  EXPECT_TRUE(driver.answerWeChat(WeChatSDK::LaunchResponse{"from a chat"}));
  // The start is the one event reported; the launch message must not be mistaken for the end of
  // the share.
  EXPECT_EQ(reports.states(), std::vector<uint64_t>{0});
}

// These shares fail without an answer from the app. The hub call answers false, yet the caller
// still gets a start and a failed end with code -1. The message names the content type and kind
// when they do not fit together, has its own text for an image without bytes, and is the general
// list of conditions otherwise.
TEST_F(ZRWeChatHandlerTest, SharesThatCannotStartFailAfterTheCallWithTheirReason) {
  const std::string conditions = ZRWeChatHandler::kShareConditions;
  auto imageless = std::make_shared<ImageContent>();
  auto emptyText = std::make_shared<TextContent>();
  emptyText->text = "";
  auto undecodable = std::make_shared<ImageContent>();
  undecodable->imageData = base::Bytes(2 * 1024 * 1024, 0x5A);  // 2 MB that are no picture
  auto smallUndecodable = std::make_shared<ImageContent>();
  smallUndecodable->imageData = base::Bytes(100, 0x5A);  // under every limit, still no picture
  auto declaredHuge = std::make_shared<ImageContent>();
  // 65500 x 65500 is about 4.29 billion pixels, some 17 GB at four bytes each. A few bytes of file
  // can thus ask for a huge allocation, so the declared size matters as well as the byte count.
  declaredHuge->imageData = social::test::pngDeclaring(65500, 65500);
  struct Row {
    const char* what;
    uint64_t kind;
    std::shared_ptr<ZRSocialShareContentProtocol> content;
    bool refuse;
    bool installed;
    base::Error error;
  };
  const Row rows[] = {
      {"a web page shared as an image",
       ZRShareContentTypeImage,
       std::make_shared<WebPageContent>(),
       false,
       true,
       {"WeChat Local Share Error", -1, "share format error:WebPageContent shareType:1"}},
      {"kind 2 of a text",
       ZRShareContentTypeWebPage,
       std::make_shared<TextContent>(),
       false,
       true,
       {"WeChat Local Share Error", -1, "share format error:TextContent shareType:2"}},
      {"the library refuses",
       ZRShareContentTypeText,
       std::make_shared<TextContent>(),
       true,
       true,
       {"WeChat Local Share Error", -1, conditions}},
      {"WeChat is missing",
       ZRShareContentTypeText,
       std::make_shared<TextContent>(),
       false,
       false,
       {"WeChat Local Share Error", -1, conditions}},
      {"an empty text", ZRShareContentTypeText, emptyText, false, true, {"WeChat Local Share Error", -1, conditions}},
      {"an undecodable image",
       ZRShareContentTypeImage,
       undecodable,
       false,
       true,
       {"WeChat Local Share Error", -1, conditions}},
      {"a few bytes that are no picture",
       ZRShareContentTypeImage,
       smallUndecodable,
       false,
       true,
       {"WeChat Local Share Error", -1, conditions}},
      {"a small PNG declaring 65500 x 65500",
       ZRShareContentTypeImage,
       declaredHuge,
       false,
       true,
       {"WeChat Local Share Error", -1, conditions}},
      {"an image without bytes",
       ZRShareContentTypeImage,
       imageless,
       false,
       true,
       {"WeChat Local Share Error", -1, "微信分享图片必须使用本地图片"}},
  };
  for (const Row& row : rows) {
    reports = {};
    // Both switches are set in every row, so a refusal or a missing app does not carry over into
    // the next one.
    sdk->recorder().setAccepts(!row.refuse);
    driver.setInstalled(ZRSocialPlatformWeChat, row.installed);
    EXPECT_FALSE(share(0, row.kind, row.content)) << row.what;
    // The failure is reported after the share call has returned, so the queue has to run before
    // the reports are read.
    platform::runUntilIdle();
    EXPECT_TRUE(reports.startedThenEndedOnce()) << row.what;
    EXPECT_EQ(reports.last().state, ZRSocialEventStateFailed) << row.what;
    EXPECT_EQ(reports.last().error, row.error) << row.what;
    // A share that did not start must leave nothing waiting for the app's answer.
    EXPECT_TRUE(sdk->recorder().pending().empty()) << row.what;
  }
  // The whole table logs this line once, for the image without bytes; the other failures reach the
  // caller without it.
  const Lines lines = console.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "微信分享图片必须使用本地图片"), 1);
}

// Link-up takes no handler, so its return value and a console line are how a failure shows.
// Nothing stays pending after a jump, as no answer is expected.
TEST_F(ZRWeChatHandlerTest, LinkUpOpensTheOfficialAccountAndSaysWhenItCannot) {
  auto item = ZRLinkupItem::initWithUserNameExtMsgType("gh_0123456789ab", "ticket-1", 1);
  EXPECT_TRUE(hub->linkupWithPlatformItem(ZRSocialPlatformWeChat, item));
  EXPECT_EQ(sdk->recorder().lastCallOf("jumpToProfile")->line(),
            "jumpToProfile username=gh_0123456789ab extMsg=ticket-1 profileType=1");
  EXPECT_TRUE(sdk->recorder().pending().empty());

  sdk->recorder().setAccepts(false);
  EXPECT_FALSE(hub->linkupWithPlatformItem(ZRSocialPlatformWeChat, item));
  // The comparison covers the whole console, so it also shows that the accepted jump before it
  // logged nothing.
  EXPECT_EQ(console.lines(), Lines{"WeChat: the jump to the profile of gh_0123456789ab failed"});
}

TEST_F(ZRWeChatHandlerTest, RegistrationGivesTheLibraryTheIdAndDescription) {
  // The platform is registered in SetUp, which makes this the first recorded call.
  EXPECT_EQ(sdk->recorder().calls().front().line(), "register appId=wx0123456789abcdef description=tarlin");
  EXPECT_TRUE(ZRWeChatHandler::isInstalled());
  // The installed state is read when asked for and not remembered from registration: it changes
  // here and the next query follows.
  driver.setInstalled(ZRSocialPlatformWeChat, false);
  EXPECT_FALSE(social::ZRSocialShareHandler::isInstalledPlatform(ZRSocialPlatformWeChat));
}

}  // namespace
