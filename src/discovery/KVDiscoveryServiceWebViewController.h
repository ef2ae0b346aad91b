#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/CookieStorage.h"
#include "platform/web/ClassicWebView.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/OwnTitleBar.h"
#include "web/WebPageParts.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Button;
class Label;
class LayoutConstraint;
class ProgressView;
class Timer;
}  // namespace platform::ui
class KVDiscoveryNavigationBarView;

// The page of an outside service or a campaign, from the interface file
// "KVDiscoveryServiceWebViewController": it signs the user in to the page
// with the login cookies (KVDiscoveryLoginCookies) and lets the page drive
// it through the command bridge (KVServiceBridge): the title bar shown or
// hidden, its text and colour, the status-bar strip's colour, what back
// does, leaving, sharing the page's own content and opening the run screen.
// Every appearance loads the service address from the start with fresh
// cookies; a simulated bar climbs 0.005 every 1/60 s to a 0.95 hold until a
// load (the page's or a frame's) ends; without network the failure view
// shows "no_network_tip" and navigations are refused.
//
// Cookies and commands only for pages on allowed hosts, and commands only
// from the page itself, never from its frames; a bridge address is refused
// after its command ran (our engine would fail loading it and blank the
// page). A page whose parameter set cannot be had, or whose load fails, ends
// its progress (the failure view shows for a missing parameter set). The
// exit command dismisses a page opened from a push message. Main thread
// only, except the cookie work before a load.
class KVDiscoveryServiceWebViewController : public KVBaseViewController,
                                            public platform::web::ClassicWebViewDelegate,
                                            public web::WebPageShareContent {
 public:
  UI_CONTROLLER_CLASS(KVDiscoveryServiceWebViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVDiscoveryServiceWebViewController";
  static constexpr const char* kIdPrefix = "service.web";
  static constexpr const char* kStatusBarId = "service.web.status";
  static constexpr double kProgressStep = 0.005;
  static constexpr double kTitleAreaHeight = 64;
  static constexpr double kStatusStripHeight = 20;
  static constexpr const char* kAppName = "com.korva.borvale";
  static constexpr const char* kAgentMark = "borvale";

  KVDiscoveryServiceWebViewController() : KVBaseViewController(kNibName) {}
  ~KVDiscoveryServiceWebViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // Set by the opener.
  const std::string& serviceTitle() const { return serviceTitle_; }
  void setServiceTitle(const std::string& title);
  const std::string& serviceUrl() const { return serviceUrl_; }
  void setServiceUrl(const std::string& address) { serviceUrl_ = address; }
  bool notificationMessage() const { return notificationMessage_; }
  void setNotificationMessage(bool fromPush) { notificationMessage_ = fromPush; }

  bool navViewBarColorSet() const { return navViewBarColorSet_; }
  bool navBarHidden() const { return navBarHidden_; }
  bool isWebViewLoadingFinished() const { return isWebViewLoadingFinished_; }
  const std::string& backButtonAction() const { return backButtonAction_; }
  std::map<std::string, int> serviceProtocolsDic() const;

  // Outlets of the interface file.
  std::weak_ptr<platform::ui::LayoutConstraint> navHeightCOnstraint;
  std::weak_ptr<platform::ui::ProgressView> progressView;
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::web::ClassicWebView> webView;
  std::weak_ptr<platform::ui::Button> backButton;
  std::weak_ptr<KVDiscoveryNavigationBarView> navBarView;
  std::weak_ptr<platform::ui::View> statusBarView;
  std::weak_ptr<platform::ui::LayoutConstraint> navViewHeightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> webViewTopConstraint;
  std::weak_ptr<platform::ui::View> loadFailView;
  std::weak_ptr<platform::ui::Label> failTipLabel;
  std::shared_ptr<platform::ui::Timer> webViewLoadingProgressTimer;
  std::optional<std::string> shareTitle, shareDescription, shareURL;
  std::shared_ptr<const platform::graphics::Image> shareImage;

  void backButtonClick();
  void shareButtonClick();
  // Restarts the progress and reloads the page shown; with nothing shown
  // yet (an appearance without network), loads the address with fresh cookies.
  void reloadWebWhenLoadFail();

  // The service address with fresh login cookies (KVDiscoveryLoginCookies::loadSignedIn).
  void reloadURL();
  // The page's own login cookies go from the shared jar.
  void serviceCookieClear();
  platform::net::HTTPCookie seviceHTTPCookieWithKeyWithValue(const std::string& name, const std::string& value) const;
  // Registers "UserAgent" = the engine's agent, " com.korva.borvale/" and the
  // short version, unless a registered agent already names "borvale".
  static void addUserAgentForWebview();

  void serviceCallFunctionWithProtocolStringWithParameterString(const std::string& address,
                                                                const std::optional<std::string>& argument);
  void shareItemWithDictionary(const std::map<std::string, std::string>& item);
  void setNavBarHidden(bool hidden);
  void setServiceNavBarColor(const std::string& color);
  void setServiceStatusBarColor(const std::string& color);
  void setBackButtonAction(const std::string& action) { backButtonAction_ = action; }
  // Carried out on a later turn of the main queue.
  void setIsWebViewLoadingFinished(bool finished);
  void functionWhereYouStartLoadingYourUIWebView() { setIsWebViewLoadingFinished(false); }
  void functionCalledWhenUIWebViewFinishesLoading() { setIsWebViewLoadingFinished(true); }
  void serviceTimerCallback();
  void showFailView();
  void hideFailView();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(
      platform::web::ClassicWebView& webView, const platform::web::URLRequest& request,
      platform::web::ClassicNavigationType type) override;
  void webViewDidStartLoad(platform::web::ClassicWebView&) override { functionWhereYouStartLoadingYourUIWebView(); }
  void webViewDidFinishLoad(platform::web::ClassicWebView&) override { functionCalledWhenUIWebViewFinishesLoading(); }
  void webViewDidFailLoadWithError(platform::web::ClassicWebView&, const base::Error&) override {
    functionCalledWhenUIWebViewFinishesLoading();
  }

  std::string zrShareWebPageWithTitle() override { return shareTitle.value_or(""); }
  std::string zrShareWebPageWithDescription() override { return shareDescription.value_or(""); }
  std::optional<base::Bytes> zrShareWebPageWithImageData() override;
  std::string zrShareWebPageWithWebpageUrl() override { return shareURL.value_or(""); }

 private:
  void applyLoadingFinished(bool finished);
  void share();
  void parametersMissing();
  void leave();
  std::shared_ptr<const platform::graphics::Image> pictureOfPage() const;
  // Whether the page shown (else the service address) may use the bridge.
  bool pageMayCommand() const;

  ui::OwnTitleBar ownTitleBar_;
  bool navViewBarColorSet_ = false;
  bool notificationMessage_ = false;
  bool navBarHidden_ = false;
  bool isWebViewLoadingFinished_ = false;
  std::string serviceTitle_;
  std::string serviceUrl_;
  std::string backButtonAction_;
};
