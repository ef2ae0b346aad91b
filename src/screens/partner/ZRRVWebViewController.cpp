#include "screens/partner/ZRRVWebViewController.h"

#include <algorithm>

#include "platform/Console.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"

namespace {

using platform::ui::Rect;

constexpr double kTop = platform::ui::NavigationBar::kStatusBarHeight + platform::ui::NavigationBar::kHeight;
constexpr double kUnfinishedStep = 0.05;
constexpr double kUnfinishedHold = 0.95;
constexpr double kFinishedStep = 0.1;

}  // namespace

ZRRVWebViewController::~ZRRVWebViewController() { stopTimer(); }

std::shared_ptr<platform::ui::View> ZRRVWebViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  auto page = platform::web::ClassicWebView::create(Rect::make(0, kTop, screen.size.width, screen.size.height - kTop));
  page->setAccessibilityIdentifier(kWebViewId);
  root->addSubview(page);
  auto progress = platform::ui::ProgressView::create(Rect::make(0, kTop, screen.size.width, kProgressHeight));
  progress->setAccessibilityIdentifier(kProgressViewId);
  progress->trackTintColor = platform::ui::Color::clear();
  root->addSubview(progress);
  auto activity = platform::ui::ActivityIndicatorView::create(platform::ui::ActivityIndicatorView::Style::gray);
  activity->setAccessibilityIdentifier(kActivityIndicatorId);
  activity->setCenter({screen.size.width / 2, (screen.size.height + kTop) / 2});
  root->addSubview(activity);
  return root;
}

void ZRRVWebViewController::viewDidLoad() {
  ZRRVBaseViewController::viewDidLoad();
  const auto& root = view();
  auto page = platform::ui::outlet<platform::web::ClassicWebView>(root, kWebViewId);
  webView = page;
  loadProgressView = platform::ui::outlet<platform::ui::ProgressView>(root, kProgressViewId);
  activityIndicator = platform::ui::outlet<platform::ui::ActivityIndicatorView>(root, kActivityIndicatorId);
  if (auto bar = loadProgressView.lock()) bar->progressTintColor = kOrange;
  if (page) {
    page->delegate = selfAs<ZRRVWebViewController>();
  }
}

void ZRRVWebViewController::viewWillAppear(bool animated) {
  ZRRVBaseViewController::viewWillAppear(animated);
  std::optional<std::string> address = loadWholeURLString();
  auto page = webView.lock();
  if (!page || !address) return;
  auto request = platform::web::URLRequest::requestWithURL(*address);
  request.timeoutInterval = kLoadTimeout;
  page->loadRequest(request);
}

void ZRRVWebViewController::viewWillDisappear(bool animated) {
  ZRRVBaseViewController::viewWillDisappear(animated);
  if (auto page = webView.lock()) page->stopLoading();
  stopTimer();
  if (auto activity = activityIndicator.lock()) activity->stopAnimating();
}

std::optional<std::string> ZRRVWebViewController::loadWholeURLString() {
  platform::Console::write("子类必须实现loadWholeURLString");
  return std::nullopt;
}

bool ZRRVWebViewController::shouldStartLoadWithRequest(const platform::web::URLRequest&) { return true; }

std::optional<bool> ZRRVWebViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::web::ClassicWebView&, const platform::web::URLRequest& request, platform::web::ClassicNavigationType) {
  return shouldStartLoadWithRequest(request);
}

void ZRRVWebViewController::webViewDidStartLoad(platform::web::ClassicWebView&) {
  stopTimer();
  std::weak_ptr<ZRRVWebViewController> weak = weakSelfAs<ZRRVWebViewController>();
  myTimer = platform::ui::Timer::scheduled(kProgressTimerInterval, true, weak, [weak](platform::ui::Timer&) {
    if (auto self = weak.lock()) self->calculateProgressView();
  });
}

void ZRRVWebViewController::webViewDidFinishLoad(platform::web::ClassicWebView&) { didFinishLoad = true; }

void ZRRVWebViewController::webViewDidFailLoadWithError(platform::web::ClassicWebView&, const base::Error&) {
  didFinishLoad = true;
}

void ZRRVWebViewController::calculateProgressView() {
  auto bar = loadProgressView.lock();
  if (!bar) return;
  if (!didFinishLoad) {
    if (bar->progress() < kUnfinishedHold)
      bar->setProgress(std::min(bar->progress() + kUnfinishedStep, kUnfinishedHold));
    return;
  }
  if (bar->progress() < 1) bar->setProgress(std::min(bar->progress() + kFinishedStep, 1.0));
  if (bar->progress() >= 1) {
    bar->setHidden(true);
    stopTimer();
  }
}

void ZRRVWebViewController::stopTimer() {
  if (myTimer) myTimer->invalidate();
  myTimer.reset();
}
