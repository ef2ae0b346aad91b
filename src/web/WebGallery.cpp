/*
 * Builds the gallery entries for the general web page, the web view wrapper and the QR picture,
 * and provides scriptedEntry, the frame that the mall entries share. The web engine and the
 * network environment are shared state: a builder notes the current setting and switches it, and
 * the entry's tear-down puts it back, so a build needs its tear-down before other entries run.
 * Loading states are caught by drawing at chosen instants of the progress timer, finished ones by
 * a script that ends the load. addWebGalleryEntries is the way in and also adds the mall and site
 * entries.
 */
#include <memory>
#include <string>

#include "cloud/network/KVNetworkCommon.h"
#include "platform/graphics/QRCode.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebScript.h"
#include "ui/Gallery.h"
#include "web/GalleryEngine.h"
#include "web/KLWebView.h"
#include "web/KVWebViewController.h"
#include "web/WebScreens.h"

namespace web {

// Wraps a builder so that it runs on the scripted engine. The build and tear-down functions run
// later, after this call has returned, so what they share lives in an object that both hold.
ui::GalleryEntry scriptedEntry(
    std::string name, std::string screen, std::string state,
    std::function<std::shared_ptr<void>(const std::shared_ptr<platform::ui::Window>&)> build) {
  // The engine the build found, given back in the tear-down.
  struct ScriptedEngine {
    std::shared_ptr<platform::net::HttpTransport> transport;
  };
  auto engine = std::make_shared<ScriptedEngine>();
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = std::move(screen);
  entry.state = std::move(state);
  entry.build = [engine, build = std::move(build)](const std::shared_ptr<platform::ui::Window>& window) {
    // Read when the build runs, not when the entry is made, and before useScripted changes the
    // mode. A null transport records that the engine was not fetching; the tear-down then has
    // nothing to put back.
    engine->transport = platform::web::WebEngine::mode() == platform::web::WebEngine::Mode::fetching
                            ? platform::web::WebEngine::transport()
                            : nullptr;
    platform::web::WebEngine::useScripted();
    return build(window);
  };
  entry.tearDown = [engine] {
    if (engine->transport) platform::web::WebEngine::useFetching(engine->transport);
  };
  return entry;
}

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using platform::ui::Rect;

constexpr const char* kPageTitle = "Help";
constexpr const char* kPageAddress = "https://help.example.com/faq/sync.html";
// The wrapper's top edge, also taken off the screen's height: a screen 667 points high leaves 603
// for the wrapper.
constexpr double kBarBottom = 64;
// The side of the QR picture, in points.
constexpr int kQRSide = 53;

// The timer's first steps: instants just past 1 and 10 ticks of 1/60 s show
// 0.05 and 0.5; by half a second the bar waits at 0.95.
struct Progress {
  const char* name;
  const char* state;
  double instant;
};
// The instants lie about midway between two ticks, so a small timing difference does not change
// the picture. 0.025 s falls between tick 1 (0.017 s) and tick 2 (0.033 s), 0.175 s between tick
// 10 (0.167 s) and tick 11 (0.183 s). At 0.5 s the 19 ticks up to 0.95 are long past.
constexpr Progress kLoading[] = {
    {"5", "progress 0.05", 0.025},
    {"50", "progress 0.5", 0.175},
    {"95", "progress 0.95", 0.5},
};

// Called inside the builders, so each build gets a new page with its own flag and timer.
std::shared_ptr<KVWebViewController> addressPage() {
  auto page = std::make_shared<KVWebViewController>();
  page->setTitleText(kPageTitle);
  page->setUrlString(kPageAddress);
  return page;
}

// The page pushed over a plain screen, as most screens open it.
std::shared_ptr<void> pushPage(const WindowPtr& window, const std::shared_ptr<KVWebViewController>& page) {
  auto opener = platform::ui::ViewController::create();
  opener->setTitle("Opener");
  auto navigation = ui::showInNavigation(window, opener);
  navigation->pushViewController(page, false);
  return navigation;
}

// The page presented over a plain screen without a navigation controller,
// as the login screen's privacy link opens it.
std::shared_ptr<void> presentPage(const WindowPtr& window, const std::shared_ptr<KVWebViewController>& page) {
  auto opener = platform::ui::ViewController::create();
  opener->view()->setBackgroundColor(platform::ui::Color::white());
  window->setRootViewController(opener);
  opener->presentViewController(page, false);
  return opener;
}

// Works only once the page's view has loaded, because viewDidLoad fills the webView outlet; before
// that the call does nothing. Ending the load reaches the page through its delegate, which hides
// the bar and stops the timer.
void finishLoad(const std::shared_ptr<KVWebViewController>& page) {
  if (auto view = page->webView.lock()) {
    platform::web::WebScript script(*view);
    script.start();
    script.finish();
  }
}

// Adds four entries for one way of opening the page: three loading states and the finished one.
// The word in `how` goes into both name and state, so "pushed" with the second step gives
// "web-page-pushed-50" and "pushed, progress 0.5".
void addPageEntries(std::vector<ui::GalleryEntry>& entries, const std::string& how,
                    std::shared_ptr<void> (*open)(const WindowPtr&, const std::shared_ptr<KVWebViewController>&)) {
  for (const Progress& step : kLoading) {
    auto entry = scriptedEntry("web-page-" + how + "-" + step.name, "general-web-page", how + ", " + step.state,
                               [open](const WindowPtr& window) { return open(window, addressPage()); });
    // No script runs for these entries, so the load stays open and the instant alone decides how
    // far the bar has climbed.
    entry.instants = {step.instant};
    entries.push_back(std::move(entry));
  }
  entries.push_back(scriptedEntry("web-page-" + how + "-finished", "general-web-page", how + ", finished",
                                  [open](const WindowPtr& window) {
                                    auto page = addressPage();
                                    auto shown = open(window, page);
                                    // Comes after open, which puts the page on screen and so loads
                                    // its view.
                                    finishLoad(page);
                                    return shown;
                                  }));
}

ui::GalleryEntry htmlPageEntry() {
  return scriptedEntry("web-page-html", "general-web-page", "HTML text", [](const WindowPtr& window) {
    auto page = std::make_shared<KVWebViewController>();
    page->setTitleText("About");
    // The phone number and the mail address are there to show that the page leaves them as plain
    // text, its data detectors being off.
    page->setHtmlString(
        "<html><body><h1>About</h1><p>Call 400-820-1234 or write to help@example.com.</p></body></html>");
    return pushPage(window, page);
  });
}

// A screen holding the wrapper under the navigation bar, its engine driven
// to `progress`.
ui::GalleryEntry wrapperEntry(const std::string& name, const std::string& state, double progress) {
  return scriptedEntry(
      "web-view-wrapper-" + name, "web-view-wrapper", state,
      [progress](const WindowPtr& window) -> std::shared_ptr<void> {
        auto host = platform::ui::ViewController::create();
        host->setTitle("Web view");
        const Rect screen = platform::ui::Screen::main().bounds();
        auto wrapper =
            KLWebView::initWithFrame(Rect::make(0, kBarBottom, screen.size.width, screen.size.height - kBarBottom));
        host->view()->setBackgroundColor(platform::ui::Color::white());
        host->view()->addSubview(wrapper);
        auto navigation = ui::showInNavigation(window, host);
        // The address is set once the wrapper is on screen, and before the script, which plays the
        // events of the load this starts.
        wrapper->setUrlString(kPageAddress);
        // The script drives the modern engine's view only. Around another kind of view the wrapper
        // is shown as it stands, without the given progress. finish is left out on purpose, so the
        // load stays at that progress.
        if (auto modern = std::dynamic_pointer_cast<platform::web::ModernWebView>(wrapper->realWebView())) {
          platform::web::WebScript script(*modern);
          script.start();
          script.setProgress(progress);
        }
        return navigation;
      });
}

// The builder and the tear-down share the environment value through a pointer, as they run at
// different times. The starting value only fills the place until the builder stores the
// environment it found.
ui::GalleryEntry qrEntry() {
  auto environment = std::make_shared<int64_t>(KVApiEnvironmentLive);
  ui::GalleryEntry entry;
  entry.name = "qr-app-address";
  entry.screen = "qr-picture";
  entry.state = "app server address, 53 x 53";
  // The shipped address, not the development cloud's port of the day.
  entry.build = [environment](const WindowPtr& window) -> std::shared_ptr<void> {
    *environment = KVNetworkCommon::getEnv();
    // Has to stand between getEnv, which saves the old setting, and appServerHost, whose address
    // is to be the live one.
    KVNetworkCommon::setEnv(KVApiEnvironmentLive);
    const std::string address = KVNetworkCommon::appServerHost() + "v1/app.json";
    auto host = platform::ui::ViewController::create();
    host->setTitle("QR");
    host->view()->setBackgroundColor(platform::ui::Color::white());
    const double scale = platform::ui::Screen::main().scale();
    // The picture is made in pixels and shown in points: at a scale of 2 the side is 53 x 2 = 106
    // pixels, at 3 it is 159, so its pixels match the screen's and the edges of the code stay
    // sharp.
    auto picture = platform::graphics::QRCode::image(address, platform::graphics::QRErrorCorrectionLevel::M,
                                                     static_cast<int>(kQRSide * scale), scale);
    auto imageView = platform::ui::ImageView::create(Rect::make(0, 0, kQRSide, kQRSide));
    const Rect bounds = host->view()->bounds();
    imageView->setCenter({bounds.size.width / 2, bounds.size.height / 2});
    // If the code cannot be made, the screen is still built, with an empty image view.
    if (picture.ok()) imageView->setImage(std::make_shared<platform::graphics::Image>(std::move(picture.value())));
    host->view()->addSubview(imageView);
    return ui::showInNavigation(window, host);
  };
  // Without this, later entries would build their addresses on the live server.
  entry.tearDown = [environment] { KVNetworkCommon::setEnv(*environment); };
  return entry;
}

}  // namespace

// Adds twelve entries of its own, four for each way of opening the page and four others, then the
// mall's and the site's. The first failure is returned at once, so the groups after it are not
// added, while entries already in the gallery stay there.
base::Status addWebGalleryEntries(ui::Gallery& gallery) {
  std::vector<ui::GalleryEntry> entries;
  addPageEntries(entries, "pushed", &pushPage);
  addPageEntries(entries, "presented", &presentPage);
  entries.push_back(htmlPageEntry());
  entries.push_back(wrapperEntry("10", "progress 0.1", 0.1));
  entries.push_back(wrapperEntry("50", "progress 0.5", 0.5));
  entries.push_back(qrEntry());
  for (auto& entry : entries) {
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  if (base::Status added = addMallGalleryEntries(gallery); !added.ok()) return added;
  return addSiteGalleryEntries(gallery);
}

}  // namespace web
