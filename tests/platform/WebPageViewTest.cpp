/*
 * Loads HTML strings into web views placed in a test window and checks what a user would see:
 * layout, scrolling, link taps and drawn pixels. Most tests go through shown(), which attaches a
 * recording delegate, loads the page and lets the queue and the layout passes finish before
 * anything is looked up. Taps are aimed at the on-screen frames of texts found in the window, and
 * the recorded lines then tell which navigations the view asked about. Drawing is checked on
 * images rendered at two pixels to the point.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/graphics/CairoContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShownViews.h"
#include "platform/web/ClassicWebView.h"
#include "platform/web/ModernWebView.h"
#include "platform/web/WebDocument.h"
#include "platform/web/WebImageCache.h"
#include "platform/web/WebScript.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace platform::web {
namespace {

using Lines = std::vector<std::string>;

// The delegate's questions; refuses addresses containing "blocked".
class Asked : public ClassicWebViewDelegate {
 public:
  // The line is recorded before the answer is given, so refused navigations appear in the list
  // too. A line is the address, a space and the navigation type as a number.
  std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(ClassicWebView&, const URLRequest& request,
                                                                      ClassicNavigationType type) override {
    lines.push_back(request.url + " " + std::to_string(static_cast<int64_t>(type)));
    return request.url.find("blocked") == std::string::npos;
  }
  Lines lines;
};

class ModernAsked : public ModernNavigationDelegate {
 public:
  void webViewDecidePolicyForNavigationActionDecisionHandler(ModernWebView&, const NavigationAction& action,
                                                             DecisionHandler decisionHandler) override {
    // An action without a target frame is noted as a new window; the handler is called at once, so
    // the load goes on without waiting.
    lines.push_back(action.request.url + (action.targetFrame ? " frame" : " new window"));
    decisionHandler(NavigationActionPolicy::allow);
  }
  Lines lines;
};

// Sixty paragraphs push the last heading far below a view 480 points high, and the relative links
// show that addresses are resolved against the base address given at the load.
std::string longPage() {
  std::string html =
      "<html><head><title>Help</title></head><body><h1>Getting started</h1>"
      "<p><a href=\"sync.html\">Sync your band</a> or <a href=\"blocked.html\">the blocked page</a>.</p>";
  for (int i = 0; i < 60; ++i) html += "<p>Paragraph " + std::to_string(i) + " of the help page.</p>";
  return html + "<h2>Last section</h2></body></html>";
}

class WebPageViewTest : public ::testing::Test {
 protected:
  std::shared_ptr<ClassicWebView> shown(const std::string& html, double width = 320) {
    auto view = ClassicWebView::create(ui::Rect::make(0, 0, width, 480));
    // The delegate is set before the load, so the first recorded line is the load of the page
    // itself. The view joins the window first as well, because find() looks only at views that are
    // shown.
    view->delegate = asked;
    world.keyWindow()->addSubview(view);
    view->loadHTMLStringBaseURL(html, "https://pages.example/help/");
    // The load completes on the queue, and only then is there a page for settle() to lay out.
    runUntilIdle();
    world.settle();
    return view;
  }
  static std::optional<ui::ShownView> find(const std::string& text) { return ui::frontMostShownView(text); }

  tarlin::test::UiWorld world;
  std::shared_ptr<Asked> asked = std::make_shared<Asked>();
};

TEST_F(WebPageViewTest, ThePageIsLaidOutAtTheViewsWidthAndScrollsInItsScrollView) {
  auto view = shown(longPage());
  // A copy, so the height at the first width can still be compared after the view has been
  // narrowed.
  const ui::Size content = view->scrollView()->contentSize();
  EXPECT_EQ(content.width, 320);
  EXPECT_GT(content.height, 1500) << "sixty paragraphs";
  ASSERT_TRUE(find("Getting started"));
  EXPECT_FALSE(find("Last section")) << "below the view";

  // The content's height less the view's own 480 points is the offset at which the page's end
  // meets the bottom of the view.
  view->scrollView()->setContentOffset({0, content.height - 480});
  world.settle();
  auto last = find("Last section");
  ASSERT_TRUE(last) << "scrolled into view";
  EXPECT_GT(last->frameOnScreen.midY(), 0);
  EXPECT_LT(last->frameOnScreen.midY(), 480);
  EXPECT_FALSE(find("Getting started"));

  view->setFrame(ui::Rect::make(0, 0, 200, 480));
  world.settle();
  EXPECT_EQ(view->scrollView()->contentSize().width, 200);
  EXPECT_GT(view->scrollView()->contentSize().height, content.height) << "laid out again, narrower";
}

TEST_F(WebPageViewTest, ATapOnALinkIsALinkNavigationTheDelegateDecides) {
  auto view = shown(longPage());
  tarlin::test::UiDriver driver(world.keyWindow());
  auto blocked = find("the blocked page");
  ASSERT_TRUE(blocked);
  // The refused link goes first: the page stays, so the other link can still be found and tapped.
  // In the other order the allowed navigation would already have changed the page's address.
  driver.tapAt({blocked->frameOnScreen.midX(), blocked->frameOnScreen.midY()});
  auto link = find("Sync your band");
  ASSERT_TRUE(link);
  driver.tapAt({link->frameOnScreen.midX(), link->frameOnScreen.midY()});
  // Type 5 belongs to the load made by shown(), and type 0 to the two taps.
  EXPECT_EQ(asked->lines, (Lines{"https://pages.example/help/ 5", "https://pages.example/help/blocked.html 0",
                                 "https://pages.example/help/sync.html 0"}));
  EXPECT_EQ(WebScript(*view).page().url, "https://pages.example/help/sync.html") << "allowed: the page's address";
  EXPECT_EQ(WebScript(*view).requests().size(), 1u) << "the refused link made no request";

  auto heading = find("Getting started");
  ASSERT_TRUE(heading);
  asked->lines.clear();
  driver.tapAt({heading->frameOnScreen.midX(), heading->frameOnScreen.midY()});
  EXPECT_TRUE(asked->lines.empty()) << "no link there";
}

TEST_F(WebPageViewTest, TheNewEngineAsksAboutALinkForANewWindowWithoutATargetFrame) {
  auto modern = std::make_shared<ModernAsked>();
  auto view = ModernWebView::create(ui::Rect::make(0, 0, 320, 480));
  view->navigationDelegate = modern;
  world.keyWindow()->addSubview(view);
  view->loadHTMLStringBaseURL("<p><a href=\"/out\" target=\"_blank\">Open outside</a></p>", "https://pages.example/");
  runUntilIdle();
  world.settle();
  auto link = find("Open outside");
  ASSERT_TRUE(link);
  tarlin::test::UiDriver(world.keyWindow()).tapAt({link->frameOnScreen.midX(), link->frameOnScreen.midY()});
  EXPECT_EQ(modern->lines, (Lines{"https://pages.example/ frame", "https://pages.example/out new window"}));
  EXPECT_EQ(view->URL(), "https://pages.example/") << "the new engine opens no window by itself";
}

TEST_F(WebPageViewTest, ThePageIsDrawnWithItsBackgroundItsTextAndItsImages) {
  auto blue = std::make_shared<graphics::Image>(graphics::Image::filled({0, 0, 1, 1}, {40, 40}).value());
  // Stored under the address that the relative src resolves to, so the picture comes from the
  // cache and needs no server.
  WebImageCache::shared().storeImage(blue, "https://pages.example/help/blue.png");
  auto view = shown(
      "<body style=\"background: #ff0000; margin: 0\"><h1 style=\"color:#ffffff; margin:0\">Title</h1>"
      "<img src=\"blue.png\" style=\"display:block\"></body>");
  auto drawn = ui::Renderer::imageOfView(*view, 2, world.now());
  ASSERT_TRUE(drawn.ok());
  const graphics::Image& image = drawn.value();
  // At scale 2 this is the point (300, 450), to the right of and below the heading and the
  // picture, where just the background shows.
  EXPECT_EQ(image.pixel(600, 900), (graphics::Rgba{255, 0, 0, 255})) << "the body's background";
  // The heading's first line is 37 points high (2em of 16, Liberation's line).
  bool white = false;
  // Row 30 is 15 points down, inside the heading's line. Where the glyphs fall along it depends on
  // the font, so the first 100 points are searched for one fully white pixel.
  for (int x = 0; x < 200 && !white; ++x) white = image.pixel(x, 30) == graphics::Rgba{255, 255, 255, 255};
  EXPECT_TRUE(white) << "the heading's glyphs";
  // The point (20, 60): the picture starts under the 37-point heading and covers 40 by 40 points,
  // so this lies well inside it.
  EXPECT_EQ(image.pixel(40, 120), (graphics::Rgba{0, 0, 255, 255})) << "the picture under it, from the image cache";
}

// Sections in colours, with pictures and a link in each: tiles that show
// the wrong part of the page, or stale ones, change pixels. The delegate
// refuses the links, so a tap leaves the page where it is.
std::string colouredPage() {
  std::string html = "<body style=\"margin:0; background:#f4f0e0\">";
  static const char* const kColours[] = {"#ffd0d0", "#d0ffd0", "#d0d0ff", "#ffffc0"};
  // Four colours and five border widths give a pair that comes back after 20 sections, so a tile
  // taken from a neighbouring section shows. Pictures grow from 40 points wide in section 0 to 313
  // in section 39, still narrower than the 320-point view.
  for (int i = 0; i < 40; ++i) {
    html += "<div style=\"background:" + std::string(kColours[i % 4]) +
            "; padding:6px 10px; border-left:" + std::to_string(2 + i % 5) + "px solid #335\"><h3>Section " +
            std::to_string(i) + "</h3><p>Text of section " + std::to_string(i) +
            ", long enough to run over a line or two of the view.</p>";
    if (i % 3 == 0) html += "<img src=\"blue.png\" width=\"" + std::to_string(40 + 7 * i) + "\" height=\"30\">";
    html += "<p><a href=\"blocked-" + std::to_string(i) + ".html\">Link " + std::to_string(i) + "</a></p></div>";
  }
  return html + "</body>";
}

// The view composes the page from tiles kept as it scrolls; the page drawn
// at once at the same offset, over the view's white, gives every pixel.
TEST_F(WebPageViewTest, AScrolledPageDrawsThePixelsOfThePageDrawnAtOnceAtItsOffset) {
  auto blue = std::make_shared<graphics::Image>(graphics::Image::filled({0, 0, 1, 1}, {40, 40}).value());
  WebImageCache::shared().storeImage(blue, "https://pages.example/help/blue.png");
  auto view = shown(colouredPage());
  const std::shared_ptr<WebDocument> document = view->engine()->document();
  ASSERT_TRUE(document);
  const double height = view->scrollView()->contentSize().height;
  ASSERT_GT(height, 3000);
  // Down by steps of every size, past tile edges, back up, and to the end.
  for (const double offset : {37.0, 300.0, 255.0, 1024.5, 2100.0, 700.0, height - 480}) {
    SCOPED_TRACE(offset);
    view->scrollView()->setContentOffset({0, offset});
    world.settle();
    auto seen = ui::Renderer::imageOfView(*view, 2, world.now());
    auto canvas = graphics::CairoContext::imageContext({320, 480}, 2);
    ASSERT_TRUE(seen.ok() && canvas.ok());
    // The canvas gets the view's white first, then is moved up by the offset, so that the part of
    // the page starting at that offset lands on its top edge.
    canvas.value()->setFillColor(graphics::Color{1, 1, 1, 1});
    canvas.value()->fillRect(graphics::Rect::make(0, 0, 320, 480));
    canvas.value()->translateCTM(0, -offset);
    document->draw(*canvas.value(), graphics::Rect::make(0, offset, 320, 480));
    const graphics::Image& a = seen.value();
    const graphics::Image b = canvas.value()->image().value();
    // Equal sizes are asserted first, because the loops below read both images with the bounds of
    // the first one.
    ASSERT_EQ(a.pixelWidth(), b.pixelWidth());
    ASSERT_EQ(a.pixelHeight(), b.pixelHeight());
    // Differences are counted rather than reported one by one, so a bad offset gives a single
    // failure instead of thousands.
    int differing = 0;
    for (int y = 0; y < a.pixelHeight(); ++y) {
      for (int x = 0; x < a.pixelWidth(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(WebPageViewTest, ATapAfterAScrollHitsTheLinkShownUnderIt) {
  auto view = shown(colouredPage());
  tarlin::test::UiDriver driver(world.keyWindow());
  auto first = find("Link 0");
  ASSERT_TRUE(first);
  // The place on the screen where the first link was before any scrolling; tapping it again shows
  // whether hits follow the scrolled page.
  const ui::Point where{first->frameOnScreen.midX(), first->frameOnScreen.midY()};
  for (const double offset : {1500.0, 2333.0}) {
    SCOPED_TRACE(offset);
    asked->lines.clear();
    view->scrollView()->setContentOffset({0, offset});
    world.settle();
    ASSERT_FALSE(find("Link 0")) << "scrolled out of view";
    driver.tapAt(where);
    // Another section's link may happen to lie there now, so the tap may record a line or none; it
    // just must not be the first link's.
    for (const std::string& line : asked->lines) {
      EXPECT_EQ(line.find("blocked-0.html"), std::string::npos) << "the link scrolled away: " << line;
    }
    asked->lines.clear();
    std::optional<ui::ShownView> later;
    int section = 1;
    // The increment runs once more after a match and before the condition ends the loop: a link
    // found at 12 leaves section at 13. Hence the section - 1 in the expected address.
    for (; section < 40 && !later; ++section) later = find("Link " + std::to_string(section));
    ASSERT_TRUE(later) << "a later section's link in view";
    driver.tapAt({later->frameOnScreen.midX(), later->frameOnScreen.midY()});
    EXPECT_EQ(asked->lines, (Lines{"https://pages.example/help/blocked-" + std::to_string(section - 1) + ".html 0"}));
  }
}

TEST_F(WebPageViewTest, APageReplacesTheOneBeforeOnlyWhenItArrives) {
  auto view = shown("<p>First page</p>");
  ASSERT_TRUE(find("First page"));
  WebScript script(*view);
  script.navigate("https://pages.example/second");
  // The navigation is started but given no content, so the former page has to remain on the
  // screen.
  script.start();
  world.settle();
  EXPECT_TRUE(find("First page")) << "a page on its way has not arrived yet";
  view->loadHTMLStringBaseURL("<p>Second page</p>", "");
  runUntilIdle();
  world.settle();
  EXPECT_FALSE(find("First page"));
  EXPECT_TRUE(find("Second page"));
}

}  // namespace
}  // namespace platform::web
