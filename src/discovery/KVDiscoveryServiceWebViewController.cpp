/*
 * Shows an outside service's web page under the app's own title bar and lets that page drive parts
 * of the screen. Each appearance loads the service address through KVDiscoveryLoginCookies, which
 * supplies the request or reports that its parameters are missing. Page loads then pass through
 * the should-start callback, where bridge addresses become commands for the title, colours, back
 * button, sharing or leaving, and other addresses load normally. Sharing fills the share fields
 * before share() hands the controller over as their source. Views are held weakly, so each use
 * locks its handle first and skips a view that is gone.
 */
#include "discovery/KVDiscoveryServiceWebViewController.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/Localization.h"
#include "cloud/network/KVNetworkCommon.h"
#include "discovery/KVDiscoveryLoginCookies.h"
#include "discovery/KVDiscoveryNavigationBarView.h"
#include "discovery/KVDiscoveryUtility.h"
#include "discovery/KVServiceBridge.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebEngine.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/style/UIColorExtension.h"
#include "ui/views/UIViewSnapshots.h"
#include "ui/navigation/ScreenNames.h"
#include "ui/navigation/OpenScreen.h"
#include "web/WebPageLayout.h"

using platform::ui::Rect;

namespace {

constexpr const char* kGoBack = "goback";
constexpr const char* kServiceLoadFailedTip = "web_load_failed_tip";

// Builds a view identifier from the page's prefix, so ".title" names this screen's title label.
// The same prefix goes to WebPageLayout::build, which is why the lookups in viewDidLoad find their
// views.
std::string servicePart(const char* name) { return std::string(KVDiscoveryServiceWebViewController::kIdPrefix) + name; }

}  // namespace

// The progress timer can still be running when the page goes away, so it is stopped here. Its
// callback holds only a weak handle and does not keep the page alive.
KVDiscoveryServiceWebViewController::~KVDiscoveryServiceWebViewController() {
  web::stopProgressTimer(webViewLoadingProgressTimer);
}

std::shared_ptr<platform::ui::View> KVDiscoveryServiceWebViewController::buildLayout() {
  auto root = web::WebPageLayout::build(kIdPrefix, KVDiscoveryNavigationBarView::create());
  auto strip = platform::ui::View::create(
      Rect::make(0, 0, platform::ui::Screen::main().bounds().size.width, kStatusStripHeight));
  strip->setAccessibilityIdentifier(kStatusBarId);
  // The strip only colours the area behind the status bar; with interaction off, touches on it go
  // to whatever lies beneath.
  strip->setUserInteractionEnabled(false);
  root->insertSubviewAtIndex(strip, 1);
  return root;
}

std::map<std::string, int> KVDiscoveryServiceWebViewController::serviceProtocolsDic() const {
  return KVServiceBridge::commandTable();
}

// The title is stored first and the label updated only if it exists. A title set before the view
// is loaded is therefore kept, and viewDidLoad and viewWillAppear put it on the label.
void KVDiscoveryServiceWebViewController::setServiceTitle(const std::string& title) {
  serviceTitle_ = title;
  if (auto label = titleLabel.lock()) label->setText(title);
}

void KVDiscoveryServiceWebViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  titleLabel = outlet<platform::ui::Label>(root, servicePart(".title"));
  progressView = outlet<platform::ui::ProgressView>(root, servicePart(".progress"));
  webView = outlet<platform::web::ClassicWebView>(root, servicePart(".page"));
  backButton = outlet<platform::ui::Button>(root, servicePart(".back"));
  navBarView = outlet<KVDiscoveryNavigationBarView>(root, servicePart(".bar"));
  statusBarView = outlet<platform::ui::View>(root, kStatusBarId);
  loadFailView = outlet<platform::ui::View>(root, servicePart(".fail"));
  failTipLabel = outlet<platform::ui::Label>(root, servicePart(".fail.tip"));
  navHeightCOnstraint = web::WebPageLayout::constraint(*root, web::WebPageLayout::kBarHeightConstraint);
  navViewHeightConstraint = web::WebPageLayout::constraint(*root, web::WebPageLayout::kRowHeightConstraint);
  webViewTopConstraint = web::WebPageLayout::constraint(*root, web::WebPageLayout::kWebTopConstraint);
  // The buttons keep their closures and the page keeps the buttons through its view, so a strong
  // handle in a closure would form a cycle and the page would not be freed.
  auto weak = weakSelfAs<KVDiscoveryServiceWebViewController>();
  const std::pair<const char*, void (KVDiscoveryServiceWebViewController::*)()> actions[] = {
      {".back", &KVDiscoveryServiceWebViewController::backButtonClick},
      {".share", &KVDiscoveryServiceWebViewController::shareButtonClick},
      {".fail.reload", &KVDiscoveryServiceWebViewController::reloadWebWhenLoadFail},
  };
  for (const auto& [name, action] : actions) {
    if (auto button = outlet<platform::ui::Button>(root, servicePart(name))) {
      // The method pointer is copied into the closure because the loop variable refers to an array
      // that ends with this method.
      button->addAction([weak, action = action] {
        if (auto self = weak.lock()) ((*self).*action)();
      });
    }
  }
  if (auto bar = progressView.lock()) {
    bar->setProgress(0);
    bar->setHidden(true);
  }
  if (auto page = webView.lock()) {
    page->scrollView()->setBounces(false);
    page->scrollView()->showsVerticalScrollIndicator = false;
    page->scrollView()->showsHorizontalScrollIndicator = false;
  }
  if (auto label = titleLabel.lock()) label->setText(serviceTitle_);
  addUserAgentForWebview();
}

void KVDiscoveryServiceWebViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ownTitleBar_.pageWillAppear(*this, animated);
  // Each appearance starts with the full title area and a visible gradient, so a bar the page had
  // hidden through the bridge is shown again. The title is put back from the stored text in the
  // same way.
  if (auto height = navHeightCOnstraint.lock()) height->setConstant(kTitleAreaHeight);
  if (auto bar = navBarView.lock()) bar->setGradientHidden(false);
  if (auto label = titleLabel.lock()) label->setText(serviceTitle_);
  if (auto page = webView.lock()) page->setHidden(true);
  // Without a network the method ends here, before the delegate is set and before anything is
  // loaded. The reload button makes up for both through reloadWebWhenLoadFail.
  if (!web::isNetworkReachable()) {
    if (auto label = failTipLabel.lock()) label->setText(base::localized("no_network_tip"));
    showFailView();
    return;
  }
  setIsWebViewLoadingFinished(false);
  if (auto page = webView.lock()) {
    // The delegate is connected before reloadURL so that the first request already passes through
    // the should-start callback. viewWillDisappear disconnects it, hence the renewal on each
    // appearance.
    page->delegate = selfAs<KVDiscoveryServiceWebViewController>();
  }
  reloadURL();
}

void KVDiscoveryServiceWebViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  ownTitleBar_.pageWillDisappear(*this, animated);
  if (auto page = webView.lock()) {
    // Loading is stopped before the delegate is dropped, so a page that is off screen sends no
    // more bridge commands.
    page->stopLoading();
    page->delegate.reset();
  }
  // A bar colour chosen by the page lasts only for this appearance; passing no colour undoes it.
  // The flag spares the bar this step when the page set none.
  if (navViewBarColorSet_) {
    if (auto bar = navBarView.lock()) bar->setBarViewColor(std::nullopt);
    navViewBarColorSet_ = false;
  }
}

// --- loading with the login cookies

void KVDiscoveryServiceWebViewController::reloadURL() {
  auto weak = weakSelfAs<KVDiscoveryServiceWebViewController>();
  // Both callbacks may run after the user has left, so they hold weak handles and do nothing once
  // the page is gone. The first loads the prepared request, the second shows the failure view.
  KVDiscoveryLoginCookies::loadSignedIn(
      serviceUrl_,
      [weak](const platform::web::URLRequest& request) {
        auto self = weak.lock();
        if (!self) return;
        if (auto page = self->webView.lock()) page->loadRequest(request);
      },
      [weak] {
        if (auto self = weak.lock()) self->parametersMissing();
      });
}

void KVDiscoveryServiceWebViewController::serviceCookieClear() {
  KVDiscoveryLoginCookies::clearLoginCookies(platform::net::CookieStorage::sharedHTTPCookieStorage(), serviceUrl_);
}

platform::net::HTTPCookie KVDiscoveryServiceWebViewController::seviceHTTPCookieWithKeyWithValue(
    const std::string& name, const std::string& value) const {
  return KVDiscoveryLoginCookies::cookieWithKeyValue(name, value, serviceUrl_, platform::Clock::current().now());
}

void KVDiscoveryServiceWebViewController::parametersMissing() {
  functionCalledWhenUIWebViewFinishesLoading();
  if (auto label = failTipLabel.lock()) label->setText(base::localized(kServiceLoadFailedTip));
  showFailView();
}

void KVDiscoveryServiceWebViewController::addUserAgentForWebview() {
  auto& defaults = platform::Preferences::standard();
  const auto registered = defaults.stringForKey(platform::web::WebEngine::kUserAgentKey);
  // An agent that already carries the mark is kept, so opening further service pages neither
  // creates a probe view nor registers again.
  if (registered && !registered->empty() && registered->find(kAgentMark) != std::string::npos) return;
  // The engine's agent text is only available by asking a web view, so a throwaway one without a
  // frame is created for it. With agent "A", app name "B" and version "1.2" the registered text is
  // "A B/1.2".
  auto probe = platform::web::ClassicWebView::create(Rect{});
  const std::string agent = probe->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
  defaults.registerDefaults(
      {{platform::web::WebEngine::kUserAgentKey,
        base::stringWithFormat("%@ %@/%@", agent, kAppName, KVNetworkCommon::appShortVersion())}});
}

// --- the bridge

bool KVDiscoveryServiceWebViewController::pageMayCommand() const {
  auto page = webView.lock();
  // The decision rests on the address the web view currently shows, not on the one being
  // requested. Before the first request, or without a web view, the service's own address is used
  // instead.
  const auto shown = page ? page->request() : std::nullopt;
  return KVDiscoveryLoginCookies::isAllowed(shown ? shown->url : serviceUrl_);
}

// Runs for each load the web view is about to start. Bridge calls are acted on here and then
// refused as loads, since their addresses are commands and not pages. A refused command does not
// load either: the return value depends only on whether the address is a bridge call, not on
// whether it was carried out.
std::optional<bool> KVDiscoveryServiceWebViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::web::ClassicWebView&, const platform::web::URLRequest& request, platform::web::ClassicNavigationType) {
  if (!web::isNetworkReachable()) {
    if (auto label = failTipLabel.lock()) label->setText(base::localized("no_network_tip"));
    showFailView();
    return false;
  }
  hideFailView();
  const std::optional<std::string> decoded = KVServiceBridge::decodedAddress(request.url);
  platform::Console::write(decoded.value_or(request.url));
  const auto call = decoded ? KVServiceBridge::callOf(*decoded) : std::nullopt;
  // A load inside a frame names the outer page as its main document, so the two addresses differ
  // and its command is ignored. Commands count only when the main document is absent or is the
  // requested address itself.
  const bool fromPage = !request.mainDocumentURL || *request.mainDocumentURL == request.url;
  if (call && fromPage && pageMayCommand()) {
    serviceCallFunctionWithProtocolStringWithParameterString(call->address, call->argument);
  }
  // The raw address is tested as well as the decoded one, so a bridge address that cannot be
  // decoded is still kept from loading.
  return !call && !KVServiceBridge::callOf(request.url);
}

// Carries out one bridge command. An address that is no known command does nothing, and the
// setters also do nothing when no value can be read from the argument, leaving the screen as it
// was.
void KVDiscoveryServiceWebViewController::serviceCallFunctionWithProtocolStringWithParameterString(
    const std::string& address, const std::optional<std::string>& argument) {
  const auto command = KVServiceBridge::commandOf(address);
  if (!command) return;
  const std::optional<std::string> value = KVServiceBridge::valueOf(argument);
  switch (*command) {
    case KVServiceBridge::kSetTitleVisible:
      // Only the exact text "false" hides the bar; any other value, such as "true" or "0", shows
      // it.
      if (value) setNavBarHidden(*value == "false");
      return;
    case KVServiceBridge::kSetTitleContent:
      if (value) setServiceTitle(*value);
      return;
    case KVServiceBridge::kSetTitleBackgroundColor:
      if (value) setServiceNavBarColor(*value);
      return;
    case KVServiceBridge::kSetStatusBarColor:
      if (value) setServiceStatusBarColor(*value);
      return;
    case KVServiceBridge::kSetBackButton:
      if (value) setBackButtonAction(*value);
      return;
    case KVServiceBridge::kExit:
      return leave();
    case KVServiceBridge::kShare:
      // Sharing parses the whole argument instead of the single value used above, because it
      // carries several fields. Without an argument the map is empty and the share falls back to a
      // picture of the page.
      return shareItemWithDictionary(argument ? KVDiscoveryUtility::shareItmeFromString(*argument)
                                              : std::map<std::string, std::string>{});
    case KVServiceBridge::kRun: {
      auto made = ui::makeScreen(ui::screen::KVRunHomeViewController, "KVDiscoveryServiceWebViewController");
      if (!made) return;
      // Our platform has no current-context style; on a phone it covers the same screen.
      auto navigation = platform::ui::NavigationController::withRootViewController<KVNavigationController>(made);
      presentViewController(navigation, true);
      return;
    }
  }
}

// A page from a push message has no navigation controller: it is dismissed.
void KVDiscoveryServiceWebViewController::leave() {
  if (auto navigation = navigationController()) {
    navigation->popViewControllerAnimated(true);
  } else if (presentingViewController()) {
    dismissViewControllerAnimated(true);
  }
}

void KVDiscoveryServiceWebViewController::setNavBarHidden(bool hidden) {
  navBarHidden_ = hidden;
  // A hidden bar shrinks to the status strip's height and not to 0, so the area behind the status
  // bar stays covered.
  if (auto height = navHeightCOnstraint.lock()) height->setConstant(hidden ? kStatusStripHeight : kTitleAreaHeight);
  if (auto bar = navBarView.lock()) bar->setGradientHidden(hidden);
}

void KVDiscoveryServiceWebViewController::setServiceNavBarColor(const std::string& color) {
  if (auto bar = navBarView.lock()) bar->setBarViewColor(UIColorExtension::colorWithHEXStr(color));
  // Remembered so that viewWillDisappear knows there is a colour to undo.
  navViewBarColorSet_ = true;
}

void KVDiscoveryServiceWebViewController::setServiceStatusBarColor(const std::string& color) {
  if (auto strip = statusBarView.lock()) strip->setBackgroundColor(UIColorExtension::colorWithHEXStr(color));
}

// --- sharing

std::shared_ptr<const platform::graphics::Image> KVDiscoveryServiceWebViewController::pictureOfPage() const {
  auto page = webView.lock();
  if (!page) return nullptr;
  auto picture = UIViewSBExtras::imageForSelf(*page);
  // The result is null when there is no web view or the snapshot fails; sharing then goes ahead
  // without a picture.
  return picture.ok() ? std::make_shared<platform::graphics::Image>(std::move(picture.value())) : nullptr;
}

// Fills the share fields from the page's own data. Absent keys overwrite the earlier value with
// nothing, so one share does not inherit from the last. For example, {"title": "Run"} gives that
// title, no address, no description and a picture of the page, as there is no icon to decode.
void KVDiscoveryServiceWebViewController::shareItemWithDictionary(const std::map<std::string, std::string>& item) {
  auto entry = [&item](const char* key) -> std::optional<std::string> {
    auto it = item.find(key);
    return it == item.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  std::shared_ptr<const platform::graphics::Image> picture;
  if (auto icon = entry("icon")) picture = KVDiscoveryUtility::decodeImageFromBase64String(*icon);
  shareImage = picture ? picture : pictureOfPage();
  shareTitle = entry("title");
  shareURL = entry("url");
  shareDescription = entry("content");
  share();
}

void KVDiscoveryServiceWebViewController::shareButtonClick() {
  auto row = navViewHeightConstraint.lock();
  auto bar = navBarView.lock();
  // The title row is collapsed and the gradient hidden before the picture is taken, and both are
  // put back only after share() has returned.
  if (row) row->setConstant(0);
  if (bar) bar->setGradientHidden(true);
  shareImage = pictureOfPage();
  shareTitle = serviceTitle_;
  shareURL = serviceUrl_;
  share();
  if (row) row->setConstant(kTitleAreaHeight);
  if (bar) bar->setGradientHidden(false);
}

void KVDiscoveryServiceWebViewController::share() {
  web::shareWebPage(*this, selfAs<KVDiscoveryServiceWebViewController>());
}

// Supplies the picture as PNG bytes. No picture and a failed encoding look the same to the caller:
// no data.
std::optional<base::Bytes> KVDiscoveryServiceWebViewController::zrShareWebPageWithImageData() {
  if (!shareImage) return std::nullopt;
  auto png = shareImage->pngData();
  if (!png.ok()) return std::nullopt;
  return base::Bytes(png.value().begin(), png.value().end());
}

// --- back, reload, progress

void KVDiscoveryServiceWebViewController::backButtonClick() {
  auto page = webView.lock();
  // Going back within the page needs both the "goback" setting and a history to go back to. On the
  // first page the button therefore closes the screen even with that setting: by dismissal when it
  // was opened from a notification, otherwise by popping.
  if (backButtonAction_ == kGoBack && page && page->canGoBack()) {
    page->goBack();
  } else if (notificationMessage_) {
    dismissViewControllerAnimated(true);
  } else if (auto navigation = navigationController()) {
    navigation->popViewControllerAnimated(true);
  }
}

void KVDiscoveryServiceWebViewController::reloadWebWhenLoadFail() {
  setIsWebViewLoadingFinished(false);
  auto page = webView.lock();
  // A page that has made a request is simply reloaded. One without a request, for instance after
  // appearing offline, needs the full start with login cookies, and its delegate has to be set
  // first because viewWillAppear returned before doing so.
  if (page && page->request()) {
    page->reload();
    return;
  }
  if (page) {
    page->delegate = selfAs<KVDiscoveryServiceWebViewController>();
  }
  reloadURL();
}

void KVDiscoveryServiceWebViewController::setIsWebViewLoadingFinished(bool finished) {
  auto weak = weakSelfAs<KVDiscoveryServiceWebViewController>();
  // The flag is not changed here but in applyLoadingFinished, once laterOnMain runs the closure.
  // Code following a call to this setter must not expect the new state yet.
  web::laterOnMain(weak, [weak, finished] {
    if (auto self = weak.lock()) self->applyLoadingFinished(finished);
  });
}

void KVDiscoveryServiceWebViewController::applyLoadingFinished(bool finished) {
  // The flag is set before the progress helper runs, so a timer tick that follows already sees the
  // new state.
  isWebViewLoadingFinished_ = finished;
  auto weak = weakSelfAs<KVDiscoveryServiceWebViewController>();
  // The bar and the web view are passed as plain pointers, null when gone. The locked handles last
  // until the call returns, so the helper must not keep the pointers.
  web::applyLoadProgress(finished, progressView.lock().get(), webView.lock().get(), webViewLoadingProgressTimer, weak,
                         [weak] {
                           if (auto self = weak.lock()) self->serviceTimerCallback();
                         });
}

void KVDiscoveryServiceWebViewController::serviceTimerCallback() {
  // A tick that arrives after loading has finished must not move the bar again.
  if (isWebViewLoadingFinished_) return;
  if (auto bar = progressView.lock()) web::climbProgress(*bar, kProgressStep);
}

void KVDiscoveryServiceWebViewController::showFailView() {
  if (auto fail = loadFailView.lock()) fail->setHidden(false);
}

void KVDiscoveryServiceWebViewController::hideFailView() {
  // This runs for each load that starts while the network is reachable, so a view that is already
  // hidden is left alone.
  if (auto fail = loadFailView.lock(); fail && !fail->isHidden()) fail->setHidden(true);
}
