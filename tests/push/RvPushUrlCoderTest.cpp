/*
 * Checks the URL, base64 and MD5 helpers against fixed expected strings, then the code that builds
 * query strings and form bodies from JSON. The RvPushUrlCoder conversions report input they refuse
 * as an empty optional, so many checks compare with std::nullopt, whereas the query string builder
 * changes its argument in place. The tests share no state and can run in any order.
 */
#include "push/RvPushUrlUtil.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "push/RvPushNetWorkBaseUtils.h"

namespace {

TEST(RvPushUrlCoderTest, UrlEncodingEscapesEverythingButUnreservedCharacters) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  const Case cases[] = {
      {"aZ09-._~", "aZ09-._~"},
      {"a b&c", "a%20b%26c"},
      {":/?#[]@!$&'()*+,;=", "%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D"},
      {"\xE2\x80\x99", "%E2%80%99"},  // the right single quotation mark
      {"\xC3\xA9", "%C3%A9"},
      {"", ""},
  };
  // Each row is checked in both directions, and both encoders must agree on it. Encoding works on
  // bytes, so a character stored as C3 A9 in UTF-8 becomes two escapes.
  for (const Case& c : cases) {
    EXPECT_EQ(RvPushUrlUtil::urlEncode(c.text), c.encoded) << c.text;
    EXPECT_EQ(RvPushUrlCoder::urlEncode(c.text), c.encoded) << c.text;
    EXPECT_EQ(RvPushUrlUtil::urlDecode(c.encoded), c.text) << c.encoded;
  }
}

TEST(RvPushUrlCoderTest, UrlDecodingKeepsPlusAndStrayPercentsAndRefusesBrokenUtf8) {
  // A percent sign counts as an escape only with two hex digits behind it, so the "%2" at the end
  // stays as text.
  EXPECT_EQ(RvPushUrlCoder::urlDecode("a+b%2"), "a+b%2");
  EXPECT_EQ(RvPushUrlCoder::urlDecode("%zz%41"), "%zzA");
  EXPECT_EQ(RvPushUrlCoder::urlDecode("%C3"), std::nullopt) << "a lone lead byte";
  EXPECT_EQ(RvPushUrlCoder::urlDecode("%C0%AF"), std::nullopt) << "an overlong form";
  EXPECT_EQ(RvPushUrlCoder::urlDecode("%ED%A0%80"), std::nullopt) << "a surrogate";
}

TEST(RvPushUrlCoderTest, Base64EncodesStandardPaddedAndNothingForEmptyInput) {
  EXPECT_EQ(RvPushUrlCoder::encodeBase64WithString("f"), "Zg==");
  EXPECT_EQ(RvPushUrlCoder::encodeBase64WithString("fo"), "Zm8=");
  // The bits of FB FF split into 62, 63 and 60, which select "+", "/" and "8" and so pin the
  // standard alphabet rather than the URL-safe one.
  EXPECT_EQ(RvPushUrlCoder::encodeBase64WithData(std::string("\xfb\xff", 2)), "+/8=");
  EXPECT_EQ(RvPushUrlCoder::encodeBase64WithString(""), std::nullopt);
}

TEST(RvPushUrlCoderTest, Base64DecodingIsLenientAboutBlanksAndPadsButNotForeignCharacters) {
  std::string long76(57 * 3, 'x');
  std::string encoded = *RvPushUrlCoder::encodeBase64WithString(long76);
  std::string wrapped;
  // 57 bytes encode to 76 characters, so the 171 bytes give 228 characters, cut here into three
  // lines that each end in CR LF.
  for (size_t i = 0; i < encoded.size(); i += 76) wrapped += encoded.substr(i, 76) + "\r\n";
  EXPECT_EQ(RvPushUrlCoder::decodeBase64WithString(wrapped), long76);

  struct Case {
    std::string text;
    std::optional<std::string> decoded;
  };
  const Case cases[] = {
      {"Zm9v", "foo"},
      {"Zm8=", "fo"},
      {"Zm8", "fo"},         // no padding: complete bytes only
      {"Z m\t9\nv", "foo"},  // blanks skipped
      {"Zm=9v", "foo"},      // a pad after two characters is skipped
      {"Zm9vY", "foo"},      // the bits of an incomplete byte are dropped
      {"Z=", std::nullopt},  // a pad that ends a group after one character
      {"Z==", std::nullopt},
      {"Zm9v*", std::nullopt},
      {"Zm9v\xC3\xA9", std::nullopt},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RvPushUrlCoder::decodeBase64WithString(c.text), c.decoded) << c.text;
}

TEST(RvPushUrlCoderTest, Md5IsUpperCaseHexAndTheShortFormIsItsMiddle) {
  EXPECT_EQ(RvPushUrlCoder::md5String("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(RvPushUrlCoder::md5String16("abc"), "3CD24FB0D6963F7D");
  for (const std::string text : {"a", "push", "\xE4\xB8\xAD"}) {
    // Dropping 8 of the 32 digits at either end leaves the middle 16.
    EXPECT_EQ(RvPushUrlCoder::md5String16(text), RvPushUrlCoder::md5String(text)->substr(8, 16)) << text;
  }
  EXPECT_EQ(RvPushUrlCoder::md5String(""), std::nullopt);
  EXPECT_EQ(RvPushUrlCoder::md5String16(""), std::nullopt);
}

TEST(RvPushUrlCoderTest, UrlParametersJoinWithOneQuestionMarkAndEncodedValues) {
  std::string url = "/v1/client/api/alias/all";
  RvPushNetWorkBaseUtils::appendURLParamInputInfoEncode(url, base::json{{"a", "x y&z"}, {"b", 7}}, true);
  EXPECT_EQ(url, "/v1/client/api/alias/all?a=x%20y%26z&b=7");
  std::string raw = "/p";
  RvPushNetWorkBaseUtils::appendURLParamInputInfoEncode(raw, base::json{{"a", "x y"}}, false);
  EXPECT_EQ(raw, "/p?a=x y");
  // An empty object must not leave a lone question mark behind.
  std::string none = "/p";
  RvPushNetWorkBaseUtils::appendURLParamInputInfoEncode(none, base::json::object(), true);
  EXPECT_EQ(none, "/p");
}

TEST(RvPushUrlCoderTest, FormBodiesLeaveOnlyLettersDigitsDashDotAndUnderscore) {
  // Names are escaped as well as values, and "~" becomes %7E here although urlEncode keeps it.
  EXPECT_EQ(RvPushNetWorkBaseUtils::formBody(base::json{{"a b", "x~y+z"}, {"n", 12}, {"t", "ok-._"}}),
            "a%20b=x%7Ey%2Bz&n=12&t=ok-._");
}

}  // namespace
