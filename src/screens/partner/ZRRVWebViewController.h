#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/web/ClassicWebView.h"
#include "screens/partner/ZRRVBaseViewController.h"

namespace platform::ui {
class ActivityIndicatorView;
class ProgressView;
class Timer;
}  // namespace platform::ui

// The base of the sign-in module's web pages, on the old engine's view, from
// the interface file "ZRRVWebViewController" (the page under the bar, a thin
// progress bar over its top, a centred activity indicator). Each appearance
// loads loadWholeURLString() (30 s time-out); leaving stops the page, the
// progress timer and the indicator.
//
// The progress bar: a load's start starts a 1/60 s timer (one at most); each
// tick adds 0.05 up to a 0.95 hold while no load has ended, then 0.1 until
// 1, when the bar hides and the timer stops. A finished or failed load ends
// it alike, and the bar stays hidden for the page's life. The back button
// pops. Main thread.
class ZRRVWebViewController : public ZRRVBaseViewController, public platform::web::ClassicWebViewDelegate {
 public:
  UI_CONTROLLER_CLASS(ZRRVWebViewController, ZRRVBaseViewController)
  static constexpr const char* kNibName = "ZRRVWebViewController";
  static constexpr const char* kWebViewId = "zrrv.web.page";
  static constexpr const char* kProgressViewId = "zrrv.web.progress";
  static constexpr const char* kActivityIndicatorId = "zrrv.web.activity";
  static constexpr double kProgressTimerInterval = 0.01667;
  static constexpr double kLoadTimeout = 30;
  static constexpr double kProgressHeight = 2;

  ZRRVWebViewController() : ZRRVBaseViewController(kNibName) {}
  ~ZRRVWebViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  std::weak_ptr<platform::web::ClassicWebView> webView;
  std::weak_ptr<platform::ui::ProgressView> loadProgressView;
  std::weak_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
  std::shared_ptr<platform::ui::Timer> myTimer;
  bool didFinishLoad = false;

  bool leftBarAction() const override { return true; }
  // The address the page loads; pages override it (the base writes a line
  // and answers none).
  virtual std::optional<std::string> loadWholeURLString();
  // Whether the page may load `request`; the base lets every one through.
  virtual bool shouldStartLoadWithRequest(const platform::web::URLRequest& request);
  void calculateProgressView();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(
      platform::web::ClassicWebView& webView, const platform::web::URLRequest& request,
      platform::web::ClassicNavigationType type) override;
  void webViewDidStartLoad(platform::web::ClassicWebView& webView) override;
  void webViewDidFinishLoad(platform::web::ClassicWebView& webView) override;
  void webViewDidFailLoadWithError(platform::web::ClassicWebView& webView, const base::Error& error) override;

 private:
  void stopTimer();
};
