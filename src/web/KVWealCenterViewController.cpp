/*
 * Shows welfare pages, each a KLWebView under a title bar, and moves between them on commands.
 * Every request in the web view goes to CreditUrlFilter for a verdict, and each page observes the
 * notifications named by that filter's command words. Several pages can be on the stack at once,
 * so only the first of them acts on a command. The pages share one stored user agent: appearing
 * registers it with a suffix, disappearing registers it plain.
 */
#include "web/KVWealCenterViewController.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "platform/Preferences.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebEngine.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "web/CreditUrlFilter.h"
#include "web/CreditWebViewController.h"
#include "web/PageStackCommands.h"

using platform::ui::Rect;

namespace {

constexpr const char* kTitle = "福利中心";

// Empty until a welfare page first appears, then shared by all of them. The hook empties it, and
// the next appearance reads the agent again. The hook calls this function, so it must not run
// while the static is being initialised, as re-entering that is undefined.
std::optional<std::string>& welfareAgent() {
  static auto* agent = base::withResetHook(new std::optional<std::string>, [] { welfareAgent().reset(); });
  return *agent;
}

void registerAgent(const std::string& agent) {
  platform::Preferences::standard().registerDefaults({{platform::web::WebEngine::kUserAgentKey, agent}});
}

// A welfare page below the top, told what to load when it shows again.
const std::function<void(KVWealCenterViewController&, const std::string&)> kRefresh =
    [](KVWealCenterViewController& page, const std::string& url) { page.setUrlString(url); };

}  // namespace

std::shared_ptr<platform::ui::View> KVWealCenterViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  // Only the title bar is laid out here. viewDidLoad adds the web view below it, from kTop to the
  // bottom of the screen.
  root->addSubview(KVNavigationBarView::titleBar(screen.size.width, kTitle, {.back = kBackId, .title = kTitleId}).bar);
  return root;
}

KVWealCenterViewController::~KVWealCenterViewController() {
  // The observers were added under this pointer, so they have to go before the address can belong
  // to another object.
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

// Gives nullopt until the first appearance has read the agent, and the agent without the suffix
// after that.
std::optional<std::string> KVWealCenterViewController::defaultUserAgent() { return welfareAgent(); }

void KVWealCenterViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  const auto& root = view();
  titleLbl = platform::ui::outlet<platform::ui::Label>(root, kTitleId);
  std::weak_ptr<KVWealCenterViewController> weak = weakSelfAs<KVWealCenterViewController>();
  if (auto back = platform::ui::outlet<platform::ui::Button>(root, kBackId)) {
    back->addAction([weak] {
      if (auto self = weak.lock()) self->onBackBtn();
    });
  }
  using Handler = void (KVWealCenterViewController::*)(const base::Notification&);
  // Matched by index with CreditUrlFilter::kCommandWords, so both lists must keep the same order.
  // A word added there needs its handler at the same place here, or the loop reads past the end of
  // this array.
  static constexpr Handler kHandlers[] = {
      &KVWealCenterViewController::shouldNewOpen,
      &KVWealCenterViewController::shouldBackRefresh,
      &KVWealCenterViewController::shouldBackRootRefresh,
      &KVWealCenterViewController::shouldBackRoot,
      &KVWealCenterViewController::shouldBack,
  };
  for (size_t i = 0; i < CreditUrlFilter::kCommandWords.size(); ++i) {
    const Handler handler = kHandlers[i];
    base::NotificationCenter::defaultCenter().addObserver(this, CreditUrlFilter::kCommandWords[i],
                                                          [weak, handler](const base::Notification& notification) {
                                                            auto self = weak.lock();
                                                            // All loaded welfare pages hear each command: with
                                                            // three on the stack, one "back" would otherwise pop
                                                            // three times. The test is made on delivery, because
                                                            // the stack changes after registration.
                                                            if (self && self->isFirstWelfarePage())
                                                              ((*self).*handler)(notification);
                                                          });
  }
  const Rect screen = platform::ui::Screen::main().bounds();
  webView = KLWebView::initWithFrame(Rect::make(0, kTop, screen.size.width, screen.size.height - kTop));
  // Set before the address, which starts loading at once, so that the first request is put to this
  // page too.
  webView->delegate = selfAs<KVWealCenterViewController>();
  webView->setUrlString(urlString_);
  root->addSubview(webView);
}

void KVWealCenterViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this, animated);
  auto& agent = welfareAgent();
  // Reading the agent takes a throwaway web view, so it is done only while the slot is empty, and
  // before the suffix is registered below.
  if (!agent) {
    auto probe = platform::web::ClassicWebView::create(Rect{});
    agent = probe->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
  }
  // The suffix is added to a copy and the slot keeps the plain agent, so a second appearance
  // registers one suffix again and not two.
  registerAgent(*agent + base::stringWithFormat(CreditWebViewController::kAgentSuffixFormat,
                                                CreditWebViewController::kAgentSuffixVersion));
}

void KVWealCenterViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // An empty slot, as after the reset hook has run, leaves the registered agent as it is.
  if (const auto& agent = welfareAgent()) registerAgent(*agent);
}

std::shared_ptr<KVWealCenterViewController> KVWealCenterViewController::firstWelfarePage() const {
  auto navigation = navigationController();
  // A page outside a navigation stack gets null, which never equals this, so isFirstWelfarePage is
  // false and the page ignores commands.
  return navigation ? web::firstPageOn<KVWealCenterViewController>(*navigation) : nullptr;
}

bool KVWealCenterViewController::isFirstWelfarePage() const { return firstWelfarePage().get() == this; }

void KVWealCenterViewController::shouldNewOpen(const base::Notification& notification) {
  auto navigation = navigationController();
  if (!navigation) return;
  auto made = std::make_shared<KVWealCenterViewController>();
  // Given before the push, because viewDidLoad hands the address to the web view. The new page
  // lies above this one, so this one goes on answering commands.
  made->setUrlString(web::commandUrl(notification));
  navigation->pushViewController(made, true);
}

void KVWealCenterViewController::shouldBackRefresh(const base::Notification& notification) {
  if (auto navigation = navigationController()) {
    // The helper gets the page type and kRefresh, so the address goes to the page being returned
    // to and not to the one that handles the command.
    web::backRefreshing<KVWealCenterViewController>(*navigation, web::commandUrl(notification), kRefresh);
  }
}

void KVWealCenterViewController::shouldBack(const base::Notification&) {
  // Takes off whatever is on top, which need not be this page: the handler runs on the first
  // welfare page while a later one may be showing.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVWealCenterViewController::shouldBackRoot(const base::Notification&) {
  // Without an address and kRefresh, the first page comes back with what it had loaded;
  // shouldBackRootRefresh passes both to give it a new address.
  if (auto navigation = navigationController()) web::backToFirst<KVWealCenterViewController>(*navigation);
}

void KVWealCenterViewController::shouldBackRootRefresh(const base::Notification& notification) {
  if (auto navigation = navigationController()) {
    web::backToFirst<KVWealCenterViewController>(*navigation, web::commandUrl(notification), kRefresh);
  }
}

void KVWealCenterViewController::onBackBtn() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

std::optional<bool> KVWealCenterViewController::webViewShouldStartLoadWithRequestNavigationType(
    KLWebView&, const platform::web::URLRequest& request, int64_t) {
  // The filter's answer is returned unchanged, and false makes KLWebView drop the request. The
  // navigation type is not looked at, so reloads and steps back are filtered just as links are.
  return CreditUrlFilter::filter(request.url, this, request.url);
}
