#include "screens/profile/KVUSWebViewController.h"

#include <algorithm>

#include "foundation/KVAPPLanguage.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

namespace {

using platform::ui::Rect;

constexpr double kProgressHeight = 2;
constexpr double kLoadingStep = 0.05;
constexpr double kLoadingHold = 0.95;
constexpr double kFinishedStep = 0.1;
// The system's orange.
constexpr platform::ui::Color kSystemOrange{1, 0.5, 0, 1};

}  // namespace

KVUSWebViewController::KVUSWebViewController(std::string url, std::string title)
    : KVUSBaseViewController(std::move(title)), url_(std::move(url)) {}

std::shared_ptr<KVUSWebViewController> KVUSWebViewController::initWithURLTitle(std::string url, std::string title) {
  return std::make_shared<KVUSWebViewController>(std::move(url), std::move(title));
}

KVUSWebViewController::~KVUSWebViewController() { stopTimer(); }

void KVUSWebViewController::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  const double top = kBarHeight;
  auto page = platform::web::ClassicWebView::create(Rect::make(0, top, screen.size.width, screen.size.height - top));
  page->setAccessibilityIdentifier(kWebViewId);
  root->addSubview(page);
  auto progress = platform::ui::ProgressView::create(Rect::make(0, top, screen.size.width, kProgressHeight));
  progress->setAccessibilityIdentifier(kProgressId);
  progress->trackTintColor = platform::ui::Color::clear();
  root->addSubview(progress);
  auto activity = platform::ui::ActivityIndicatorView::create(platform::ui::ActivityIndicatorView::Style::gray);
  activity->setCenter({screen.size.width / 2, (screen.size.height + top) / 2});
  root->addSubview(activity);
  myWebView = page;
  loadProgressView = progress;
  activityIndicator = activity;
  setView(root);
}

void KVUSWebViewController::viewDidLoad() {
  KVUSBaseViewController::viewDidLoad();
  auto page = myWebView.lock();
  if (page) {
    page->setBackgroundColor(platform::ui::Color::clear());
    // No shadow pictures around the page.
    for (const auto& sub : page->subviews()) {
      if (!std::dynamic_pointer_cast<platform::ui::ScrollView>(sub)) continue;
      for (const auto& inner : sub->subviews()) {
        if (std::dynamic_pointer_cast<platform::ui::ImageView>(inner)) inner->setHidden(true);
      }
    }
    page->delegate = selfAs<KVUSWebViewController>();
  }
  if (auto bar = loadProgressView.lock()) {
    bar->progressTintColor = kSystemOrange;
    // Over the drawn bar's shadow.
    view()->bringSubviewToFront(bar);
  }
}

void KVUSWebViewController::viewWillAppear(bool animated) {
  KVUSBaseViewController::viewWillAppear(animated);
  auto page = myWebView.lock();
  if (!page) return;
  auto request = platform::web::URLRequest::requestWithURL(url_);
  request.timeoutInterval = kLoadTimeout;
  const bool chinese = KVAPPLanguage::getCurrentAppLanguage() == 0;
  request.setValueForHTTPHeaderField(chinese ? "zh_CN" : "en", "lang");
  page->loadRequest(request);
}

void KVUSWebViewController::viewWillDisappear(bool animated) {
  KVUSBaseViewController::viewWillDisappear(animated);
  if (auto page = myWebView.lock()) page->stopLoading();
  stopTimer();
  if (auto activity = activityIndicator.lock()) activity->stopAnimating();
}

bool KVUSWebViewController::shouldStartLoadWithRequest(const platform::web::URLRequest&) { return true; }

std::optional<bool> KVUSWebViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::web::ClassicWebView&, const platform::web::URLRequest& request, platform::web::ClassicNavigationType) {
  return shouldStartLoadWithRequest(request);
}

void KVUSWebViewController::webViewDidStartLoad(platform::web::ClassicWebView&) {
  stopTimer();
  std::weak_ptr<KVUSWebViewController> weak = weakSelfAs<KVUSWebViewController>();
  myTimer = platform::ui::Timer::scheduled(kProgressTimerInterval, true, weak, [weak](platform::ui::Timer&) {
    if (auto self = weak.lock()) self->calculateProgressView();
  });
}

void KVUSWebViewController::webViewDidFinishLoad(platform::web::ClassicWebView&) { didFinishLoad = true; }

void KVUSWebViewController::webViewDidFailLoadWithError(platform::web::ClassicWebView&, const base::Error&) {
  didFinishLoad = true;
}

void KVUSWebViewController::calculateProgressView() {
  auto bar = loadProgressView.lock();
  if (!bar) return;
  if (!didFinishLoad) {
    if (bar->isHidden()) bar->setHidden(false);
    if (bar->progress() < kLoadingHold) bar->setProgress(std::clamp(bar->progress() + kLoadingStep, 0.0, 1.0));
    return;
  }
  if (bar->progress() >= 1) {
    bar->setHidden(true);
    stopTimer();
    return;
  }
  bar->setProgress(std::clamp(bar->progress() + kFinishedStep, 0.0, 1.0));
}

void KVUSWebViewController::stopTimer() {
  if (myTimer) myTimer->invalidate();
  myTimer.reset();
}
