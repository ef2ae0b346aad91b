/*
 * Shows one web page under the title bar, with a thin progress bar and a spinner over it. loadView
 * builds the three views, viewDidLoad styles them and makes the controller the page's delegate,
 * and viewWillAppear requests the address kept since construction. The page is held weakly, so the
 * view tree keeps it alive and the later methods lock it first.
 */
#include "screens/profile/KVUSWebViewController.h"

#include "foundation/KVAPPLanguage.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

namespace {

using platform::ui::Rect;

constexpr double kProgressHeight = 2;
// The system's orange.
constexpr platform::ui::Color kSystemOrange{1, 0.5, 0, 1};

}  // namespace

KVUSWebViewController::KVUSWebViewController(std::string url, std::string title)
    : KVUSBaseViewController(std::move(title)),
      PageLoadProgress({.showWhileLoading = true, .stopAtHold = false, .hideOnReaching = false}),
      url_(std::move(url)) {}

std::shared_ptr<KVUSWebViewController> KVUSWebViewController::initWithURLTitle(std::string url, std::string title) {
  return std::make_shared<KVUSWebViewController>(std::move(url), std::move(title));
}

KVUSWebViewController::~KVUSWebViewController() = default;

void KVUSWebViewController::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  const double top = kBarHeight;
  auto page = platform::web::ClassicWebView::create(Rect::make(0, top, screen.size.width, screen.size.height - top));
  page->setAccessibilityIdentifier(kWebViewId);
  root->addSubview(page);
  auto progress = platform::ui::ProgressView::create(Rect::make(0, top, screen.size.width, kProgressHeight));
  progress->setAccessibilityIdentifier(kProgressId);
  progress->trackTintColor = platform::ui::Color::clear();
  root->addSubview(progress);
  auto activity = platform::ui::ActivityIndicatorView::create(platform::ui::ActivityIndicatorView::Style::gray);
  // Centred in the page area rather than the screen: (height + top) / 2 lies midway between the
  // bar's lower edge and the screen's, so a height of 600 with a top of 60 gives 330.
  activity->setCenter({screen.size.width / 2, (screen.size.height + top) / 2});
  root->addSubview(activity);
  myWebView = page;
  loadProgressView = progress;
  activityIndicator = activity;
  setView(root);
}

void KVUSWebViewController::viewDidLoad() {
  KVUSBaseViewController::viewDidLoad();
  auto page = myWebView.lock();
  if (page) {
    page->setBackgroundColor(platform::ui::Color::clear());
    // No shadow pictures around the page.
    for (const auto& sub : page->subviews()) {
      if (!std::dynamic_pointer_cast<platform::ui::ScrollView>(sub)) continue;
      // Only image views directly inside a scroll view of the page are hidden; deeper ones keep
      // their state.
      for (const auto& inner : sub->subviews()) {
        if (std::dynamic_pointer_cast<platform::ui::ImageView>(inner)) inner->setHidden(true);
      }
    }
    page->delegate = selfAs<KVUSWebViewController>();
  }
  if (auto bar = loadProgressView.lock()) {
    bar->progressTintColor = kSystemOrange;
    // Over the drawn bar's shadow.
    view()->bringSubviewToFront(bar);
  }
}

void KVUSWebViewController::viewWillAppear(bool animated) {
  KVUSBaseViewController::viewWillAppear(animated);
  auto page = myWebView.lock();
  if (!page) return;
  auto request = platform::web::URLRequest::requestWithURL(url_);
  request.timeoutInterval = kLoadTimeout;
  const bool chinese = KVAPPLanguage::getCurrentAppLanguage() == 0;
  // Header and time-out have to be set before loadRequest, which is handed the request as it then
  // stands.
  request.setValueForHTTPHeaderField(chinese ? "zh_CN" : "en", "lang");
  page->loadRequest(request);
}

void KVUSWebViewController::viewWillDisappear(bool animated) {
  KVUSBaseViewController::viewWillDisappear(animated);
  // The locked pointer is a temporary that lives until the call returns, so the raw pointer holds
  // for the call; it is null once the page is gone.
  stopShowingLoad(myWebView.lock().get());
}
