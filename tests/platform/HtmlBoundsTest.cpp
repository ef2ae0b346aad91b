/*
 * Pins down what measureHtml reports for a piece of HTML (nesting depth, elements, text pieces)
 * and where firstRulesOf cuts a style sheet. Several inputs leave tags open or repeat one tag
 * hundreds of times, so the numbers have to hold for markup that is not well formed. Both
 * functions are called directly on strings, with no state between the checks.
 */
#include "platform/web/detail/HtmlBounds.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::web::detail {
namespace {

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The expected depth is the deepest point reached, not the depth at the end. In the span case div,
// span and b reach 3, the closing div drops all three, and the next div is back at 1.
TEST(HtmlBoundsTest, EstimatesTheDepthOfTheTreeTheParserBuilds) {
  struct Case {
    const char* name;
    std::string html;
    int depth;
  } cases[] = {
      {"plain page", "<html><body><div><p>a</p></div></body></html>", 4},
      {"void elements do not open", "<div><img src=a><br><input></div>", 1},
      {"unclosed paragraphs are siblings", repeated("<p>a", 1000), 1},
      {"a block closes the open paragraph", "<p>a<div>b</div>", 1},
      {"list items close each other", "<ul><li>a<li>b<li>c</ul>", 2},
      {"nested lists nest", "<ul><li><ul><li><ul><li>x</ul></ul></ul>", 6},
      {"cells and rows", "<table><tr><td>a<td>b<tr><td>c</table>", 3},
      {"unclosed divs nest", repeated("<div>", 300), 300},
      {"self-closing divs still nest", repeated("<div/>", 50), 50},
      {"an end tag closes what it holds", "<div><span><b>x</div><div>y</div>", 3},
      {"a stray end tag closes nothing", "<div></span><div>", 2},
      {"tags in comments do not count", "<!-- <div><div><div> --><p>", 1},
      {"tags in scripts do not count", "<script>var s = '<div><div>';</script><p>", 1},
      {"quoted > inside a tag", "<div title='a>b'><div>", 2},
      {"upper case names", "<DIV><Div></DIV><div>", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(measureHtml(c.html).depth, c.depth) << c.name;
}

TEST(HtmlBoundsTest, CountsElementsAndTheTextPiecesTheSplitterMakes) {
  const HtmlShape shape = measureHtml("<p>two words</p>\n<p>能量 a</p>");
  EXPECT_EQ(shape.elements, 2u);
  // "two", " ", "words"; "\n"; "能", "量", " ", "a"
  EXPECT_EQ(shape.textNodes, 8u);
  EXPECT_EQ(measureHtml(repeated("a ", 1000)).textNodes, 2000u);
}

TEST(HtmlBoundsTest, KeepsTheFirstRulesOfAStyleSheet) {
  // The second argument is an upper limit: asking for 10 rules of a sheet with one gives the whole
  // text, an unfinished comment at its end included.
  EXPECT_EQ(firstRulesOf("a{color:red}b{color:blue}c{}", 2), "a{color:red}b{color:blue}");
  EXPECT_EQ(firstRulesOf("a{content:'}'}b{}", 1), "a{content:'}'}") << "a brace in a string";
  EXPECT_EQ(firstRulesOf("/* } */a{}b{}", 1), "/* } */a{}") << "a brace in a comment";
  EXPECT_EQ(firstRulesOf("a{content:\"\\\"}\"}b{}", 1), "a{content:\"\\\"}\"}") << "an escaped quote";
  EXPECT_EQ(firstRulesOf("a{}", 10), "a{}");
  EXPECT_EQ(firstRulesOf("a{} /* open", 10), "a{} /* open");
}

}  // namespace
}  // namespace platform::web::detail
