/*
 * Runs a passport page as a presented controller and builds the request address and the result
 * that RPAuthorizeDialog uses too. show presents the page in its own navigation controller, and
 * appearing starts the load. Each navigation is then checked against the redirect prefix until a
 * match reports the result and hides the page. presented_ and hideWanted_ carry a hide that comes
 * during the presentation over to its completion.
 */
#include "screens/partner/RPWebViewController.h"

#include <nlohmann/json.hpp>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "social/PartnerUrl.h"
#include "social/QNPassportRequest.h"

namespace screens::partner::detail {

// Entries without a value or with an empty one are left out, and the separator depends on what has
// been written, not on the position. Entries a = "1", b = "" and d = "x" give "?a=1&d=x", with no
// stray "&" for b.
std::string passportPageAddress(const std::string& serverURL, const social::PassportPageParams& params) {
  std::string pairs;
  for (const auto& [key, value] : params) {
    if (!value || value->empty()) continue;
    if (!pairs.empty()) pairs += "&";
    pairs += QNPassportRequest::urlEncode(key) + "=" + QNPassportRequest::urlEncode(*value);
  }
  return pairs.empty() ? serverURL : serverURL + "?" + pairs;
}

// An address that cannot be parsed still yields "url", so the delegate always receives the text
// that ended the page.
base::json authorizationInfo(const std::string& url) {
  base::json info{{"url", url}};
  if (std::optional<social::PartnerUrl> parsed = social::PartnerUrl::parse(url)) {
    if (!parsed->query.empty()) info["query"] = parsed->query;
    if (!parsed->fragment.empty()) info["fragment"] = parsed->fragment;
  }
  return info;
}

}  // namespace screens::partner::detail

RPWebViewController::RPWebViewController(social::PassportWebPageRequest request)
    : appRedirectURI(std::move(request.redirectURI)),
      authParams(std::move(request.params)),
      serverURL(std::move(request.url)),
      arrCookies(std::move(request.cookies)),
      delegate(std::move(request.delegate)) {
  webView = platform::web::ClassicWebView::create();
  webView->setAccessibilityIdentifier(kWebViewId);
  indicatorView = platform::ui::ActivityIndicatorView::create(platform::ui::ActivityIndicatorView::Style::gray);
  indicatorView->setAccessibilityIdentifier(kIndicatorId);
}

void RPWebViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setBackgroundColor(platform::ui::Color::white());
  // Set here and not in the constructor, because a pointer to itself can be had only once a shared
  // pointer owns the controller.
  webView->delegate = selfAs<RPWebViewController>();
  std::weak_ptr<RPWebViewController> weak = weakSelfAs<RPWebViewController>();
  navigationItem().setLeftBarButtonItem(platform::ui::BarButtonItem::withTitle("Cancel", [weak] {
    if (auto self = weak.lock()) self->cancel();
  }));
}

void RPWebViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  webView->setFrame(view()->bounds());
  view()->addSubview(webView);
  // Added after the web view, so that the indicator lies above the page.
  view()->addSubview(indicatorView);
  load();
  showIndicator();
}

void RPWebViewController::viewDidLayoutSubviews() {
  // The frame comes first, as the indicator's centre is read from it.
  webView->setFrame(view()->bounds());
  indicatorView->setCenter(webView->center());
}

// Does nothing without a key window that has a root controller. The completion holds the page
// weakly and carries out a hide asked for during the animation.
void RPWebViewController::show() {
  auto window = platform::ui::Window::keyWindow();
  if (!window || !window->rootViewController()) return;
  std::weak_ptr<RPWebViewController> weak = weakSelfAs<RPWebViewController>();
  window->rootViewController()->presentViewController(
      platform::ui::NavigationController::withRootViewController(shared_from_this()), true, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->presented_ = true;
        if (self->hideWanted_) self->hide();
      });
}

void RPWebViewController::hide() {
  webView->stopLoading();
  // A page may end before it has finished coming in.
  if (!presented_) {
    // Only noted for now; the completion in show calls hide again once presented_ is true, and
    // that call dismisses the page.
    hideWanted_ = true;
    return;
  }
  auto navigation = navigationController();
  // The check for a presenting controller keeps a second hide from dismissing anything once the
  // page is gone.
  if (navigation && navigation->presentingViewController()) dismissViewControllerAnimated(true);
}

void RPWebViewController::cancel() {
  hide();
  if (auto listener = delegate.lock()) listener->webViewControllerDidCancel(*this);
}

void RPWebViewController::load() {
  auto request =
      platform::web::URLRequest::requestWithURL(screens::partner::detail::passportPageAddress(serverURL, authParams));
  if (!arrCookies.empty()) {
    request.setValueForHTTPHeaderField(platform::net::CookieStorage::cookieHeaderForCookies(arrCookies), "Cookie");
  }
  webView->loadRequest(request);
}

void RPWebViewController::showIndicator() {
  indicatorView->setCenter(webView->center());
  indicatorView->startAnimating();
}

void RPWebViewController::hideIndicator() { indicatorView->stopAnimating(); }

std::optional<bool> RPWebViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::web::ClassicWebView&, const platform::web::URLRequest& request, platform::web::ClassicNavigationType) {
  if (appRedirectURI.empty() || request.url.rfind(appRedirectURI, 0) != 0) return true;
  if (ended_) return false;
  ended_ = true;
  // Keeps the controller alive to the end of this method, even if the listener drops the last
  // other pointer to it.
  auto keep = selfAs<RPWebViewController>();
  if (auto listener = delegate.lock()) {
    listener->webViewControllerDidRecieveAuthorizationInfo(*this,
                                                           screens::partner::detail::authorizationInfo(request.url));
  }
  hide();
  return false;
}

void RPWebViewController::webViewDidFinishLoad(platform::web::ClassicWebView&) { hideIndicator(); }

void RPWebViewController::webViewDidFailLoadWithError(platform::web::ClassicWebView&, const base::Error&) {
  hideIndicator();
}
