/*
 * Exercises the old and the new web view through what their delegates hear, which requests the
 * engine makes, and the page, history and script answers that result. Two recorders turn delegate
 * calls into text lines, so a test compares a whole conversation, order included, in one
 * expectation. In the plain fixture a WebDriver stands in for user and network, navigating,
 * starting, finishing or failing loads by hand. The derived fixture switches the engine to a real
 * HTTP transport talking to a development cloud, and its tests call runUntilIdle so that queued
 * main-thread work is done before results are read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"
#include "devcloud/WebPageService.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/CurlHttpTransport.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/ClassicWebView.h"
#include "platform/web/ModernWebView.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/web/WebDocument.h"
#include "platform/web/WebImageCache.h"
#include "platform/web/WebEngine.h"
#include "support/CallRecorder.h"
#include "support/TestSupport.h"
#include "support/web/WebDriver.h"

namespace platform::web {
namespace {

using Lines = std::vector<std::string>;
using tarlin::test::WebDriver;

// Writes every delegate call as a line; refuses addresses containing "blocked".
class ClassicRecorder : public ClassicWebViewDelegate {
 public:
  std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(ClassicWebView&, const URLRequest& request,
                                                                      ClassicNavigationType type) override {
    // A frame's request names the page it loads into.
    const std::string page = request.mainDocumentURL.value_or("none");
    lines.add("ask " + request.url + " " + std::to_string(static_cast<int64_t>(type)) +
              (page == request.url ? "" : " in " + page));
    // The optional holds a value on both paths, so the recorder settles each request itself and
    // the engine is never left to a default. The ask line is written first, which is why refused
    // requests show up in the expected lines too.
    return request.url.find("blocked") == std::string::npos;
  }
  void webViewDidStartLoad(ClassicWebView&) override { lines.add("start"); }
  void webViewDidFinishLoad(ClassicWebView&) override { lines.add("finish"); }
  void webViewDidFailLoadWithError(ClassicWebView&, const base::Error& error) override {
    lines.add("fail " + std::to_string(error.code));
  }
  tarlin::test::CallRecorder lines;
};

// Counterpart of the classic recorder for the new engine, where the answer goes through a handler
// instead of a return value. That lets a test keep the handler and answer after the delegate call
// has returned. Failures before and after the provisional stage get different line prefixes, so an
// expectation can tell them apart.
class ModernRecorder : public ModernNavigationDelegate {
 public:
  void webViewDecidePolicyForNavigationActionDecisionHandler(ModernWebView&, const NavigationAction& action,
                                                             DecisionHandler decisionHandler) override {
    // A missing target frame has to be tested first, since the other branch dereferences it. It
    // stands for a navigation that asks for a new window, written as "none".
    std::string frame = !action.targetFrame ? "none" : action.targetFrame->isMainFrame ? "main" : "frame";
    lines.add("ask " + action.request.url + " " + std::to_string(static_cast<int64_t>(action.navigationType)) + " " +
              frame);
    if (holdDecisions) {
      // The handler is moved out and the call returns without an answer, leaving the navigation
      // undecided until the test calls held. There is one slot, so a second navigation while
      // holding replaces the earlier handler.
      held = std::move(decisionHandler);
      return;
    }
    decisionHandler(action.request.url.find("blocked") == std::string::npos ? NavigationActionPolicy::allow
                                                                            : NavigationActionPolicy::cancel);
  }
  void webViewDidStartProvisionalNavigation(ModernWebView&) override { lines.add("start"); }
  void webViewDidFinishNavigation(ModernWebView&) override { lines.add("finish"); }
  void webViewDidFailProvisionalNavigationWithError(ModernWebView&, const base::Error& error) override {
    lines.add("fail provisional " + std::to_string(error.code));
  }
  void webViewDidFailNavigationWithError(ModernWebView&, const base::Error& error) override {
    lines.add("fail " + std::to_string(error.code));
  }
  tarlin::test::CallRecorder lines;
  bool holdDecisions = false;
  // Empty until a navigation is asked about while holdDecisions is true; calling it before then
  // would throw std::bad_function_call if it is a std::function, so set the flag and navigate
  // first.
  DecisionHandler held;
};

// Base fixture with one recorder per engine. Views made through the helpers report to these shared
// recorders, so two views of the same engine in one test write into the same list of lines. The
// 320 by 480 frame matters to later tests that compare layout and scroll heights with it.
class WebEngineTest : public ::testing::Test {
 protected:
  std::shared_ptr<ClassicWebView> classicView() {
    auto view = ClassicWebView::create(ui::Rect::make(0, 0, 320, 480));
    view->delegate = classic;
    return view;
  }
  std::shared_ptr<ModernWebView> modernView() {
    auto view = ModernWebView::create(ui::Rect::make(0, 0, 320, 480));
    view->navigationDelegate = modern;
    return view;
  }

  std::shared_ptr<ClassicRecorder> classic = std::make_shared<ClassicRecorder>();
  std::shared_ptr<ModernRecorder> modern = std::make_shared<ModernRecorder>();
};

// Walks through the type numbers the old delegate receives: 5 for a load the program begins or a
// frame, 0 for a link, 1 for a form, 4 for a form sent again, 3 for reload and 2 for going back.
// Nine asks lead to eight requests, because the blocked one is refused.
TEST_F(WebEngineTest, TheOldEnginesDelegateIsAskedBeforeEveryRequestWithItsTypes) {
  auto view = classicView();
  WebDriver driver(*view);
  view->loadRequest(URLRequest::requestWithURL("https://a.example/"));
  EXPECT_TRUE(driver.navigate("https://a.example/next"));
  EXPECT_TRUE(driver.navigateFrame("https://ads.example/frame"));
  EXPECT_TRUE(driver.navigate("https://a.example/form", WebDriver::NavigationKind::formSubmission));
  EXPECT_TRUE(driver.navigate("https://a.example/again", WebDriver::NavigationKind::formResubmission));
  EXPECT_TRUE(
      driver.navigate("https://a.example/window", WebDriver::NavigationKind::link, WebDriver::FrameTarget::newWindow));
  view->reload();
  // The reload added no history entry, so one step back from /window lands on /again. The entries
  // /form, /next and the first page still lie behind it, which is why canGoBack holds at the end.
  view->goBack();
  EXPECT_FALSE(driver.navigate("https://a.example/blocked"));
  EXPECT_EQ(classic->lines.calls(),
            (Lines{"ask https://a.example/ 5", "ask https://a.example/next 0",
                   "ask https://ads.example/frame 5 in https://a.example/next", "ask https://a.example/form 1",
                   "ask https://a.example/again 4", "ask https://a.example/window 0", "ask https://a.example/window 3",
                   "ask https://a.example/again 2", "ask https://a.example/blocked 0"}));
  EXPECT_EQ(driver.requestedURLs(),
            (Lines{"https://a.example/", "https://a.example/next", "https://ads.example/frame",
                   "https://a.example/form", "https://a.example/again", "https://a.example/window",
                   "https://a.example/window", "https://a.example/again"}))
      << "a new window opens in place; the refused request is not made";
  EXPECT_EQ(driver.page().url, "https://a.example/again");
  EXPECT_EQ(view->request()->url, "https://a.example/again");
  EXPECT_TRUE(view->canGoBack());
}

TEST_F(WebEngineTest, TheNewEnginesDecisionCarriesTheTargetFrameAndMayComeLater) {
  auto view = modernView();
  WebDriver driver(*view);
  view->loadRequest(URLRequest::requestWithURL("https://a.example/"));
  EXPECT_TRUE(driver.navigateFrame("https://ads.example/frame"));
  // The navigation counts as allowed and returns true even though the view loads nothing: opening
  // the new window is left to the delegate's side. For that reason b.example appears among the
  // asks but not among the requested addresses.
  EXPECT_TRUE(
      driver.navigate("https://b.example/", WebDriver::NavigationKind::link, WebDriver::FrameTarget::newWindow));
  EXPECT_FALSE(driver.navigate("https://a.example/blocked"));
  // Makes no ask line. The frame load, the new window and the refused link added no history entry,
  // so the first page is still the sole one.
  view->goBack();
  EXPECT_EQ(modern->lines.calls(), (Lines{"ask https://a.example/ -1 main", "ask https://ads.example/frame -1 frame",
                                          "ask https://b.example/ 0 none", "ask https://a.example/blocked 0 main"}))
      << "nothing to go back to";
  EXPECT_EQ(driver.requestedURLs(), (Lines{"https://a.example/", "https://ads.example/frame"}))
      << "an allowed new window loads nothing by itself";

  // From here the recorder keeps the handler instead of answering. The page must stay where it was
  // while the decision is open, and move on as soon as allow is given, with no further turn of the
  // main loop.
  modern->holdDecisions = true;
  EXPECT_FALSE(driver.navigate("https://a.example/later")) << "not decided yet";
  EXPECT_EQ(driver.page().url, "https://a.example/");
  modern->held(NavigationActionPolicy::allow);
  modern->held(NavigationActionPolicy::cancel);  // only the first answer counts
  EXPECT_EQ(driver.page().url, "https://a.example/later");
  EXPECT_EQ(driver.requestedURLs().back(), "https://a.example/later");
}

TEST_F(WebEngineTest, RecordsEachRequestWithTheAgentAndTheJarsCookies) {
  // The two cookies differ in path so that the request's own path decides what is sent. /app/page
  // matches both / and /app, and the longer path goes first, giving "pref=dark; sid=7".
  net::CookieStorage::sharedHTTPCookieStorage().setCookiesFromResponseHeaders(
      {{"Set-Cookie", "sid=7; Path=/"}, {"Set-Cookie", "pref=dark; Path=/app"}}, "https://a.example/");
  auto view = classicView();
  WebDriver driver(*view);
  URLRequest withLanguage = URLRequest::requestWithURL("https://a.example/app/page");
  // The value comes first and the field name second.
  withLanguage.setValueForHTTPHeaderField("en", "lang");
  view->loadRequest(withLanguage);
  URLRequest ownCookie = URLRequest::requestWithURL("https://a.example/");
  // sid=7 would match this address as well, but a Cookie header set on the request takes the place
  // of the jar's cookies rather than being joined with them.
  ownCookie.setValueForHTTPHeaderField("chosen=1", "Cookie");
  view->loadRequest(ownCookie);
  // A different host, so none of the a.example cookies apply and the header is absent altogether,
  // not empty.
  view->loadRequest(URLRequest::requestWithURL("https://b.example/"));

  ASSERT_EQ(driver.requests().size(), 3u);
  EXPECT_EQ(driver.requestHeader(0, "lang"), "en");
  EXPECT_EQ(driver.requestHeader(0, "User-Agent"), WebEngine::kPlatformUserAgent);
  EXPECT_EQ(driver.requestHeader(0, "Cookie"), "pref=dark; sid=7");
  EXPECT_EQ(driver.requestHeader(1, "Cookie"), "chosen=1");
  EXPECT_EQ(driver.requestHeader(2, "Cookie"), std::nullopt);
}

TEST_F(WebEngineTest, AViewSendsTheAgentRegisteredBeforeItWasMade) {
  auto before = classicView();
  // The order of these lines is the point of the test. A view takes its agent when it is created,
  // so the one made above keeps the platform's agent even though it loads after this registration,
  // and the two made below use the registered one.
  Preferences::standard().registerDefaults(base::json{{"UserAgent", "TarlinWebEngine/1.0 com.example.app/2.1"}});
  auto after = classicView();
  auto modernAfter = modernView();
  WebDriver early(*before);
  WebDriver late(*after);
  before->loadRequest(URLRequest::requestWithURL("https://a.example/"));
  after->loadRequest(URLRequest::requestWithURL("https://a.example/"));
  EXPECT_EQ(early.requestHeader(0, "User-Agent"), WebEngine::kPlatformUserAgent);
  EXPECT_EQ(late.requestHeader(0, "User-Agent"), "TarlinWebEngine/1.0 com.example.app/2.1");
  EXPECT_EQ(before->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), WebEngine::kPlatformUserAgent);
  EXPECT_EQ(after->stringByEvaluatingJavaScriptFromString("navigator.userAgent"),
            "TarlinWebEngine/1.0 com.example.app/2.1");

  std::optional<std::string> answered;
  // The callback writes to a local by reference, so the main loop has to run before that local
  // goes out of scope. The old engine's call above returns its answer directly instead.
  modernAfter->evaluateJavaScriptCompletionHandler(
      "navigator.userAgent",
      [&answered](const std::optional<std::string>& result, const std::optional<base::Error>&) { answered = result; });
  EXPECT_FALSE(answered) << "the new engine answers on a later turn";
  runUntilIdle();
  EXPECT_EQ(answered, "TarlinWebEngine/1.0 com.example.app/2.1");
}

TEST_F(WebEngineTest, ThePageAnswersScriptsFromItsTableUntilTheNextPage) {
  auto view = classicView();
  WebDriver driver(*view);
  EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.readyState"), "uninitialized");
  // Navigating alone does not move the page to "loading"; the driver's start does. Loads are then
  // counted: the page and its frame make two starts, so the first finish leaves one running and
  // the second brings "complete".
  driver.navigate("https://a.example/");
  driver.start();
  EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.readyState"), "loading");
  driver.navigateFrame("https://a.example/frame");
  driver.start();
  driver.finish();
  EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.readyState"), "loading") << "one load still runs";
  driver.finish();
  EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.readyState"), "complete");
  EXPECT_FALSE(view->isLoading());

  // The length is passed because the text holds a zero byte, at which the plain C-string
  // constructor would stop. Two high bytes, the zero and the five letters of "title" make 8. The
  // bytes are not valid UTF-8, so any conversion on the way through would alter them.
  const std::string notUtf8("\xff\xfe\x00title", 8);
  driver.answerScript("document.title", notUtf8);
  // A prepared answer wins over the one the engine works out itself: the page is complete by now,
  // yet the script reports "interactive".
  driver.answerScript("document.readyState", "interactive");
  EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), notUtf8) << "bytes as given";
  EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.readyState"), "interactive");
  EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("window.unknown"), "");
  driver.loadPage("https://a.example/next");
  EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "") << "a new page, a new table";

  auto modernPage = modernView();
  WebDriver modernDriver(*modernPage);
  modernDriver.loadPage("https://a.example/");
  modernDriver.answerScript("document.title", notUtf8);
  std::vector<std::pair<std::optional<std::string>, std::optional<base::Error>>> answers;
  // Three outcomes of the new engine's callback: a result, neither result nor error for an
  // undefined value, and an error for reading a property of undefined. The old engine has just a
  // string to return, so it cannot separate these cases. The answers are collected in the order
  // asked.
  for (const char* script : {"document.title", "window.unknown", "window.unknown.property"}) {
    modernPage->evaluateJavaScriptCompletionHandler(
        script, [&answers](const std::optional<std::string>& result, const std::optional<base::Error>& error) {
          answers.emplace_back(result, error);
        });
  }
  runUntilIdle();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].first, notUtf8);
  EXPECT_FALSE(answers[0].second);
  EXPECT_FALSE(answers[1].first) << "undefined is no result";
  EXPECT_FALSE(answers[1].second) << "and no error";
  EXPECT_FALSE(answers[2].first);
  ASSERT_TRUE(answers[2].second) << "a script that throws";
  EXPECT_EQ(answers[2].second->code, WebEngine::kErrorScriptNotAnswered);
  EXPECT_NE(answers[2].second->message.find("TypeError"), std::string::npos) << answers[2].second->message;
}

TEST_F(WebEngineTest, HtmlTextAndTheBlankPageLoadByThemselvesAsGiven) {
  auto view = classicView();
  WebDriver driver(*view);
  EXPECT_EQ(view->dataDetectorTypes, kDataDetectorTypePhoneNumber);
  // Ten bytes with the zero in the middle, again given with their length so that the text does not
  // end after "a".
  const std::string withNul("<p>a\0b</p>", 10);
  const std::string large(10 << 20, 'x');
  // Pointers are used so the body can tell which text it is handling by comparing addresses,
  // without comparing the 10,485,760 characters of the large one. Both run through the same view,
  // which also shows that a failed page does not upset the state of the view.
  for (const std::string* html : {&withNul, &large}) {
    classic->lines.clear();
    view->loadHTMLStringBaseURL(*html, "");
    EXPECT_TRUE(view->isLoading());
    runUntilIdle();
    // A page past the document's limits is kept as given but shows nothing.
    const std::string end = html == &large ? "fail " + std::to_string(WebDocument::kErrorTooLarge) : "finish";
    EXPECT_EQ(classic->lines.calls(), (Lines{"ask about:blank 5", "start", end}));
    EXPECT_EQ(driver.page().html, *html);
    EXPECT_EQ(driver.page().url, "about:blank");
    EXPECT_EQ(driver.page().baseURL, "");
    EXPECT_EQ(view->engine()->document() != nullptr, html == &withNul);
  }
  // The base address given with the text becomes the page's own address, though nothing is fetched
  // from it.
  view->loadHTMLStringBaseURL("<a href='x.html'>x</a>", "https://a.example/docs/");
  runUntilIdle();
  EXPECT_EQ(driver.page().url, "https://a.example/docs/");
  EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "") << "no title element";
  // Two title elements, one of them outside the head: the first in the document gives the title.
  // The non-ASCII characters must come back unchanged.
  view->loadHTMLStringBaseURL("<head><title>积分 Mall</title></head><title>second</title>", "");
  runUntilIdle();
  EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "积分 Mall");
  EXPECT_TRUE(driver.requests().empty()) << "HTML text is no request";

  classic->lines.clear();
  // Unlike the text pages above, a blank page asked for by request is entered in the request list.
  // It still finishes without the driver, which no test step starts or ends here.
  view->loadRequest(URLRequest::requestWithURL("about:blank"));
  runUntilIdle();
  EXPECT_EQ(classic->lines.calls(), (Lines{"ask about:blank 5", "start", "finish"}));
  EXPECT_EQ(driver.requestedURLs(), (Lines{"about:blank"}));
  EXPECT_EQ(driver.page().html, "");
}

TEST_F(WebEngineTest, TheNewEnginesProgressIsObservedAndItsFailuresTellTheirStage) {
  auto view = modernView();
  WebDriver driver(*view);
  std::vector<double> seen;
  std::vector<double> removedSaw;
  // Two observers are registered so that removing one can be seen to leave the other working. The
  // number returned on registration is the key for removal.
  view->addEstimatedProgressObserver([&seen](double progress) { seen.push_back(progress); });
  const uint64_t removed = view->addEstimatedProgressObserver([&removedSaw](double p) { removedSaw.push_back(p); });
  driver.navigate("https://a.example/");
  driver.start();
  driver.setProgress(0.3);
  view->removeEstimatedProgressObserver(removed);
  // Progress is capped at 1.0, so 1.7 reaches the remaining observer as 1.0. The removed one keeps
  // its single 0.3.
  driver.setProgress(1.7);
  EXPECT_EQ(seen, (std::vector<double>{0.3, 1.0}));
  EXPECT_EQ(removedSaw, (std::vector<double>{0.3}));
  EXPECT_EQ(view->estimatedProgress(), 1.0);

  // The flag says whether the failure falls in the provisional stage. With true the delegate hears
  // "fail provisional -1009", with false, after the next start, "fail -1005"; both follow a start
  // line.
  driver.fail(-1009, true);
  driver.navigate("https://a.example/b");
  driver.start();
  driver.fail(-1005, false);
  EXPECT_EQ(modern->lines.calls(), (Lines{"ask https://a.example/ 0 main", "start", "fail provisional -1009",
                                          "ask https://a.example/b 0 main", "start", "fail -1005"}));
}

// Fetching mode against the development cloud.
// The first word drawn in red on the laid-out page.
std::string firstRedWord(WebDocument& document) {
  // Drawing goes into a recording context of the same size as the layout, so the colours can be
  // read from the recorded text operations. An operation counts by the colour of its first
  // character, and one whose attributes cannot be read falls back to default attributes.
  document.layout({320, 480});
  graphics::RecordingContext recording;
  document.draw(recording, graphics::Rect::make(0, 0, 320, 480));
  for (const auto* op : recording.operationsOfKind(graphics::DrawOperation::Kind::text)) {
    if (op->text.attributesAt(0).valueOr({}).foregroundColor == graphics::Color{1, 0, 0, 1}) return op->text.string();
  }
  return "";
}

// Runs the engine against a cloud started for each test. If the cloud does not start, the fatal
// assertion in SetUp keeps the test body from running. The page service is declared after the
// cloud it is installed in, so its pointer is released before the cloud is destroyed.
class FetchingWebEngineTest : public WebEngineTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cloud.start().ok());
    pages = devcloud::WebPageService::install(cloud);
    WebEngine::useFetching(std::make_shared<net::CurlHttpTransport>(net::CurlHttpTransport::Settings{}));
  }

  devcloud::DevCloud cloud;
  std::shared_ptr<devcloud::WebPageService> pages;
};

TEST_F(FetchingWebEngineTest, TheFirstRequestReachesTheCloudWithTheJarsCookiesAndTheRegisteredAgent) {
  net::CookieStorage::sharedHTTPCookieStorage().setCookiesFromResponseHeaders({{"Set-Cookie", "sid=7; Path=/"}},
                                                                              cloud.baseUrl() + "/");
  Preferences::standard().registerDefaults(base::json{{"UserAgent", "TarlinWebEngine/1.0 com.example.app/2.1"}});
  // The page's reply sets a second cookie. The request must carry just sid=7, as seen=1 arrives
  // with the answer, and the jar holds two cookies afterwards.
  pages->setPage("/web/help.html", "<html><body>help</body></html>", {"seen=1; Path=/"});
  auto view = modernView();
  std::vector<double> progress;
  view->addEstimatedProgressObserver([&progress](double p) { progress.push_back(p); });
  view->loadRequest(URLRequest::requestWithURL(cloud.baseUrl() + "/web/help.html"));
  EXPECT_TRUE(modern->lines.size() == 1) << "the load starts on a later turn";
  runUntilIdle();

  auto sent = cloud.lastRequest("/web/help.html");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->header("Cookie"), "sid=7");
  EXPECT_EQ(sent->header("User-Agent"), "TarlinWebEngine/1.0 com.example.app/2.1");
  EXPECT_EQ(modern->lines.calls(), (Lines{"ask " + cloud.baseUrl() + "/web/help.html -1 main", "start", "finish"}));
  // Progress is reported twice in a plain fetch, first as 0.1 and finally as 1.0, with no values
  // between them.
  EXPECT_EQ(progress, (std::vector<double>{0.1, 1.0}));
  WebScript script(*view);
  EXPECT_EQ(script.page().html, "<html><body>help</body></html>");
  EXPECT_FALSE(script.page().loading);
  EXPECT_EQ(net::CookieStorage::sharedHTTPCookieStorage().cookies().size(), 2u) << "the reply's cookie is kept";
}

TEST_F(FetchingWebEngineTest, StyleSheetsAndImagesArriveBeforeTheLoadFinishesWithThePagesCookiesAndLanguage) {
  net::CookieStorage::sharedHTTPCookieStorage().setCookiesFromResponseHeaders({{"Set-Cookie", "sid=7; Path=/"}},
                                                                              cloud.baseUrl() + "/");
  pages->setPage("/web/styled.html",
                 "<html><head><link rel=\"stylesheet\" href=\"site.css\"></head>"
                 "<body><p class=\"c\">styled</p><img src=\"pic.png\"><img src=\"missing.png\"></body></html>");
  cloud.setHandler("GET", "/web/site.css", [](const devcloud::Request&) {
    devcloud::Reply reply;
    reply.contentType = "text/css";
    reply.body = ".c { color: #ff0000; }";
    return reply;
  });
  cloud.setHandler("GET", "/web/pic.png", [](const devcloud::Request&) {
    devcloud::Reply reply;
    reply.contentType = "image/png";
    reply.body = graphics::Image::filled({0, 0, 1, 1}, {12, 8}).value().pngData().value();
    return reply;
  });
  // A picture answered with 404 must not turn the page's load into a failure, and must not be
  // remembered as loaded either; the reload further down checks the second part.
  cloud.setHandler("GET", "/web/missing.png", [](const devcloud::Request&) { return devcloud::Reply::json(404, {}); });
  auto view = classicView();
  auto request = URLRequest::requestWithURL(cloud.baseUrl() + "/web/styled.html");
  // Two headers of the program's own are set on the page request to see which go along with its
  // parts: lang is passed on to the style sheet and picture, apptoken is not.
  request.setValueForHTTPHeaderField("en", "lang");
  request.setValueForHTTPHeaderField("secret-token", "apptoken");
  view->loadRequest(request);
  runUntilIdle();

  EXPECT_EQ(classic->lines.calls(), (Lines{"ask " + cloud.baseUrl() + "/web/styled.html 5", "start", "finish"}))
      << "a missing picture fails nothing";
  for (const char* path : {"/web/site.css", "/web/pic.png"}) {
    auto sent = cloud.lastRequest(path);
    ASSERT_TRUE(sent) << path;
    EXPECT_EQ(sent->header("Cookie"), "sid=7") << path;
    EXPECT_EQ(sent->header("lang"), "en") << path;
    EXPECT_EQ(sent->header("User-Agent"), WebEngine::kPlatformUserAgent) << path;
    EXPECT_FALSE(sent->header("apptoken")) << path << ": the page's credentials stay with the page";
  }
  // Pictures are kept under their full address. The page's relative "pic.png" is resolved against
  // /web/styled.html, which gives /web/pic.png on the cloud. The width of 12 shows that the served
  // picture was decoded.
  auto picture = WebImageCache::shared().imageForKey(cloud.baseUrl() + "/web/pic.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixelWidth(), 12);
  const auto& document = view->engine()->document();
  ASSERT_TRUE(document);
  // The sheet's #ff0000 is red 1, green 0, blue 0, so finding "styled" in that colour shows that
  // the sheet was applied, not merely fetched.
  EXPECT_EQ(firstRedWord(*document), "styled");
  EXPECT_EQ(WebScript(*view).requests().size(), 1u) << "only the page asked its delegate";

  // The same page again: its style sheet and picture are at hand.
  cloud.clearRequests();
  // The cloud's record was emptied just before, so whatever it holds afterwards was sent by this
  // reload.
  view->reload();
  runUntilIdle();
  EXPECT_FALSE(cloud.lastRequest("/web/site.css"));
  EXPECT_FALSE(cloud.lastRequest("/web/pic.png"));
  EXPECT_TRUE(cloud.lastRequest("/web/missing.png")) << "what failed is asked for again";
}

TEST_F(FetchingWebEngineTest, APageShownBeforeItsPictureCameIsLaidOutAgainWithIt) {
  cloud.setHandler("GET", "/web/tall.png", [](const devcloud::Request&) {
    devcloud::Reply reply;
    reply.contentType = "image/png";
    reply.body = graphics::Image::filled({0, 0, 1, 1}, {40, 300}).value().pngData().value();
    return reply;
  });
  auto view = classicView();
  // The base address gives the relative picture name its host and folder, so this text page causes
  // a fetch of /web/tall.png.
  view->loadHTMLStringBaseURL("<html><body><p>above</p><img src=\"tall.png\"><p>below</p></body></html>",
                              cloud.baseUrl() + "/web/page.html");
  const auto shown = view->engine()->document();
  ASSERT_TRUE(shown) << "a text page is shown at once";
  // Measured before the main loop runs, while the picture cannot have been taken in yet. This
  // order matters: after runUntilIdle the height would include the picture and there would be
  // nothing to compare with. The margin of 280 leaves up to 20 points for the line that the
  // 300-point picture replaces.
  const double before = shown->layout({320, 480}).height;
  runUntilIdle();

  ASSERT_TRUE(WebImageCache::shared().imageForKey(cloud.baseUrl() + "/web/tall.png"));
  const auto& document = view->engine()->document();
  ASSERT_TRUE(document);
  // The 300-point picture takes the place of the line an unloaded picture stood on.
  EXPECT_GT(document->layout({320, 480}).height, before + 280) << "the picture takes its height once it came";
}

TEST_F(FetchingWebEngineTest, APageOverTheLimitFailsOnceItArrivedAndShowsNothing) {
  // 100,000 unclosed elements come to 500,000 characters, so this page is refused for its nesting
  // and not for its length.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<div>";
  pages->setPage("/web/deep.html", deep);
  // 50 << 20 is 52,428,800 characters plus 7 for the tags. The expected error is the URL loading
  // one for too much data, not the document's own size error, so the load ends before the text is
  // handed to the document.
  pages->setPage("/web/huge.html", "<p>" + std::string(50 << 20, 'x') + "</p>");
  auto view = classicView();
  view->loadRequest(URLRequest::requestWithURL(cloud.baseUrl() + "/web/deep.html"));
  runUntilIdle();
  EXPECT_EQ(classic->lines.last(), "fail " + std::to_string(WebDocument::kErrorTooDeep));
  EXPECT_FALSE(view->engine()->document());
  classic->lines.clear();
  view->loadRequest(URLRequest::requestWithURL(cloud.baseUrl() + "/web/huge.html"));
  runUntilIdle();
  EXPECT_EQ(classic->lines.last(), "fail " + std::to_string(net::kURLErrorDataLengthExceedsMaximum))
      << "50 MB are not taken in";
}

// Measures as the measurer it wraps does, counting what is measured on the
// main thread and elsewhere; installed for its life.
class ThreadNotingMeasurer : public graphics::TextMeasurer {
 public:
  // Takes hold of whichever measurer is installed at this moment, so it must be constructed before
  // it is installed itself. Otherwise it would wrap itself and each call would recurse without
  // end.
  ThreadNotingMeasurer() : inner_(graphics::TextMeasurer::installed()) {}
  std::vector<graphics::TextLine> lines(const graphics::AttributedString& text, double width) const override {
    note();
    return inner_->lines(text, width);
  }
  graphics::FontMetrics fontMetrics(const graphics::Font& font) const override {
    note();
    return inner_->fontMetrics(font);
  }
  // Mutable because the measuring methods are const, and atomic because layout may call them from
  // several threads at once.
  mutable std::atomic<int> onMain{0};
  mutable std::atomic<int> elsewhere{0};

 private:
  void note() const { ++(isMainThread() ? onMain : elsewhere); }
  std::shared_ptr<const graphics::TextMeasurer> inner_;
};

// Puts the counting measurer in place for one scope and restores the former one at its end. The
// order of the members matters: they are initialised as declared, so the measurer exists, and has
// picked up the former one, before install runs.
struct InstalledMeasurer {
  std::shared_ptr<ThreadNotingMeasurer> measurer = std::make_shared<ThreadNotingMeasurer>();
  std::shared_ptr<const graphics::TextMeasurer> previous = graphics::TextMeasurer::install(measurer);
  ~InstalledMeasurer() { graphics::TextMeasurer::install(previous); }
};

TEST_F(FetchingWebEngineTest, AFetchedPageIsParsedAndLaidOutOffTheMainThreadAndArrivesReadyToDraw) {
  cloud.setHandler("GET", "/web/ready/tall.png", [](const devcloud::Request&) {
    devcloud::Reply reply;
    reply.contentType = "image/png";
    reply.body = graphics::Image::filled({0, 0, 1, 1}, {40, 300}).value().pngData().value();
    return reply;
  });
  cloud.setHandler("GET", "/web/ready/site.css", [](const devcloud::Request&) {
    devcloud::Reply reply;
    reply.contentType = "text/css";
    reply.body = "p { padding-top: 500px; }";
    return reply;
  });
  const std::string text = "<p>Your band records your steps and your sleep through the day and the night.</p>";
  // Each case adds one kind of part to the same paragraph, and its least height can be reached
  // only with that part in place: 300 for the picture, 500 for the sheet's top padding.
  struct Case {
    const char* path;
    std::string html;
    double atLeast;  // the page's height once everything came
  } cases[] = {
      {"/web/ready/plain.html", text, 10},
      {"/web/ready/picture.html", text + "<img src=\"tall.png\">", 300},
      {"/web/ready/styled.html", "<link rel=\"stylesheet\" href=\"site.css\">" + text, 500},
  };
  for (const Case& c : cases) {
    pages->setPage(c.path, c.html);
    // Made anew in each round, so the counts start at zero for each page. It is declared before
    // the view and therefore outlives it.
    InstalledMeasurer installed;
    auto view = classicView();
    view->loadRequest(URLRequest::requestWithURL(cloud.baseUrl() + c.path));
    runUntilIdle();
    EXPECT_EQ(classic->lines.last(), "finish") << c.path;
    const auto& document = view->engine()->document();
    ASSERT_TRUE(document) << c.path;
    // A count of one means that the layout waited for the sheet and picture instead of being done
    // once without them and again with them.
    EXPECT_EQ(document->layoutCount(), 1u) << c.path << ": laid out once, with all its parts";
    EXPECT_GE(document->size().height, c.atLeast) << c.path;
    // The scrollable height is never less than the view's own 480. The plain page is short and
    // gives 480, while the styled one, over 500 high, gives its own height.
    EXPECT_EQ(view->scrollView()->contentSize().height, std::max(480.0, document->size().height)) << c.path;
    EXPECT_GT(installed.measurer->elsewhere.load(), 0) << c.path;
    EXPECT_EQ(installed.measurer->onMain.load(), 0) << c.path << ": the main thread measured none of the page";
  }
}

TEST_F(FetchingWebEngineTest, ARedirectIsANavigationTheDelegateDecides) {
  // Three redirects: one to an allowed page, one to an address the recorder refuses, and one to
  // itself. The first and last give a path without a host, which is resolved against the cloud's
  // address.
  cloud.setHandler("GET", "/web/hop",
                   [](const devcloud::Request&) { return devcloud::Reply::redirect(302, "/web/there"); });
  cloud.setHandler("GET", "/web/away", [](const devcloud::Request&) {
    return devcloud::Reply::redirect(302, "https://app.example/blocked?code=1");
  });
  cloud.setHandler("GET", "/web/loop",
                   [](const devcloud::Request&) { return devcloud::Reply::redirect(302, "/web/loop"); });
  pages->setPage("/web/there", "<html>there</html>", {});
  auto view = classicView();
  view->loadRequest(URLRequest::requestWithURL(cloud.baseUrl() + "/web/hop"));
  runUntilIdle();
  // The target is asked about like a fresh navigation of type 5, but start is told once for the
  // whole chain. Both hops count as requests, and the page ends up with the target's address.
  EXPECT_EQ(classic->lines.calls(), (Lines{"ask " + cloud.baseUrl() + "/web/hop 5", "start",
                                           "ask " + cloud.baseUrl() + "/web/there 5", "finish"}));
  EXPECT_EQ(WebScript(*view).page().url, cloud.baseUrl() + "/web/there");
  EXPECT_EQ(WebScript(*view).requests().size(), 2u);

  classic->lines.clear();
  // The refusal comes after the load has started, so the delegate hears a failure for the
  // interrupted load. A refusal before the first request, as in the earlier tests, gives no fail
  // line.
  view->loadRequest(URLRequest::requestWithURL(cloud.baseUrl() + "/web/away"));
  runUntilIdle();
  EXPECT_EQ(classic->lines.calls(),
            (Lines{"ask " + cloud.baseUrl() + "/web/away 5", "start", "ask https://app.example/blocked?code=1 5",
                   "fail " + std::to_string(WebEngine::kErrorFrameLoadInterrupted)}))
      << "refused: never fetched";

  classic->lines.clear();
  // The recorder allows each hop, so it is the redirect limit that ends this load.
  view->loadRequest(URLRequest::requestWithURL(cloud.baseUrl() + "/web/loop"));
  runUntilIdle();
  EXPECT_EQ(classic->lines.last(), "fail " + std::to_string(net::kURLErrorHTTPTooManyRedirects));
}

TEST_F(FetchingWebEngineTest, AnErrorFailsTheLoadAndAStoppedLoadTellsNothing) {
  auto view = classicView();
  // Read while the cloud is running, since the same port is needed twice: for an address where
  // nothing listens any more, and to start the cloud there again.
  const int port = cloud.port();
  cloud.stop();
  view->loadRequest(URLRequest::requestWithURL("http://127.0.0.1:" + std::to_string(port) + "/web/x"));
  runUntilIdle();
  // Fatal, because the next two checks index into the list and would read past its end if lines
  // were missing.
  ASSERT_EQ(classic->lines.size(), 3u);
  EXPECT_EQ(classic->lines.calls()[1], "start");
  EXPECT_EQ(classic->lines.calls()[2], "fail " + std::to_string(net::kURLErrorCannotConnectToHost));

  ASSERT_TRUE(cloud.start(port).ok());
  auto gate = cloud.hold("GET", "/web/slow");
  classic->lines.clear();
  view->loadRequest(URLRequest::requestWithURL(cloud.baseUrl() + "/web/slow"));
  // Waits until the request has reached the cloud, so the stop hits a fetch that is truly under
  // way. The gate is opened only after stopLoading, which makes the reply certain to come too
  // late.
  ASSERT_TRUE(gate->waitForArrivals(1));
  view->stopLoading();
  gate->open();
  runUntilIdle();
  EXPECT_FALSE(view->isLoading());
  EXPECT_EQ(classic->lines.calls(), (Lines{"ask " + cloud.baseUrl() + "/web/slow 5"}))
      << "stopped before its start was told; the late reply is dropped";
}

TEST_F(FetchingWebEngineTest, ARequestsTimeOutGoesWithItsFetch) {
  // Records what the engine hands its transport.
  struct Recording : net::ForwardingHttpTransport {
    using ForwardingHttpTransport::ForwardingHttpTransport;
    std::shared_ptr<net::HttpTask> dataTask(net::HttpRequest request, Completion completion) override {
      // Has to happen before the request is moved into the forwarded call, after which its fields
      // can no longer be relied on.
      timeouts.push_back(request.timeoutSeconds);
      return ForwardingHttpTransport::dataTask(std::move(request), std::move(completion));
    }
    std::vector<std::optional<double>> timeouts;
  };
  auto recording =
      std::make_shared<Recording>(std::make_shared<net::CurlHttpTransport>(net::CurlHttpTransport::Settings{}));
  // Replaces the transport chosen in SetUp, before the view is made. The recording one passes
  // everything on to a real transport, so the loads run as usual.
  WebEngine::useFetching(recording);
  auto view = classicView();
  auto request = URLRequest::requestWithURL(cloud.baseUrl() + "/web/a.html");
  request.timeoutInterval = 30;
  view->loadRequest(request);
  runUntilIdle();
  view->loadRequest(URLRequest::requestWithURL(cloud.baseUrl() + "/web/b.html"));
  runUntilIdle();
  // The 30 seconds belong to the first request alone. The second, which sets no limit, reaches the
  // transport with none rather than with the earlier value or a default.
  EXPECT_EQ(recording->timeouts, (std::vector<std::optional<double>>{30, std::nullopt}));
}

// Going back and then loading a new page drops the pages that were ahead,
// as a browser's history does: going back again reaches the page before.
TEST_F(WebEngineTest, ANewPageAfterGoingBackDropsThePagesAhead) {
  auto view = classicView();
  WebDriver driver(*view);
  view->loadRequest(URLRequest::requestWithURL("https://a.example/1"));
  EXPECT_TRUE(driver.navigate("https://a.example/2"));
  EXPECT_TRUE(driver.navigate("https://a.example/3"));
  view->goBack();
  EXPECT_EQ(driver.page().url, "https://a.example/2");
  // The history was 1, 2, 3 with the view back on 2. This load cuts off 3 and makes it 1, 2, new,
  // so the next two steps back reach 2 and then 1, where nothing is left behind.
  EXPECT_TRUE(driver.navigate("https://a.example/new"));
  view->goBack();
  EXPECT_EQ(driver.page().url, "https://a.example/2") << "back from the new page, not to the dropped one";
  view->goBack();
  EXPECT_EQ(driver.page().url, "https://a.example/1");
  EXPECT_FALSE(view->canGoBack());
}

}  // namespace
}  // namespace platform::web
