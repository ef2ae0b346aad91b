/*
 * Supplies gallery entries whose pages come from the development cloud or, for the energy
 * explanation, from the application's resources. The entries are made by onDataWorld, which has
 * them drawn at a single instant after loading. Most pages are pushed over an empty screen, while
 * the mall is presented by the same function the application uses. Steps that need a loaded page,
 * scrolling and opening an item, are handed to ui::afterSettling and hold their screens weakly.
 */
#include <memory>
#include <string>
#include <vector>

#include "cloud/network/KVNetworkCommon.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/web/ClassicWebView.h"
#include "platform/web/WebScript.h"
#include "ui/Gallery.h"
#include "web/CreditWebView.h"
#include "web/CreditWebViewController.h"
#include "web/KVDiscoveryWebViewController.h"
#include "web/KVWebViewController.h"
#include "web/PointsMallEntry.h"
#include "web/WebScreens.h"

namespace web {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;

// Loads take the development cloud's time; the pictures are drawn once they
// are in (virtual time stands still while a request is out).
constexpr double kLoaded = 1.0;

// The path is appended as it is, without a leading slash, as in "web/helpcenter". The builders
// call this when they run, not when the entries are listed, so the address follows the server host
// in use at that moment.
std::string cloudPage(const std::string& path) { return KVNetworkCommon::appServerHost() + path; }

// The shared frame of this gallery's entries: the caller gives texts and builder, and the data
// world and the drawing instant are set here, so that no entry is drawn before its load had time
// to end.
ui::GalleryEntry onDataWorld(std::string name, std::string screen, std::string state,
                             std::function<std::shared_ptr<void>(const WindowPtr&)> build) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = std::move(screen);
  entry.state = std::move(state);
  entry.opensOnDataWorld = true;
  entry.instants = {kLoaded};
  entry.build = std::move(build);
  return entry;
}

// The empty screen underneath gives the page's back button something to return to. The navigation
// controller is returned because it holds the page.
std::shared_ptr<void> pushed(const WindowPtr& window, std::shared_ptr<platform::ui::ViewController> page) {
  auto navigation = ui::showInNavigation(window, platform::ui::ViewController::create());
  navigation->pushViewController(std::move(page), false);
  return navigation;
}

// A scrolledBy of 0 leaves the page at its top; the scrolled help centre passes 260 and is
// otherwise the same page as the unscrolled one.
ui::GalleryEntry generalPage(const std::string& name, const std::string& state, const std::string& title,
                             const std::string& path, double scrolledBy = 0) {
  return onDataWorld("web-site-" + name, "general-web-page", state, [title, path, scrolledBy](const WindowPtr& window) {
    auto page = std::make_shared<KVWebViewController>();
    page->setTitleText(title);
    page->setUrlString(cloudPage(path));
    auto shown = pushed(window, page);
    // The offset waits for settling, since the lower sections exist only once the content is in.
    // By then the page or its web view may be gone; both references are weak, so both are checked.
    if (scrolledBy > 0) {
      std::weak_ptr<KVWebViewController> weak = page;
      ui::afterSettling([weak, scrolledBy] {
        auto loaded = weak.lock();
        if (auto view = loaded ? loaded->webView.lock() : nullptr)
          view->scrollView()->setContentOffset({0, scrolledBy});
      });
    }
    return shown;
  });
}

// The energy explanation, HTML text of the application's resources.
ui::GalleryEntry energyExplanation() {
  return onDataWorld(
      "web-site-energy-explanation", "general-web-page", "the energy explanation (HTML text)",
      [](const WindowPtr& window) {
        auto page = std::make_shared<KVWebViewController>();
        page->setTitleText("能量说明");
        auto html = platform::Files::readFile(platform::Files::bundleResourceDirectory() + "/energyIntroduction.html");
        // A file that cannot be read gives an empty page under the same title, and the entry is
        // still listed. The text is set before the push because the page loads it in viewDidLoad.
        page->setHtmlString(html.ok() ? html.value() : "");
        return pushed(window, page);
      });
}

// The points mall as the missions screen opens it; with `item`, its first
// item opened by the mall's command word, as a tap on it does.
ui::GalleryEntry mall(bool item) {
  return onDataWorld(
      item ? "points-mall-item-page" : "points-mall-entry-page", "points-mall",
      item ? "an item page opened by \"dbnewopen\", its share button" : "entry page from the cloud, its share button",
      [item](const WindowPtr& window) {
        auto opener = platform::ui::ViewController::create();
        window->setRootViewController(opener);
        presentPointsMall(opener);
        // presentPointsMall only starts the request, so the mall is not there yet when it returns.
        // The item is therefore opened after settling, by walking from the opener to the presented
        // navigation controller and its top page. If a link of that chain is absent, as when the
        // request could not be signed, the entry page's load is left alone.
        if (item) {
          std::weak_ptr<platform::ui::ViewController> weak = opener;
          ui::afterSettling([weak] {
            auto from = weak.lock();
            auto mall =
                from ? std::dynamic_pointer_cast<platform::ui::NavigationController>(from->presentedViewController())
                     : nullptr;
            auto root = mall ? std::dynamic_pointer_cast<CreditWebViewController>(mall->topViewController()) : nullptr;
            if (root && root->webView) {
              // The command word travels as the query of the item's address, so the mall page
              // meets it as an ordinary navigation.
              platform::web::WebScript(*root->webView).navigate(cloudPage("web/mall/item-1?dbnewopen"));
            }
          });
        }
        return opener;
      });
}

// The short name only completes the entry's name, "banner" giving "discovery-web-page-banner"; the
// title serves both as the page's title and in the state text.
ui::GalleryEntry discoveryPage(const std::string& name, const std::string& title, const std::string& path) {
  return onDataWorld("discovery-web-page-" + name, "discovery-web-page", title + " from the cloud",
                     [title, path](const WindowPtr& window) {
                       auto page = std::make_shared<KVDiscoveryWebViewController>();
                       page->setUrlString(cloudPage(path));
                       page->setTitleText(title);
                       return pushed(window, page);
                     });
}

}  // namespace

base::Status addSiteGalleryEntries(ui::Gallery& gallery) {
  const std::vector<ui::GalleryEntry> entries = {
      generalPage("help-centre", "the help centre from the cloud", "帮助", "web/helpcenter"),
      generalPage("help-centre-scrolled", "the help centre scrolled to its last sections", "帮助", "web/helpcenter",
                  260),
      generalPage("help-topic", "a help topic, reached by its link", "帮助", "web/helpcenter/sync"),
      generalPage("band-shop", "the band's product page", "手环", "web/shop/zentrix-band"),
      generalPage("privacy", "the privacy page of the about page", "隐私政策", "v1/agreement.json"),
      energyExplanation(),
      mall(false),
      mall(true),
      discoveryPage("banner", "晨跑周", "web/discover/banner-101"),
      discoveryPage("shop", "腕带商店", "web/discover/shop-501"),
  };
  // The list is const, so each entry is copied and the copy moved into the gallery. The first
  // refusal is returned at once, with the entries before it already added.
  for (auto entry : entries) {
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return {};
}

}  // namespace web
