/*
 * Checks which requests the WeChat, QQ and Weibo classes hand over, what a compose sheet accepts,
 * and how answer URLs are written and read back. Each SDK is reached through shared() and prepared
 * by registering an app and marking it installed on its recorder. Tables of requests then sit on
 * either side of each limit. The state set on an SDK carries over from one call to the next, so
 * the steps inside a test depend on their order.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/social/ComposeSheet.h"
#include "platform/social/QQSDK.h"
#include "platform/social/WeChatSDK.h"
#include "platform/social/WeiboSDK.h"
#include "platform/social/detail/ResponseUrl.h"

namespace {

using namespace platform::social;

TEST(SocialSdkTest, AnswerUrlsCarryAnyTextAndRefuseWhatIsNotAnAnswer) {
  // The first value holds the characters that separate fields, which must be escaped or the query
  // would split in the wrong place. The é is two bytes in UTF-8 and so gives two escapes, %C3%A9.
  // The empty value must survive as "empty=" and come back as a field.
  const Fields fields{{"code", "a&b=c d/é"}, {"empty", ""}, {"errCode", "-2"}};
  const std::string url = detail::responseUrl("wx01", "oauth", fields);
  EXPECT_EQ(url, "wx01://oauth?code=a%26b%3Dc%20d%2F%C3%A9&empty=&errCode=-2");
  auto parsed = detail::parseResponseUrl(url, "wx01");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->host, "oauth");
  EXPECT_EQ(parsed->fields, fields);
  EXPECT_EQ(detail::integerField(parsed->fields, "errCode"), -2);

  struct Row {
    std::string url;
    bool recognised;
  };
  const Row rows[] = {
      {"WX01://oauth?a=1", true},
      {"wx01://oauth?a", true},
      {std::string(detail::kMaxResponseUrlBytes - 15, 'a').insert(0, "wx01://oauth?a="), true},
      {std::string(detail::kMaxResponseUrlBytes - 14, 'a').insert(0, "wx01://oauth?a="), false},
      {"wx011://oauth?a=1", false},
      {"wx01:oauth?a=1", false},
      {"wx01://?a=1", false},
      {"wx01://oauth?", false},
      {"wx01://oauth?&&", false},
      {"wx01://oauth?=1", false},
      {"wx01://oauth?a=%C0%AF", false},     // an overlong form
      {"wx01://oauth?a=%ED%A0%80", false},  // a surrogate
  };
  for (const Row& row : rows) {
    EXPECT_EQ(detail::parseResponseUrl(row.url, "wx01").has_value(), row.recognised) << row.url.substr(0, 40);
  }
  // The whole text has to be a number: a lone sign, a trailing letter and a leading space all
  // fail. The last one has twenty digits and is too large for 64 bits, so it must give no value
  // rather than a wrapped one.
  for (const char* text : {"", "-", "1x", " 1", "99999999999999999999"}) {
    EXPECT_FALSE(detail::integerField({{"n", text}}, "n")) << text;
  }
}

TEST(SocialSdkTest, WeChatHandsOverOnlyWhatKeepsItsLimits) {
  auto sdk = WeChatSDK::shared();
  sdk->registerApp("wx01", "");
  sdk->recorder().setInstalled(true);
  auto text = [](size_t bytes) {
    return WeChatSDK::SendMessageRequest{std::nullopt, std::string(bytes, 't'), true, 0};
  };
  auto media = [](size_t title, size_t thumb, size_t image) {
    WeChatSDK::MediaMessage message{std::string(title, 't'), "", base::Bytes(thumb),
                                    WeChatSDK::ImageObject{base::Bytes(image)}};
    return WeChatSDK::SendMessageRequest{message, "", false, 1};
  };
  struct Row {
    WeChatSDK::SendMessageRequest request;
    bool handed;
  };
  // Text passes from 1 to 10239 bytes, a title up to 512, a thumbnail up to 32768 and an image
  // from 1 to 10485760. Each refused media row breaks one limit and keeps the others, so the
  // refusal can only come from that one.
  const Row rows[] = {
      {text(1), true},
      {text(10239), true},
      {text(0), false},
      {text(10240), false},
      {media(512, 32768, 1), true},
      {media(513, 0, 1), false},
      {media(0, 32769, 1), false},
      {media(0, 0, 0), false},
      {media(0, 0, 10485760), true},
      {media(0, 0, 10485761), false},
  };
  for (const Row& row : rows) EXPECT_EQ(sdk->sendRequest(row.request), row.handed);
  // Four rows above expect true, so the refused requests must have left nothing in the recorder.
  EXPECT_EQ(sdk->recorder().pending().size(), 4u);
}

TEST(SocialSdkTest, QQJudgesEachSendInItsOrder) {
  auto sdk = QQSDK::shared();
  const QQSDK::SendMessageRequest text{QQSDK::TextObject{"hello"}};
  // The same request is sent again after each change of state, which shows the order of the
  // checks. The missing registration is reported first, although the app is not installed either;
  // makeOAuth registers it, and only then does the missing app show.
  EXPECT_EQ(sdk->sendToQQ(text), QQSDK::kSendAppNotRegistered);
  auto oauth = sdk->makeOAuth("1101", {});
  EXPECT_EQ(sdk->sendToQQ(text), QQSDK::kSendUninstalled);
  sdk->recorder().setInstalled(true);
  struct Row {
    QQSDK::ApiObject object;
    bool toQZone;
    int code;
  };
  const std::string chinese1536 = [] {
    std::string s;
    for (int i = 0; i < 1536; ++i) s += "字";
    return s;
  }();
  // The 1536 characters take three bytes each, 4608 in all, and one letter more is refused. The
  // accepted image row has its image at 5242880 bytes, its thumbnail at 1048576 and its title at
  // 128 together; one more image byte gives -1.
  const Row rows[] = {
      {QQSDK::TextObject{chinese1536}, false, 0},
      {QQSDK::TextObject{chinese1536 + "x"}, false, -1},
      {QQSDK::TextObject{""}, false, 4},
      {QQSDK::TextObject{"hi"}, true, 10000},
      {QQSDK::ImageObject{base::Bytes(1), {}, "", ""}, true, 10001},
      {QQSDK::ImageObject{{}, {}, "", ""}, false, 4},
      {QQSDK::ImageObject{base::Bytes(5 << 20), base::Bytes(1 << 20), std::string(128, 't'), ""}, false, 0},
      {QQSDK::ImageObject{base::Bytes((5 << 20) + 1), {}, "", ""}, false, -1},
      {QQSDK::NewsObject{"", "", "", {}, 3}, true, 5},
      {QQSDK::NewsObject{std::string(513, 'u'), "", "", {}, 3}, true, -1},
  };
  for (const Row& row : rows) {
    const QQSDK::SendMessageRequest request{row.object};
    EXPECT_EQ(row.toQZone ? sdk->sendToQZone(request) : sdk->sendToQQ(request), row.code);
  }
  sdk->recorder().setAccepts(false);
  EXPECT_EQ(sdk->sendToQQ(text), QQSDK::kSendApiNotSupported);
  sdk->setSendResult(7);
  // The recorder still refuses here, so a result set by setSendResult takes precedence over that
  // check.
  EXPECT_EQ(sdk->sendToQQ(text), 7);
  EXPECT_FALSE(oauth->authorize({"get_user_info"}, true));
}

TEST(SocialSdkTest, WeiboCountsChineseCharactersTwice) {
  auto sdk = WeiboSDK::shared();
  sdk->registerApp("2045");
  sdk->recorder().setInstalled(true);
  auto message = [](std::string text) { return WeiboSDK::SendMessageRequest{{std::move(text), {}, {}}, {}, ""}; };
  // 140 characters counted twice make 280, the same total as the 280 plain letters below. Adding
  // one "x" makes 281 and is refused.
  std::string chinese140;
  for (int i = 0; i < 140; ++i) chinese140 += "字";
  EXPECT_TRUE(sdk->sendRequest(message(chinese140)));
  EXPECT_FALSE(sdk->sendRequest(message(chinese140 + "x")));
  EXPECT_TRUE(sdk->sendRequest(message(std::string(280, 'x'))));
  EXPECT_FALSE(sdk->sendRequest(message("")));
}

TEST(SocialSdkTest, TheComposeSheetTakesNothingOnceShownAndOnlyKnownServices) {
  EXPECT_EQ(ComposeSheet::composeViewControllerForServiceType("elsewhere"), nullptr);
  EXPECT_FALSE(ComposeSheet::isAvailableForServiceType(ComposeSheet::kServiceTypeTwitter));
  auto sheet = ComposeSheet::composeViewControllerForServiceType(ComposeSheet::kServiceTypeTwitter);
  EXPECT_TRUE(sheet->setInitialText("hi"));
  EXPECT_FALSE(sheet->addImage(nullptr));
  EXPECT_FALSE(sheet->addURL(""));
  EXPECT_TRUE(sheet->addURL("https://example.com"));
  // Called directly in place of showing the sheet. From here the setters return false and leave
  // the earlier text as it was.
  sheet->viewWillAppear(false);
  EXPECT_FALSE(sheet->setInitialText("later"));
  EXPECT_FALSE(sheet->addURL("https://example.org"));
  EXPECT_EQ(sheet->initialText(), "hi");
  EXPECT_EQ(ComposeSheet::madeSheets(), std::vector<std::shared_ptr<ComposeSheet>>{sheet});
}

}  // namespace
