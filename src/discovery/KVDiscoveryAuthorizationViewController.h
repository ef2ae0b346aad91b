#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/web/ClassicWebView.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/OwnTitleBar.h"
#include "web/WebPageParts.h"

namespace platform::ui {
class Button;
class Label;
class LayoutConstraint;
class ProgressView;
class Timer;
}  // namespace platform::ui

// The page on which the user grants an outside service access to the
// account or withdraws it, from the interface file
// "KVDiscoveryAuthorizationViewController". It loads the authorisation page
// with the login cookies (KVDiscoveryLoginCookies) and watches the page's
// navigations for two signals: "bracelet://za.zev.iv.adivor/set_right_button?
// visible=false" (not authorised: the cancel button hides) and an address
// ending in "third_party_id=undefined" (the grant: sent, then the page loads
// again and the cancel button shows). The cancel button asks, then sends the
// withdrawal and loads its "redirect_url". A simulated bar creeps 0.005 per
// tick to 0.95 and, once the load ends, runs up by 0.1 per tick to full.
//
// The grant signal counts only from the authorisation page's own host; a
// bridge address is refused after it was read (our engine would fail loading
// it). A missing parameter set ends the progress and shows the failure view;
// a failed load ends it too. Reload after an appearance without network loads
// the address with fresh cookies. No screen opens it yet. Main thread only.
class KVDiscoveryAuthorizationViewController : public KVBaseViewController,
                                               public platform::web::ClassicWebViewDelegate,
                                               public KVAlertViewDelegate,
                                               public web::WebPageShareContent {
 public:
  UI_CONTROLLER_CLASS(KVDiscoveryAuthorizationViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVDiscoveryAuthorizationViewController";
  static constexpr const char* kIdPrefix = "authorization.web";
  static constexpr const char* kCancelButtonId = "authorization.web.cancel";
  static constexpr const char* kWithdrawalSignal = "bracelet://za.zev.iv.adivor/set_right_button?visible=false";
  static constexpr const char* kGrantSignal = "third_party_id=undefined";
  static constexpr const char* kAlertTitle = "解除授权？";
  static constexpr const char* kAlertMessage = "解除后，将暂停此服务，服务提供商不再能获取你的信息";
  static constexpr const char* kAlertCancel = "取消";
  static constexpr const char* kAlertConfirm = "解除授权";
  static constexpr double kProgressStep = 0.005;
  static constexpr double kRunUpStep = 0.1;

  KVDiscoveryAuthorizationViewController() : KVBaseViewController(kNibName) {}
  ~KVDiscoveryAuthorizationViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // Set by the opener.
  const std::string& labelTitle() const { return labelTitle_; }
  void setLabelTitle(std::string title) { labelTitle_ = std::move(title); }
  const std::string& urlString() const { return urlString_; }
  void setUrlString(std::string address) { urlString_ = std::move(address); }
  const std::string& thirdPartyId() const { return thirdPartyId_; }
  void setThirdPartyId(std::string id) { thirdPartyId_ = std::move(id); }

  bool webLoadingFinish() const { return webLoadingFinish_; }
  bool isCanceled() const { return isCanceled_; }
  // The address last loaded with cookies.
  const std::string& serviceUrl() const { return serviceUrl_; }

  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::web::ClassicWebView> webView;
  std::weak_ptr<platform::ui::ProgressView> progressView;
  std::weak_ptr<platform::ui::Button> cancelButton;
  std::weak_ptr<platform::ui::LayoutConstraint> navViewHeightConstraint;
  std::weak_ptr<platform::ui::View> loadFailView;
  std::weak_ptr<platform::ui::Label> failTipLabel;
  std::shared_ptr<platform::ui::Timer> myTimer;
  // The confirmation while it shows.
  std::shared_ptr<KVAlertView> alert;

  void backClick();
  void cancelAuthorization();
  void shareButtonClick();
  void reloadWebWhenLoadFail();
  void reloadURLWithURLString(const std::string& address);
  void canceledAuthorization(const std::string& address);
  void timerCallback();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(
      platform::web::ClassicWebView& webView, const platform::web::URLRequest& request,
      platform::web::ClassicNavigationType type) override;
  void webViewDidStartLoad(platform::web::ClassicWebView& webView) override;
  void webViewDidFinishLoad(platform::web::ClassicWebView& webView) override;
  void webViewDidFailLoadWithError(platform::web::ClassicWebView& webView, const base::Error& error) override;
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

  std::string zrShareWebPageWithTitle() override { return labelTitle_; }
  std::string zrShareWebPageWithDescription() override { return {}; }
  std::optional<base::Bytes> zrShareWebPageWithImageData() override;
  std::string zrShareWebPageWithWebpageUrl() override { return urlString_; }

 private:
  void startProgress();
  void loadFinished();
  void showCancelButton(bool shown);
  void becomeDelegate();
  void showNoNetwork();

  ui::OwnTitleBar ownTitleBar_;
  bool webLoadingFinish_ = false;
  bool isCanceled_ = false;
  std::string labelTitle_;
  std::string urlString_;
  std::string thirdPartyId_;
  std::string serviceUrl_;
};
