#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Json.h"
#include "platform/graphics/Path.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/View.h"
#include "platform/web/ClassicWebView.h"
#include "social/PassportWebPages.h"

namespace platform::ui {
class ActivityIndicatorView;
class Button;
}  // namespace platform::ui

class RPAuthorizeDialog;

class RPAuthorizeDialogDelegate {
 public:
  virtual ~RPAuthorizeDialogDelegate() = default;
  virtual void authorizeDialogDidRecieveAuthorizationInfo(RPAuthorizeDialog& dialog, const base::json& info) = 0;
  virtual void authorizeDialogDidCancel(RPAuthorizeDialog& dialog) = 0;
};

// A passport web page as a pop-up over the key window: the same load and
// redirect rule as RPWebViewController, a close button in its corner, a
// plain view covering the window behind it, a grey translucent frame. It
// takes the application frame; in landscape on systems before 8, whose
// window stays upright, its width and height are exchanged and it is
// rotated (from 8 on the window turns by itself). It grows in with a bounce (0.001, 1.1 in 0.2 s, 0.9 and 1 in
// 0.15 s each) and follows the interface as the device turns. Closing
// leaves the window on a later turn. Main thread.
class RPAuthorizeDialog : public platform::ui::View, public platform::web::ClassicWebViewDelegate {
 public:
  UI_VIEW_CLASS(RPAuthorizeDialog, platform::ui::View)
  static constexpr const char* kCloseImage = "RvPassport.bundle/images/close.png";
  static constexpr const char* kWebViewId = "rp.dialog.page";
  static constexpr const char* kCloseButtonId = "rp.dialog.close";
  static constexpr const char* kBackgroundId = "rp.dialog.background";
  static constexpr double kCloseSide = 29;
  static constexpr double kRotationSeconds = 0.3;

  RPAuthorizeDialog();
  // Builds the views.
  static std::shared_ptr<RPAuthorizeDialog> init();
  static std::shared_ptr<RPAuthorizeDialog> initWithURLAuthParamsCookiesRedirectURIDelegate(
      std::string url, social::PassportPageParams params, std::vector<platform::net::HTTPCookie> cookies,
      std::string redirectURI, std::weak_ptr<RPAuthorizeDialogDelegate> delegate);
  ~RPAuthorizeDialog() override;

  std::shared_ptr<platform::web::ClassicWebView> webView;
  std::shared_ptr<platform::ui::Button> closeButton;
  std::shared_ptr<platform::ui::View> modalBackgroundView;
  std::shared_ptr<platform::ui::ActivityIndicatorView> indicatorView;
  platform::ui::InterfaceOrientation previousOrientation = platform::ui::InterfaceOrientation::portrait;
  std::string appRedirectURI;
  social::PassportPageParams authParams;
  std::string serverURL;
  std::vector<platform::net::HTTPCookie> arrCookies;
  std::weak_ptr<RPAuthorizeDialogDelegate> delegate;

  void show();
  void hide();
  void cancel();
  void load();
  void showIndicator();
  void hideIndicator();
  void sizeToFitOrientation(bool transform);
  platform::graphics::AffineTransform transformForOrientation() const;
  bool shouldRotateToOrientation(platform::ui::InterfaceOrientation orientation) const;
  void deviceOrientationDidChange();
  // The page's script for the orientation (nothing calls it).
  void updateWebOrientation();
  void addObservers();
  void removeObservers();
  static platform::graphics::Path addRoundedRectToPath(const platform::ui::Rect& rect, double radius);

  std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(
      platform::web::ClassicWebView& view, const platform::web::URLRequest& request,
      platform::web::ClassicNavigationType type) override;
  void webViewDidFinishLoad(platform::web::ClassicWebView& view) override;
  void webViewDidFailLoadWithError(platform::web::ClassicWebView& view, const base::Error& error) override;

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;

 private:
  void showWebView();
  static platform::ui::InterfaceOrientation statusBarOrientation();
  bool ended_ = false;
};
