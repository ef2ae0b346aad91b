/*
 * Builds and drives a web page with a progress bar and an activity indicator. buildLayout creates
 * the views and tags them with identifiers; viewDidLoad finds them by the same identifiers, keeps
 * weak references and makes the controller the page's delegate. Each appearance then asks
 * loadWholeURLString for an address and loads it, and disappearing ends the load display through
 * stopShowingLoad. A page class has to override loadWholeURLString, since without an address
 * nothing is loaded.
 */
#include "screens/partner/ZRRVWebViewController.h"

#include "platform/Console.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"

namespace {

using platform::ui::Rect;

// Height of the status bar and navigation bar together; the page and the progress bar both start
// at this line.
constexpr double kTop = platform::ui::NavigationBar::kStatusBarHeight + platform::ui::NavigationBar::kHeight;

}  // namespace

ZRRVWebViewController::~ZRRVWebViewController() = default;

std::shared_ptr<platform::ui::View> ZRRVWebViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  auto page = platform::web::ClassicWebView::create(Rect::make(0, kTop, screen.size.width, screen.size.height - kTop));
  page->setAccessibilityIdentifier(kWebViewId);
  root->addSubview(page);
  auto progress = platform::ui::ProgressView::create(Rect::make(0, kTop, screen.size.width, kProgressHeight));
  progress->setAccessibilityIdentifier(kProgressViewId);
  progress->trackTintColor = platform::ui::Color::clear();
  // Added after the page, so the bar is drawn over the page's top edge and not hidden behind it.
  root->addSubview(progress);
  auto activity = platform::ui::ActivityIndicatorView::create(platform::ui::ActivityIndicatorView::Style::gray);
  activity->setAccessibilityIdentifier(kActivityIndicatorId);
  // The middle of the area below the bars, not of the screen: a height of 568 with a kTop of 64
  // gives y = 316.
  activity->setCenter({screen.size.width / 2, (screen.size.height + kTop) / 2});
  root->addSubview(activity);
  return root;
}

void ZRRVWebViewController::viewDidLoad() {
  ZRRVBaseViewController::viewDidLoad();
  const auto& root = view();
  auto page = platform::ui::outlet<platform::web::ClassicWebView>(root, kWebViewId);
  webView = page;
  loadProgressView = platform::ui::outlet<platform::ui::ProgressView>(root, kProgressViewId);
  activityIndicator = platform::ui::outlet<platform::ui::ActivityIndicatorView>(root, kActivityIndicatorId);
  if (auto bar = loadProgressView.lock()) bar->progressTintColor = kOrange;
  if (page) {
    // Set here, before the first appearance starts a load, so that the controller hears of that
    // load from its beginning.
    page->delegate = selfAs<ZRRVWebViewController>();
  }
}

void ZRRVWebViewController::viewWillAppear(bool animated) {
  ZRRVBaseViewController::viewWillAppear(animated);
  std::optional<std::string> address = loadWholeURLString();
  auto page = webView.lock();
  if (!page || !address) return;
  auto request = platform::web::URLRequest::requestWithURL(*address);
  request.timeoutInterval = kLoadTimeout;
  page->loadRequest(request);
}

void ZRRVWebViewController::viewWillDisappear(bool animated) {
  ZRRVBaseViewController::viewWillDisappear(animated);
  // The temporary shared pointer keeps the page alive until the call returns; once the page is
  // gone the argument is null.
  stopShowingLoad(webView.lock().get());
}

std::optional<std::string> ZRRVWebViewController::loadWholeURLString() {
  platform::Console::write("子类必须实现loadWholeURLString");
  return std::nullopt;
}
