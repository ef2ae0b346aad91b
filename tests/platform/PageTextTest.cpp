/*
 * Checks how a CSS family list, weight and italic flag resolve to a font name, and how text is cut
 * into pieces between which a line may break. The splitter reports words and blanks through two
 * callbacks, which a helper merges into one list in call order, so each expectation covers both
 * kinds at once.
 */
#include "platform/web/detail/PageText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::web::detail {
namespace {

TEST(PageTextTest, CssFamiliesMapOntoThePinnedFaces) {
  struct Case {
    const char* families;
    int weight;
    bool italic;
    const char* name;
  } cases[] = {
      {"", 400, false, "LiberationSans"},
      {"sans-serif", 700, false, "LiberationSans-Bold"},
      {"\"Helvetica Neue\", Arial, sans-serif", 400, true, "LiberationSans-Italic"},
      {"Georgia, serif", 700, true, "LiberationSerif-BoldItalic"},
      {"'Courier New', monospace", 400, false, "LiberationMono"},
      {"UnknownFace, serif", 400, false, "LiberationSerif"},
      {"UnknownFace", 400, false, "LiberationSans"},
      {"PingFang SC, sans-serif", 600, false, "WenQuanYiMicroHei-Bold"},
      {"Arial Narrow", 500, false, "LiberationSansNarrow"},
  };
  // Families are tried from left to right, so an unknown one is passed over for the next, and a
  // list with no known family ends at the sans face. Weight 500 still gives a regular face, while
  // 600 gives a bold one.
  for (const Case& c : cases) {
    EXPECT_EQ(pinnedFontName(c.families, c.weight, c.italic), c.name) << c.families << " " << c.weight;
  }
}

std::vector<std::string> pieces(const std::string& text) {
  std::vector<std::string> out;
  // Brackets mark the blanks, so a blank can't pass for a word. Two spaces arrive as two pieces,
  // "[ ]" and "[ ]".
  splitWords(
      text, [&](std::string_view word) { out.emplace_back(word); },
      [&](std::string_view blank) { out.push_back("[" + std::string(blank) + "]"); });
  return out;
}

TEST(PageTextTest, SplitsTextWhereLinesMayBreak) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(pieces("two  words\n"), (Pieces{"two", "[ ]", "[ ]", "words", "[\n]"}));
  EXPECT_EQ(pieces("能量槽"), (Pieces{"能", "量", "槽"})) << "a break may fall around every CJK character";
  EXPECT_EQ(pieces("能量，显示。"), (Pieces{"能", "量，", "显", "示。"})) << "closing marks stay behind";
  EXPECT_EQ(pieces("点击「兑换」"), (Pieces{"点", "击", "「兑", "换」"})) << "opening marks go ahead";
  EXPECT_EQ(pieces("每跑 1 公里得 2 点"),
            (Pieces{"每", "跑", "[ ]", "1", "[ ]", "公", "里", "得", "[ ]", "2", "[ ]", "点"}));
  EXPECT_EQ(pieces("70点energy"), (Pieces{"70", "点", "energy"}));
  EXPECT_EQ(pieces("\xff\xfe x"), (Pieces{"\xff\xfe", "[ ]", "x"})) << "bad bytes are characters of a word";
  EXPECT_TRUE(pieces("").empty());
}

}  // namespace
}  // namespace platform::web::detail
