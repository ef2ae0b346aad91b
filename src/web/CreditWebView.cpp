/*
 * Acts as its own delegate, so that each request passes the URL filter before loading and the
 * load's progress goes on to a weakly held listener, if one is still alive.
 */
#include "web/CreditWebView.h"

#include "web/CreditUrlFilter.h"

std::shared_ptr<CreditWebView> CreditWebView::initWithFrame(const platform::ui::Rect& frame) {
  auto view = std::make_shared<CreditWebView>(frame);
  view->setUpClassicView();
  // Needs the shared pointer made above, so it can't be done in the constructor.
  view->delegate = view;
  view->scalesPageToFit = true;
  return view;
}

std::shared_ptr<CreditWebView> CreditWebView::initWithFrameAndUrl(const platform::ui::Rect& frame, std::string url) {
  auto view = initWithFrame(frame);
  view->url_ = std::move(url);
  return view;
}

std::optional<bool> CreditWebView::webViewShouldStartLoadWithRequestNavigationType(
    platform::web::ClassicWebView&, const platform::web::URLRequest& request, platform::web::ClassicNavigationType) {
  // This is the request the view holds now, not the incoming one; with none, the notice carries an
  // empty address.
  const auto shown = this->request();
  // The sender is this view's own address, which CreditWebViewController compares with its webView
  // to recognise its own notice.
  return CreditUrlFilter::filter(request.url, this, shown ? shown->url : std::string());
}

void CreditWebView::webViewDidStartLoad(platform::web::ClassicWebView&) {
  if (auto listener = webDelegate.lock()) listener->webViewDidStartLoad(*this);
}

void CreditWebView::webViewDidFinishLoad(platform::web::ClassicWebView&) {
  if (auto listener = webDelegate.lock()) listener->webViewDidFinishLoad(*this);
}

void CreditWebView::webViewDidFailLoadWithError(platform::web::ClassicWebView&, const base::Error& error) {
  if (auto listener = webDelegate.lock()) listener->webViewDidFailLoadWithError(*this, error);
}
