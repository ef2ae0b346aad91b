/*
 * Checks the string helpers: query parsing, cutting between markers, searching, case and Unicode
 * handling, blank tests, JSON, digests, tag removal and trimming to a width. Many cases mix
 * one-byte and multi-byte characters, because the helpers must work on whole characters although
 * std::string holds UTF-8 bytes. Several tests fix what an empty string means, which differs from
 * helper to helper.
 */
#include "foundation/NSStringYSKit.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using S = NSStringYSKit;

TEST(NSStringYSKitTest, ParametersFromAQueryText) {
  // "b=" has an empty value and "=5" an empty name, and both are left out.
  auto p = S::ys_parametersFromURLString("a=1&b=&c=x%20y&=5");
  EXPECT_EQ(p, (std::map<std::string, std::string>{{"a", "1"}, {"c", "x y"}}));
  // The later k wins, the value of m ends at its second equals sign, and bad and solo vanish for
  // want of a decodable value or an equals sign. Names are not decoded, and a plus in a value
  // stays a plus.
  p = S::ys_parametersFromURLString("k=1&k=2&m=a=b&bad=%zz&solo&n%20k=v+w");
  EXPECT_EQ(p, (std::map<std::string, std::string>{{"k", "2"}, {"m", "a"}, {"n%20k", "v+w"}}));
  EXPECT_TRUE(S::ys_parametersFromURLString("").empty());
}

TEST(NSStringYSKitTest, URLDecodingReallyDecodes) {
  // The bare plus survives, unlike in NSStringURLCoder, where it becomes a space.
  EXPECT_EQ(S::ys_URLDecodedString("x%20y%2B%E6%B1%89+z"), "x y+汉+z");
  EXPECT_FALSE(S::ys_URLDecodedString("50%").has_value());
  EXPECT_EQ(S::ys_URLDecodedString(S::ys_URLEncodedString("a b/c?d")), "a b/c?d");
}

TEST(NSStringYSKitTest, SubstringsBetweenMarkers) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    bool fromEnd;
    const char* want;
  };
  // Searching from the end picks the last marker: "a[1]b[2]c" gives 2 instead of 1. An empty start
  // marker means the beginning of the text.
  const Case cases[] = {
      {"k=[v]", "[", "]", false, "v"}, {"k=[v]", "<", "]", false, "k=[v"},  // start not found: from index 0
      {"k=[v]", "[", "", false, "v]"},                                      // empty end marker: to the end
      {"k=[v]", "", "=", false, "k"},  {"a[1]b[2]c", "[", "]", false, "1"}, {"a[1]b[2]c", "[", "]", true, "2"},
      {"a/b/c", "/", "", true, "c"},   {"a/b/c", "", "/", true, "a/b"},     {"", "[", "]", false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(S::ys_substringBetweenStringAndStringSearchFromEnd(c.text, c.from, c.to, c.fromEnd), c.want)
        << c.text << " " << c.from << " " << c.to;
  }
  EXPECT_EQ(S::ys_substringFromString("key: value", ": "), "value");
  EXPECT_EQ(S::ys_substringToString("key: value", ":"), "key");
  EXPECT_EQ(S::ys_substringBetweenStringAndString("<a>", "<", ">"), "a");
  EXPECT_EQ(S::ys_substringFromStringSearchFromEnd("x.y.z", ".", true), "z");
  EXPECT_EQ(S::ys_substringToStringSearchFromEnd("x.y.z", ".", true), "x.y");
}

TEST(NSStringYSKitTest, CountsRepeatsAndRemovals) {
  // Matches do not overlap: "aaaa" holds "aa" at 0 and 2, while the one at 1 is not counted.
  EXPECT_EQ(S::ys_numberOfOccurrencesOfString("aaaa", "aa"), 2u);
  EXPECT_EQ(S::ys_numberOfOccurrencesOfString("abc", ""), 0u);
  EXPECT_EQ(S::ys_numberOfOccurrencesOfString("汉a汉", "汉"), 2u);
  // Zero repeats give no value, not an empty string.
  EXPECT_FALSE(S::ys_stringRepeated("ab", 0).has_value());
  EXPECT_EQ(S::ys_stringRepeated("ab", 1), "ab");
  EXPECT_EQ(S::ys_stringRepeated("ab", 3), "ababab");
  // The second argument is a set of whole characters, so the hyphen has no range meaning and the
  // three bytes of 汉 go together.
  EXPECT_EQ(S::ys_stringByRemovingCharactersInSet("a-b c汉-", "- 汉"), "abc");
}

TEST(NSStringYSKitTest, CaseNormalisationAndReversal) {
  EXPECT_EQ(S::ys_firstLetterCapitalizedString("hello world"), "Hello world");
  EXPECT_EQ(S::ys_firstLetterCapitalizedString("é"), "É");
  EXPECT_EQ(S::ys_firstLetterCapitalizedString("éa"), "Éa");
  EXPECT_EQ(S::ys_firstLetterCapitalizedString(""), "");
  // The text is lower-cased and decomposed, so É becomes e plus the combining accent CC 81. The
  // literal is split because a following "a" would be read as another digit of the \x81 escape.
  EXPECT_EQ(S::ys_normalizedString("ÉA"),
            "e\xCC\x81"
            "a");
  EXPECT_EQ(S::ys_reverseString("ab😀汉"), "汉😀ba");
  EXPECT_EQ(S::ys_pinyinFromString("中国"), "zhong guo");
  // The split follows what a reader sees as one character: the accent stays with its e and the
  // skin tone with its thumb.
  EXPECT_EQ(S::ys_componentsSeparatedAtEachCharacter("ae\xCC\x81汉👍🏽"),
            (std::vector<std::string>{"a", "e\xCC\x81", "汉", "👍🏽"}));
}

TEST(NSStringYSKitTest, ContainsWithSearchOptions) {
  EXPECT_TRUE(S::ys_containsString("hello", "ell"));
  // An empty needle counts as not contained, although std::string::find would report it at 0.
  EXPECT_FALSE(S::ys_containsString("hello", ""));
  EXPECT_FALSE(S::ys_containsString("hello", "Ell"));
  EXPECT_TRUE(S::ys_containsStringOptions("hello", "ELL", KVCaseInsensitiveSearch));
  EXPECT_TRUE(S::ys_containsStringOptions("café", "cafe", KVDiacriticInsensitiveSearch));
  EXPECT_TRUE(S::ys_containsString("cafe\xCC\x81", "café"));  // canonically equivalent
  // A literal search compares without Unicode equivalence, so the decomposed and the composed é
  // differ here but match one line up.
  EXPECT_FALSE(S::ys_containsStringOptions("cafe\xCC\x81", "café", KVLiteralSearch));
  EXPECT_TRUE(S::ys_containsStringOptions("hello", "he", KVAnchoredSearch));
  EXPECT_FALSE(S::ys_containsStringOptions("hello", "lo", KVAnchoredSearch));
  // Anchored alone tests the start of the text; together with backwards it tests the end.
  EXPECT_TRUE(S::ys_containsStringOptions("hello", "lo", KVAnchoredSearch | KVBackwardsSearch));
}

TEST(NSStringYSKitTest, BlankAndEmptyTests) {
  struct Case {
    std::optional<std::string_view> text;
    bool blank;
    bool empty;
  };
  // An absent text counts as both blank and empty. Every empty text is blank, but whitespace,
  // including the wide space U+3000, is blank without being empty.
  const Case cases[] = {
      {std::nullopt, true, true}, {"", true, true},      {" \t\r\n", true, false},
      {"\u3000", true, false},    {" x ", false, false}, {"0", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(S::ys_isBlank(c.text), c.blank);
    EXPECT_EQ(S::ys_isNotBlank(c.text), !c.blank);
    EXPECT_EQ(S::ys_isEmpty(c.text), c.empty);
    EXPECT_EQ(S::ys_isNotEmpty(c.text), !c.empty);
    EXPECT_EQ(S::ys_isBlankString(c.text), c.blank ? "YES" : "NO");
    EXPECT_EQ(S::ys_isNotBlankString(c.text), c.blank ? "NO" : "YES");
    EXPECT_EQ(S::ys_isEmptyString(c.text), c.empty ? "YES" : "NO");
    EXPECT_EQ(S::ys_isNotEmptyString(c.text), c.empty ? "NO" : "YES");
  }
}

TEST(NSStringYSKitTest, IntegersJSONAndDigests) {
  // Only a non-digit makes a text fail, so an empty one passes, while a sign or a decimal point
  // does not.
  EXPECT_TRUE(S::ys_isInteger(""));
  EXPECT_TRUE(S::ys_isInteger("0123"));
  EXPECT_TRUE(S::ys_isInteger("١٢٣"));  // Arabic-Indic digits are decimal digits too
  EXPECT_FALSE(S::ys_isInteger("-1"));
  EXPECT_FALSE(S::ys_isInteger("1.5"));

  EXPECT_EQ(S::ys_JSONValue(R"({"a":[1,2]})"), (nlohmann::json{{"a", {1, 2}}}));
  EXPECT_EQ(S::ys_JSONValue("[]"), nlohmann::json::array());
  // Only an object or an array is accepted, so a bare number or string gives no value even though
  // it is valid JSON.
  EXPECT_FALSE(S::ys_JSONValue("5").has_value());
  EXPECT_FALSE(S::ys_JSONValue("\"text\"").has_value());
  EXPECT_FALSE(S::ys_JSONValue("{").has_value());

  EXPECT_EQ(S::ys_MD5String("hello"), "5D41402ABC4B2A76B9719D911017C592");
  // The digest covers the bytes before the first NUL, hence the same result as for "hello". The
  // length of 10 is needed to get the NUL and the tail into the string at all.
  EXPECT_EQ(S::ys_MD5String(std::string("hello\0tail", 10)), "5D41402ABC4B2A76B9719D911017C592");
  EXPECT_EQ(S::ys_MD5String(""), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(NSStringYSKitTest, HTMLTagsAreRemoved) {
  // A > inside a quoted attribute does not end the tag.
  EXPECT_EQ(S::ys_extractedHTMLContent("<p class=\"x>y\">Hi <b>there</b></p>"), "Hi there");
  // Whatever stands between < and > goes, tag or not, which leaves the two surrounding spaces side
  // by side.
  EXPECT_EQ(S::ys_extractedHTMLContent("a < b and c > d"), "a  d");
  EXPECT_EQ(S::ys_extractedHTMLContent("<a\nhref='1'>line\nbreak</a>"), "line\nbreak");
  EXPECT_EQ(S::ys_extractedHTMLContent("no tags"), "no tags");
}

TEST(NSStringYSKitTest, TrimToWidthCutsUntilItFits) {
  // A monospaced font: 10 points a character.
  KVTextWidth font = [](const std::string& s) {
    size_t n = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the first byte of each is
    // counted and 汉 is 10 points wide.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return 10.0 * static_cast<double>(n);
  };
  EXPECT_EQ(S::ys_stringTrimToWidthLengthWithFont("abcdef", 60, font), "abcdef");
  // Five characters fill the 50 points exactly. The dots are added afterwards and are not part of
  // the measured width.
  EXPECT_EQ(S::ys_stringTrimToWidthLengthWithFont("abcdefghij", 50, font), "abcde...");
  EXPECT_EQ(S::ys_stringTrimToWidthLengthWithFont("汉字汉字", 20, font), "汉字...");
  // A font that measures nothing wide but everything too wide still ends.
  KVTextWidth stubborn = [](const std::string& s) { return s.empty() ? 0.0 : 100.0; };
  // Not even the empty text fits a width of -1, so cutting has to stop once nothing is left.
  EXPECT_EQ(S::ys_stringTrimToWidthLengthWithFont("abc", -1, stubborn), "...");
}

}  // namespace
