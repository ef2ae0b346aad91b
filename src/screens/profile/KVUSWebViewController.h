#pragma once

#include <memory>
#include <string>

#include "platform/web/ClassicWebView.h"
#include "screens/profile/KVUSBaseViewController.h"

namespace platform::ui {
class ActivityIndicatorView;
class ProgressView;
class Timer;
}  // namespace platform::ui

// The agreement page of the e-mail account screens under the drawn bar.
// Each appearance loads `url` again (30 s time-out, header "lang" "zh_CN" for
// simplified Chinese, else "en"); every navigation is allowed.
//
// Progress: a load's start starts one 1/60 s timer (stopping any running
// one). While no load has finished each tick shows the bar and adds 0.05 up
// to 0.95; once one has finished (or failed) each tick adds 0.1, and at 1
// the bar hides and the timer stops. The value stays within [0, 1];
// `didFinishLoad` is never set back, so later loads show no progress.
// Leaving stops the page, the timer and the indicator. Main thread.
class KVUSWebViewController : public KVUSBaseViewController, public platform::web::ClassicWebViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVUSWebViewController, KVUSBaseViewController)
  static constexpr double kProgressTimerInterval = 0.01667;
  static constexpr double kLoadTimeout = 30;
  static constexpr const char* kWebViewId = "kvus.web.page";
  static constexpr const char* kProgressId = "kvus.web.progress";

  KVUSWebViewController(std::string url, std::string title);
  static std::shared_ptr<KVUSWebViewController> initWithURLTitle(std::string url, std::string title);
  ~KVUSWebViewController() override;

  bool shouldHidenNavigationBar() const override { return false; }

  const std::string& url() const { return url_; }
  bool didFinishLoad = false;
  std::weak_ptr<platform::web::ClassicWebView> myWebView;
  std::weak_ptr<platform::ui::ProgressView> loadProgressView;
  std::weak_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
  std::shared_ptr<platform::ui::Timer> myTimer;

  virtual bool shouldStartLoadWithRequest(const platform::web::URLRequest& request);
  void calculateProgressView();

  void loadView() override;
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

  std::string url_;
};
