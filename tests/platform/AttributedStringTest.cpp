/*
 * Checks a styled text that holds UTF-8 but is addressed in UTF-16 units. Its runs are ranges of
 * units sharing one set of attributes; the tests check that edits split, merge and shift them, and
 * that a range which does not fit is refused without changing anything. The two sample attribute
 * sets touch different fields, a colour and a font, so a merge of both differs from either alone.
 */
#include "platform/graphics/AttributedString.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::graphics;

const TextAttributes kRed{.foregroundColor = Color{1, 0, 0, 1}};
const TextAttributes kBig{.font = Font::systemFontOfSize(30)};

// "a€😀b": 1 + 1 + 2 + 1 UTF-16 units, 1 + 3 + 4 + 1 bytes.
const std::string kMixed =
    "a\xE2\x82\xAC\xF0\x9F\x98\x80"
    "b";

TEST(AttributedStringTest, CountsUtf16UnitsAndMapsThemToBytes) {
  const AttributedString text(kMixed);
  EXPECT_EQ(text.length(), 5u);
  // The emoji starts at unit 2, byte 1 + 3 = 4, and ends at unit 4, byte 4 + 4 = 8. A unit past
  // the end maps to the end.
  struct Case {
    size_t unit, byte;
  } cases[] = {{0, 0}, {1, 1}, {2, 4}, {4, 8}, {5, 9}, {99, 9}};
  for (const Case& c : cases) EXPECT_EQ(text.byteOffset(c.unit), c.byte) << c.unit;
  // A byte inside a character gives the unit where that character starts: byte 6 lies in the
  // emoji's bytes 4 to 7, so unit 2.
  struct Back {
    size_t byte, unit;
  } back[] = {{0, 0}, {1, 1}, {2, 1}, {4, 2}, {6, 2}, {8, 4}, {9, 5}};
  for (const Back& b : back) EXPECT_EQ(text.utf16Index(b.byte), b.unit) << b.byte;
}

TEST(AttributedStringTest, InvalidUtf8IsReplacedNotKept) {
  // In these cases each rejected byte becomes its own U+FFFD, so the three surrogate bytes give
  // three.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"ok", "ok"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong "/"
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a lone surrogate
      {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // cut short
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttributedString(c.in).string(), c.out);
    EXPECT_EQ(validUtf8(c.out), c.out);
  }
}

TEST(AttributedStringTest, AttributesSplitAndMergeRuns) {
  AttributedString text("hello world", kBig);
  // A range is a start and a length: {6, 5} is "world".
  ASSERT_TRUE(text.addAttributes(kRed, {6, 5}));
  ASSERT_EQ(text.runs().size(), 2u);
  EXPECT_EQ(text.runs()[1].range, (TextRange{6, 5}));
  EXPECT_EQ(text.runs()[1].attributes, kBig.mergedWith(kRed));
  // Setting replaces where adding merges, so the red goes and both runs are equal again.
  ASSERT_TRUE(text.setAttributes(kBig, {6, 5}));
  EXPECT_EQ(text.runs().size(), 1u) << "equal neighbours merge";
  TextRange effective;
  ASSERT_TRUE(text.addAttributes(kRed, {2, 2}));
  EXPECT_EQ(text.attributesAt(3, &effective).value(), kBig.mergedWith(kRed));
  EXPECT_EQ(effective, (TextRange{2, 2}));
  // Index 11 is the length, so no unit is there.
  EXPECT_FALSE(text.attributesAt(11));
}

TEST(AttributedStringTest, RangesPastTheEndOrInsideACharacterChangeNothing) {
  AttributedString text(kMixed, kBig);
  const AttributedString before = text;
  // The text has 5 units and the emoji takes 2 and 3. The first three ranges pass the end; the
  // others start or stop between the emoji's halves, where even an empty range is refused.
  const TextRange bad[] = {{5, 1}, {6, 0}, {0, 6}, {3, 1}, {2, 1}, {3, 0}};
  for (const TextRange& r : bad) {
    const base::Status status = text.addAttributes(kRed, r);
    EXPECT_FALSE(status) << r;
    EXPECT_FALSE(text.setAttributes(kRed, r)) << r;
    EXPECT_EQ(text, before) << r;
  }
  EXPECT_NE(text.addAttributes(kRed, {3, 1}).error().message.find("splits a two-unit character"), std::string::npos);
  EXPECT_FALSE(text.insert(AttributedString("x"), 3));
  EXPECT_FALSE(text.insert(AttributedString("x"), 6));
  EXPECT_EQ(text, before);
  EXPECT_TRUE(text.addAttributes(kRed, {2, 2})) << "the whole pair";
}

TEST(AttributedStringTest, InsertAndAppendShiftTheRunsAfter) {
  AttributedString text("ad", kBig);
  // The insert cuts the single run in two, and "d" moves from unit 1 to 3.
  ASSERT_TRUE(text.insert(AttributedString("bc", kRed), 1));
  EXPECT_EQ(text.string(), "abcd");
  ASSERT_EQ(text.runs().size(), 3u);
  EXPECT_EQ(text.runs()[1], (AttributedString::Run{{1, 2}, kRed}));
  EXPECT_EQ(text.runs()[2], (AttributedString::Run{{3, 1}, kBig}));
  text.append(AttributedString("\xF0\x9F\x98\x80", kBig));
  EXPECT_EQ(text.length(), 6u);
  // "d" and the two-unit emoji have equal attributes, so they join into {3, 3}.
  EXPECT_EQ(text.runs().back(), (AttributedString::Run{{3, 3}, kBig}));
  AttributedString empty;
  empty.append(AttributedString());
  EXPECT_TRUE(empty.runs().empty());
}

TEST(AttributedStringTest, SubstringsKeepTheirPartOfEachRun) {
  AttributedString text(kMixed, kBig);
  ASSERT_TRUE(text.addAttributes(kRed, {0, 2}));
  const AttributedString middle = text.attributedSubstring({1, 3}).value();
  EXPECT_EQ(middle.string(), "\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(middle.length(), 3u);
  ASSERT_EQ(middle.runs().size(), 2u);
  // Runs count from the substring's start: red covered units 0 and 1, and only unit 1 is kept.
  EXPECT_EQ(middle.runs()[0], (AttributedString::Run{{0, 1}, kBig.mergedWith(kRed)}));
  EXPECT_EQ(middle.runs()[1], (AttributedString::Run{{1, 2}, kBig}));
  EXPECT_TRUE(text.attributedSubstring({5, 0}).value().runs().empty()) << "an empty end";
  EXPECT_FALSE(text.attributedSubstring({3, 1}).ok()) << "half a pair";
  EXPECT_FALSE(text.attributedSubstring({4, 2}).ok()) << "past the end";
}

TEST(AttributedStringTest, FindsTextByUtf16Range) {
  const AttributedString text("\xF0\x9F\x98\x80 09:30 PM PM");
  // The emoji's 2 units, a space, "09:30" and a space put the first "PM" at 9.
  EXPECT_EQ(text.rangeOfString("PM"), (TextRange{9, 2}));
  EXPECT_EQ(text.rangeOfString("PM", 10), (TextRange{12, 2}));
  EXPECT_EQ(text.rangeOfString("AM"), std::nullopt);
  EXPECT_EQ(text.rangeOfString(""), std::nullopt);
  EXPECT_EQ(text.rangeOfString("\x98\x80"), std::nullopt) << "never inside a character";
}

}  // namespace
