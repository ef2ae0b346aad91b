/*
 * Runs a page for a web address or a piece of HTML text under its own title bar. buildLayout makes
 * the view tree, viewDidLoad finds the parts again by identifier and loads any HTML text, and
 * viewWillAppear sets the title and requests the address. HTML text therefore has to be set before
 * the view loads, title and address before the page appears. Appearance and the web view's
 * callbacks meet in setIsWebViewLoadingFinished, whose flag drives the progress bar and its timer.
 */
#include "web/KVWebViewController.h"

#include "foundation/KVAPPLanguage.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "web/WebPageParts.h"

using platform::ui::Rect;

namespace {

constexpr double kStatusBarHeight = KVNavigationBarView::kStatusBarHeight;
constexpr double kBarHeight = KVNavigationBarView::kBarHeight;
constexpr const char* kBlankPage = "about:blank";

}  // namespace

// The timer's callback holds the page weakly, so a page can be destroyed in the middle of a load
// with the timer still set.
KVWebViewController::~KVWebViewController() { stopTimer(); }

std::shared_ptr<platform::ui::View> KVWebViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  const double top = kStatusBarHeight + kBarHeight;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());

  auto webView = platform::web::ClassicWebView::create(Rect::make(0, top, width, screen.size.height - top));
  webView->setAccessibilityIdentifier(kWebViewId);
  root->addSubview(webView);

  root->addSubview(KVNavigationBarView::titleBar(width, {}, {.back = kBackButtonId, .title = kTitleLabelId}).bar);

  // Added last so that the bar lies over the top edge of the web view, which starts at the same
  // height.
  root->addSubview(web::buildProgressBar(top, width, kProgressViewId));
  return root;
}

void KVWebViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  titleLabel = platform::ui::outlet<platform::ui::Label>(root, kTitleLabelId);
  progressView = platform::ui::outlet<platform::ui::ProgressView>(root, kProgressViewId);
  auto page = platform::ui::outlet<platform::web::ClassicWebView>(root, kWebViewId);
  webView = page;
  // The button belongs to this page's own view; an action holding the page strongly would form a
  // cycle and keep both alive.
  std::weak_ptr<KVWebViewController> weak = weakSelfAs<KVWebViewController>();
  if (auto back = platform::ui::outlet<platform::ui::Button>(root, kBackButtonId)) {
    back->addAction([weak] {
      if (auto self = weak.lock()) self->backClick();
    });
  }
  if (!page) return;
  // Set before the HTML text is loaded, so that the callbacks of that load already reach this
  // page.
  page->delegate = selfAs<KVWebViewController>();
  // HTML text is loaded once, here, while an address is requested on each appearance. Detection is
  // switched off before the load so that phone numbers and the like in the text do not become
  // links.
  if (htmlString_) {
    page->dataDetectorTypes = platform::web::kDataDetectorTypeNone;
    page->loadHTMLStringBaseURL(*htmlString_, "");
  }
}

void KVWebViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // The page has its own title bar and back button.
  ownTitleBar_.pageWillAppear(*this, animated);
  if (auto label = titleLabel.lock()) label->setText(titleText_);
  if (urlString_) {
    if (auto page = webView.lock()) page->loadRequest(requestWithLanguage());
    // The flag may still be true from an earlier visit, and webViewDidStartLoad leaves a finished
    // page alone, so the bar has to be started again here.
    setIsWebViewLoadingFinished(false);
  }
  if (htmlString_) setIsWebViewLoadingFinished(true);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
}

void KVWebViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  // Stops the page and whatever it plays.
  if (urlString_) {
    if (auto page = webView.lock()) page->loadRequest(platform::web::URLRequest::requestWithURL(kBlankPage));
  }
  ownTitleBar_.pageWillDisappear(*this, animated);
}

platform::web::URLRequest KVWebViewController::requestWithLanguage() const {
  auto request = platform::web::URLRequest::requestWithURL(urlString_.value_or(""));
  const bool simplifiedChinese = KVAPPLanguage::getCurrentAppLanguage() == KVAppLanguageCodeSimplifiedChinese;
  request.setValueForHTTPHeaderField(simplifiedChinese ? "zh_CN" : "en", "lang");
  return request;
}

void KVWebViewController::backClick() {
  if (auto navigation = navigationController()) {
    navigation->popViewControllerAnimated(true);
  } else {
    dismissViewControllerAnimated(true);
  }
}

// On the main thread the change takes effect before the call returns. From another thread it is
// queued, and dropped if the page is gone by then.
void KVWebViewController::setIsWebViewLoadingFinished(bool finished) {
  if (platform::isMainThread()) {
    applyLoadingFinished(finished);
    return;
  }
  std::weak_ptr<KVWebViewController> weak = weakSelfAs<KVWebViewController>();
  platform::mainQueue().async([weak, finished] {
    if (auto self = weak.lock()) self->applyLoadingFinished(finished);
  });
}

void KVWebViewController::applyLoadingFinished(bool finished) {
  isWebViewLoadingFinished_ = finished;
  auto bar = progressView.lock();
  if (finished) {
    if (bar) bar->setHidden(true);
    stopTimer();
    return;
  }
  if (bar) web::showProgressFromZero(*bar);
  std::weak_ptr<KVWebViewController> weak = weakSelfAs<KVWebViewController>();
  web::restartProgressTimer(webViewLoadingProgressTimer, weak, [weak] {
    if (auto self = weak.lock()) self->webViewLoadingProgressTimerCallback();
  });
}

void KVWebViewController::stopTimer() { web::stopProgressTimer(webViewLoadingProgressTimer); }

void KVWebViewController::webViewLoadingProgressTimerCallback() {
  // A tick that still arrives after the load has ended must not move the bar. While loading, 19
  // ticks of 0.05 reach the hold of 0.95, in about a third of a second.
  if (isWebViewLoadingFinished_) return;
  if (auto bar = progressView.lock()) web::climbProgress(*bar, kProgressStep);
}

std::optional<bool> KVWebViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::web::ClassicWebView&, const platform::web::URLRequest&, platform::web::ClassicNavigationType) {
  return true;
}

// A start during loading sends the bar back to 0. A start after the end, such as a link followed
// inside the page, shows no bar.
void KVWebViewController::webViewDidStartLoad(platform::web::ClassicWebView&) {
  if (!isWebViewLoadingFinished_) setIsWebViewLoadingFinished(false);
}

void KVWebViewController::webViewDidFinishLoad(platform::web::ClassicWebView&) { setIsWebViewLoadingFinished(true); }

// Ends the loading state as a success does; otherwise the bar would wait at its hold with the
// timer running.
void KVWebViewController::webViewDidFailLoadWithError(platform::web::ClassicWebView&, const base::Error&) {
  setIsWebViewLoadingFinished(true);
}
