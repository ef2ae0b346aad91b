/*
 * Checks how a label measures its text and where it cuts it. With fixed metrics the expected sizes
 * and cut texts can be worked out by hand from the number of characters; the last test uses the
 * installed measurer instead and compares the cut line with one that is a character longer. Sizes
 * come from the label's measuring methods, while cut text is read from what the layer recorded, so
 * the label has to be displayed before its drawing is examined.
 */
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurer.h"
#include "support/FixedMetricsMeasurer.h"
#include "support/ui/UiDriver.h"

namespace {

using namespace platform::ui;
using platform::graphics::AttributedString;

// Fixed metrics: a character of the 10-point font is 5 wide, a line 12 high.
class LabelTest : public ::testing::Test {
 protected:
  std::shared_ptr<Label> label(const std::string& text, int lines, double width = 100) {
    auto made = Label::create(Rect::make(0, 0, width, 40));
    made->setFont(Font::systemFontOfSize(10));
    made->setText(text);
    made->setNumberOfLines(lines);
    return made;
  }
  // Displaying first makes the label draw with its current text and line limit; the texts are then
  // read back from that drawing.
  static std::vector<std::string> drawn(Label& shown) {
    shown.displayIfNeeded();
    return tarlin::test::UiDriver::drawnTexts(shown);
  }
  tarlin::test::ScopedFixedMetrics metrics;
};

TEST_F(LabelTest, SizeThatFitsTakesOneLineUnlessMoreAreAllowed) {
  struct Case {
    const char* name;
    std::string text;
    int lines;
    Size within;
    Size fits;
  };
  // At 5 a character, "abcd" in a width of 10 takes two characters a line, so two lines and a
  // height of 24. "abcdef" would need three such lines but is held to two. A height of 0 in the
  // offered size does not limit the result, and a width of 0 means no wrapping.
  const Case cases[] = {
      {"no text", "", 0, {100, 100}, {0, 0}},
      {"one line may be wider than the size", "abcd", 1, {10, 0}, {20, 12}},
      {"one line per label keeps the first paragraph", "ab\ncdef", 1, {100, 0}, {10, 12}},
      {"unlimited lines wrap in the width", "abcd", 0, {10, 0}, {10, 24}},
      {"at most the allowed lines", "abcdef", 2, {10, 0}, {10, 24}},
      {"fewer lines than allowed", "ab\ncd", 3, {100, 0}, {10, 24}},
      {"no width: one line per paragraph", "ab\ncdef", 0, {0, 0}, {20, 24}},
  };
  for (const Case& c : cases) EXPECT_EQ(label(c.text, c.lines)->sizeThatFits(c.within), c.fits) << c.name;

  auto odd = label("abc", 1);
  odd->setFont(Font::systemFontOfSize(9));
  // Three characters of 4.5 make 13.5, and nine tenths of 12 make 10.8. Rounding down would leave
  // too little room for the text.
  EXPECT_EQ(odd->sizeThatFits({}), (Size{14, 11})) << "13.5 x 10.8 rounded up to whole points";

  auto mixed = label("", 1);
  AttributedString text("ab", {});
  // The range is a location and a length, so just "b" gets 20 points. The widths add up to 5 + 10
  // = 15, and the taller character sets the line height of 24.
  ASSERT_TRUE(text.addAttributes({.font = Font::systemFontOfSize(20)}, {1, 1}).ok());
  mixed->setAttributedText(text);
  EXPECT_EQ(mixed->sizeThatFits({}), (Size{15, 24})) << "its own font where it has one, the label's elsewhere";
}

TEST_F(LabelTest, IntrinsicSizeWrapsInTheCurrentWidthAndSizeToFitKeepsTheOrigin) {
  auto wrapped = label("abcdefgh", 0, 20);
  // Four characters fit in a width of 20, so eight take two lines.
  EXPECT_EQ(wrapped->intrinsicContentSize(), (Size{20, 24}));
  wrapped->setNumberOfLines(1);
  // With one line allowed the current width no longer matters: 8 x 5 = 40.
  EXPECT_EQ(wrapped->intrinsicContentSize(), (Size{40, 12}));
  wrapped->setFrame(Rect::make(7, 9, 0, 0));
  wrapped->setNumberOfLines(0);
  EXPECT_EQ(wrapped->intrinsicContentSize(), (Size{40, 12})) << "no width yet: one line";

  wrapped->setFrame(Rect::make(7, 9, 20, 5));
  // The width of 20 is kept for wrapping and the height of 5 grows to the 24 of two lines.
  wrapped->sizeToFit();
  EXPECT_EQ(wrapped->frame(), Rect::make(7, 9, 20, 24));
}

TEST_F(LabelTest, TextBeyondTheLastLineIsCutWithAnEllipsis) {
  struct Case {
    const char* name;
    std::string text;
    int lines;
    double width;
    std::string shown;
  };
  // A width of 30 holds six characters and the ellipsis takes one place, so five of the text
  // remain. Over two lines that is 12 places and 11 characters of text. A later paragraph that is
  // left out also counts as cut text, which is why "ab" gets an ellipsis although it fits by
  // itself.
  const Case cases[] = {
      {"fits", "abcdef", 1, 30, "abcdef"},
      {"one line", "abcdefghij", 1, 30, "abcde\u2026"},
      {"the lines before the last stay whole", "abcdefghijklmnop", 2, 30, "abcdefghijk\u2026"},
      {"blanks before the ellipsis go", "abcd  efgh", 1, 30, "abcd\u2026"},
      {"the rest of the paragraph only", "ab\ncdefghij\nxyz", 2, 30, "ab\ncdefg\u2026"},
      {"a second paragraph that fits is still cut", "ab\ncd", 1, 30, "ab\u2026"},
      {"characters, not bytes", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 1, 30,
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u2026"},
      {"no room but for the ellipsis", "abc", 1, 5, "\u2026"},
      {"unlimited lines are never cut", "abcdefghijklmnop", 0, 30, "abcdefghijklmnop"},
  };
  for (const Case& c : cases) {
    auto shown = label(c.text, c.lines, c.width);
    EXPECT_EQ(drawn(*shown), std::vector<std::string>{c.shown}) << c.name;
  }
}

TEST_F(LabelTest, TheEllipsisTakesTheAttributesOfTheTextBeforeIt) {
  auto shown = label("", 1, 30);
  AttributedString text("abcdefghij", {});
  // Characters 4 to 9 are red and the cut keeps 0 to 4. The last one kept is therefore red, and
  // the ellipsis at index 5 has to match it, not the plain text at the start.
  ASSERT_TRUE(text.addAttributes({.foregroundColor = Color{1, 0, 0, 1}}, {4, 6}).ok());
  shown->setAttributedText(text);
  shown->displayIfNeeded();
  const auto ops = shown->layer()->drawing()->operationsOfKind(platform::graphics::DrawOperation::Kind::text);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0]->text.string(), "abcde\u2026");
  EXPECT_EQ(ops[0]->text.attributesAt(5).value().foregroundColor, (Color{1, 0, 0, 1}));
  EXPECT_EQ(ops[0]->text.attributesAt(0).value().font, Font::systemFontOfSize(10)) << "the label's font";
}

// With the pinned fonts and word wrapping: the cut line is as long as fits.
TEST(LabelPinnedFontsTest, TheCutLineFillsTheWidth) {
  // No fixed metrics are in force here, so the widths below come from the installed measurer.
  const auto measurer = platform::graphics::TextMeasurer::installed();
  const std::string sentence = "Steps and sleep of the whole week";
  for (int lines : {1, 2}) {
    auto shown = Label::create(Rect::make(0, 0, 120, 60));
    shown->setNumberOfLines(lines);
    shown->setText(sentence);
    shown->displayIfNeeded();
    const auto ops = shown->layer()->drawing()->operationsOfKind(platform::graphics::DrawOperation::Kind::text);
    ASSERT_EQ(ops.size(), 1u) << lines;
    const AttributedString& text = ops[0]->text;
    // The ellipsis is three bytes in UTF-8, and substr counts bytes.
    ASSERT_EQ(text.string().substr(text.string().size() - 3), "\u2026") << lines;
    EXPECT_EQ(measurer->lineCount(text, 120), lines);
    const auto last = measurer->lines(text, 120).back();
    EXPECT_LE(last.width, 120) << lines;
    // One more character of the sentence (after any blanks) would not fit.
    const size_t kept = last.range.end() - 1;
    // The number kept leaves out the ellipsis. If the cut fell after "Steps and", kept would be 9
    // and next 10, so the trial adds " s": the blank that was dropped and one visible character.
    const size_t next = sentence.find_first_not_of(' ', kept);
    // Taking one off the length drops the ellipsis, which is added again after the extra
    // character.
    AttributedString longer = text.attributedSubstring({last.range.location, last.range.length - 1}).value();
    longer.append(
        AttributedString(sentence.substr(kept, next - kept + 1) + "\u2026", {.font = Font::systemFontOfSize(17)}));
    EXPECT_GT(measurer->lineWidth(longer), 120) << lines << ": " << text.string();
  }
}

}  // namespace
