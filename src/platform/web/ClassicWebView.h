#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "platform/web/WebEngine.h"
#include "platform/web/detail/WebViewBase.h"

namespace platform::web {

class ClassicWebView;

// The old engine's navigation types, as its delegate receives them.
enum class ClassicNavigationType : int64_t {
  linkClicked = 0,
  formSubmitted = 1,
  backForward = 2,
  reload = 3,
  formResubmitted = 4,
  other = 5,
};

// Which texts of a page the old engine turns into links.
enum DataDetectorTypes : unsigned {
  kDataDetectorTypeNone = 0,
  kDataDetectorTypePhoneNumber = 1u << 0,
  kDataDetectorTypeLink = 1u << 1,
  kDataDetectorTypeAddress = 1u << 2,
  kDataDetectorTypeCalendarEvent = 1u << 3,
  kDataDetectorTypeAll = ~0u,
};

// The old engine's delegate: asked before every request, the page's own and
// each frame's (the request's mainDocumentURL tells them apart); told of every load's start, finish and failure (one of
// each per page and per frame, in the order they happen).
class ClassicWebViewDelegate {
 public:
  virtual ~ClassicWebViewDelegate() = default;
  // None: the delegate does not decide, and the request loads.
  virtual std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(ClassicWebView& /*webView*/,
                                                                              const URLRequest& /*request*/,
                                                                              ClassicNavigationType /*type*/) {
    return std::nullopt;
  }
  virtual void webViewDidStartLoad(ClassicWebView& /*webView*/) {}
  virtual void webViewDidFinishLoad(ClassicWebView& /*webView*/) {}
  virtual void webViewDidFailLoadWithError(ClassicWebView& /*webView*/, const base::Error& /*error*/) {}
};

// The old web engine's view (see WebEngine.h for the two modes and what a
// page shows). Scripts run synchronously. A link meant for a new window loads
// in the view itself. Its scroll view holds the page and the page-edge
// shadows (image views). Loading a request made in code is a navigation of
// type other. Use create() (a subclass: make_shared, then
// setUpClassicView()). Main thread only.
class ClassicWebView : public detail::WebViewBase {
 public:
  UI_VIEW_CLASS(ClassicWebView, detail::WebViewBase)
  static constexpr double kShadowHeight = 10;

  explicit ClassicWebView(const ui::Rect& frame) : WebViewBase(frame, true) {}
  static std::shared_ptr<ClassicWebView> create(const ui::Rect& frame = {});

  std::weak_ptr<ClassicWebViewDelegate> delegate;
  unsigned dataDetectorTypes = kDataDetectorTypePhoneNumber;
  bool scalesPageToFit = false;

  void loadRequest(const URLRequest& request) { engine()->loadRequest(request); }
  void loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL) {
    engine()->loadHTMLString(html, baseURL);
  }
  // The page's answer as text; "" for undefined, null and a script that fails.
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script) {
    auto answer = engine()->evaluate(script);
    return answer.ok() ? answer.value().value_or("") : "";
  }
  void goBack() { engine()->goBack(); }
  bool canGoBack() const { return engine()->canGoBack(); }
  void reload() { engine()->reload(); }
  void stopLoading() { engine()->stopLoading(); }
  bool isLoading() const { return engine()->isLoading(); }
  // The request of the page shown; none before the first or for HTML text.
  std::optional<URLRequest> request() const { return engine()->currentRequest(); }

  static ClassicNavigationType navigationType(NavigationKind kind);

 protected:
  void setUpClassicView();
  void layoutSubviews() override;

 private:
  void decidePolicy(const URLRequest& request, NavigationKind kind, FrameTarget target,
                    std::function<void(bool allowed)> decide) override;
  void loadDidStart() override;
  void loadDidFinish() override;
  void loadDidFail(const base::Error& error, bool provisional) override;
  void progressDidChange(double /*progress*/) override {}

  std::shared_ptr<ui::View> topShadow_;
  std::shared_ptr<ui::View> bottomShadow_;
};

}  // namespace platform::web
