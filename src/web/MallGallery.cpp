/*
 * Supplies gallery entries for the points mall's entry page and the discovery page, built through
 * scriptedEntry so that script calls, not a server, decide how far a load gets. A builder puts its
 * page on the window without animation, drains the queue, then plays load events into the web view
 * where the state needs them.
 */
#include <memory>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebScript.h"
#include "ui/Gallery.h"
#include "ui/style/UIColorExtension.h"
#include "web/CreditNavigationController.h"
#include "web/CreditWebView.h"
#include "web/CreditWebViewController.h"
#include "web/GalleryEngine.h"
#include "web/KVDiscoveryWebViewController.h"
#include "web/WebScreens.h"

namespace web {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;

ui::GalleryEntry mallEntry() {
  return scriptedEntry(
      "points-mall-share", "points-mall", "entry page with its share button", [](const WindowPtr& window) {
        auto opener = platform::ui::ViewController::create();
        window->setRootViewController(opener);
        auto root = CreditWebViewController::initWithUrlByPresent("https://mall.example/index");
        auto mall = platform::ui::NavigationController::withRootViewController<CreditNavigationController>(root);
        mall->setNavColorStyle(UIColorExtension::colorWithHEXStr(CreditNavigationController::kMallBarColor));
        opener->presentViewController(mall, false);
        // Gives the presentation's queued work its turn before root->webView is dereferenced
        // below.
        platform::runUntilIdle();
        platform::web::WebScript script(*root->webView);
        script.start();
        // Both answers are in place before finish, so they are ready for whatever the page asks
        // when its load ends. The share answer is one string of four parts divided by "|": page
        // address, picture address, title and text.
        script.answerScript("document.title", "积分商城");
        script.answerScript(CreditWebViewController::kShareScript,
                            "https://mall.example/s|https://mall.example/t.png|积分商城|好礼");
        script.finish();
        return opener;
      });
}

ui::GalleryEntry discoveryPageEntry(bool loaded) {
  return scriptedEntry(loaded ? "discovery-web-page-loaded" : "discovery-web-page-loading", "discovery-web-page",
                       loaded ? "loaded" : "loading", [loaded](const WindowPtr& window) {
                         auto page = std::make_shared<KVDiscoveryWebViewController>();
                         page->setUrlString("https://pages.example/banner/101");
                         page->setTitleText("Morning run week");
                         auto navigation = ui::showInNavigation(window, platform::ui::ViewController::create());
                         navigation->pushViewController(page, false);
                         platform::runUntilIdle();
                         // Without the script the load stays open, which is the "loading" state.
                         if (loaded) {
                           platform::web::WebScript script(*page->webView.lock());
                           script.start();
                           script.finish();
                         }
                         return navigation;
                       });
}

}  // namespace

base::Status addMallGalleryEntries(ui::Gallery& gallery) {
  // The elements of a braced list are const, so each entry is copied out before it is moved into
  // the gallery. The first refusal ends the loop; entries added earlier stay.
  for (auto entry : {mallEntry(), discoveryPageEntry(false), discoveryPageEntry(true)}) {
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return {};
}

}  // namespace web
