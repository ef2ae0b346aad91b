#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "platform/web/WebEngine.h"
#include "platform/web/detail/WebViewBase.h"

namespace platform::web {

class ModernWebView;

// The new engine's navigation types, as its navigation delegate receives them.
enum class ModernNavigationType : int64_t {
  linkActivated = 0,
  formSubmitted = 1,
  backForward = 2,
  reload = 3,
  formResubmitted = 4,
  other = -1,
};

enum class NavigationActionPolicy { cancel, allow };

struct FrameInfo {
  bool isMainFrame = true;
};

// A navigation the engine asks about. A link that asks for a new window has
// no target frame.
struct NavigationAction {
  URLRequest request;
  ModernNavigationType navigationType = ModernNavigationType::other;
  std::optional<FrameInfo> targetFrame;
};

// The new engine's navigation delegate. The decision is asynchronous: the
// handler may be called later; only its first call counts.
class ModernNavigationDelegate {
 public:
  using DecisionHandler = std::function<void(NavigationActionPolicy policy)>;
  virtual ~ModernNavigationDelegate() = default;
  // Without it every navigation is allowed.
  virtual void webViewDecidePolicyForNavigationActionDecisionHandler(ModernWebView& /*webView*/,
                                                                     const NavigationAction& /*action*/,
                                                                     DecisionHandler decisionHandler) {
    decisionHandler(NavigationActionPolicy::allow);
  }
  virtual void webViewDidStartProvisionalNavigation(ModernWebView& /*webView*/) {}
  virtual void webViewDidFinishNavigation(ModernWebView& /*webView*/) {}
  virtual void webViewDidFailProvisionalNavigationWithError(ModernWebView& /*webView*/, const base::Error& /*error*/) {}
  virtual void webViewDidFailNavigationWithError(ModernWebView& /*webView*/, const base::Error& /*error*/) {}
};

// The new web engine's view (see WebEngine.h for the two modes and what a
// page shows). Scripts answer asynchronously, on a later turn of the main
// loop. Its estimated progress (0 to 1) can be observed: every change is told
// to each observer at once. A new-window navigation that is allowed loads
// nothing: whoever wants it shown loads its request. Use create(). Main
// thread only.
class ModernWebView : public detail::WebViewBase {
 public:
  UI_VIEW_CLASS(ModernWebView, detail::WebViewBase)
  using ScriptCompletion =
      std::function<void(const std::optional<std::string>& result, const std::optional<base::Error>& error)>;
  using ProgressObserver = std::function<void(double estimatedProgress)>;

  explicit ModernWebView(const ui::Rect& frame) : WebViewBase(frame, false) {}
  static std::shared_ptr<ModernWebView> create(const ui::Rect& frame = {});

  std::weak_ptr<ModernNavigationDelegate> navigationDelegate;

  void loadRequest(const URLRequest& request) { engine()->loadRequest(request); }
  void loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL) {
    engine()->loadHTMLString(html, baseURL);
  }
  // The page's answer as the result (none for undefined and null); a script
  // that fails gives a WebEngine::kErrorScriptNotAnswered error with the
  // script's message. A missing completion is fine.
  void evaluateJavaScriptCompletionHandler(const std::string& script, ScriptCompletion completion);
  void goBack() { engine()->goBack(); }
  bool canGoBack() const { return engine()->canGoBack(); }
  void reload() { engine()->reload(); }
  void stopLoading() { engine()->stopLoading(); }
  bool isLoading() const { return engine()->isLoading(); }
  std::string URL() const { return engine()->page().url; }

  double estimatedProgress() const { return engine()->estimatedProgress(); }
  // An id for removing it.
  uint64_t addEstimatedProgressObserver(ProgressObserver observer);
  void removeEstimatedProgressObserver(uint64_t id) { observers_.erase(id); }

  static ModernNavigationType navigationType(NavigationKind kind);

 private:
  void decidePolicy(const URLRequest& request, NavigationKind kind, FrameTarget target,
                    std::function<void(bool allowed)> decide) override;
  void loadDidStart() override;
  void loadDidFinish() override;
  void loadDidFail(const base::Error& error, bool provisional) override;
  void progressDidChange(double progress) override;

  std::map<uint64_t, ProgressObserver> observers_;
  uint64_t nextObserver_ = 1;
};

}  // namespace platform::web
