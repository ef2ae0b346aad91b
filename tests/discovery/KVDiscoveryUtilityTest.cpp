/*
 * Checks the helpers of KVDiscoveryUtility one by one: the clock and day count, the styled number
 * text, the parsing of share parameters and the decoding of a base64 share icon. Both time tests
 * set the shared virtual clock before they call, because the helpers measure from it. The icon
 * tests build their input in memory and tell the kinds of refusal apart by the text of the
 * captured console.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/Base64.h"
#include "discovery/KVDiscoveryUtility.h"
#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "support/TestSupport.h"
#include "ui/style/KVAppFonts.h"

namespace {

using platform::graphics::Color;
using Items = std::map<std::string, std::string>;

TEST(KVDiscoveryUtilityTest, NowIsWholeSecondsOfThePlatformClock) {
  tarlin::test::virtualClock().setNow(base::Date{1772409600.75});
  // The fraction is dropped, not rounded: rounding 1772409600.75 would give 1772409601.
  EXPECT_EQ(KVDiscoveryUtility::nowDateTime(), 1772409600);
}

// The count is the distance in seconds divided by 86400, cut toward zero, plus one. 36 hours ahead
// is 129600 / 86400 = 1, so 2 days; 10 seconds ago is 0, so still 1; two days and a second ago is
// -2, so -1.
TEST(KVDiscoveryUtilityTest, DaysLeftTruncateTowardZeroPlusOne) {
  const int64_t now = 1772409600;
  tarlin::test::virtualClock().setNow(base::Date{static_cast<double>(now)});
  struct Case {
    int64_t offset;
    int64_t days;
  };
  for (const Case& c : {Case{36 * 3600, 2}, Case{10, 1}, Case{-10, 1}, Case{-36 * 3600, 0}, Case{86400, 2}, Case{0, 1},
                        Case{-86400, 0}, Case{-2 * 86400 - 1, -1}}) {
    EXPECT_EQ(KVDiscoveryUtility::discoveryActivityLastDay(now + c.offset), c.days) << c.offset;
  }
  // Times at the ends of the range do not overflow.
  EXPECT_EQ(KVDiscoveryUtility::discoveryActivityLastDay(INT64_MIN), INT64_MIN / 86400 + 1);
  // The expectation above holds no trace of the clock: INT64_MIN minus now has to stop at
  // INT64_MIN instead of wrapping round to a positive count.
  EXPECT_GT(KVDiscoveryUtility::discoveryActivityLastDay(INT64_MAX), 0);
}

TEST(KVDiscoveryUtilityTest, NumberTextReadsBeginBlankNumberBlankEnd) {
  const Color red{1, 0, 0, 1};
  const Color grey = Color::darkGray();
  const auto text = KVDiscoveryUtility::
      discoveryActivityAttributedStringWithNumberWithNumberColorWithStringColorWithNumberFontWithStringFontWithBeginStringWithEndString(
          5, red, grey, 20, 12, "A", "B");
  EXPECT_EQ(text.string(), "A 5 B");
  const auto& runs = text.runs();
  ASSERT_EQ(runs.size(), 5u);
  // The blank's style is taken from the helper itself and then compared with runs 1 and 3. Its
  // font stays at 14 points although the caller asked for 20 and 12.
  const auto blank = KVDiscoveryUtility::spaceAttributedString().runs().front().attributes;
  EXPECT_EQ(blank.font, KVAppFonts::avenirNextCondensedMediumOfSize(14));
  EXPECT_EQ(blank.foregroundColor, std::nullopt);
  EXPECT_EQ(runs[0].attributes, KVDiscoveryUtility::stringContentAttributesDictionaryWithColorWithFont(grey, 12));
  EXPECT_EQ(runs[1].attributes, blank);
  EXPECT_EQ(runs[2].attributes, KVDiscoveryUtility::colorContentNumberAttributesDictionaryWithColorWithFont(red, 20));
  EXPECT_EQ(runs[2].attributes.font, KVAppFonts::avenirNextCondensedMediumOfSize(20));
  EXPECT_EQ(runs[3].attributes, blank);
  EXPECT_EQ(runs[4].attributes.font, KVAppFonts::systemFontOfSize(12));
  EXPECT_EQ(runs[4].attributes.foregroundColor, grey);
}

TEST(KVDiscoveryUtilityTest, ShareParametersTakeTheFirstKeywordOfEachPart) {
  struct Case {
    const char* text;
    Items items;
  };
  const Case cases[] = {
      {"title=Hi&content=Go&url=a/b?c=1", {{"title", "Hi"}, {"content", "Go"}, {"url", "a/b?c=1"}}},
      {"content=my title", {{"title", "my title"}}},
      {"show_dialog=1&topic=run", {{"showDialog", "1"}, {"topic", "run"}}},
      {"icon=data:image/png;base64,iVBORw0KGgo=", {{"icon", "iVBORw0KGgo="}}},
      {"title=", {{"title", ""}}},
      {"foo=bar", {}},
      {"", {}},
      {"&&title=A&&", {{"title", "A"}}},
      {"title=A&title=B", {{"title", "B"}}},
      {"url=https://x/?url=y&content=a=b=c", {{"url", "https://x/?y"}, {"content", "c"}}},
      {"title=%E4%BD%A0 ", {{"title", "%E4%BD%A0 "}}},
      {"icon", {{"icon", "icon"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(KVDiscoveryUtility::shareItmeFromString(c.text), c.items) << c.text;

  EXPECT_EQ(KVDiscoveryUtility::shareItemSeparatedString("a=b=c"), "c");
  EXPECT_EQ(KVDiscoveryUtility::shareItemSeparatedString("abc"), "abc");
  // Icons are cut at the last comma instead, because base64 padding may end in '=' and a cut there
  // would leave nothing.
  EXPECT_EQ(KVDiscoveryUtility::shareItemSeparatedIconString("a,b,c"), "c");
  EXPECT_EQ(KVDiscoveryUtility::shareItemSeparatedIconString("abc"), "abc");
}

TEST(KVDiscoveryUtilityTest, ALongShareTextParsesWhole) {
  std::string text;
  while (text.size() < 64 * 1024) text += "title=" + std::string(100, 'x') + "&&foo=bar&";
  text += "url=https://a.example/p";
  const Items items = KVDiscoveryUtility::shareItmeFromString(text);
  // The many titles share one key and foo is unknown, so only title and url remain.
  EXPECT_EQ(items.size(), 2u);
  EXPECT_EQ(items.at("url"), "https://a.example/p");
  EXPECT_EQ(items.at("title"), std::string(100, 'x'));
}

TEST(KVDiscoveryUtilityTest, Base64IconsSkipForeignCharacters) {
  auto image = platform::graphics::Image::filled(Color{1, 0, 0, 1}, {3, 2});
  ASSERT_TRUE(image.ok());
  const std::string encoded = base::base64Encode(image.value().pngData().value());
  // Line breaks and stray characters, as pages send them.
  std::string sent;
  // The junk follows characters 0, 7, 14 and so on, which puts it inside the groups of four that
  // base64 decodes together.
  for (size_t i = 0; i < encoded.size(); ++i) sent += encoded.substr(i, 1) + (i % 7 == 0 ? "\r\n*" : "");
  auto decoded = KVDiscoveryUtility::decodeImageFromBase64String(sent);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->pixelWidth(), 3);
  EXPECT_EQ(decoded->pixelHeight(), 2);
  EXPECT_EQ(decoded->pixel(1, 1), (platform::graphics::Rgba{255, 0, 0, 255}));
}

TEST(KVDiscoveryUtilityTest, Base64ThatIsNoPictureOrTooLargeGivesNothing) {
  auto console = platform::Console::capture();
  EXPECT_EQ(KVDiscoveryUtility::decodeImageFromBase64String(base::base64Encode(std::string("not a picture"))), nullptr);
  EXPECT_EQ(KVDiscoveryUtility::decodeImageFromBase64String(""), nullptr);
  EXPECT_EQ(KVDiscoveryUtility::decodeImageFromBase64String("!!!"), nullptr);
  EXPECT_NE(console.text().find("no picture"), std::string::npos);

  // 20 MiB of text is 20971520 characters, and four characters carry three bytes: 15728640, the
  // size named in the refusal.
  const std::string huge(20 * 1024 * 1024, 'A');
  EXPECT_EQ(KVDiscoveryUtility::decodeImageFromBase64String(huge), nullptr);
  EXPECT_NE(console.text().find("refused a share icon of 15728640 bytes"), std::string::npos);
}

}  // namespace
