/*
 * Checks web pages from their HTML to what they draw. A page is parsed with its address and a set
 * of callbacks that supply style sheets and images, then laid out for a viewport, and after that
 * asked for its size, text blocks and links or drawn into a recording. The recording keeps
 * operations instead of pixels, so tests look a word up by its text and compare its font, colour
 * and place. Layout has to come before any of these, while the title and the addresses of
 * resources are known from parsing alone.
 */
#include "platform/web/WebDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextMeasurer.h"

namespace platform::web {
namespace {

using graphics::DrawOperation;
using graphics::RecordingContext;

constexpr graphics::Size kPhone{375, 667};

// Gives null when parsing fails, having already reported the error. A fatal assertion cannot be
// used in a function that returns a value, so callers check the pointer themselves before using
// it.
std::shared_ptr<WebDocument> parsed(const std::string& html,
                                    const std::string& url = "https://pages.example/a/page.html",
                                    WebDocument::Resources resources = {}) {
  auto document = WebDocument::parse(html, url, std::move(resources));
  EXPECT_TRUE(document.ok()) << (document.ok() ? "" : document.error().toString());
  return document.ok() ? document.value() : nullptr;
}

// The whole laid-out page, recorded.
RecordingContext drawn(WebDocument& document) {
  // The document must have been laid out, because the area to draw is taken from its size.
  RecordingContext recording;
  const graphics::Size size = document.size();
  document.draw(recording, graphics::Rect::make(0, 0, size.width, size.height));
  return recording;
}

// The recorded word, by its text.
const DrawOperation* word(const RecordingContext& recording, const std::string& text) {
  // Gives the first match in drawing order, or null. The pointer leads into the recording, which
  // must outlive it. The whole text has to match, so a word drawn together with its neighbour is
  // not found.
  for (const DrawOperation* op : recording.operationsOfKind(DrawOperation::Kind::text)) {
    if (op->text.string() == text) return op;
  }
  return nullptr;
}

graphics::TextAttributes attributesOf(const DrawOperation& op) { return op.text.attributesAt(0).valueOr({}); }

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Shared so that a test can tell by the pointer which image an operation drew, without comparing
// pixels.
std::shared_ptr<const graphics::Image> filled(const graphics::Color& color, int width, int height) {
  return std::make_shared<const graphics::Image>(
      graphics::Image::filled(color, {static_cast<double>(width), static_cast<double>(height)}).value());
}

TEST(WebDocumentTest, LaysOutAtTheViewportsWidthAndAgainOnlyWhenItChanges) {
  auto document = parsed("<p>" + repeated("many words fill the lines of this paragraph ", 40) + "</p>");
  ASSERT_TRUE(document);
  // Parsing alone lays nothing out.
  EXPECT_EQ(document->layoutCount(), 0u);
  const graphics::Size wide = document->layout(kPhone);
  EXPECT_EQ(wide.width, kPhone.width);
  const graphics::Size narrow = document->layout({200, 667});
  // The lines shrink from 375 to 200 points, which makes nearly 1.9 times as many of them; 1.5
  // leaves room for how the words happen to break.
  EXPECT_GT(narrow.height, wide.height * 1.5) << "narrower lines hold fewer words";
  EXPECT_EQ(narrow.width, 200);
  EXPECT_EQ(document->layoutCount(), 2u);
  document->layout({200, 667});
  EXPECT_EQ(document->layoutCount(), 2u) << "the same viewport lays out nothing";
  document->setNeedsLayout();
  document->layout({200, 667});
  EXPECT_EQ(document->layoutCount(), 3u);
}

// Each word keeps what it asked of its parents (font, line height,
// white-space, a relative shift) until the styles are read again: a width
// that switches the page's media rules places every word as a page laid out
// at that width from the start.
TEST(WebDocumentTest, AWidthThatSwitchesMediaRulesPlacesEachWordAsAFreshLayoutThere) {
  // The media rule holds at 250 but not at 375, and it changes size, line height, wrapping, shift
  // and family together, so a value kept from the other width would show up in some word.
  const std::string html =
      "<style>p { font-size: 14px; line-height: 18px } span { position: relative; top: 2px }"
      "@media (max-width: 300px) { p { font-size: 20px; line-height: 30px; white-space: nowrap }"
      " span { top: 9px; font-family: serif } }</style>"
      "<p>first words <span>shifted words</span> " +
      repeated("and the rest of a long paragraph ", 6) + "</p>";
  // Describes each word by its text, font, size and position in one string, so that a mismatch
  // prints readably.
  const auto words = [](WebDocument& document) {
    std::vector<std::string> out;
    const RecordingContext recording = drawn(document);
    for (const DrawOperation* op : recording.operationsOfKind(DrawOperation::Kind::text)) {
      const graphics::TextAttributes attributes = attributesOf(*op);
      out.push_back(op->text.string() + " " + attributes.font->name + " " + std::to_string(attributes.font->pointSize) +
                    " at " + std::to_string(op->rect.origin.x) + "," + std::to_string(op->rect.origin.y));
    }
    return out;
  };
  auto document = parsed(html);
  ASSERT_TRUE(document);
  // Going back to 375 shows that the narrow rules are taken off again as well as put on.
  for (const double width : {375.0, 250.0, 375.0}) {
    SCOPED_TRACE(width);
    document->layout({width, 667});
    auto fresh = parsed(html);
    ASSERT_TRUE(fresh);
    fresh->layout({width, 667});
    const std::vector<std::string> seen = words(*document);
    // The paragraph has 46 words, so this makes sure that real content is compared and not two
    // nearly empty lists.
    ASSERT_GT(seen.size(), 40u);
    EXPECT_EQ(seen, words(*fresh));
    EXPECT_EQ(document->size().height, fresh->size().height);
  }
}

// Lines break between words: in every kind of element that holds text,
// each word is a piece of its own.
TEST(WebDocumentTest, EveryElementsTextIsLaidOutWordByWord) {
  const char* const pages[] = {
      "<p>alpha beta</p>",
      "<div>alpha <span>beta</span></div>",
      "<h1>alpha beta</h1>",
      "<ol><li>alpha beta</li></ol>",
      "<ul><li>one<ul><li>alpha <b>beta</b></li></ul></li></ul>",
      "<table><tr><td>alpha beta</td></tr></table>",
      "<a href=\"x.html\">alpha beta</a>",
      "<body>alpha\n beta</body>",
  };
  for (const char* html : pages) {
    SCOPED_TRACE(html);
    auto document = parsed(html);
    ASSERT_TRUE(document);
    document->layout(kPhone);
    const RecordingContext recording = drawn(*document);
    // Found only if the word was drawn on its own: "alpha beta" drawn as one piece would match
    // neither search.
    const DrawOperation* alpha = word(recording, "alpha");
    const DrawOperation* beta = word(recording, "beta");
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    EXPECT_GT(beta->rect.origin.x, alpha->rect.origin.x + 20) << "after alpha and a blank";
  }
}

TEST(WebDocumentTest, DrawsEachWordInItsPinnedFaceOnItsLinesBaseline) {
  auto document = parsed(
      "<h1 style=\"font-family: Georgia, serif\">Big title</h1>"
      "<p>plain <b>bold</b> <i>slanted</i> <code>mono</code> <a href=\"x.html\">link</a></p>");
  ASSERT_TRUE(document);
  document->layout(kPhone);
  const RecordingContext recording = drawn(*document);
  struct Case {
    const char* word;
    const char* font;
    double size;
  } cases[] = {
      {"Big", "LiberationSerif-Bold", 32},      {"plain", "LiberationSans", 16}, {"bold", "LiberationSans-Bold", 16},
      {"slanted", "LiberationSans-Italic", 16}, {"mono", "LiberationMono", 16},  {"link", "LiberationSans", 16},
  };
  // The heading's 32 is twice the normal size of 16, and its Georgia ends up in the bold serif
  // face. The fonts are compared whole, so both name and size must fit.
  for (const Case& c : cases) {
    const DrawOperation* op = word(recording, c.word);
    ASSERT_NE(op, nullptr) << c.word;
    EXPECT_EQ(attributesOf(*op).font, graphics::Font::fontWithNameSize(c.font, c.size)) << c.word;
  }
  const DrawOperation* link = word(recording, "link");
  EXPECT_EQ(attributesOf(*link).foregroundColor, (graphics::Color{0, 0, 238 / 255.0, 1}));
  // One face on one line: the same baseline, so the same top to draw from.
  EXPECT_DOUBLE_EQ(word(recording, "plain")->rect.origin.y, word(recording, "bold")->rect.origin.y);
  EXPECT_GT(word(recording, "plain")->rect.origin.y, word(recording, "Big")->rect.origin.y + 32);
  // The link's underline: a fill just under the word, as wide as it.
  bool underlined = false;
  // Nothing marks a fill as an underline, so it is known by its place: it starts within a point of
  // the word's left edge, is at most 2 high, and lies 10 to 20 below the top of the 16 point word.
  for (const DrawOperation* fill : recording.operationsOfKind(DrawOperation::Kind::fillPath)) {
    const graphics::Rect r = fill->path.bounds();
    underlined |= std::abs(r.origin.x - link->rect.origin.x) < 1 && r.size.height <= 2 &&
                  r.origin.y > link->rect.origin.y + 10 && r.origin.y < link->rect.origin.y + 20;
  }
  EXPECT_TRUE(underlined);
}

TEST(WebDocumentTest, AListsNumberSitsOnTheBaselineOfItsItemsWords) {
  // The engine hands a number its whole line, taller than the font here.
  auto document = parsed(
      "<ol style=\"line-height: 2\"><li>first</li><li>second</li></ol>"
      "<ol style=\"line-height: 1.5\"><li>third</li></ol>");
  ASSERT_TRUE(document);
  document->layout(kPhone);
  const RecordingContext recording = drawn(*document);
  for (const auto& [number, text] : {std::pair{"1.", "first"}, std::pair{"2.", "second"}}) {
    ASSERT_NE(word(recording, text), nullptr) << text;
    // The search gives the first "1." on the page, which is the one that belongs to the first
    // list.
    ASSERT_NE(word(recording, number), nullptr) << number;
    EXPECT_DOUBLE_EQ(word(recording, number)->rect.origin.y, word(recording, text)->rect.origin.y) << number;
    EXPECT_LT(word(recording, number)->rect.origin.x, word(recording, text)->rect.origin.x);
  }
  // The second list's "1.": the last of the page.
  const DrawOperation* third = word(recording, "third");
  ASSERT_NE(third, nullptr);
  const auto numbers = recording.operationsOfKind(DrawOperation::Kind::text);
  // The text "1." is drawn twice on this page, so the second list's number is looked for from the
  // end.
  const auto last =
      std::find_if(numbers.rbegin(), numbers.rend(), [](const DrawOperation* op) { return op->text.string() == "1."; });
  ASSERT_NE(last, numbers.rend());
  EXPECT_DOUBLE_EQ((*last)->rect.origin.y, third->rect.origin.y);
}

TEST(WebDocumentTest, WordsAreMeasuredAsLabelsMeasureThem) {
  auto document = parsed("<p>alpha beta</p>");
  ASSERT_TRUE(document);
  document->layout(kPhone);
  const RecordingContext recording = drawn(*document);
  // Rounds to whole points, as the layout does for each piece. The word and the blank are measured
  // apart, because rounding their sum can differ: 32.4 and 4.4 give 32 + 4 = 36, but 36.8 gives
  // 37.
  auto measured = [](const std::string& text) {
    graphics::TextAttributes attributes;
    attributes.font = graphics::Font::fontWithNameSize("LiberationSans", 16);
    return std::lround(graphics::TextMeasurer::installed()->lineWidth(graphics::AttributedString(text, attributes)));
  };
  EXPECT_DOUBLE_EQ(word(recording, "beta")->rect.origin.x - word(recording, "alpha")->rect.origin.x,
                   static_cast<double>(measured("alpha") + measured(" ")));
}

TEST(WebDocumentTest, TheFirstTitleNamesTheDocument) {
  EXPECT_EQ(parsed("<head><title>积分 Mall</title></head><body><title>second</title></body>")->title(), "积分 Mall");
  EXPECT_EQ(parsed("<p>untitled</p>")->title(), "");
}

TEST(WebDocumentTest, ALinkIsFoundUnderAPointWithItsAbsoluteAddress) {
  // The base element takes the place of the page's own address, so "sync.html" is resolved under
  // /help/ and not under /a/.
  auto document = parsed(
      "<base href=\"https://pages.example/help/\">"
      "<p><a href=\"sync.html\"><span>Sync</span> now</a> or <a href=\"https://o.example/\" target=\"_blank\">out</a>"
      "</p><p>plain text</p>");
  ASSERT_TRUE(document);
  document->layout(kPhone);
  std::map<std::string, graphics::Rect> frames;
  // A block joins the pieces of one link, so the span and the text after it read "Sync now". The
  // frames serve to aim at the middle of a text without fixed coordinates.
  for (const auto& block : document->textBlocks()) frames.emplace(block.text, block.frame);
  ASSERT_TRUE(frames.contains("Sync now"));
  ASSERT_TRUE(frames.contains("out"));
  ASSERT_TRUE(frames.contains("plain text"));
  auto middle = [](const graphics::Rect& r) { return graphics::Point{r.midX(), r.midY()}; };
  EXPECT_EQ(document->linkAt(middle(frames["Sync now"])),
            (WebDocument::Link{"https://pages.example/help/sync.html", false}));
  // The second field is true because this link has the target _blank.
  EXPECT_EQ(document->linkAt(middle(frames["out"])), (WebDocument::Link{"https://o.example/", true}));
  EXPECT_EQ(document->linkAt(middle(frames["plain text"])), std::nullopt);
  // A point far below the end of the page finds no link and does no harm.
  EXPECT_EQ(document->linkAt({5, 5000}), std::nullopt);
}

// A link laid out as a block is pressed anywhere on its box, its padding
// and border too, as a card drawn around its text looks; the margin outside
// it and the text beside an inline link are not the link.
TEST(WebDocumentTest, ABlockLinkIsFoundAnywhereOnItsBox) {
  auto document = parsed(
      "<base href=\"https://pages.example/help/\">"
      "<a href=\"card.html\" style=\"display: block; padding: 12px 20px; border: 2px solid #ccc; margin: 10px\">"
      "Card</a><p>after</p>");
  ASSERT_TRUE(document);
  document->layout(kPhone);
  std::map<std::string, graphics::Rect> frames;
  for (const auto& block : document->textBlocks()) frames.emplace(block.text, block.frame);
  ASSERT_TRUE(frames.contains("Card"));
  const graphics::Rect text = frames["Card"];
  const WebDocument::Link card{"https://pages.example/help/card.html", false};
  // The points follow from the box: left of the text come 20 points of padding, then 2 of border,
  // then 10 of margin. So 21 to the left is on the border and 26 is in the margin. Half the
  // phone's width lies well to the right of the short text but still inside the box.
  const struct {
    const char* where;
    graphics::Point point;
    bool onLink;
  } cases[] = {
      {"the text", {text.origin.x + 5, text.midY()}, true},
      {"the padding right of the text", {kPhone.width / 2, text.midY()}, true},
      {"the padding above", {text.origin.x + 5, text.origin.y - 6}, true},
      {"the border", {text.origin.x - 21, text.midY()}, true},
      {"the margin", {text.origin.x - 26, text.midY()}, false},
  };
  for (const auto& c : cases) {
    if (c.onLink) {
      EXPECT_EQ(document->linkAt(c.point), card) << c.where;
    } else {
      EXPECT_EQ(document->linkAt(c.point), std::nullopt) << c.where;
    }
  }
}

TEST(WebDocumentTest, TextBlocksAreWhatAPersonReadsInOrder) {
  auto document = parsed(
      "<h2>Syncing  your\nband</h2><p>First paragraph.</p>"
      "<div style=\"display:none\"><p>Hidden</p></div><ul><li>One</li><li>Two</li></ul>");
  ASSERT_TRUE(document);
  EXPECT_TRUE(document->textBlocks().empty()) << "nothing before a layout";
  document->layout(kPhone);
  std::vector<std::string> texts;
  // Starts below zero so that a first block at the very top would pass too. After that, each block
  // must start lower than the one before.
  double previousTop = -1;
  for (const auto& block : document->textBlocks()) {
    texts.push_back(block.text);
    EXPECT_GT(block.frame.origin.y, previousTop) << block.text;
    previousTop = block.frame.origin.y;
  }
  // Runs of blanks and line breaks inside a text come out as one blank, and the hidden paragraph
  // gives no block at all.
  EXPECT_EQ(texts, (std::vector<std::string>{"Syncing your band", "First paragraph.", "One", "Two"}));
}

TEST(WebDocumentTest, StyleSheetsAndImagesComeFromTheResourcesByTheirAbsoluteAddress) {
  std::vector<std::string> asked;
  WebDocument::Resources resources;
  // Notes each address asked for, to show that the sheet is fetched once and under its full
  // address. No value means that the sheet could not be had.
  resources.styleSheet = [&asked](const std::string& url) -> std::optional<std::string> {
    asked.push_back(url);
    if (url == "https://pages.example/a/site.css") return ".c { color: #ff0000; }";
    return std::nullopt;
  };
  const auto picture = filled(graphics::Color{0, 0, 1, 1}, 30, 10);
  const auto tile = filled(graphics::Color{0, 1, 0, 1}, 10, 10);
  resources.image = [&](const std::string& url) -> std::shared_ptr<const graphics::Image> {
    if (url == "https://pages.example/a/pic.png") return picture;
    if (url == "https://pages.example/tile.png") return tile;
    return nullptr;
  };
  auto document = parsed(
      "<link rel=\"stylesheet\" href=\"site.css\"><p class=\"c\">red</p><img src=\"pic.png\"><img src=\"gone.png\">"
      "<div style=\"background-image: url(/tile.png); width: 40px; height: 20px\"></div>",
      "https://pages.example/a/page.html", resources);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->styleSheetURLs(), (std::vector<std::string>{"https://pages.example/a/site.css"}));
  // No layout has been made yet, so the sheets were fetched while the page was parsed.
  EXPECT_EQ(asked, document->styleSheetURLs());
  // An image that could not be supplied is still listed, and so is one that is used just as a
  // background.
  EXPECT_EQ(document->imageURLs(),
            (std::vector<std::string>{"https://pages.example/a/pic.png", "https://pages.example/a/gone.png",
                                      "https://pages.example/tile.png"}));
  document->layout(kPhone);
  const RecordingContext recording = drawn(*document);
  EXPECT_EQ(attributesOf(*word(recording, "red")).foregroundColor, (graphics::Color{1, 0, 0, 1}));
  int pictures = 0, tiles = 0;
  for (const DrawOperation* op : recording.operationsOfKind(DrawOperation::Kind::image)) {
    if (op->image == picture) {
      ++pictures;
      EXPECT_EQ(op->rect.size, (graphics::Size{30, 10})) << "drawn at its own size";
    }
    if (op->image == tile) ++tiles;
  }
  EXPECT_EQ(pictures, 1);
  // Four tiles across and two down cover the box.
  EXPECT_EQ(tiles, 8) << "a 40 x 20 box repeats a 10 x 10 tile";
}

TEST(WebDocumentTest, RefusesPagesBeyondItsLimitsBeforeParsingThem) {
  struct Case {
    const char* name;
    std::string html;
    long code;
  } cases[] = {
      {"over a megabyte", "<p>" + std::string(WebDocument::kMaxDocumentBytes, 'x') + "</p>",
       WebDocument::kErrorTooLarge},
      {"nested 100,000 deep", repeated("<div>", 100000), WebDocument::kErrorTooDeep},
      {"nested one past the limit", repeated("<div>", WebDocument::kMaxNestingDepth + 1), WebDocument::kErrorTooDeep},
      {"too many words", repeated("a ", 100000), WebDocument::kErrorTooManyNodes},
  };
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    auto document = WebDocument::parse(c.html, "https://pages.example/");
    ASSERT_FALSE(document.ok()) << c.name;
    EXPECT_EQ(document.error().domain, WebDocument::kErrorDomain) << c.name;
    EXPECT_EQ(document.error().code, c.code) << c.name << ": " << document.error().message;
    // Measured in real time: refusing must stay quick even for pages built to be costly to parse.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.name << " is refused at once";
  }
  // The limit itself is still allowed, so a page nested exactly that deep parses, lays out and
  // draws its text.
  auto deepest = parsed(repeated("<div>", WebDocument::kMaxNestingDepth) + "deep");
  ASSERT_TRUE(deepest);
  deepest->layout(kPhone);
  EXPECT_NE(word(drawn(*deepest), "deep"), nullptr);
}

TEST(WebDocumentTest, StyleSheetsAreCutToTheirLimits) {
  // Rules past the limit are not read.
  auto crowded = parsed("<style>" + repeated(".x{color:#00ff00}", 5000) + "p{color:#ff0000}</style><p>text</p>");
  ASSERT_TRUE(crowded);
  crowded->layout(kPhone);
  // The recording is a temporary that lives until the end of the whole statement, so the pointer
  // into it is good here but could not be kept for a later line.
  EXPECT_EQ(attributesOf(*word(drawn(*crowded), "text")).foregroundColor, (graphics::Color{0, 0, 0, 1}));

  // A sheet that imports itself is read a bounded number of times.
  int reads = 0;
  WebDocument::Resources resources;
  // Whatever the address, the answer imports the sheet again, so nothing but the document's own
  // limit ends the reading. The sheet's other rule must still take effect.
  resources.styleSheet = [&reads](const std::string&) -> std::optional<std::string> {
    ++reads;
    return "@import url(self.css); p { color: #00ff00; }";
  };
  auto looping = parsed("<link rel=\"stylesheet\" href=\"self.css\"><p>text</p>", "https://pages.example/", resources);
  ASSERT_TRUE(looping);
  looping->layout(kPhone);
  EXPECT_LE(reads, 16);
  EXPECT_EQ(attributesOf(*word(drawn(*looping), "text")).foregroundColor, (graphics::Color{0, 1, 0, 1}));
}

// The engine strips comments in a loop that never ended on one opened at the
// second character and never closed: a page of a few bytes hung the process.
TEST(WebDocumentTest, ACommentLeftOpenEndsItsSheetWhereverTheSheetComesFrom) {
  struct Case {
    const char* name;
    std::string html;
    std::string sheet;  // what a linked or imported address gives
  } cases[] = {
      {"in the page", "<style> /*</style><p>text</p>", ""},
      {"after a rule", "<style>p{color:#ff0000}/* never closed</style><p>text</p>", ""},
      {"linked", "<link rel=\"stylesheet\" href=\"a.css\"><p>text</p>", "x/*"},
      {"imported", "<style>@import url(a.css);</style><p>text</p>", " /* p{color:#00ff00}"},
  };
  for (const Case& c : cases) {
    WebDocument::Resources resources;
    // The same sheet is given for any address; the pages that carry their style inside them never
    // ask for it.
    resources.styleSheet = [&c](const std::string&) -> std::optional<std::string> { return c.sheet; };
    auto document = parsed(c.html, "https://pages.example/", resources);
    ASSERT_TRUE(document) << c.name;
    document->layout(kPhone);
    const RecordingContext recording = drawn(*document);
    const DrawOperation* text = word(recording, "text");
    ASSERT_NE(text, nullptr) << c.name;
    // This is the one case with a rule ahead of the open comment. The imported sheet has a rule
    // too, but inside the comment, so its text stays black. The string_view makes this a
    // comparison of characters, not of pointers.
    const bool red = std::string_view(c.name) == "after a rule";
    EXPECT_EQ(attributesOf(*text).foregroundColor, (red ? graphics::Color{1, 0, 0, 1} : graphics::Color{0, 0, 0, 1}))
        << c.name << ": the rule before the comment holds, what follows it is comment";
  }
}

TEST(WebDocumentTest, BackgroundTilesAndImageSizesAreBounded) {
  const auto dot = filled(graphics::Color{1, 0, 0, 1}, 1, 1);
  WebDocument::Resources resources;
  // Any address gives the same dot, so the large picture and the tiles share one image and a
  // single count covers both.
  resources.image = [&dot](const std::string&) { return dot; };
  auto document = parsed(
      "<img src=\"dot.png\" width=\"65500\" height=\"65500\" style=\"display:block\">"
      "<div style=\"background-image: url(dot.png); width: 3000px; height: 3000px\"></div>",
      "https://pages.example/", resources);
  ASSERT_TRUE(document);
  const graphics::Size size = document->layout(kPhone);
  // The page grows as wide as its widest content, past the viewport's 375 points.
  EXPECT_GE(size.width, 65500);
  RecordingContext recording;
  // Tall enough to reach past the picture's 65,500 points and the box of 3,000 below it, so the
  // tiles are left out because of their number and not because they lie outside the area.
  document->draw(recording, graphics::Rect::make(0, 0, 375, 70000));
  int images = 0;
  for (const DrawOperation* op : recording.operationsOfKind(DrawOperation::Kind::image)) images += op->image == dot;
  EXPECT_EQ(images, 1) << "nine million tiles are not drawn; the one large picture is";
}

}  // namespace
}  // namespace platform::web
