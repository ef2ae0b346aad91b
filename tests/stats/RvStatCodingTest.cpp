/*
 * Checks the helpers that turn values into text and back: UTC dates, percent coding, Base64, MD5
 * and JSON. Input that cannot be converted mostly gives no value instead of a partial one; a bad
 * byte in a JSON text is replaced instead. The date test changes the default time zone and
 * language of the process and sets them again at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "stats/RvStatDateUtil.h"
#include "stats/RvStatJSONUtil.h"
#include "stats/RvStatUrlCoder.h"

namespace {

TEST(RvStatDateUtilTest, WritesUtcWhateverTheDevicesZoneAndLanguage) {
  // A zone away from UTC and a language that may use other digits would both show in the text if
  // the formatter followed the device.
  ASSERT_TRUE(base::Calendar::setDefaultTimeZone("America/Los_Angeles"));
  base::Calendar::setDefaultLocale("ar_EG");
  EXPECT_EQ(RvStatDateUtil::stringFromTTL(0), "1970-01-01T00:00:00Z");
  // The fraction is cut, so 0.9 seconds past the half hour still gives 06:30:00.
  EXPECT_EQ(RvStatDateUtil::stringFromTTL(1439361000.9), "2015-08-12T06:30:00Z");
  EXPECT_EQ(RvStatDateUtil::stringFromDate(base::Date{1772409600}), "2026-03-02T00:00:00Z");
  EXPECT_EQ(RvStatDateUtil::stringFromTTL(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
  EXPECT_EQ(RvStatDateUtil::stringFromTTL(std::numeric_limits<double>::infinity()), std::nullopt);
  base::Calendar::setDefaultLocale("en_US");
  ASSERT_TRUE(base::Calendar::setDefaultTimeZone("Asia/Shanghai"));
}

TEST(RvStatUrlCoderTest, UrlCodingEscapesAllButUnreservedAndDecodesStrictly) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  // Reserved characters are escaped too, so the result suits a single query value but not a whole
  // URL. Other characters are escaped byte by byte: the quotation mark has three bytes in UTF-8
  // and gives three escapes.
  const Case cases[] = {
      {"aZ09-._~", "aZ09-._~"},
      {"a b", "a%20b"},
      {":/?#[]@!$&'()*+,;=", "%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D"},
      {"\xE2\x80\x99", "%E2%80%99"},  // the right single quotation mark
      {"\xE4\xB8\xAD", "%E4%B8%AD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RvStatUrlCoder::urlEncode(c.text), c.encoded) << c.text;
    // Two classes offer the same coding and must agree in both directions.
    EXPECT_EQ(RvStatUrlUtil::urlEncode(c.text), c.encoded) << c.text;
    EXPECT_EQ(RvStatUrlCoder::urlDecode(c.encoded), c.text) << c.encoded;
    EXPECT_EQ(RvStatUrlUtil::urlDecode(c.encoded), c.text) << c.encoded;
  }
  EXPECT_EQ(RvStatUrlCoder::urlDecode("a+b"), "a+b") << "a plus is no blank";
  // The first two decode to bytes that are not valid UTF-8: a lead byte with nothing after it, and
  // an overlong form of the slash. The others have escapes with wrong or missing hex digits.
  for (const char* broken : {"%C3", "%C0%AF", "%zz", "100%", "%4"}) {
    EXPECT_EQ(RvStatUrlCoder::urlDecode(broken), std::nullopt) << broken;
  }
}

TEST(RvStatUrlCoderTest, Base64EncodesPaddedAndDecodesLeniently) {
  EXPECT_EQ(RvStatUrlCoder::encodeBase64WithString("fo"), "Zm8=");
  // These two bytes reach the last two characters of the alphabet, which shows that the standard
  // "+" and "/" are used and not the URL variant.
  EXPECT_EQ(RvStatUrlCoder::encodeBase64WithData(std::string("\xfb\xff", 2)), "+/8=");
  EXPECT_EQ(RvStatUrlCoder::encodeBase64WithData(""), std::nullopt);
  EXPECT_EQ(RvStatUrlCoder::encodeBase64WithString(""), std::nullopt);

  struct Case {
    std::string text;
    std::optional<std::string> decoded;
  };
  // Blanks and equals signs are skipped wherever they stand, and missing padding is accepted. One
  // character left over, as in "Z=" or "Zm9vZ=", carries six bits, too few for a byte, so decoding
  // fails. Any other foreign character fails as well. Empty text decodes to empty text, although
  // encoding it gives no value.
  const Case cases[] = {
      {"Zm9v", "foo"},
      {"Zm8=", "fo"},
      {"Zm8", "fo"},
      {" Z\tm\n9\fv\r", "foo"},
      {"Zm=9v", "foo"},
      {"Zg==", "f"},
      {"Z=", std::nullopt},
      {"Z==", std::nullopt},
      {"Zm9vZ=", std::nullopt},
      {"Zm9v*", std::nullopt},
      {"Zm9v\xC3\xA9", std::nullopt},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RvStatUrlCoder::decodeBase64WithString(c.text), c.decoded) << c.text;
}

TEST(RvStatUrlCoderTest, Md5IsUpperCaseHexAndItsShortFormIsTheMiddle) {
  EXPECT_EQ(RvStatUrlCoder::md5String("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(RvStatUrlCoder::md5String16("abc"), "3CD24FB0D6963F7D");
  for (const std::string text : {"a", "rvstat", "\xE4\xB8\xAD\xE6\x96\x87"}) {
    // The short form is characters 9 to 24 of the 32, so it can be derived from the long one.
    EXPECT_EQ(RvStatUrlCoder::md5String16(text), RvStatUrlCoder::md5String(text)->substr(8, 16)) << text;
  }
  // MD5 is defined for empty input, but these helpers give no value for it.
  EXPECT_EQ(RvStatUrlCoder::md5String(""), std::nullopt);
  EXPECT_EQ(RvStatUrlCoder::md5String16(""), std::nullopt);
}

TEST(RvStatJSONUtilTest, WritesCompactJsonKeepingSpacesInsideTexts) {
  EXPECT_EQ(RvStatJSONUtil::tranToJsonWithObject({{"a", "x y"}}), R"({"a":"x y"})");
  EXPECT_EQ(RvStatJSONUtil::tranToJsonWithObject({{"page name", {1, "two\tlines\n"}}}),
            R"({"page name":[1,"two\tlines\n"]})");
  EXPECT_EQ(RvStatJSONUtil::tranToJsonWithObject(base::json::array()), "[]");
  // The byte FF cannot occur in UTF-8. It is replaced by U+FFFD, whose three bytes stand in the
  // expected text, and the rest of the object is still written.
  EXPECT_EQ(RvStatJSONUtil::tranToJsonWithObject({{"bad", std::string("\xff")}}), "{\"bad\":\"\xEF\xBF\xBD\"}");
  for (const base::json& notContainer : {base::json("text"), base::json(1), base::json()}) {
    EXPECT_EQ(RvStatJSONUtil::tranToJsonWithObject(notContainer), std::nullopt) << notContainer.dump();
  }
}

TEST(RvStatJSONUtilTest, ReadsListsAndDictionariesOnly) {
  EXPECT_EQ(RvStatJSONUtil::tranToObjectWithJson(R"({"a":[1,{"b":"c"}]})"), (base::json{{"a", {1, {{"b", "c"}}}}}));
  EXPECT_EQ(RvStatJSONUtil::tranToObjectWithJson("[]"), base::json::array());
  // A lone text or number is valid JSON but not a list or dictionary, so it is refused like broken
  // input. Text after a complete object is refused too.
  for (const char* text : {"", "\"ok\"", "12", "{", "not json", "{\"a\":1}x"}) {
    EXPECT_EQ(RvStatJSONUtil::tranToObjectWithJson(text), std::nullopt) << text;
  }
}

}  // namespace
