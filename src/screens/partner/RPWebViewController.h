#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Json.h"
#include "platform/web/ClassicWebView.h"
#include "platform/ui/ViewController.h"
#include "social/PassportWebPages.h"

namespace platform::ui {
class ActivityIndicatorView;
class Button;
}  // namespace platform::ui

namespace screens::partner::detail {
// The address of a passport page's first load: the server address, then
// "?" and the "key=value" pairs (both percent-encoded as the passport
// encodes) of the entries with a non-empty text; the bare address when none.
std::string passportPageAddress(const std::string& serverURL, const social::PassportPageParams& params);
// The authorisation information of an intercepted address: "url", and its
// "query" and "fragment" when not empty.
base::json authorizationInfo(const std::string& url);
}  // namespace screens::partner::detail

// A passport web page in a navigation bar of its own, presented over the key
// window's root: it loads its address with the parameters and cookies, and
// the first navigation whose address begins with the redirect prefix ends it
// (the delegate gets the authorisation information, the page hides and the
// navigation is refused). Cancel on the bar hides it, then tells the
// delegate. Load failures only stop the indicator. Main thread.
class RPWebViewController : public platform::ui::ViewController,
                            public social::PassportWebPage,
                            public platform::web::ClassicWebViewDelegate {
 public:
  UI_CONTROLLER_CLASS(RPWebViewController, platform::ui::ViewController)
  static constexpr const char* kWebViewId = "rp.web.page";
  static constexpr const char* kIndicatorId = "rp.web.indicator";

  explicit RPWebViewController(social::PassportWebPageRequest request);
  static std::shared_ptr<RPWebViewController> initWithURLAuthParamsCookiesRedirectURIDelegate(
      social::PassportWebPageRequest request) {
    return std::make_shared<RPWebViewController>(std::move(request));
  }

  std::shared_ptr<platform::web::ClassicWebView> webView;
  std::shared_ptr<platform::ui::Button> closeButton;  // never made
  std::shared_ptr<platform::ui::ActivityIndicatorView> indicatorView;
  const std::string appRedirectURI;
  const social::PassportPageParams authParams;
  const std::string serverURL;
  const std::vector<platform::net::HTTPCookie> arrCookies;
  std::weak_ptr<RPWebViewControllerDelegate> delegate;

  void show() override;
  void hide() override;
  void cancel();
  void load();
  void showIndicator();
  void hideIndicator();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(
      platform::web::ClassicWebView& view, const platform::web::URLRequest& request,
      platform::web::ClassicNavigationType type) override;
  void webViewDidFinishLoad(platform::web::ClassicWebView& view) override;
  void webViewDidFailLoadWithError(platform::web::ClassicWebView& view, const base::Error& error) override;

 private:
  bool ended_ = false;
  bool presented_ = false;   // the presentation has ended
  bool hideWanted_ = false;  // hide was asked while it ran
};
