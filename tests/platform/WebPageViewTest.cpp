#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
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
    lines.push_back(action.request.url + (action.targetFrame ? " frame" : " new window"));
    decisionHandler(NavigationActionPolicy::allow);
  }
  Lines lines;
};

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
    view->delegate = asked;
    world.keyWindow()->addSubview(view);
    view->loadHTMLStringBaseURL(html, "https://pages.example/help/");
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
  const ui::Size content = view->scrollView()->contentSize();
  EXPECT_EQ(content.width, 320);
  EXPECT_GT(content.height, 1500) << "sixty paragraphs";
  ASSERT_TRUE(find("Getting started"));
  EXPECT_FALSE(find("Last section")) << "below the view";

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
  driver.tapAt({blocked->frameOnScreen.midX(), blocked->frameOnScreen.midY()});
  auto link = find("Sync your band");
  ASSERT_TRUE(link);
  driver.tapAt({link->frameOnScreen.midX(), link->frameOnScreen.midY()});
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
  WebImageCache::shared().storeImage(blue, "https://pages.example/help/blue.png");
  auto view = shown(
      "<body style=\"background: #ff0000; margin: 0\"><h1 style=\"color:#ffffff; margin:0\">Title</h1>"
      "<img src=\"blue.png\" style=\"display:block\"></body>");
  auto drawn = ui::Renderer::imageOfView(*view, 2, world.now());
  ASSERT_TRUE(drawn.ok());
  const graphics::Image& image = drawn.value();
  EXPECT_EQ(image.pixel(600, 900), (graphics::Rgba{255, 0, 0, 255})) << "the body's background";
  // The heading's first line is 37 points high (2em of 16, Liberation's line).
  bool white = false;
  for (int x = 0; x < 200 && !white; ++x) white = image.pixel(x, 30) == graphics::Rgba{255, 255, 255, 255};
  EXPECT_TRUE(white) << "the heading's glyphs";
  EXPECT_EQ(image.pixel(40, 120), (graphics::Rgba{0, 0, 255, 255})) << "the picture under it, from the image cache";
}

TEST_F(WebPageViewTest, APageReplacesTheOneBeforeOnlyWhenItArrives) {
  auto view = shown("<p>First page</p>");
  ASSERT_TRUE(find("First page"));
  WebScript script(*view);
  script.navigate("https://pages.example/second");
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
