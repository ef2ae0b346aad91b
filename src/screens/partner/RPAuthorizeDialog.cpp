/*
 * Shows a passport page as a pop-up and hands the delegate either the redirect's information or a
 * cancel. show starts the load, sizes the dialog, places its subviews, puts it into the window
 * inside modalBackgroundView and then listens for device turns. A turn leads back to
 * sizeToFitOrientation, which records the orientation it laid out for, so that the next
 * notification can be compared with it. The redirect and the close button both go through hide,
 * which undoes the observing, the loading and the window placement.
 */
#include "screens/partner/RPAuthorizeDialog.h"

#include <cmath>
#include <numbers>

#include "base/NotificationCenter.h"
#include "platform/Dispatch.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/partner/RPWebViewController.h"

namespace {

using platform::graphics::AffineTransform;
using platform::ui::InterfaceOrientation;
using platform::ui::Rect;

constexpr platform::ui::Color kCloseTitle{167 / 255.0, 184 / 255.0, 216 / 255.0, 1};
constexpr platform::ui::Color kFrameFill{0.3, 0.3, 0.3, 0.8};
constexpr platform::ui::Color kFrameStroke{0.3, 0.3, 0.3, 1};

bool isLandscape(InterfaceOrientation orientation) {
  return orientation == InterfaceOrientation::landscapeLeft || orientation == InterfaceOrientation::landscapeRight;
}

// From system 8 on the window turns with the interface itself; before, the
// dialog turns in an upright window.
bool windowTurns() {
  return platform::ui::DeviceProfile::compareVersions(platform::ui::DeviceProfile::current().systemVersion, "8") >= 0;
}

// The application frame in the window's coordinates: the screen less the
// status bar along the interface's top edge.
Rect applicationFrame() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double bar = platform::ui::NavigationBar::kStatusBarHeight;
  // In an upright window a landscape interface has its top edge along one of the window's sides,
  // so the bar is taken off the width instead of the height.
  if (!windowTurns() && isLandscape(platform::ui::DeviceProfile::current().statusBarOrientation)) {
    return Rect::make(bar, 0, screen.size.width - bar, screen.size.height);
  }
  return Rect::make(0, bar, screen.size.width, screen.size.height - bar);
}

}  // namespace

// Leaves the frame empty and makes no subviews. init does that on the finished shared pointer,
// which the web view's delegate and the close action need; sizeToFitOrientation sets the frame.
RPAuthorizeDialog::RPAuthorizeDialog() : View(Rect{}) {}

std::shared_ptr<RPAuthorizeDialog> RPAuthorizeDialog::init() {
  auto dialog = std::make_shared<RPAuthorizeDialog>();
  dialog->setBackgroundColor(platform::ui::Color::clear());
  dialog->webView = platform::web::ClassicWebView::create();
  dialog->webView->setAccessibilityIdentifier(kWebViewId);
  dialog->webView->delegate = dialog;
  dialog->addSubview(dialog->webView);
  dialog->closeButton = platform::ui::Button::create();
  dialog->closeButton->setAccessibilityIdentifier(kCloseButtonId);
  dialog->closeButton->setImage(
      platform::graphics::ImageCatalog::shared().named(kCloseImage, platform::ui::DeviceProfile::current().scale),
      platform::ui::ControlState::normal);
  dialog->closeButton->setTitleColor(kCloseTitle, platform::ui::ControlState::normal);
  dialog->closeButton->setTitleColor(platform::ui::Color::white(), platform::ui::ControlState::highlighted);
  dialog->closeButton->titleLabel()->setFont(platform::ui::Font::boldSystemFontOfSize(12));
  // The dialog owns the button, so a strong pointer in the button's action would keep the dialog
  // alive through itself.
  std::weak_ptr<RPAuthorizeDialog> weak = dialog;
  dialog->closeButton->addAction([weak] {
    if (auto self = weak.lock()) self->cancel();
  });
  dialog->addSubview(dialog->closeButton);
  dialog->indicatorView = platform::ui::ActivityIndicatorView::create(platform::ui::ActivityIndicatorView::Style::gray);
  dialog->addSubview(dialog->indicatorView);
  dialog->modalBackgroundView = platform::ui::View::create();
  dialog->modalBackgroundView->setAccessibilityIdentifier(kBackgroundId);
  return dialog;
}

std::shared_ptr<RPAuthorizeDialog> RPAuthorizeDialog::initWithURLAuthParamsCookiesRedirectURIDelegate(
    std::string url, social::PassportPageParams params, std::vector<platform::net::HTTPCookie> cookies,
    std::string redirectURI, std::weak_ptr<RPAuthorizeDialogDelegate> delegate) {
  auto dialog = init();
  dialog->serverURL = std::move(url);
  dialog->authParams = std::move(params);
  dialog->arrCookies = std::move(cookies);
  dialog->appRedirectURI = std::move(redirectURI);
  dialog->delegate = std::move(delegate);
  return dialog;
}

// A dialog dropped without hide is still registered under its own address, so the registration is
// taken back here before that address becomes invalid.
RPAuthorizeDialog::~RPAuthorizeDialog() { removeObservers(); }

InterfaceOrientation RPAuthorizeDialog::statusBarOrientation() {
  return platform::ui::DeviceProfile::current().statusBarOrientation;
}

void RPAuthorizeDialog::load() {
  auto request =
      platform::web::URLRequest::requestWithURL(screens::partner::detail::passportPageAddress(serverURL, authParams));
  // All cookies are joined into one header on this request; with an empty list no Cookie header is
  // set.
  if (!arrCookies.empty()) {
    request.setValueForHTTPHeaderField(platform::net::CookieStorage::cookieHeaderForCookies(arrCookies), "Cookie");
  }
  webView->loadRequest(request);
}

// The order matters: the subviews are placed from bounds, which sizeToFitOrientation must set
// first, and the indicator is centred on the web view's new frame. A dialog of 320 by 548 gets a
// page of 318 by 547 at (1, 1) and a close button starting at x = 318 - 29 = 289. Passing false
// leaves the transform alone, because showWebView sets it for the opening animation.
void RPAuthorizeDialog::show() {
  load();
  sizeToFitOrientation(false);
  const double width = bounds().size.width;
  const double height = bounds().size.height;
  webView->setFrame(Rect::make(1, 1, width - 2, height - 1));
  closeButton->setFrame(Rect::make(webView->frame().size.width - kCloseSide, 0, kCloseSide, kCloseSide));
  showWebView();
  showIndicator();
  addObservers();
}

void RPAuthorizeDialog::showWebView() {
  auto window = platform::ui::Window::keyWindow();
  // Without a key window the first window is used; with no window at all the dialog is not placed
  // anywhere.
  if (!window) {
    auto windows = platform::ui::Window::windows();
    if (windows.empty()) return;
    window = windows.front();
  }
  modalBackgroundView->setFrame(window->frame());
  modalBackgroundView->addSubview(shared_from_this());
  window->addSubview(modalBackgroundView);
  const AffineTransform turned = transformForOrientation();
  // Each scale is combined with the orientation's rotation, so a turned dialog keeps its direction
  // through the whole bounce. The last step sets the rotation alone, which is the resting state.
  setTransform(turned.concatenating(AffineTransform::scaling(0.001, 0.001)));
  std::weak_ptr<View> weak = shared_from_this();
  auto scaled = [turned](double scale) { return turned.concatenating(AffineTransform::scaling(scale, scale)); };
  View::animate(
      0.2, [this, scaled] { setTransform(scaled(1.1)); },
      [weak, scaled, turned](bool) {
        auto self = weak.lock();
        if (!self) return;
        View::animate(
            0.15, [&self, scaled] { self->setTransform(scaled(0.9)); },
            [weak, turned](bool) {
              if (auto again = weak.lock()) View::animate(0.15, [&again, turned] { again->setTransform(turned); });
            });
      });
}

// Lays the dialog out in the application frame for the current interface orientation. With
// transform set, the rotation is cleared first and put back last, because a frame set on a rotated
// view does not describe its own width and height.
void RPAuthorizeDialog::sizeToFitOrientation(bool transform) {
  if (transform) setTransform(AffineTransform::identity());
  const Rect frame = applicationFrame();
  // The centre is rounded up and the size rounded down to whole points; for a width of 375 the
  // centre lies 188 points from the frame's left edge.
  const platform::ui::Point centre{frame.origin.x + std::ceil(frame.size.width / 2),
                                   frame.origin.y + std::ceil(frame.size.height / 2)};
  const double width = std::floor(frame.size.width);
  const double height = std::floor(frame.size.height);
  previousOrientation = statusBarOrientation();
  // Width and height are exchanged only where the dialog itself is rotated. A frame 300 wide and
  // 480 high gives a dialog of 480 by 300, which covers 300 by 480 again after its quarter turn
  // about the centre.
  const bool exchange = isLandscape(previousOrientation) && !windowTurns();
  setFrame(exchange ? Rect::make(0, 0, height, width) : Rect::make(0, 0, width, height));
  setCenter(centre);
  if (transform) setTransform(transformForOrientation());
}

// The angle that makes the dialog upright for the reader inside an upright window: 270 degrees for
// landscape left, 90 for landscape right, a half turn for upside down. Where the window turns with
// the interface the result is the identity, since a rotation here would be added to the window's
// own.
AffineTransform RPAuthorizeDialog::transformForOrientation() const {
  if (windowTurns()) return AffineTransform::identity();
  switch (statusBarOrientation()) {
    case InterfaceOrientation::landscapeLeft:
      return AffineTransform::rotation(std::numbers::pi * 1.5);
    case InterfaceOrientation::landscapeRight:
      return AffineTransform::rotation(std::numbers::pi / 2);
    case InterfaceOrientation::portraitUpsideDown:
      return AffineTransform::rotation(-std::numbers::pi);
    default:
      return AffineTransform::identity();
  }
}

// Compares with the orientation of the last layout, so a repeated notification causes no new
// layout, and an unknown orientation keeps the present one.
bool RPAuthorizeDialog::shouldRotateToOrientation(InterfaceOrientation orientation) const {
  return orientation != previousOrientation && orientation != InterfaceOrientation::unknown;
}

// The notification only says that the device moved; the decision is made on the status bar's
// orientation. A device laid flat therefore changes nothing while the interface stays as it was.
void RPAuthorizeDialog::deviceOrientationDidChange() {
  if (!shouldRotateToOrientation(statusBarOrientation())) return;
  platform::ui::ViewAnimationOptions options;
  options.curve = platform::ui::ViewAnimationOptions::Curve::easeInOut;
  View::animate(kRotationSeconds, options, [this] { sizeToFitOrientation(true); });
}

void RPAuthorizeDialog::updateWebOrientation() {
  webView->stringByEvaluatingJavaScriptFromString(isLandscape(statusBarOrientation())
                                                      ? "document.body.setAttribute('orientation', 90);"
                                                      : "document.body.removeAttribute('orientation');");
}

void RPAuthorizeDialog::addObservers() {
  // The observer holds the dialog weakly, so being registered does not keep it alive.
  std::weak_ptr<RPAuthorizeDialog> weak = std::static_pointer_cast<RPAuthorizeDialog>(shared_from_this());
  base::NotificationCenter::defaultCenter().addObserver(this, platform::ui::kDeviceOrientationDidChangeNotification,
                                                        [weak](const base::Notification&) {
                                                          if (auto self = weak.lock())
                                                            self->deviceOrientationDidChange();
                                                        });
}

void RPAuthorizeDialog::removeObservers() {
  base::NotificationCenter::defaultCenter().removeObserver(this, platform::ui::kDeviceOrientationDidChangeNotification);
}

void RPAuthorizeDialog::showIndicator() {
  indicatorView->setCenter(webView->center());
  indicatorView->startAnimating();
}

void RPAuthorizeDialog::hideIndicator() { indicatorView->stopAnimating(); }

// Observing stops at once, so no turn can lay out a dialog that is about to leave.
void RPAuthorizeDialog::hide() {
  removeObservers();
  webView->stopLoading();
  // Out of the window after the current call returns.
  std::shared_ptr<View> self = shared_from_this();
  std::shared_ptr<View> background = modalBackgroundView;
  // The block owns both views, so they last until it has run even if the caller lets go of the
  // dialog straight away.
  platform::mainQueue().async([self, background] {
    self->removeFromSuperview();
    background->removeFromSuperview();
  });
}

// The listener is called after hide but before the posted removal, so the dialog is still in the
// window during the call.
void RPAuthorizeDialog::cancel() {
  hide();
  if (auto listener = delegate.lock()) listener->authorizeDialogDidCancel(*this);
}

std::optional<bool> RPAuthorizeDialog::webViewShouldStartLoadWithRequestNavigationType(
    platform::web::ClassicWebView&, const platform::web::URLRequest& request, platform::web::ClassicNavigationType) {
  // rfind with position 0 can match only at the start, which makes this a prefix test. An empty
  // redirect address would match every navigation, so it is ruled out first and the page then
  // loads freely.
  if (appRedirectURI.empty() || request.url.rfind(appRedirectURI, 0) != 0) return true;
  if (ended_) return false;
  // Set before the listener is called, so a second navigation to the redirect address is refused
  // without a second report.
  ended_ = true;
  if (auto listener = delegate.lock()) {
    listener->authorizeDialogDidRecieveAuthorizationInfo(*this,
                                                         screens::partner::detail::authorizationInfo(request.url));
  }
  hide();
  return false;
}

void RPAuthorizeDialog::webViewDidFinishLoad(platform::web::ClassicWebView&) { hideIndicator(); }

void RPAuthorizeDialog::webViewDidFailLoadWithError(platform::web::ClassicWebView&, const base::Error&) {
  hideIndicator();
}

platform::graphics::Path RPAuthorizeDialog::addRoundedRectToPath(const Rect& rect, double radius) {
  platform::graphics::Path path;
  if (radius == 0) {
    path.addRect(rect);
    return path;
  }
  path.addRoundedRect(rect, radius);
  return path;
}

// Both paths are plain rectangles, as the radius is 0. The page covers the dialog except for one
// point at the left, top and right, which show leaves for this frame.
void RPAuthorizeDialog::drawRect(platform::graphics::GraphicsContext& context, const Rect& rect) {
  context.setFillColor(kFrameFill);
  context.fillPath(addRoundedRectToPath(rect, 0));
  // The outline starts one point lower and is one point shorter, so its bottom edge stays put: a
  // height of 548 from y = 0 gives 547 from y = 1, both ending at 548.
  const Rect outline =
      Rect::make(std::ceil(rect.origin.x), std::ceil(rect.origin.y) + 1, rect.size.width, rect.size.height - 1);
  context.setStrokeColor(kFrameStroke);
  context.setLineWidth(1);
  context.strokePath(addRoundedRectToPath(outline, 0));
}
