#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebScript.h"
#include "screens/partner/PartnerScreens.h"
#include "screens/partner/ZRRVAgreementAndPolicyViewController.h"
#include "screens/partner/ZRRVCircleIndicator.h"
#include "screens/partner/ZRRVForgetPasswordViewController.h"
#include "screens/partner/ZRRVHelpViewController.h"
#include "social/PartnerNetwork.h"
#include "ui/Gallery.h"

namespace screens::partner {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using platform::ui::Rect;

constexpr double kIndicatorSide = 60;

// The gallery's world may run the application's fetching engine and point
// the partner's hosts at its loopback cloud: the pages are scripted instead,
// on the shipped hosts (the same addresses every run), and both are given
// back after.
struct ScriptedEngine {
  std::shared_ptr<platform::net::HttpTransport> transport;
  social::PartnerHosts hosts;
  void take() {
    transport = platform::web::WebEngine::mode() == platform::web::WebEngine::Mode::fetching
                    ? platform::web::WebEngine::transport()
                    : nullptr;
    platform::web::WebEngine::useScripted();
    hosts = social::PartnerNetwork::hosts();
    social::PartnerNetwork::configure({});
  }
  void giveBack() const {
    if (transport) platform::web::WebEngine::useFetching(transport);
    social::PartnerNetwork::configure(hosts);
  }
};

// The page pushed over a plain screen, its load started and, when
// `finished`, ended.
ui::GalleryEntry pageEntry(std::string name, std::string screen, std::string state,
                           std::function<std::shared_ptr<ZRRVWebViewController>()> make, bool finished) {
  auto engine = std::make_shared<ScriptedEngine>();
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = std::move(screen);
  entry.state = std::move(state);
  entry.build = [engine, make = std::move(make), finished](const WindowPtr& window) -> std::shared_ptr<void> {
    engine->take();
    auto opener = platform::ui::ViewController::create();
    opener->setTitle("Sign in");
    auto navigation = ui::showInNavigation(window, opener);
    auto page = make();
    navigation->pushViewController(page, false);
    if (auto view = page->webView.lock()) {
      platform::web::WebScript script(*view);
      script.start();
      if (finished) script.finish();
    }
    return navigation;
  };
  entry.tearDown = [engine] { engine->giveBack(); };
  return entry;
}

std::vector<ui::GalleryEntry> pageEntries() {
  auto forgot = [] { return std::make_shared<ZRRVForgetPasswordViewController>(); };
  std::vector<ui::GalleryEntry> entries;
  // One tick of 1/60 s shows 0.05, ten show 0.5.
  struct Step {
    const char* name;
    const char* state;
    double instant;
  };
  for (const Step& step : {Step{"5", "loading, progress 0.05", 0.025}, Step{"50", "loading, progress 0.5", 0.175}}) {
    auto entry = pageEntry(std::string("partner-forgot-password-") + step.name, "partner-forgot-password", step.state,
                           forgot, false);
    entry.instants = {step.instant};
    entries.push_back(std::move(entry));
  }
  entries.push_back(pageEntry("partner-forgot-password-finished", "partner-forgot-password", "finished", forgot, true));
  entries.push_back(pageEntry("partner-sms-help", "partner-sms-help", "finished", [] {
    return ZRRVHelpViewController::initWithPhoneNumber("+86 138 0013 8000");
  }, true));
  entries.push_back(pageEntry("partner-agreement", "partner-agreement", "finished", [] {
    return ZRRVAgreementAndPolicyViewController::initWithTitleLoadHTML("用户协议",
                                                                       "https://account.ravoni.com/res/doc/eula/cn.html");
  }, true));
  return entries;
}

ui::GalleryEntry indicatorEntry() {
  ui::GalleryEntry entry;
  entry.name = "partner-circle-indicator";
  entry.screen = "partner-circle-indicator";
  entry.state = "spinning, an eighth and three eighths of a turn";
  entry.instants = {0.125, 0.375};
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    auto host = platform::ui::ViewController::create();
    host->view()->setBackgroundColor(platform::ui::Color::white());
    window->setRootViewController(host);
    const Rect bounds = host->view()->bounds();
    auto indicator = ZRRVCircleIndicator::initWithFrame(Rect::make(0, 0, kIndicatorSide, kIndicatorSide));
    indicator->setCenter({bounds.size.width / 2, bounds.size.height / 2});
    host->view()->addSubview(indicator);
    indicator->startAnimation();
    return host;
  };
  return entry;
}

}  // namespace

base::Status addPartnerGalleryEntries(ui::Gallery& gallery) {
  std::vector<ui::GalleryEntry> entries = pageEntries();
  entries.push_back(indicatorEntry());
  for (auto& entry : entries) {
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return {};
}

}  // namespace screens::partner
