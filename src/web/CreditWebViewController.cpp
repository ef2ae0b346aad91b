/*
 * Runs a mall page: it loads its request in a CreditWebView, whose filter turns special addresses
 * into notices, and one observing page answers the command notices by moving the navigation stack.
 * The process-wide state from mall() decides which page observes and which stack moves. Reloads
 * are deferred: a handler stores an address in needRefreshUrl, and viewDidAppear() loads it once
 * the page shows again. The user agent is switched as pages appear and disappear.
 */
#include "web/CreditWebViewController.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "platform/Preferences.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/web/WebEngine.h"
#include "web/CreditUrlFilter.h"
#include "web/CreditWebView.h"
#include "web/PageStackCommands.h"

using platform::ui::Rect;

namespace {

struct MallState {
  bool presented = false;
  // Weak, so remembering the stack doesn't keep it alive; once it is gone, the next pushed page to
  // load its view can take over.
  std::weak_ptr<platform::ui::NavigationController> remembered;
  // Kept so that the suffix is always added to the plain agent and not to one that already has it.
  std::optional<std::string> defaultAgent;
};

MallState& mall() {
  // The reset assigns into the same object, so references obtained from mall() stay valid.
  static auto* state = base::withResetHook(new MallState, [] { mall() = MallState{}; });
  return *state;
}

// The agent a blank web view sends now, before the mall's suffix.
std::string readDefaultAgent() {
  auto probe = platform::web::ClassicWebView::create(Rect{});
  return probe->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
}

void registerAgent(const std::string& agent) {
  platform::Preferences::standard().registerDefaults({{platform::web::WebEngine::kUserAgentKey, agent}});
}

// Keeps empty parts, so "a||b" gives three; applyShareText() relies on the count.
std::vector<std::string> splitAtBar(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = text.find('|'); at != std::string::npos; at = text.find('|', from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

// A mall page below the top, told what to load when it shows again.
const std::function<void(CreditWebViewController&, const std::string&)> kRefresh =
    [](CreditWebViewController& page, const std::string& url) { page.needRefreshUrl = url; };

}  // namespace

std::shared_ptr<CreditWebViewController> CreditWebViewController::initWithUrlRequestByPresent(
    const platform::web::URLRequest& request) {
  auto page = std::make_shared<CreditWebViewController>();
  page->muRequest = request;
  std::weak_ptr<CreditWebViewController> weak = page;
  // The page owns this button, so the handler holds the page weakly to avoid an ownership cycle.
  page->navigationItem().setLeftBarButtonItem(platform::ui::BarButtonItem::withTitle(
      kCloseTitle,
      [weak] {
        if (auto self = weak.lock()) self->dismiss();
      },
      platform::ui::BarButtonItem::Style::done));
  // Set before the view loads, so that viewDidLoad() doesn't register the command handlers a
  // second time.
  mall().presented = true;
  page->observeCommands();
  return page;
}

std::shared_ptr<CreditWebViewController> CreditWebViewController::initWithUrlByPresent(const std::string& url) {
  return initWithUrlRequestByPresent(platform::web::URLRequest::requestWithURL(url));
}

std::shared_ptr<CreditWebViewController> CreditWebViewController::initWithUrl(const std::string& url) {
  return initWithRequest(platform::web::URLRequest::requestWithURL(url));
}

// Registers no command handlers itself; viewDidLoad() decides whether this page becomes the
// observing one.
std::shared_ptr<CreditWebViewController> CreditWebViewController::initWithRequest(
    const platform::web::URLRequest& request) {
  auto page = std::make_shared<CreditWebViewController>();
  page->request = request;
  return page;
}

CreditWebViewController::~CreditWebViewController() {
  base::NotificationCenter::defaultCenter().removeObserver(this);
  auto& state = mall();
  auto remembered = state.remembered.lock();
  // In presented mode the remembered stack isn't used, so there is nothing to tidy.
  if (state.presented || !remembered) return;
  // While another mall page is still on the stack, it stays remembered. Otherwise it is forgotten,
  // and the next pushed page remembers its own stack and observes the commands.
  for (const auto& page : remembered->viewControllers()) {
    if (page.get() != this && std::dynamic_pointer_cast<CreditWebViewController>(page)) return;
  }
  state.remembered.reset();
}

bool CreditWebViewController::presentedMode() { return mall().presented; }
std::optional<std::string> CreditWebViewController::defaultUserAgent() { return mall().defaultAgent; }

void CreditWebViewController::observeCommands() {
  using Handler = void (CreditWebViewController::*)(const base::Notification&);
  // Paired by index with CreditUrlFilter::kCommandWords; a change of order or length in one must
  // be made in the other.
  static constexpr Handler kHandlers[] = {
      &CreditWebViewController::shouldNewOpen,
      &CreditWebViewController::shouldBackRefresh,
      &CreditWebViewController::shouldBackRootRefresh,
      &CreditWebViewController::shouldBackRoot,
      &CreditWebViewController::shouldBack,
  };
  // Registration needs a page already owned by a shared pointer, so this can't run in the
  // constructor.
  std::weak_ptr<CreditWebViewController> weak = weakSelfAs<CreditWebViewController>();
  for (size_t i = 0; i < CreditUrlFilter::kCommandWords.size(); ++i) {
    const Handler handler = kHandlers[i];
    base::NotificationCenter::defaultCenter().addObserver(this, CreditUrlFilter::kCommandWords[i],
                                                          [weak, handler](const base::Notification& notification) {
                                                            if (auto self = weak.lock())
                                                              ((*self).*handler)(notification);
                                                          });
  }
}

// Looked up afresh for each command, so a page may register before it is on a stack. The result
// can be null, and the handlers then do nothing.
std::shared_ptr<platform::ui::NavigationController> CreditWebViewController::getNavCon() const {
  return mall().presented ? navigationController() : mall().remembered.lock();
}

std::shared_ptr<CreditWebViewController> CreditWebViewController::firstMallPage() const {
  auto navigation = getNavCon();
  return navigation ? web::firstPageOn<CreditWebViewController>(*navigation) : nullptr;
}

void CreditWebViewController::shouldNewOpen(const base::Notification& notification) {
  auto navigation = getNavCon();
  if (!navigation) return;
  // The address carries "none" in place of the command word; with the word still in it, the new
  // page's filter would refuse the load.
  auto page = initWithRequest(platform::web::URLRequest::requestWithURL(web::commandUrl(notification)));
  if (auto top = navigation->topViewController()) {
    // The back button shown on a pushed page comes from the item of the page below, so the title
    // is set on the current top before the push.
    top->navigationItem().backBarButtonItem = platform::ui::BarButtonItem::withTitle(kCloseTitle, {});
  }
  navigation->pushViewController(page, true);
}

void CreditWebViewController::shouldBackRefresh(const base::Notification& notification) {
  // kRefresh only stores the address; the page below loads it in its viewDidAppear().
  if (auto navigation = getNavCon())
    web::backRefreshing<CreditWebViewController>(*navigation, web::commandUrl(notification), kRefresh);
}

void CreditWebViewController::shouldBack(const base::Notification&) {
  // Passes no address, so the page below reloads only if it was already marked.
  if (auto navigation = getNavCon()) navigation->popViewControllerAnimated(true);
}

void CreditWebViewController::shouldBackRoot(const base::Notification&) {
  if (auto navigation = getNavCon()) web::backToFirst<CreditWebViewController>(*navigation);
}

void CreditWebViewController::shouldBackRootRefresh(const base::Notification& notification) {
  if (auto navigation = getNavCon())
    web::backToFirst<CreditWebViewController>(*navigation, web::commandUrl(notification), kRefresh);
}

void CreditWebViewController::setRefreshCurrentUrl(const base::Notification& notification) {
  // The pointer form of any_cast gives null when the object isn't exactly a const void*; such a
  // notice counts as coming from another page.
  const auto* sender = std::any_cast<const void*>(&notification.object());
  // The page that is itself signing in must not be marked, or it would load again on its next
  // appearance.
  if (sender && *sender == static_cast<const void*>(webView.get())) return;
  if (!webView) return;
  // Marks the page with the address it shows now, replacing an earlier mark; with no request yet,
  // the earlier mark stays.
  if (auto shown = webView->request()) needRefreshUrl = shown->url;
}

void CreditWebViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto& state = mall();
  // In pushed mode only the first page gets here; later ones find the stack remembered and skip
  // this, so that a single command doesn't move the stack several times.
  if (!state.presented && !state.remembered.lock()) {
    state.remembered = navigationController();
    observeCommands();
  }
  std::weak_ptr<CreditWebViewController> weak = weakSelfAs<CreditWebViewController>();
  base::NotificationCenter::defaultCenter().addObserver(this, CreditUrlFilter::kAutologinVisit,
                                                        [weak](const base::Notification& notification) {
                                                          if (auto self = weak.lock())
                                                            self->setRefreshCurrentUrl(notification);
                                                        });
  const Rect bounds = view()->bounds();
  webView = CreditWebView::initWithFrameAndUrl(bounds, request ? request->url : std::string());
  view()->addSubview(webView);
  // Set before the load starts, so that this page also receives the first start callback.
  webView->webDelegate = selfAs<CreditWebViewController>();
  // The presented root's request takes precedence; a page with neither request stays blank.
  if (muRequest) {
    webView->loadRequest(*muRequest);
  } else if (request) {
    webView->loadRequest(*request);
  }
  setTitle(kLoadingTitle);
  activity = platform::ui::ActivityIndicatorView::create(platform::ui::ActivityIndicatorView::Style::gray);
  activity->color = platform::ui::Color::black();
  // Centres the square: in bounds 320 wide, the middle is 160 and x becomes 155.
  activity->setFrame(Rect::make(bounds.midX() - kIndicatorSide / 2, bounds.midY() - kIndicatorSide / 2, kIndicatorSide,
                                kIndicatorSide));
  // Added after the web view so that it lies above it.
  view()->addSubview(activity);
}

void CreditWebViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  auto& state = mall();
  // Must come before the registration below, so that the probe reads the agent without the suffix.
  if (!state.defaultAgent) state.defaultAgent = readDefaultAgent();
  registerAgent(*state.defaultAgent + base::stringWithFormat(kAgentSuffixFormat, kAgentSuffixVersion));
}

void CreditWebViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Puts the plain agent back, so the suffix isn't left registered once the page goes off screen.
  if (const auto& agent = mall().defaultAgent) registerAgent(*agent);
}

void CreditWebViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (!webView) return;
  // The frame was taken from the bounds at viewDidLoad(), and they may have changed since.
  webView->setFrame(view()->bounds());
  if (needRefreshUrl) {
    webView->loadRequest(platform::web::URLRequest::requestWithURL(*needRefreshUrl));
    // Cleared so that the reload happens once and not on each later appearance.
    needRefreshUrl.reset();
  }
}

void CreditWebViewController::webViewDidStartLoad(platform::web::ClassicWebView&) {
  if (activity) activity->startAnimating();
}

void CreditWebViewController::webViewDidFinishLoad(platform::web::ClassicWebView& page) {
  setTitle(page.stringByEvaluatingJavaScriptFromString("document.title"));
  // Asked again after each finished load, so the share button follows the page now shown.
  applyShareText(page.stringByEvaluatingJavaScriptFromString(kShareScript));
  if (activity) activity->stopAnimating();
}

void CreditWebViewController::applyShareText(const std::string& text) {
  auto& item = navigationItem();
  if (text.empty()) {
    // Removes the item only if it is this page's share button; another right item is left alone.
    if (shareButton && item.rightBarButtonItem() == shareButton) item.setRightBarButtonItem(nullptr);
    return;
  }
  const std::vector<std::string> parts = splitAtBar(text);
  // Text with any other number of parts is ignored and leaves the earlier data and button as they
  // were. A "|" inside the subtitle makes five parts and has that effect.
  if (parts.size() != 4) return;
  shareUrl = parts[0];
  shareThumbnail = parts[1];
  shareTitle = parts[2];
  shareSubtitle = parts[3];
  // Made once and reused: a tap reads the share fields at that moment, so new data needs no new
  // button.
  if (!shareButton) {
    std::weak_ptr<CreditWebViewController> weak = weakSelfAs<CreditWebViewController>();
    shareButton = platform::ui::BarButtonItem::withTitle(kShareTitle, [weak] {
      if (auto self = weak.lock()) self->onShareClick();
    });
  }
  // Doesn't displace an item already there.
  if (!item.rightBarButtonItem()) item.setRightBarButtonItem(shareButton);
}

void CreditWebViewController::onShareClick() {
  // The object is this page's address, so an observer can tell which page was shared.
  base::NotificationCenter::defaultCenter().postNotification(
      base::Notification(CreditUrlFilter::kShareClick,
                         base::json{{"shareUrl", shareUrl},
                                    {"shareThumbnail", shareThumbnail},
                                    {"shareTitle", shareTitle},
                                    {"shareSubtitle", shareSubtitle}},
                         static_cast<const void*>(this)));
}

void CreditWebViewController::dismiss() {
  // Posted before the dismissal begins, and also when there is no navigation controller to
  // dismiss.
  base::NotificationCenter::defaultCenter().postNotificationName(CreditUrlFilter::kRefreshMission);
  if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true);
}

void CreditWebViewController::refreshParentPage(const platform::web::URLRequest& next) {
  // Loads at once, without the needRefreshUrl mark; before viewDidLoad() there is no web view and
  // the request is dropped.
  if (webView) webView->loadRequest(next);
}
