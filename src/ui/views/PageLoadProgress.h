#pragma once

#include <memory>
#include <optional>

#include "platform/web/ClassicWebView.h"

namespace platform::ui {
class ActivityIndicatorView;
class ProgressView;
class Timer;
}  // namespace platform::ui

namespace ui {

// How a page's bar moves where the pages differ.
struct PageProgressStyle {
  // Each loading tick shows the bar again.
  bool showWhileLoading = false;
  // A loading tick stops at the hold; otherwise it may pass it by a part of a
  // step, staying within 1.
  bool stopAtHold = true;
  // The tick that reaches 1 hides the bar; otherwise the one after it does.
  bool hideOnReaching = true;
};

// A web page's simulated load progress on a thin bar, for the account pages
// on the old engine's view. A load's start starts a repeating 1/60 s timer
// (stopping a running one); while no load has finished each tick adds 0.05
// up to a 0.95 hold, once one has finished (or failed) 0.1, and at 1 the
// bar hides and the timer stops. `didFinishLoad` is never set back, so later
// loads show no progress. Every navigation goes to
// shouldStartLoadWithRequest. Main thread.
class PageLoadProgress : public platform::web::ClassicWebViewDelegate {
 public:
  static constexpr double kProgressTimerInterval = 0.01667;
  static constexpr double kLoadTimeout = 30;

  explicit PageLoadProgress(PageProgressStyle style = {}) : style_(style) {}
  ~PageLoadProgress() override;

  std::weak_ptr<platform::ui::ProgressView> loadProgressView;
  std::weak_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
  std::shared_ptr<platform::ui::Timer> myTimer;
  bool didFinishLoad = false;

  // Whether the page may load `request`; every one by default.
  virtual bool shouldStartLoadWithRequest(const platform::web::URLRequest& request);
  // One tick of the bar.
  void calculateProgressView();

  std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(
      platform::web::ClassicWebView& webView, const platform::web::URLRequest& request,
      platform::web::ClassicNavigationType type) override;
  void webViewDidStartLoad(platform::web::ClassicWebView& webView) override;
  void webViewDidFinishLoad(platform::web::ClassicWebView& webView) override;
  void webViewDidFailLoadWithError(platform::web::ClassicWebView& webView, const base::Error& error) override;

 protected:
  // The page's screen: the timer runs while it lives.
  virtual std::weak_ptr<void> progressOwner() = 0;
  // Leaving: `page` (when there) stops loading, the timer and the indicator
  // stop.
  void stopShowingLoad(platform::web::ClassicWebView* page);
  void stopTimer();

 private:
  PageProgressStyle style_;
};

}  // namespace ui
