#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/web/ClassicWebView.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/OwnTitleBar.h"
#include "web/WebPageParts.h"

namespace platform::ui {
class Label;
class ProgressView;
class Timer;
}  // namespace platform::ui

// The application's plain page for a web address or a piece of local HTML
// text, from the interface file "KVWebViewController" (title bar with a back
// button, a 2-point progress bar under it, the old engine's web view below).
// The opener sets the title and either the address or the HTML text, then
// pushes or presents it.
//
// An address is requested with "lang" = "zh_CN" for the simplified Chinese
// interface, "en" otherwise, and a simulated bar climbs 0.05 every 1/60 s to
// a 0.95 hold until the load ends (finished or failed). HTML text is shown
// without base address and without data detectors, with no bar. Leaving a
// page of an address loads "about:blank". Back pops the page, or dismisses
// it when there is no navigation controller. The status bar turns dark on
// appearance. Main thread only.
class KVWebViewController : public KVBaseViewController, public platform::web::ClassicWebViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVWebViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVWebViewController";
  // Accessibility identifiers of the interface file's parts.
  static constexpr const char* kTitleLabelId = "web.title";
  static constexpr const char* kBackButtonId = "web.back";
  static constexpr const char* kProgressViewId = "web.progress";
  static constexpr const char* kWebViewId = "web.page";
  static constexpr double kProgressTimerInterval = web::kProgressTimerInterval;
  static constexpr double kProgressStep = 0.05;
  static constexpr double kProgressHold = web::kProgressHold;

  KVWebViewController() : KVBaseViewController(kNibName) {}
  ~KVWebViewController() override;
  // The interface file.
  static std::shared_ptr<platform::ui::View> buildLayout();

  const std::string& titleText() const { return titleText_; }
  void setTitleText(std::string titleText) { titleText_ = std::move(titleText); }
  const std::optional<std::string>& urlString() const { return urlString_; }
  void setUrlString(std::string urlString) { urlString_ = std::move(urlString); }
  const std::optional<std::string>& htmlString() const { return htmlString_; }
  void setHtmlString(std::string htmlString) { htmlString_ = std::move(htmlString); }

  // Outlets of the interface file.
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::ProgressView> progressView;
  std::weak_ptr<platform::web::ClassicWebView> webView;
  // The progress timer; at most one runs.
  std::shared_ptr<platform::ui::Timer> webViewLoadingProgressTimer;

  // The request for urlString with the "lang" header field.
  platform::web::URLRequest requestWithLanguage() const;
  void backClick();
  bool isWebViewLoadingFinished() const { return isWebViewLoadingFinished_; }
  // Finished hides the bar and stops the timer; not finished shows the bar
  // at 0 in front and starts the timer again. On the main queue.
  void setIsWebViewLoadingFinished(bool finished);
  void webViewLoadingProgressTimerCallback();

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
  void applyLoadingFinished(bool finished);
  void stopTimer();

  bool isWebViewLoadingFinished_ = false;
  std::optional<std::string> urlString_;
  std::string titleText_;
  std::optional<std::string> htmlString_;
  ui::OwnTitleBar ownTitleBar_;
};
