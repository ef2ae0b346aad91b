#pragma once

#include <memory>
#include <string>

#include "platform/web/ClassicWebView.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/OwnTitleBar.h"
#include "web/WebPageParts.h"

namespace platform::ui {
class Label;
class LayoutConstraint;
class ProgressView;
class Timer;
}  // namespace platform::ui

// The discovery tab's plain web page (a banner's page, the shop entry), from
// the interface file "KVDiscoveryWebViewController": the address loads
// without cookies or extra fields on every appearance, a simulated bar climbs
// 0.005 every 1/60 s to a 0.95 hold until the first load ends (finished or
// failed; later loads inside the page show no bar), the failure view shows
// "no_network_tip" and refuses navigations while the network is gone, and
// the share button shares the page as a web page. Back pops it. The opener
// keeps one page and sets the address and the title before each push. Main
// thread only.
class KVDiscoveryWebViewController : public KVBaseViewController,
                                     public platform::web::ClassicWebViewDelegate,
                                     public web::WebPageShareContent {
 public:
  UI_CONTROLLER_CLASS(KVDiscoveryWebViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVDiscoveryWebViewController";
  static constexpr const char* kIdPrefix = "discovery.web";
  static constexpr double kProgressStep = 0.005;

  KVDiscoveryWebViewController() : KVBaseViewController(kNibName) {}
  ~KVDiscoveryWebViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  const std::string& urlString() const { return urlString_; }
  void setUrlString(std::string urlString) { urlString_ = std::move(urlString); }
  const std::string& titleText() const { return titleText_; }
  void setTitleText(std::string titleText) { titleText_ = std::move(titleText); }
  bool isWebViewLoadingFinished() const { return isWebViewLoadingFinished_; }

  // Outlets of the interface file.
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::ProgressView> progressView;
  std::weak_ptr<platform::web::ClassicWebView> webView;
  std::weak_ptr<platform::ui::LayoutConstraint> navViewHeightConstraint;
  std::weak_ptr<platform::ui::View> loadFailView;
  std::weak_ptr<platform::ui::Label> failTipLabel;
  std::shared_ptr<platform::ui::Timer> webViewLoadingProgressTimer;

  void backClick();
  void shareButtonClick();
  // Restarts the progress and reloads the page shown; after an appearance
  // without network (nothing shown yet), loads the address.
  void reloadWebWhenLoadFail();
  // Carried out on a later turn of the main queue.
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

  std::string zrShareWebPageWithTitle() override { return titleText_; }
  std::string zrShareWebPageWithDescription() override { return {}; }
  std::optional<base::Bytes> zrShareWebPageWithImageData() override;
  std::string zrShareWebPageWithWebpageUrl() override { return urlString_; }

 private:
  void applyLoadingFinished(bool finished);
  void showNoNetwork();
  void loadAddress();
  void becomeDelegate();

  ui::OwnTitleBar ownTitleBar_;
  bool isWebViewLoadingFinished_ = false;
  std::string urlString_;
  std::string titleText_;
};
