/*
 * Shows a third party's page in a web view and lets the user grant or withdraw its authorisation.
 * Loading goes through the signed-in cookie loader, and the web view's delegate calls report back;
 * the page signals a grant or a withdrawal by trying to open particular addresses. Two flags steer
 * the rest: webLoadingFinish_ tells the timer when to reveal the page and run the bar out, and
 * isCanceled_ tells loadFinished whether to offer the cancel button. Callbacks hold the controller
 * weakly, as answers may come after it has gone.
 */
#include "discovery/KVDiscoveryAuthorizationViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/Localization.h"
#include "discovery/KVDiscoveryLoginCookies.h"
#include "discovery/KVDiscoveryNetwork.h"
#include "platform/Console.h"
#include "platform/net/CookieStorage.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/style/KVAppColor.h"
#include "web/WebPageLayout.h"

using platform::ui::Rect;

namespace {

// These widths place the cancel button directly left of the share button: on a screen 375 wide it
// runs from 243 to 319, where the last 56 points begin.
constexpr double kCancelWidth = 76;
constexpr double kShareWidth = 56;
constexpr const char* kLoadFailedTip = "web_load_failed_tip";

std::string part(const char* name) { return std::string(KVDiscoveryAuthorizationViewController::kIdPrefix) + name; }

// The length test has to come first: with a tail longer than the text the unsigned subtraction
// would wrap to a huge position, and compare would throw.
bool endsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// The timer may still be running when the page goes, as viewWillDisappear does not stop it.
KVDiscoveryAuthorizationViewController::~KVDiscoveryAuthorizationViewController() { web::stopProgressTimer(myTimer); }

std::shared_ptr<platform::ui::View> KVDiscoveryAuthorizationViewController::buildLayout() {
  auto root = web::WebPageLayout::build(kIdPrefix);
  const double width = platform::ui::Screen::main().bounds().size.width;
  auto cancel =
      platform::ui::Button::create(Rect::make(width - kShareWidth - kCancelWidth, KVNavigationBarView::kStatusBarHeight,
                                              kCancelWidth, KVNavigationBarView::kBarHeight));
  cancel->setTitle(kAlertConfirm, platform::ui::ControlState::normal);
  cancel->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
  cancel->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(14));
  cancel->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  cancel->setAccessibilityIdentifier(kCancelButtonId);
  // Without the row the button is dropped, cancelButton stays empty and showCancelButton does
  // nothing.
  if (auto row = platform::ui::outlet<platform::ui::View>(root, part(".row"))) row->addSubview(cancel);
  return root;
}

void KVDiscoveryAuthorizationViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  titleLabel = outlet<platform::ui::Label>(root, part(".title"));
  progressView = outlet<platform::ui::ProgressView>(root, part(".progress"));
  webView = outlet<platform::web::ClassicWebView>(root, part(".page"));
  cancelButton = outlet<platform::ui::Button>(root, kCancelButtonId);
  loadFailView = outlet<platform::ui::View>(root, part(".fail"));
  failTipLabel = outlet<platform::ui::Label>(root, part(".fail.tip"));
  navViewHeightConstraint = web::WebPageLayout::constraint(*root, web::WebPageLayout::kBarHeightConstraint);
  auto weak = weakSelfAs<KVDiscoveryAuthorizationViewController>();
  // Pairs each button's identifier with its method; a button absent from the layout is passed
  // over.
  const std::pair<std::string, void (KVDiscoveryAuthorizationViewController::*)()> actions[] = {
      {part(".back"), &KVDiscoveryAuthorizationViewController::backClick},
      {part(".share"), &KVDiscoveryAuthorizationViewController::shareButtonClick},
      {part(".fail.reload"), &KVDiscoveryAuthorizationViewController::reloadWebWhenLoadFail},
      {kCancelButtonId, &KVDiscoveryAuthorizationViewController::cancelAuthorization},
  };
  for (const auto& [id, action] : actions) {
    if (auto button = outlet<platform::ui::Button>(root, id)) {
      // `action = action` makes a copy for the stored closure, which outlives the loop and its
      // structured binding.
      button->addAction([weak, action = action] {
        if (auto self = weak.lock()) ((*self).*action)();
      });
    }
  }
  // The bar shows its first step at once, but it moves only when startProgress sets the timer
  // going.
  if (auto bar = progressView.lock()) {
    bar->setProgress(kProgressStep);
    bar->setHidden(false);
  }
  showCancelButton(false);
  isCanceled_ = false;
}

// The page loads afresh at each appearance and stays hidden until timerCallback reveals it.
// Offline, the method returns before any load, leaving just the failure notice over the hidden
// page.
void KVDiscoveryAuthorizationViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ownTitleBar_.pageWillAppear(*this, animated);
  if (auto label = titleLabel.lock()) label->setText(labelTitle_);
  if (auto page = webView.lock()) page->setHidden(true);
  // viewWillDisappear takes the delegate away, so it has to be set again before loading, or the
  // start and finish calls would go unheard.
  becomeDelegate();
  if (!web::isNetworkReachable()) return showNoNetwork();
  reloadURLWithURLString(urlString_);
}

void KVDiscoveryAuthorizationViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  ownTitleBar_.pageWillDisappear(*this, animated);
  if (auto page = webView.lock()) {
    page->stopLoading();
    page->delegate.reset();
  }
}

void KVDiscoveryAuthorizationViewController::becomeDelegate() {
  if (auto page = webView.lock()) {
    page->delegate = selfAs<KVDiscoveryAuthorizationViewController>();
  }
}

void KVDiscoveryAuthorizationViewController::showNoNetwork() {
  if (auto label = failTipLabel.lock()) label->setText(base::localized("no_network_tip"));
  if (auto fail = loadFailView.lock()) fail->setHidden(false);
}

void KVDiscoveryAuthorizationViewController::showCancelButton(bool shown) {
  if (auto cancel = cancelButton.lock()) cancel->setHidden(!shown);
}

// Leaves urlString_ untouched, so the next appearance goes back to the page's own address even
// when another one, such as that of a cancelled authorisation, was loaded in between.
void KVDiscoveryAuthorizationViewController::reloadURLWithURLString(const std::string& address) {
  serviceUrl_ = address;
  auto weak = weakSelfAs<KVDiscoveryAuthorizationViewController>();
  KVDiscoveryLoginCookies::loadSignedIn(
      address,
      [weak](const platform::web::URLRequest& request) {
        auto self = weak.lock();
        if (!self) return;
        if (auto page = self->webView.lock()) page->loadRequest(request);
      },
      [weak] {
        // Stands in for the finish that the web view will not report, since no request reached it.
        // The timer is stopped here directly, so timerCallback does not reveal the empty page.
        auto self = weak.lock();
        if (!self) return;
        // Nothing loaded: the progress ends, the cancel button stays as it is.
        self->webLoadingFinish_ = true;
        if (auto bar = self->progressView.lock()) bar->setHidden(true);
        web::stopProgressTimer(self->myTimer);
        if (auto label = self->failTipLabel.lock()) label->setText(base::localized(kLoadFailedTip));
        if (auto fail = self->loadFailView.lock()) fail->setHidden(false);
      });
}

// The flag does not hide the cancel button at once; loadFinished reads it when the new page is
// done and hides the button then.
void KVDiscoveryAuthorizationViewController::canceledAuthorization(const std::string& address) {
  reloadURLWithURLString(address);
  isCanceled_ = true;
}

// Answers false to stop a navigation and true to let it go on. The checks run in order: no
// network, a withdrawal address, which is only a signal and is never opened, then a grant address,
// which is opened while the grant is also reported.
std::optional<bool> KVDiscoveryAuthorizationViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::web::ClassicWebView&, const platform::web::URLRequest& request, platform::web::ClassicNavigationType) {
  if (!web::isNetworkReachable()) {
    showNoNetwork();
    return false;
  }
  // Being asked for a navigation with the network up clears a notice left from an earlier failure.
  if (auto fail = loadFailView.lock(); fail && !fail->isHidden()) fail->setHidden(true);
  platform::Console::write(base::stringWithFormat("url = %@", request.url));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // does not scan the rest of the address.
  if (request.url.rfind(kWithdrawalSignal, 0) == 0) {
    isCanceled_ = true;
    showCancelButton(false);
    return false;
  }
  // A grant counts only on the host of the page's own address. The empty host is ruled out because
  // two addresses without a host would otherwise compare as equal.
  const std::string ownHost = platform::net::CookieStorage::hostOfURL(urlString_);
  if (endsWith(request.url, kGrantSignal) && !ownHost.empty() &&
      platform::net::CookieStorage::hostOfURL(request.url) == ownHost) {
    if (!web::isNetworkReachable()) {
      ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
      return false;
    }
    auto weak = weakSelfAs<KVDiscoveryAuthorizationViewController>();
    // Once the server accepts, the service's own page is loaded again, isCanceled_ is cleared so
    // that later finishes keep the cancel button, and the button is shown without waiting for the
    // load. A refusal changes nothing on the page.
    KVDiscoveryNetwork().authorizeThirdPartyWithThirdPartyIdWithCallBack(
        thirdPartyId_, [weak](bool success, const std::string&, const base::json&, int64_t) {
          auto self = weak.lock();
          if (!self || !success) return;
          self->reloadURLWithURLString(self->urlString_);
          self->isCanceled_ = false;
          self->showCancelButton(true);
        });
  }
  return true;
}

void KVDiscoveryAuthorizationViewController::cancelAuthorization() {
  if (!web::isNetworkReachable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
    return;
  }
  // Kept in a member while the question is open; the answer comes back through
  // alertViewClickedButtonAtIndex, which lets it go.
  alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      kAlertTitle, kAlertMessage, selfAs<KVDiscoveryAuthorizationViewController>(), kAlertCancel, {kAlertConfirm});
  alert->show();
}

void KVDiscoveryAuthorizationViewController::alertViewClickedButtonAtIndex(KVAlertView&, long buttonIndex) {
  // May release the alert that is calling, so the method's alert argument must not be used after
  // this line.
  alert.reset();
  // Index 1 is kAlertConfirm, the only title after the cancel button; any other answer leaves the
  // authorisation in place.
  if (buttonIndex != 1) return;
  auto weak = weakSelfAs<KVDiscoveryAuthorizationViewController>();
  KVDiscoveryNetwork().authorizeCancelThirdPartyWithThirdPartyIdWithCallBack(
      thirdPartyId_, [weak](bool success, const std::string&, const base::json& data, int64_t) {
        auto self = weak.lock();
        if (!self || !success) return;
        // The server's data is the address to show next. Reading another JSON type as a string
        // would throw, so anything but a string becomes an empty address.
        self->canceledAuthorization(data.is_string() ? data.get<std::string>() : std::string());
      });
}

void KVDiscoveryAuthorizationViewController::backClick() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVDiscoveryAuthorizationViewController::shareButtonClick() {
  // Locked once for both changes, so the bar folded to zero height for the share call is the same
  // one that gets its height back afterwards.
  auto height = navViewHeightConstraint.lock();
  if (height) height->setConstant(0);
  web::shareWebPage(*this, selfAs<KVDiscoveryAuthorizationViewController>());
  if (height) height->setConstant(web::WebPageLayout::kBarHeight);
}

std::optional<base::Bytes> KVDiscoveryAuthorizationViewController::zrShareWebPageWithImageData() {
  auto page = webView.lock();
  return page ? web::pngOfView(*page) : std::nullopt;
}

// A web view that already has a request repeats it. Without one, as after appearing offline, there
// is nothing to repeat, so the load starts from the beginning with the sign-in step.
void KVDiscoveryAuthorizationViewController::reloadWebWhenLoadFail() {
  startProgress();
  auto page = webView.lock();
  if (page && page->request()) {
    page->reload();
    return;
  }
  becomeDelegate();
  reloadURLWithURLString(urlString_);
}

// --- progress

void KVDiscoveryAuthorizationViewController::startProgress() {
  if (auto bar = progressView.lock()) {
    bar->setProgress(kProgressStep);
    bar->setHidden(false);
  }
  // Has to be cleared before the timer ticks, or timerCallback would take the new load for a
  // finished one and reveal the page.
  webLoadingFinish_ = false;
  auto weak = weakSelfAs<KVDiscoveryAuthorizationViewController>();
  web::restartProgressTimer(myTimer, weak, [weak] {
    if (auto self = weak.lock()) self->timerCallback();
  });
}

// Only sets the state; the bar is run out and the page revealed by the next ticks of
// timerCallback.
void KVDiscoveryAuthorizationViewController::loadFinished() {
  webLoadingFinish_ = true;
  showCancelButton(!isCanceled_);
}

void KVDiscoveryAuthorizationViewController::webViewDidStartLoad(platform::web::ClassicWebView&) { startProgress(); }
void KVDiscoveryAuthorizationViewController::webViewDidFinishLoad(platform::web::ClassicWebView&) { loadFinished(); }
// A failure ends the load just as success does, so the bar stops climbing and runs out.
void KVDiscoveryAuthorizationViewController::webViewDidFailLoadWithError(platform::web::ClassicWebView&,
                                                                         const base::Error&) {
  loadFinished();
}

// Has two phases. While loading, the bar climbs by climbProgress; after the finish the page is
// revealed and the bar goes up by kRunUpStep a tick until it is full, and one tick later it is
// hidden and the timer stopped.
void KVDiscoveryAuthorizationViewController::timerCallback() {
  auto bar = progressView.lock();
  if (!webLoadingFinish_) {
    if (bar) web::climbProgress(*bar, kProgressStep);
    return;
  }
  if (auto page = webView.lock()) page->setHidden(false);
  // Without a bar there is nothing to run out, so the timer stops on the first tick after the
  // finish.
  if (!bar || bar->progress() >= 1) {
    if (bar) bar->setHidden(true);
    web::stopProgressTimer(myTimer);
    return;
  }
  // Capped at 1.0: with a step of 0.1, a bar at 0.95 would go to 1.0 and not 1.05.
  bar->setProgress(std::min(bar->progress() + kRunUpStep, 1.0));
}
