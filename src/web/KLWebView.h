#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "platform/ui/View.h"
#include "platform/web/ClassicWebView.h"
#include "platform/web/ModernWebView.h"

namespace platform::ui {
class ProgressView;
}

class KLWebView;

// What a KLWebView reports, with the wrapper as the web view. Every
// operation is optional: one left as it is changes nothing (a request loads).
class KLWebViewDelegate {
 public:
  virtual ~KLWebViewDelegate() = default;
  // `navigationType` as the engine gives it: link 0, form submission 1, back
  // or forward 2, reload 3, form resubmission 4, other 5 (old engine) or -1
  // (new engine). None: not decided here, the request loads.
  virtual std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(
      KLWebView& /*webView*/, const platform::web::URLRequest& /*request*/, int64_t /*navigationType*/) {
    return std::nullopt;
  }
  virtual void webViewDidStartLoad(KLWebView& /*webView*/) {}
  virtual void webViewDidFinishLoad(KLWebView& /*webView*/) {}
  virtual void webViewDidFailLoadWithError(KLWebView& /*webView*/, const base::Error& /*error*/) {}
};

// A plain view that hides which web engine shows a page: the new engine
// (ModernWebView) from system 8.0 on, the old one (ClassicWebView) before,
// chosen once when it is made. A 2-point progress bar across its top follows
// the load (the new engine's estimated progress; with the old engine the
// share of started loads that ended, 0.1 at the first) and fades out over a
// second once the page is complete. A link that asks for a new window loads
// in the wrapper itself. Load events go to `delegate`.
//
// With the old engine a failed load counts as ended, so a failed frame does
// not keep the bar up; the bar shows again at full opacity for the next page.
// Make it with initWithFrame or init. Main thread only.
class KLWebView : public platform::ui::View,
                  public platform::web::ClassicWebViewDelegate,
                  public platform::web::ModernNavigationDelegate {
 public:
  UI_VIEW_CLASS(KLWebView, platform::ui::View)
  static constexpr double kProgressHeight = 2;
  static constexpr double kFirstLoadProgress = 0.1;
  static constexpr double kFadeDuration = 1;
  static constexpr double kFadedAlpha = 0.1;
  // The first system version with the new engine.
  static constexpr double kNewEngineSystemVersion = 8.0;

  explicit KLWebView(const platform::ui::Rect& frame) : View(frame) {}
  ~KLWebView() override;
  static std::shared_ptr<KLWebView> initWithFrame(const platform::ui::Rect& frame);
  static std::shared_ptr<KLWebView> init() { return initWithFrame({}); }

  // Yes once set up.
  bool showProgress = false;
  // Loads started and ended since the last complete page (old engine).
  int64_t loadingCount = 0;
  int64_t totalCount = 0;
  std::weak_ptr<KLWebViewDelegate> delegate;

  const std::string& urlString() const { return urlString_; }
  // Keeps the address and loads it.
  void setUrlString(const std::string& urlString);
  // A plain request for the address, handed to the engine.
  void loadRequest(const std::string& urlString);
  // The engine's view: a ClassicWebView or a ModernWebView.
  const std::shared_ptr<platform::ui::View>& realWebView() const { return realWebView_; }
  const std::shared_ptr<platform::ui::ProgressView>& progressView() const { return progressView_; }
  const std::optional<platform::ui::Color>& progressTintColor() const { return progressTintColor_; }
  void setProgressTintColor(const platform::ui::Color& color);
  const std::optional<platform::ui::Color>& progressTrackTintColor() const { return progressTrackTintColor_; }
  void setProgressTrackTintColor(const platform::ui::Color& color);
  // Fades the bar to 0.1 over a second, then hides it.
  void hideProgressWithAnimation();

  void setupInitialize();
  void setupWKWebView();
  void setupWebView();
  void setupProgressView();

  // The old engine's delegate.
  std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(
      platform::web::ClassicWebView& webView, const platform::web::URLRequest& request,
      platform::web::ClassicNavigationType type) override;
  void webViewDidStartLoad(platform::web::ClassicWebView& webView) override;
  void webViewDidFinishLoad(platform::web::ClassicWebView& webView) override;
  void webViewDidFailLoadWithError(platform::web::ClassicWebView& webView, const base::Error& error) override;

  // The new engine's navigation delegate.
  void webViewDecidePolicyForNavigationActionDecisionHandler(platform::web::ModernWebView& webView,
                                                             const platform::web::NavigationAction& action,
                                                             DecisionHandler decisionHandler) override;
  void webViewDidStartProvisionalNavigation(platform::web::ModernWebView& webView) override;
  void webViewDidFinishNavigation(platform::web::ModernWebView& webView) override;
  void webViewDidFailProvisionalNavigationWithError(platform::web::ModernWebView& webView,
                                                    const base::Error& error) override;
  void webViewDidFailNavigationWithError(platform::web::ModernWebView& webView, const base::Error& error) override;

 private:
  void estimatedProgressDidChange(double progress);
  void showBar();
  // Old engine: a load ended (finished or failed); hides the bar once the
  // page is complete.
  void oldEngineLoadEnded(platform::web::ClassicWebView& webView);
  bool mayStart(const platform::web::URLRequest& request, int64_t navigationType);

  std::string urlString_;
  std::shared_ptr<platform::ui::View> realWebView_;
  std::optional<platform::ui::Color> progressTintColor_;
  std::optional<platform::ui::Color> progressTrackTintColor_;
  std::shared_ptr<platform::ui::ProgressView> progressView_;
  std::optional<uint64_t> progressObserver_;
};
