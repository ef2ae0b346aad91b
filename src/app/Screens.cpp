#include "app/Screens.h"

#include <memory>

#include "app/ProfileStores.h"
#include "discovery/DiscoveryScreens.h"
#include "energy/EnergyScreens.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "screens/common/CommonScreens.h"
#include "screens/debug/DebugScreens.h"
#include "screens/partner/PartnerScreens.h"
#include "screens/run/RunScreens.h"
#include "social/Social.h"
#include "ui/Gallery.h"
#include "ui/Kit.h"
#include "ui/KitGallery.h"
#include "ui/Registrations.h"
#include "web/WebScreens.h"

namespace app {

namespace {

// A screen that is not built yet: a plain controller, as the shipped code
// falls back to, whose view names what it stands for.
class StandInScreen : public platform::ui::ViewController {
 public:
  explicit StandInScreen(std::string name) : name_(std::move(name)) {}
  const char* className() const override { return "StandInScreen"; }

 protected:
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    view()->setAccessibilityIdentifier("stand-in " + name_);
  }

 private:
  std::string name_;
};

base::Status registerStandIns() {
  ui::Registrations registrations;
  for (const StandIn& standIn : standIns()) {
    auto make = [name = standIn.name] { return std::shared_ptr<platform::ui::ViewController>(std::make_shared<StandInScreen>(name)); };
    if (standIn.storyboard) {
      registrations.storyboard(standIn.name, make);
    } else {
      registrations.keep(platform::ui::ClassRegistry::shared().registerClass(standIn.name, make));
    }
  }
  return registrations.status();
}

}  // namespace

const std::vector<StandIn>& standIns() {
  // Stand-ins; each entry goes with the change that builds its screen.
  static const std::vector<StandIn> list = {
      {"KVStatusViewController", true},          // the home tab (home screen)
      {"KVDiscoveryViewController", false},      // the discovery tab (discovery screen)
      {"KVRunHomeViewController", false},        // the run button's screen (run home)
      {"KVMakeWatermarkViewController", false},  // after the photo crop (run camera)
  };
  return list;
}

base::Status registerScreens() {
  return ui::Registrations()
      .keep(ui::registerKit())
      .keep(registerStandIns())
      .keep(social::registerInterfaceFiles())
      // Screen areas, one line each.
      .keep(screens::common::registerCommonScreens())
      .keep(screens::debug::registerDebugScreens())
      .keep(web::registerWebScreens())
      .keep(screens::partner::registerPartnerScreens())
      .keep(energy::registerEnergyScreens())
      .keep(discovery::registerDiscoveryScreens())
      .status();
}

void registerScreensOnMainThread() {
  auto registerAll = [] {
    if (base::Status registered = registerScreens(); !registered.ok()) {
      platform::Console::write("start-up: " + registered.error().message);
    }
  };
  if (platform::isMainThread()) {
    registerAll();
  } else {
    platform::mainQueue().async(registerAll);
  }
}

base::Status addGalleryEntries(ui::Gallery& gallery) {
  return ui::Registrations()
      .keep(ui::addKitGalleryEntries(gallery))
      .keep(social::addSocialGalleryEntries(gallery))
      // Screen areas, one line each.
      .keep(screens::common::addCommonGalleryEntries(gallery))
      .keep(screens::debug::addDebugGalleryEntries(gallery))
      .keep(screens::run::addRunGalleryEntries(gallery))
      .keep(web::addWebGalleryEntries(gallery))
      .keep(screens::partner::addPartnerGalleryEntries(gallery))
      .keep(energy::addEnergyGalleryEntries(gallery))
      .keep(discovery::addDiscoveryGalleryEntries(gallery))
      .status();
}

void registerUserStores() { registerProfileStores(); }

}  // namespace app
