#pragma once

#include <memory>
#include <string>

#include "platform/web/ClassicWebView.h"

// The points mall's web view: the old engine's view as its own delegate,
// which runs the mall's URL filter (CreditUrlFilter) on every request and
// forwards each load's start, finish and failure to `webDelegate`; it never
// asks `webDelegate` whether a request may load. Main thread only.
class CreditWebView : public platform::web::ClassicWebView, public platform::web::ClassicWebViewDelegate {
 public:
  UI_VIEW_CLASS(CreditWebView, platform::web::ClassicWebView)

  explicit CreditWebView(const platform::ui::Rect& frame) : ClassicWebView(frame) {}
  // Scales pages to fit.
  static std::shared_ptr<CreditWebView> initWithFrame(const platform::ui::Rect& frame);
  // The same, keeping the address it was made for.
  static std::shared_ptr<CreditWebView> initWithFrameAndUrl(const platform::ui::Rect& frame, std::string url);

  std::weak_ptr<platform::web::ClassicWebViewDelegate> webDelegate;
  const std::string& url() const { return url_; }

  std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(
      platform::web::ClassicWebView& webView, const platform::web::URLRequest& request,
      platform::web::ClassicNavigationType type) override;
  void webViewDidStartLoad(platform::web::ClassicWebView& webView) override;
  void webViewDidFinishLoad(platform::web::ClassicWebView& webView) override;
  void webViewDidFailLoadWithError(platform::web::ClassicWebView& webView, const base::Error& error) override;

 private:
  std::string url_;
};
