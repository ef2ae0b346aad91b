/*
 * Builds gallery entries that show the service page, the authorisation page and the discovery dots
 * and bars in chosen states. The entries are descriptions whose build functions run later with a
 * window. Most web entries push a page and then drive its web view through a script, while the
 * campaign entries load addresses under the app server's host. addServicePagesGalleryEntries
 * collects them and hands them to the gallery in order.
 */
#include <memory>
#include <string>
#include <vector>

#include "cloud/network/KVNetworkCommon.h"
#include "discovery/DiscoveryPages.h"
#include "discovery/KVDiscoveryAuthorizationViewController.h"
#include "discovery/KVDiscoveryLoginCookies.h"
#include "discovery/KVDiscoveryNavigationBarView.h"
#include "discovery/KVDiscoveryRedDotView.h"
#include "discovery/KVDiscoveryServiceWebViewController.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/WebScript.h"
#include "ui/Gallery.h"
#include "web/GalleryEngine.h"

namespace discovery {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using platform::ui::Color;
using platform::ui::Rect;

constexpr const char* kService = "https://pages.example/campaign/301";
// Has to match the prefix of the command table in KVServiceBridge, which compares whole addresses;
// a difference would leave the scripted commands unrecognised.
constexpr const char* kBridge = "bracelet://za.zev.iv.adivor/";

// Monitoring is started before the status is set, and the queued work is run at once, so what the
// change triggers is done before the caller goes on.
void setNetwork(int status) {
  auto& monitor = platform::Reachability::sharedManager();
  monitor.startMonitoring();
  monitor.setStatus(status);
  platform::runUntilIdle();
}

// Pushes the page onto a blank root, so it stands second in the stack as it would after being
// opened from another page. The returned navigation controller keeps the shown pages alive.
std::shared_ptr<void> pushed(const WindowPtr& window, std::shared_ptr<platform::ui::ViewController> page) {
  auto navigation = ui::showInNavigation(window, platform::ui::ViewController::create());
  navigation->pushViewController(std::move(page), false);
  platform::runUntilIdle();
  return navigation;
}

// The service page shown with its page loaded, then given `commands`.
ui::GalleryEntry serviceEntry(std::string name, std::string state, std::vector<std::string> commands,
                              bool finished = true) {
  return web::scriptedEntry(name, "service-web-page", state, [commands, finished](const WindowPtr& window) {
    // Names the host of kService, and does so before the page exists, so the list is in place when
    // the page starts loading.
    KVDiscoveryLoginCookies::setAllowedHosts({"pages.example"});
    auto page = std::make_shared<KVDiscoveryServiceWebViewController>();
    page->setServiceTitle("Spring 10 km challenge");
    page->setServiceUrl(kService);
    auto shown = pushed(window, page);
    // The web view is dereferenced without a test, so the page must have loaded its view; pushed()
    // comes first for that reason.
    platform::web::WebScript script(*page->webView.lock());
    script.navigate(kService);
    script.start();
    // Left out for the loading entry, whose page then stays between start and finish.
    if (finished) script.finish();
    // Commands come after the load, as if the page had sent them itself;
    // "set_title_visible?visible=false" is appended to kBridge to form the full address.
    for (const std::string& command : commands) script.navigate(kBridge + command);
    platform::runUntilIdle();
    // Done after the queue has run, so a failure view raised by that work is hidden too.
    if (auto fail = page->loadFailView.lock()) fail->setHidden(true);
    return shown;
  });
}

ui::GalleryEntry offlineServiceEntry() {
  auto entry =
      web::scriptedEntry("service-web-page-offline", "service-web-page", "offline", [](const WindowPtr& window) {
        // The network is taken away before the page is created, so the page meets the offline
        // state from its first step.
        setNetwork(platform::Reachability::kStatusNotReachable);
        auto page = std::make_shared<KVDiscoveryServiceWebViewController>();
        page->setServiceTitle("Spring 10 km challenge");
        page->setServiceUrl(kService);
        return pushed(window, page);
      });
  // The entry's own tear-down is copied before being replaced and is called from the new one;
  // otherwise its clean-up would be lost. The network status is global, so it must be put back or
  // later entries would run offline.
  auto tearDown = entry.tearDown;
  entry.tearDown = [tearDown] {
    setNetwork(platform::Reachability::kStatusReachableViaWiFi);
    if (tearDown) tearDown();
  };
  return entry;
}

ui::GalleryEntry authorizationEntry(std::string name, std::string state, bool withdrawn) {
  return web::scriptedEntry(name, "authorisation-page", state, [withdrawn](const WindowPtr& window) {
    auto page = std::make_shared<KVDiscoveryAuthorizationViewController>();
    page->setLabelTitle("Trail maps");
    page->setUrlString("https://pages.example/thirdparty/201");
    page->setThirdPartyId("201");
    auto shown = pushed(window, page);
    platform::web::WebScript script(*page->webView.lock());
    // The withdrawal signal is sent before the state page is loaded, so the page already knows of
    // it when that load finishes.
    if (withdrawn) script.navigate(KVDiscoveryAuthorizationViewController::kWithdrawalSignal);
    script.navigate("https://pages.example/thirdparty/201/state");
    script.start();
    script.finish();
    if (auto fail = page->loadFailView.lock()) fail->setHidden(true);
    return shown;
  });
}

// The campaign page of the development cloud as the campaign list opens it,
// its login cookies built; with `rules`, the rules page its link leads to.
ui::GalleryEntry cloudCampaignEntry(bool rules) {
  // Filled by hand instead of through web::scriptedEntry, since this page loads its address itself
  // and no script plays the load.
  ui::GalleryEntry entry;
  entry.name = rules ? "service-web-page-campaign-rules" : "service-web-page-campaign";
  entry.screen = "service-web-page";
  entry.state = rules ? "the campaign's rules, reached by its link" : "the campaign page from the cloud";
  entry.opensOnDataWorld = true;
  entry.instants = {1.0};
  entry.build = [rules](const WindowPtr& window) {
    auto page = std::make_shared<KVDiscoveryServiceWebViewController>();
    page->setServiceTitle("春季10公里挑战");
    page->setServiceUrl(KVNetworkCommon::appServerHost() + "web/discover/campaign-301");
    auto navigation = ui::showInNavigation(window, platform::ui::ViewController::create());
    navigation->pushViewController(page, false);
    if (rules) {
      // The callback runs after build has returned and may outlive the page, so it holds the page
      // weakly and checks both the page and its web view.
      std::weak_ptr<KVDiscoveryServiceWebViewController> weak = page;
      ui::afterSettling([weak] {
        auto shown = weak.lock();
        auto view = shown ? shown->webView.lock() : nullptr;
        if (view) {
          platform::web::WebScript(*view).navigate(KVNetworkCommon::appServerHost() +
                                                   "web/discover/campaign-301/rules");
        }
      });
    }
    return navigation;
  };
  return entry;
}

ui::GalleryEntry dotsAndBarsEntry() {
  ui::GalleryEntry entry;
  entry.name = "discovery-dot-and-bar-views";
  entry.screen = "dot and bar views";
  entry.state = "dots: plain, glowing, filled with shadow; bars: gradient, coloured, hidden";
  entry.build = [](const WindowPtr& window) {
    auto root = platform::ui::ViewController::create();
    const auto& view = root->view();
    view->setBackgroundColor(Color::fromWhite(0.9));
    const double width = platform::ui::Screen::main().bounds().size.width;
    struct Dot {
      std::optional<Color> fill;
      bool shadow;
    };
    // One dot for each look: no fill and no shadow, shadow alone, and a nearly opaque white fill
    // with shadow.
    const Dot dots[] = {{std::nullopt, false}, {std::nullopt, true}, {Color::white().withAlpha(0.87), true}};
    for (size_t i = 0; i < 3; ++i) {
      // The dots stand 60 apart, at x = 40, 100 and 160; the bars below start at y = 140, 240 and
      // 340, which leaves 36 points between them.
      auto dot = KVDiscoveryRedDotView::create(Rect::make(40 + 60.0 * i, 60, 20, 20));
      dot->setFillColor(dots[i].fill);
      dot->setShowShadow(dots[i].shadow);
      view->addSubview(dot);
    }
    for (size_t i = 0; i < 3; ++i) {
      auto bar = KVDiscoveryNavigationBarView::create(Rect::make(0, 140 + 100.0 * i, width, 64));
      // The first bar is left as created, for comparison with the coloured one and the one without
      // its gradient.
      if (i == 1) bar->setBarViewColor(Color{1, 0.4, 0, 1});
      if (i == 2) bar->setGradientHidden(true);
      view->addSubview(bar);
    }
    window->setRootViewController(root);
    return root;
  };
  return entry;
}

}  // namespace

base::Status addServicePagesGalleryEntries(ui::Gallery& gallery) {
  // Command arguments are written percent-escaped: "%23" stands for "#", which would otherwise
  // begin the address's fragment, and the title's twelve escaped bytes are four Chinese characters
  // in UTF-8.
  std::vector<ui::GalleryEntry> entries = {
      serviceEntry("service-web-page-bar-shown", "title bar shown", {}),
      serviceEntry("service-web-page-bar-hidden", "title bar hidden, status strip coloured",
                   {"set_title_visible?visible=false", "set_status_bar_color?c=FF6600"}),
      serviceEntry("service-web-page-coloured", "bar coloured, title set",
                   {"set_title_bgd_color?color=%23FF6600", "set_title_content?t=%E6%98%A5%E5%AD%A3%E6%8C%91%E6%88%98"}),
      serviceEntry("service-web-page-loading", "loading", {}, false),
      offlineServiceEntry(),
      authorizationEntry("authorisation-page-authorised", "authorised, cancel button shown", false),
      authorizationEntry("authorisation-page-withdrawn", "not authorised, no cancel button", true),
      dotsAndBarsEntry(),
      cloudCampaignEntry(false),
      cloudCampaignEntry(true),
  };
  // Index 3 is the loading entry, which gets an instant of its own. Inserting or moving an entry
  // above it shifts the index, and the setting would land on another entry.
  entries[3].instants = {0.3};
  for (auto& entry : entries) {
    // Stops at the first entry the gallery refuses and returns its status; those added before are
    // not taken back. Each entry is moved out, so the local list isn't usable afterwards.
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return {};
}

}  // namespace discovery
