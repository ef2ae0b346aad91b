#include "platform/graphics/TextMeasurer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include "platform/graphics/CairoContext.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/detail/PangoText.h"
#include "support/FixedMetricsMeasurer.h"

namespace {

using namespace platform::graphics;

constexpr double kUnbounded = std::numeric_limits<double>::infinity();

AttributedString text(std::string_view s, double size = 17, const char* font = Font::kSystemFontName,
                      ParagraphStyle paragraph = {}) {
  return AttributedString(s, {.font = Font::fontWithNameSize(font, size), .paragraphStyle = paragraph});
}

// Every line boundary is a character boundary of the text.
void expectWholeCharacters(const AttributedString& t, const std::vector<TextLine>& lines) {
  for (const TextLine& line : lines) {
    EXPECT_EQ(t.utf16Index(t.byteOffset(line.range.location)), line.range.location) << line.range.location;
    EXPECT_EQ(t.utf16Index(t.byteOffset(line.range.end())), line.range.end()) << line.range.end();
  }
}

// Measured once with the pinned fonts; any change of fonts, engine settings
// or the height rule shows here.
TEST(TextMeasurerTest, LatinCjkHangulAndNonBmpTextsMeasureTheSameEveryRun) {
  struct Case {
    const char* text;
    double width;
    int lines;
    double measuredWidth, height;
  } cases[] = {
      {"Hello", kUnbounded, 1, 38.7421875, 18.9921875},
      {"Hello", 40, 1, 38.7421875, 18.9921875},
      {"The quick brown fox jumps over the lazy dog", kUnbounded, 1, 336.4052734, 18.9921875},
      {"The quick brown fox jumps over the lazy dog", 200, 2, 179.5458984, 37.984375},
      {"The quick brown fox jumps over the lazy dog", 100, 4, 91.67871094, 75.96875},
      {"The quick brown fox jumps over the lazy dog", 40, 10, 39.6875, 189.921875},
      {"汉字测试文本，用于换行的测量", kUnbounded, 1, 238, 19.9296875},
      {"汉字测试文本，用于换行的测量", 200, 2, 187, 39.859375},
      {"汉字测试文本，用于换行的测量", 100, 3, 85, 59.7890625},
      {"汉字测试文本，用于换行的测量", 40, 8, 34, 159.4375},
      {"한국어 텍스트 측정", kUnbounded, 1, 144.8320312, 19.9296875},
      {"한국어 텍스트 측정", 100, 2, 89.41601562, 39.859375},
      {"한국어 텍스트 측정", 40, 4, 38.41601562, 79.71875},
      {"𠀀𠀁𠀂 😀😀😀 text", kUnbounded, 1, 141.4511719, 18.9921875},
      {"𠀀𠀁𠀂 😀😀😀 text", 100, 2, 91.89160156, 37.984375},
      {"𠀀𠀁𠀂 😀😀😀 text", 40, 4, 39.59082031, 70.55761719},
  };
  const PangoTextMeasurer measurer;
  for (const Case& c : cases) {
    const AttributedString t = text(c.text);
    const auto lines = measurer.lines(t, c.width);
    EXPECT_EQ(static_cast<int>(lines.size()), c.lines) << c.text << " in " << c.width;
    const Size size = measurer.sizeFor(t, c.width);
    EXPECT_NEAR(size.width, c.measuredWidth, 1e-6) << c.text << " in " << c.width;
    EXPECT_NEAR(size.height, c.height, 1e-6) << c.text << " in " << c.width;
    EXPECT_LE(size.width, c.width) << c.text;
    expectWholeCharacters(t, lines);
    EXPECT_EQ(measurer.lines(t, c.width), lines) << "again: " << c.text;
  }
}

TEST(TextMeasurerTest, AZeroByteMeasuresLikeAnyOtherCharacter) {
  const PangoTextMeasurer measurer;
  const AttributedString withZero(std::string("ab\0cd", 5), {.font = Font::systemFontOfSize(17)});
  const auto lines = measurer.lines(withZero, kUnbounded);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].range, (TextRange{0, 5}));
}

TEST(TextMeasurerTest, OneLineMeasuresExactlyTheFontsLineHeight) {
  const PangoTextMeasurer measurer;
  // Liberation Sans: ascent 1854 and descent 434 of 2048 units.
  for (double size : {9.0, 12.0, 17.0, 30.0}) {
    EXPECT_NEAR(measurer.sizeFor(text("Hg", size), kUnbounded).height, size * (1854 + 434) / 2048.0, 1e-3) << size;
  }
  EXPECT_EQ(measurer.sizeFor(AttributedString(), 100), (Size{0, 0}));
  EXPECT_EQ(measurer.lineCount(AttributedString(), 100), 0);
}

TEST(TextMeasurerTest, BreaksAtWordsThenInsideAWordTooLongForTheLine) {
  const PangoTextMeasurer measurer;
  const double word = measurer.lineWidth(text("aaaa"));
  const auto two = measurer.lines(text("aaaa bbbb"), word * 1.5);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].range, (TextRange{0, 5})) << "the space stays at the end of the first line";
  EXPECT_EQ(two[1].range, (TextRange{5, 4}));

  const auto cut = measurer.lines(text("aaaaaaaaaaaa"), word + 1);
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_EQ(cut[0].range.length, 4u);
  // A pair of UTF-16 units is never cut, however narrow the line.
  const AttributedString emoji = text("😀😀😀😀");
  const auto narrow = measurer.lines(emoji, 1);
  EXPECT_EQ(narrow.size(), 4u);
  expectWholeCharacters(emoji, narrow);
}

// Chinese text never ends in a line of one character and its full stop: the
// character before comes down with it, while that takes no further line.
// Latin text keeps its own breaks.
TEST(TextMeasurerTest, AChineseLastLineOfOneCharacterTakesTheOneBeforeWithIt) {
  const PangoTextMeasurer measurer;
  struct Case {
    const char* name;
    std::string text;
    std::string allButRunt;  // what fits on the lines before the last
    size_t lastLine;         // UTF-16 units on the last line
  };
  const std::vector<Case> cases = {
      {"a character and its stop", "完善个人资料，让步数、距离和卡路里的计算更准确。",
       "完善个人资料，让步数、距离和卡路里的计算更准", 3},
      {"a character alone", "已连续 4 天超额完成步数目标", "已连续 4 天超额完成步数目", 2},
      {"a Latin word alone stays", "Tell us a little about yourself please", "Tell us a little about yourself ", 6},
  };
  for (const Case& c : cases) {
    const double width = measurer.lineWidth(text(c.allButRunt)) + 0.5;
    const auto lines = measurer.lines(text(c.text), width);
    ASSERT_EQ(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines.back().range.length, c.lastLine) << c.name;
    EXPECT_LE(lines.front().width, width) << c.name;
  }
}

// A text is laid out once unbounded (as a one-line label measures it), then
// asked for in widths about its own: where it fits, the same layout comes
// back; where it does not, a new one; either way its lines are exactly those
// of laying it out afresh in that width.
TEST(TextMeasurerTest, ALayoutServesOtherWidthsOnlyWhereItLaysOutAlike) {
  const FontRegistry& registry = FontRegistry::shared();
  AttributedString styled("Cache check: more than ", {.font = Font::systemFontOfSize(15)});
  styled.append(AttributedString("100%", {.font = Font::boldSystemFontOfSize(15)}));
  styled.append(AttributedString(" of users", {.font = Font::systemFontOfSize(15)}));
  ParagraphStyle centred;
  centred.alignment = TextAlignment::center;
  centred.lineSpacing = 4;
  const AttributedString texts[] = {
      text("Cache check: Calorie goal reached"),
      styled,
      text("缓存检查 卡路里目标已达成 Cache", 16, "STHeitiSC-Medium"),
      text("Cache check: two\nparagraphs here", 13, Font::kSystemFontName, centred),
      text("Cache check: trailing spaces   ", 12),
  };
  std::lock_guard lock(detail::textMutex());
  for (const AttributedString& t : texts) {
    const auto unbounded = detail::cachedLayout(registry, t, 0);
    double widest = 0;
    for (const auto& line : unbounded->lines()) widest = std::max(widest, line.box.width);
    ASSERT_GT(widest, 20) << t.string();
    const double unit = 1.0 / PANGO_SCALE;
    struct Width {
      double points;
      bool sameLayout;
    } widths[] = {{widest + 40, true}, {widest, true},         {widest + 0.5, true},
                  {kUnbounded, true},  {widest - unit, false}, {widest * 0.6, false}};
    for (const Width& w : widths) {
      const auto cached = detail::cachedLayout(registry, t, w.points);
      const detail::PangoTextLayout fresh(registry, t, std::isfinite(w.points) ? w.points : 0);
      EXPECT_EQ(cached == unbounded, w.sameLayout) << t.string() << " in " << w.points;
      ASSERT_EQ(cached->lines().size(), fresh.lines().size()) << t.string() << " in " << w.points;
      for (size_t i = 0; i < fresh.lines().size(); ++i) {
        EXPECT_EQ(cached->lines()[i].box, fresh.lines()[i].box) << t.string() << " in " << w.points << ", line " << i;
        EXPECT_EQ(cached->lines()[i].baseline, fresh.lines()[i].baseline) << t.string() << " line " << i;
        EXPECT_EQ(cached->lines()[i].alignment, fresh.lines()[i].alignment) << t.string() << " line " << i;
      }
    }
    // Laid out broken in a narrow width first, a text is not taken for that
    // layout in a wide one.
    const AttributedString once = text("Cache check: narrow first " + std::to_string(widest));
    const auto narrow = detail::cachedLayout(registry, once, 40);
    ASSERT_GT(narrow->lines().size(), 1u);
    EXPECT_EQ(detail::cachedLayout(registry, once, 1000)->lines().size(), 1u);
  }
}

TEST(TextMeasurerTest, ParagraphHeightsClampEachLineAndAddSpacingBetweenLines) {
  const PangoTextMeasurer measurer;
  const double h = measurer.sizeFor(text("x"), kUnbounded).height;
  struct Case {
    ParagraphStyle style;
    double height;   // of three lines
    double oneLine;  // no spacing after a single line
  } cases[] = {
      {{}, 3 * h, h},
      {{.lineSpacing = 6}, 3 * h + 12, h},
      {{.lineSpacing = 6, .minimumLineHeight = 40}, 3 * 40 + 12, 40},
      {{.maximumLineHeight = 10}, 30, 10},
      {{.minimumLineHeight = 5}, 3 * h, h},
      {{.lineSpacing = -4}, 3 * h, h},
  };
  for (const Case& c : cases) {
    const AttributedString t = text("one\ntwo\nthree", 17, Font::kSystemFontName, c.style);
    EXPECT_NEAR(measurer.sizeFor(t, kUnbounded).height, c.height, 1e-9) << c.style.lineSpacing;
    EXPECT_NEAR(measurer.sizeFor(text("one", 17, Font::kSystemFontName, c.style), kUnbounded).height, c.oneLine, 1e-9);
  }
}

TEST(TextMeasurerTest, ALineCountsInABoxOnlyWhenItFitsWhole) {
  const PangoTextMeasurer measurer;
  const AttributedString t = text("one\ntwo\nthree");
  const double h = measurer.sizeFor(text("x"), kUnbounded).height;
  EXPECT_EQ(measurer.lineCount(t, Size{200, 3 * h}), 3);
  EXPECT_EQ(measurer.lineCount(t, Size{200, 3 * h - 0.5}), 2);
  EXPECT_EQ(measurer.lineCount(t, Size{200, h / 2}), 0);
  EXPECT_EQ(measurer.lineCount(t, 200), 3);
}

TEST(TextMeasurerTest, InstalledMeasurerCanBeReplacedAndRestored) {
  const auto original = TextMeasurer::installed();
  EXPECT_NE(dynamic_cast<const PangoTextMeasurer*>(original.get()), nullptr);
  {
    const tarlin::test::ScopedFixedMetrics fixed;
    // Fixed metrics: 5 points a character and 12 a line at 10 points.
    EXPECT_EQ(TextMeasurer::installed()->sizeFor(text("abcd\nab", 10), 15), (Size{15, 36}));
  }
  EXPECT_EQ(TextMeasurer::installed(), original);
  TextMeasurer::install(nullptr);
  EXPECT_NE(dynamic_cast<const PangoTextMeasurer*>(TextMeasurer::installed().get()), nullptr);
}

// An image attachment advances the line by x + width and grows the line to
// hold it; the renderer draws it in its bounds from the baseline.
TEST(TextMeasurerTest, AnImageAttachmentIsMeasuredAndDrawnInline) {
  const PangoTextMeasurer measurer;
  auto red = std::make_shared<Image>(Image::filled(Color{1, 0, 0, 1}, {16, 16}).value());
  const AttributedString plain = text("ab", 14);
  const double plainWidth = measurer.lineWidth(plain);
  const double plainHeight = measurer.sizeFor(plain, kUnbounded).height;

  AttributedString inline_ = text("a", 14);
  inline_.append(AttributedString::attributedStringWithAttachment({red, Rect::make(0, -2.5, 16, 16)}));
  inline_.append(text("b", 14));
  EXPECT_EQ(inline_.length(), 3u);
  EXPECT_NEAR(measurer.lineWidth(inline_), plainWidth + 16, 1e-3);
  // The image reaches 13.5 points above the baseline, higher than the font's ascent (12.67): the line
  // grows by the difference.
  EXPECT_NEAR(measurer.sizeFor(inline_, kUnbounded).height, plainHeight + 13.5 - 14 * 1854 / 2048.0, 1e-3);

  // A tall image makes its line taller: 40 points above the baseline plus the font's descent.
  AttributedString tall = text("a", 14);
  tall.append(AttributedString::attributedStringWithAttachment({red, Rect::make(4, 0, 10, 40)}));
  EXPECT_NEAR(measurer.lineWidth(tall), measurer.lineWidth(text("a", 14)) + 14, 1e-3);
  EXPECT_NEAR(measurer.sizeFor(tall, kUnbounded).height, 40 + 14 * 434 / 2048.0, 1e-3);

  // Drawn: red from baseline - 13.5 to baseline + 2.5 (the line's top to 16 points down), right after "a".
  auto context = CairoContext::imageContext({100, 40}, 1).value();
  context->drawText(inline_, Rect::make(0, 0, 100, 40));
  const Image drawn = context->image().value();
  const double baseline = 13.5;
  const double a = measurer.lineWidth(text("a", 14));
  auto isRed = [&](double x, double y) {
    const Rgba p = drawn.pixel(static_cast<int>(x), static_cast<int>(y));
    return p.r > 200 && p.g < 50 && p.b < 50 && p.a > 200;
  };
  EXPECT_TRUE(isRed(a + 8, baseline - 6));
  EXPECT_TRUE(isRed(a + 1, baseline - 13));
  EXPECT_TRUE(isRed(a + 15, baseline + 2));
  EXPECT_FALSE(isRed(a + 8, baseline + 4));
  EXPECT_FALSE(isRed(a - 1, baseline - 6));
  EXPECT_FALSE(isRed(a + 17, baseline - 6));
}

// Attachments are attributes like others: equal runs merge, and a
// substring keeps them.
TEST(TextMeasurerTest, AttachmentsTravelWithTheirCharacter) {
  auto image = std::make_shared<Image>(Image::filled(Color{0, 0, 1, 1}, {4, 4}).value());
  const TextAttachment attachment{image, Rect::make(0, 0, 4, 4)};
  AttributedString two = AttributedString::attributedStringWithAttachment(attachment);
  two.append(AttributedString::attributedStringWithAttachment(attachment));
  two.append(text("x"));
  ASSERT_EQ(two.runs().size(), 2u);
  EXPECT_EQ(two.runs().front().range, (TextRange{0, 2}));
  EXPECT_EQ(two.attributedSubstring({1, 1}).value().attributesAt(0).value().attachment, attachment);
  const PangoTextMeasurer measurer;
  EXPECT_NEAR(measurer.lineWidth(two), 8 + measurer.lineWidth(text("x")), 1e-3);
}

}  // namespace
