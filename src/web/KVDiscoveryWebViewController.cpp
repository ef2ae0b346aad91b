/*
 * Shows a web page under a title bar of its own, with a simulated progress bar, a failure view and
 * a share button. viewDidLoad finds the parts by id; each appearance then resets the progress and,
 * with a network, sets the delegate and loads the address, while disappearance undoes the
 * delegate. Changes of loading state pass through setIsWebViewLoadingFinished to
 * applyLoadingFinished, which stores the flag and drives bar and timer. The outlets are weak and
 * locked at each use, so a missing part skips its step.
 */
#include "web/KVDiscoveryWebViewController.h"

#include "base/Localization.h"
#include "platform/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/ProgressView.h"
#include "web/WebPageLayout.h"

namespace {

// The suffix follows the prefix that buildLayout gives to the layout: ".title" becomes
// "discovery.web.title". A changed prefix therefore has to reach both.
std::string part(const char* name) { return std::string(KVDiscoveryWebViewController::kIdPrefix) + name; }

}  // namespace

// A page destroyed before its load has ended may still hold a timer.
KVDiscoveryWebViewController::~KVDiscoveryWebViewController() { web::stopProgressTimer(webViewLoadingProgressTimer); }

std::shared_ptr<platform::ui::View> KVDiscoveryWebViewController::buildLayout() {
  return web::WebPageLayout::build(kIdPrefix);
}

void KVDiscoveryWebViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  titleLabel = outlet<platform::ui::Label>(root, part(".title"));
  progressView = outlet<platform::ui::ProgressView>(root, part(".progress"));
  webView = outlet<platform::web::ClassicWebView>(root, part(".page"));
  loadFailView = outlet<platform::ui::View>(root, part(".fail"));
  failTipLabel = outlet<platform::ui::Label>(root, part(".fail.tip"));
  navViewHeightConstraint = web::WebPageLayout::constraint(*root, web::WebPageLayout::kBarHeightConstraint);
  auto weak = weakSelfAs<KVDiscoveryWebViewController>();
  const std::pair<const char*, void (KVDiscoveryWebViewController::*)()> actions[] = {
      {".back", &KVDiscoveryWebViewController::backClick},
      {".share", &KVDiscoveryWebViewController::shareButtonClick},
      {".fail.reload", &KVDiscoveryWebViewController::reloadWebWhenLoadFail},
  };
  for (const auto& [name, action] : actions) {
    if (auto button = outlet<platform::ui::Button>(root, part(name))) {
      // The init-capture copies the structured binding, which C++17 does not let a lambda capture
      // by name. The page is held weakly because its own view tree holds the buttons.
      button->addAction([weak, action = action] {
        if (auto self = weak.lock()) ((*self).*action)();
      });
    }
  }
}

void KVDiscoveryWebViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ownTitleBar_.pageWillAppear(*this, animated);
  if (auto page = webView.lock()) page->setHidden(true);
  setIsWebViewLoadingFinished(false);
  // setTitleText only stores the text, so a title set between two pushes reaches the label here.
  if (auto label = titleLabel.lock()) label->setText(titleText_);
  // Leaves before the delegate is set and before anything is loaded; reloadWebWhenLoadFail does
  // both later for a page that has had no request.
  if (!web::isNetworkReachable()) return showNoNetwork();
  becomeDelegate();
  loadAddress();
}

void KVDiscoveryWebViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  ownTitleBar_.pageWillDisappear(*this, animated);
  if (auto page = webView.lock()) {
    page->stopLoading();
    // Load events that arrive while the page is away no longer reach it. becomeDelegate puts the
    // link back.
    page->delegate.reset();
  }
}

void KVDiscoveryWebViewController::becomeDelegate() {
  if (auto page = webView.lock()) {
    page->delegate = selfAs<KVDiscoveryWebViewController>();
  }
}

// The request is built off the main thread and handed to the web view on it.
void KVDiscoveryWebViewController::loadAddress() {
  auto weak = weakSelfAs<KVDiscoveryWebViewController>();
  // Copied before leaving the main thread, as setUrlString may change the member while the request
  // is being built. The load uses the address held at the time of the call.
  const std::string address = urlString_;
  platform::globalAsync([weak, address] {
    auto request = platform::web::URLRequest::requestWithURL(address);
    platform::mainQueue().async([weak, request] {
      auto self = weak.lock();
      // The page may have been closed while the request was built; then nothing is loaded.
      if (!self) return;
      if (auto page = self->webView.lock()) page->loadRequest(request);
    });
  });
}

void KVDiscoveryWebViewController::showNoNetwork() {
  if (auto label = failTipLabel.lock()) label->setText(base::localized("no_network_tip"));
  if (auto fail = loadFailView.lock()) fail->setHidden(false);
}

void KVDiscoveryWebViewController::backClick() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVDiscoveryWebViewController::shareButtonClick() {
  // Locked once, so the collapse and the restore act on the same constraint. The bar has zero
  // height only while shareWebPage runs.
  auto height = navViewHeightConstraint.lock();
  if (height) height->setConstant(0);
  web::shareWebPage(*this, selfAs<KVDiscoveryWebViewController>());
  if (height) height->setConstant(web::WebPageLayout::kBarHeight);
}

void KVDiscoveryWebViewController::reloadWebWhenLoadFail() {
  setIsWebViewLoadingFinished(false);
  auto page = webView.lock();
  if (!page) return;
  if (page->request()) {
    page->reload();
    return;
  }
  // The delegate has to be in place before the load, since the navigation callback is also what
  // hides the failure view.
  becomeDelegate();
  loadAddress();
}

// The flag keeps its old value until the block runs, so code that reads it right after this call
// sees the state from before.
void KVDiscoveryWebViewController::setIsWebViewLoadingFinished(bool finished) {
  auto weak = weakSelfAs<KVDiscoveryWebViewController>();
  web::laterOnMain(weak, [weak, finished] {
    if (auto self = weak.lock()) self->applyLoadingFinished(finished);
  });
}

void KVDiscoveryWebViewController::applyLoadingFinished(bool finished) {
  // Stored first because the timer callback reads it to decide whether to climb.
  isWebViewLoadingFinished_ = finished;
  auto weak = weakSelfAs<KVDiscoveryWebViewController>();
  // The raw pointers come from temporary shared pointers that live until this call returns, so
  // they are good for its duration only. Either may be null.
  web::applyLoadProgress(finished, progressView.lock().get(), webView.lock().get(), webViewLoadingProgressTimer, weak,
                         [weak] {
                           if (auto self = weak.lock()) self->webViewLoadingProgressTimerCallback();
                         });
}

void KVDiscoveryWebViewController::webViewLoadingProgressTimerCallback() {
  // A tick that arrives after the end must not move the bar. While loading, a step of 0.005 means
  // twenty ticks for a tenth of the bar.
  if (isWebViewLoadingFinished_) return;
  if (auto bar = progressView.lock()) web::climbProgress(*bar, kProgressStep);
}

std::optional<bool> KVDiscoveryWebViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::web::ClassicWebView&, const platform::web::URLRequest&, platform::web::ClassicNavigationType) {
  if (!web::isNetworkReachable()) {
    showNoNetwork();
    return false;
  }
  // The failure view goes away when a navigation is allowed to start, not when it succeeds.
  if (auto fail = loadFailView.lock(); fail && !fail->isHidden()) fail->setHidden(true);
  return true;
}

void KVDiscoveryWebViewController::webViewDidStartLoad(platform::web::ClassicWebView&) {
  // Once the flag is true, only a new appearance or the reload button sets it back to false, so a
  // link followed in the page does not restart the progress.
  if (!isWebViewLoadingFinished_) setIsWebViewLoadingFinished(false);
}

void KVDiscoveryWebViewController::webViewDidFinishLoad(platform::web::ClassicWebView&) {
  setIsWebViewLoadingFinished(true);
}

void KVDiscoveryWebViewController::webViewDidFailLoadWithError(platform::web::ClassicWebView&, const base::Error&) {
  // A failed load ends the progress as a finished one does. The failure view stays as it is, since
  // only a missing network brings it up.
  setIsWebViewLoadingFinished(true);
}

std::optional<base::Bytes> KVDiscoveryWebViewController::zrShareWebPageWithImageData() {
  auto page = webView.lock();
  return page ? web::pngOfView(*page) : std::nullopt;
}
