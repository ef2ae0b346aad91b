/*
 * Puts either of two web engines behind one view and one delegate. Setup makes the engine view
 * first and then lays the progress bar over it. Engine callbacks come to the wrapper, which
 * adjusts the bar where needed and passes the event on to its own delegate. The bar has two
 * sources: the new engine pushes its estimate through an observer, while the old one is followed
 * by loadingCount and totalCount, which go back to zero together once a page is complete.
 */
#include "web/KLWebView.h"

#include <cstdlib>

#include "base/Format.h"
#include "platform/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"

using platform::ui::Rect;
using platform::web::ClassicWebView;
using platform::web::ModernWebView;

namespace {

constexpr const char* kReadyStateScript = "document.readyState";

}  // namespace

// Setup is a second step because weak_from_this gives nothing until a shared_ptr owns the object,
// so it cannot run in the constructor. A view made with the constructor alone has neither engine
// view nor bar.
std::shared_ptr<KLWebView> KLWebView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<KLWebView>(frame);
  view->setupInitialize();
  return view;
}

KLWebView::~KLWebView() {
  // Only the new engine's path registers an observer, so both the type and the id are checked. The
  // engine view can outlive the wrapper, as realWebView() hands out shared ownership.
  if (auto modern = std::dynamic_pointer_cast<ModernWebView>(realWebView_); modern && progressObserver_) {
    modern->removeEstimatedProgressObserver(*progressObserver_);
  }
}

void KLWebView::setupInitialize() {
  // The phone's system version here is the installed device profile's.
  const double version = std::strtod(platform::ui::DeviceProfile::current().systemVersion.c_str(), nullptr);
  // strtod reads the leading number only: "10.3.1" gives 10.3 and takes the new engine, "7.1.2"
  // gives 7.1 and takes the old one. Text without a number gives 0, so the old engine too.
  if (version >= kNewEngineSystemVersion) {
    setupWKWebView();
  } else {
    setupWebView();
  }
  addSubview(realWebView_);
  showProgress = true;
  setupProgressView();
}

void KLWebView::setupWKWebView() {
  auto webView = ModernWebView::create(Rect::make(0, 0, frame().size.width, frame().size.height));
  webView->navigationDelegate = selfAs<KLWebView>();
  std::weak_ptr<platform::ui::View> weak = weak_from_this();
  // The wrapper owns the engine view, so a strong capture here would close a cycle and neither
  // would be freed.
  progressObserver_ = webView->addEstimatedProgressObserver([weak](double progress) {
    if (auto self = std::static_pointer_cast<KLWebView>(weak.lock())) self->estimatedProgressDidChange(progress);
  });
  realWebView_ = webView;
}

void KLWebView::setupWebView() {
  auto webView = ClassicWebView::create(bounds());
  webView->delegate = selfAs<KLWebView>();
  webView->setBackgroundColor(platform::ui::Color::clear());
  // The engine's page-edge shadows are the image views of its scroll view.
  for (const auto& subview : webView->subviews()) {
    auto scrollView = std::dynamic_pointer_cast<platform::ui::ScrollView>(subview);
    if (!scrollView) continue;
    scrollView->showsVerticalScrollIndicator = true;
    for (const auto& inner : scrollView->subviews()) {
      if (inner->isKindOfClass("ImageView")) inner->setHidden(true);
    }
  }
  // A zero loadingCount marks the next start as the first load of a page, and oldEngineLoadEnded
  // compares the two counts, so they must be reset together.
  loadingCount = 0;
  totalCount = 0;
  realWebView_ = webView;
}

void KLWebView::setupProgressView() {
  progressView_ = platform::ui::ProgressView::create(Rect::make(0, 0, bounds().size.width, kProgressHeight));
  progressView_->setProgress(0);
  progressView_->setHidden(true);
  // Colours chosen before the bar existed were only stored, and take effect here. An unset one
  // leaves the bar's own default.
  if (progressTintColor_) progressView_->progressTintColor = *progressTintColor_;
  if (progressTrackTintColor_) progressView_->trackTintColor = *progressTrackTintColor_;
  addSubview(progressView_);
  // The engine view fills the wrapper, so a bar beneath it would not be seen.
  bringSubviewToFront(progressView_);
}

void KLWebView::setUrlString(const std::string& urlString) {
  // Only this method changes urlString(). A direct loadRequest or a link followed in the page
  // leaves it as it was.
  urlString_ = urlString;
  loadRequest(urlString_);
}

void KLWebView::loadRequest(const std::string& urlString) {
  const auto request = platform::web::URLRequest::requestWithURL(urlString);
  if (auto modern = std::dynamic_pointer_cast<ModernWebView>(realWebView_)) {
    modern->loadRequest(request);
  } else if (auto classic = std::dynamic_pointer_cast<ClassicWebView>(realWebView_)) {
    classic->loadRequest(request);
  }
}

void KLWebView::setProgressTintColor(const platform::ui::Color& color) {
  progressTintColor_ = color;
  if (progressView_) {
    progressView_->progressTintColor = color;
    progressView_->setNeedsDisplay();
  }
}

void KLWebView::setProgressTrackTintColor(const platform::ui::Color& color) {
  progressTrackTintColor_ = color;
  if (progressView_) {
    progressView_->trackTintColor = color;
    progressView_->setNeedsDisplay();
  }
}

void KLWebView::hideProgressWithAnimation() {
  auto bar = progressView_;
  std::weak_ptr<platform::ui::ProgressView> weak = bar;
  // Neither closure refers to the wrapper, so a fade still running when the wrapper goes away
  // touches no freed member.
  View::animate(
      kFadeDuration, [bar] { bar->setAlpha(kFadedAlpha); },
      [weak](bool) {
        if (auto faded = weak.lock()) faded->setHidden(true);
      });
}

void KLWebView::showBar() {
  if (!progressView_->isHidden()) return;
  progressView_->setHidden(false);
  progressView_->setAlpha(1);
}

void KLWebView::estimatedProgressDidChange(double progress) {
  showBar();
  progressView_->setProgress(progress, true);
  platform::Console::write(base::stringWithFormat("[KLWebView]正在加载:%f", progressView_->progress()));
  // The value is read back from the bar, so what the bar holds decides when the fade starts, not
  // the argument.
  if (progressView_->progress() >= 1) hideProgressWithAnimation();
}

// Both engines' decisions meet here, with the type as a plain integer because each engine has its
// own enum. Only an explicit false stops a request: a missing delegate or an answer of nullopt
// lets it load.
bool KLWebView::mayStart(const platform::web::URLRequest& request, int64_t navigationType) {
  auto listener = delegate.lock();
  if (!listener) return true;
  return listener->webViewShouldStartLoadWithRequestNavigationType(*this, request, navigationType).value_or(true);
}

std::optional<bool> KLWebView::webViewShouldStartLoadWithRequestNavigationType(
    ClassicWebView&, const platform::web::URLRequest& request, platform::web::ClassicNavigationType type) {
  // The delegate may drop the last outside reference to the wrapper during the call. This one
  // keeps it alive until the callback returns, as in the engine callbacks below.
  auto keep = shared_from_this();
  return mayStart(request, static_cast<int64_t>(type));
}

void KLWebView::webViewDidStartLoad(ClassicWebView&) {
  auto keep = shared_from_this();
  // Later loads, such as frames, keep the bar where it is: with one of two loads ended it stands
  // at 0.5, and a third start leaves it there.
  const double target = loadingCount == 0 ? kFirstLoadProgress : progressView_->progress();
  ++loadingCount;
  // Full opacity again: the last page's fade left it at 0.1.
  showBar();
  progressView_->setProgress(target, true);
  if (auto listener = delegate.lock()) listener->webViewDidStartLoad(*this);
}

void KLWebView::oldEngineLoadEnded(ClassicWebView& webView) {
  ++totalCount;
  // With three loads started, the ends give 1/3, 2/3 and 1. The zero case avoids a division by
  // zero when an end arrives with no start counted.
  progressView_->setProgress(loadingCount == 0 ? 0 : static_cast<double>(totalCount) / loadingCount, true);
  // Equal counts alone are not enough: the first load can end before the next one starts, giving 1
  // of 1 while the document is still loading.
  if (webView.stringByEvaluatingJavaScriptFromString(kReadyStateScript) == "complete" && totalCount == loadingCount) {
    loadingCount = 0;
    totalCount = 0;
    hideProgressWithAnimation();
    platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
  }
}

void KLWebView::webViewDidFinishLoad(ClassicWebView& webView) {
  auto keep = shared_from_this();
  // The counts and the bar are settled before the delegate hears of it, so a new load started from
  // its callback is counted afresh once the page was complete.
  oldEngineLoadEnded(webView);
  if (auto listener = delegate.lock()) listener->webViewDidFinishLoad(*this);
}

void KLWebView::webViewDidFailLoadWithError(ClassicWebView& webView, const base::Error& error) {
  auto keep = shared_from_this();
  // Counted as ended: a failed frame would otherwise keep the bar up for good.
  oldEngineLoadEnded(webView);
  if (auto listener = delegate.lock()) listener->webViewDidFailLoadWithError(*this, error);
}

void KLWebView::webViewDecidePolicyForNavigationActionDecisionHandler(ModernWebView& webView,
                                                                      const platform::web::NavigationAction& action,
                                                                      DecisionHandler decisionHandler) {
  auto keep = shared_from_this();
  // The handler is answered exactly once on each path, hence the return. Asking the delegate first
  // also means that a refused new-window link is not loaded here.
  if (!mayStart(action.request, static_cast<int64_t>(action.navigationType))) {
    decisionHandler(platform::web::NavigationActionPolicy::cancel);
    return;
  }
  // A link asking for a new window opens here.
  if (!action.targetFrame) webView.loadRequest(action.request);
  decisionHandler(platform::web::NavigationActionPolicy::allow);
}

// The bar is left alone in the navigation callbacks, since the progress observer drives it for
// this engine.
void KLWebView::webViewDidStartProvisionalNavigation(ModernWebView&) {
  auto keep = shared_from_this();
  if (auto listener = delegate.lock()) listener->webViewDidStartLoad(*this);
}

void KLWebView::webViewDidFinishNavigation(ModernWebView&) {
  auto keep = shared_from_this();
  if (auto listener = delegate.lock()) listener->webViewDidFinishLoad(*this);
}

void KLWebView::webViewDidFailProvisionalNavigationWithError(ModernWebView&, const base::Error& error) {
  auto keep = shared_from_this();
  if (auto listener = delegate.lock()) listener->webViewDidFailLoadWithError(*this, error);
}

void KLWebView::webViewDidFailNavigationWithError(ModernWebView&, const base::Error& error) {
  auto keep = shared_from_this();
  if (auto listener = delegate.lock()) listener->webViewDidFailLoadWithError(*this, error);
}
