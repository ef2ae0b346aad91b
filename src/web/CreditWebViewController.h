#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ViewController.h"
#include "platform/web/ClassicWebView.h"

namespace base {
class Notification;
}
namespace platform::ui {
class ActivityIndicatorView;
class BarButtonItem;
class NavigationController;
}  // namespace platform::ui
class CreditWebView;

// A page of the points mall. The root page of the presented mode (made by
// the two ...ByPresent initialisers, with a "返回" button that closes the mall
// after posting "RefreshMissionVC") moves the mall's navigation stack on the
// five command notices of CreditUrlFilter: new page, back with a reload of
// the page below, back to the first mall page with or without its reload,
// back. Every page marks itself for a reload when another page passes
// through the automatic sign-in, takes its title from the page's
// "document.title", shows a "分享" button while the page offers share data
// (the element "duiba-share-url", four parts split at "|"), and registers
// the user-agent suffix " Duiba/1.0.1" while it is on screen.
//
// Process-wide (forgotten between tests): the presented-mode flag, set by a
// root page and never cleared; the navigation controller a pushed-mode page
// remembered; the default user agent, read once. Main thread only.
class CreditWebViewController : public platform::ui::ViewController, public platform::web::ClassicWebViewDelegate {
 public:
  UI_CONTROLLER_CLASS(CreditWebViewController, platform::ui::ViewController)
  static constexpr const char* kAgentSuffixFormat = " Duiba/%@";
  static constexpr const char* kAgentSuffixVersion = "1.0.1";
  static constexpr const char* kLoadingTitle = "加载中";
  static constexpr const char* kCloseTitle = "返回";
  static constexpr const char* kShareTitle = "分享";
  static constexpr const char* kShareScript = "document.getElementById('duiba-share-url').getAttribute('content');";
  static constexpr double kIndicatorSide = 10;

  static std::shared_ptr<CreditWebViewController> initWithUrlRequestByPresent(const platform::web::URLRequest& request);
  static std::shared_ptr<CreditWebViewController> initWithUrlByPresent(const std::string& url);
  static std::shared_ptr<CreditWebViewController> initWithUrl(const std::string& url);
  static std::shared_ptr<CreditWebViewController> initWithRequest(const platform::web::URLRequest& request);
  ~CreditWebViewController() override;

  static bool presentedMode();
  // The agent read from a blank web view on the first appearance; none before.
  static std::optional<std::string> defaultUserAgent();

  std::optional<std::string> needRefreshUrl;
  std::optional<platform::web::URLRequest> request;
  std::optional<platform::web::URLRequest> muRequest;
  std::shared_ptr<CreditWebView> webView;
  std::string shareUrl, shareTitle, shareSubtitle, shareThumbnail;
  std::shared_ptr<platform::ui::BarButtonItem> shareButton;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activity;

  // Command handlers (the notification's "url" is the changed address).
  void shouldNewOpen(const base::Notification& notification);
  void shouldBackRefresh(const base::Notification& notification);
  void shouldBack(const base::Notification& notification);
  void shouldBackRoot(const base::Notification& notification);
  void shouldBackRootRefresh(const base::Notification& notification);
  // "duiba-autologin-visit": another page's automatic sign-in.
  void setRefreshCurrentUrl(const base::Notification& notification);
  // The stack the commands move: the page's own in presented mode, else
  // the remembered one.
  std::shared_ptr<platform::ui::NavigationController> getNavCon() const;
  void dismiss();
  void onShareClick();
  void refreshParentPage(const platform::web::URLRequest& request);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidAppear(bool animated) override;

  void webViewDidStartLoad(platform::web::ClassicWebView& webView) override;
  void webViewDidFinishLoad(platform::web::ClassicWebView& webView) override;

 private:
  void observeCommands();
  void applyShareText(const std::string& text);
  // The first mall page from the bottom of the stack.
  std::shared_ptr<CreditWebViewController> firstMallPage() const;
};
