#include "devworld/GalleryRun.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "app/Screens.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "devworld/DataWorld.h"
#include "platform/Clock.h"
#include "platform/graphics/ImageCatalog.h"
#include "ui/Gallery.h"

namespace devworld {

namespace {

// The time zone and locale the pictures' dates and numbers are written in.
constexpr const char* kGalleryTimeZone = "Asia/Shanghai";
constexpr const char* kGalleryLocale = "en_US";

std::string makeHome() {
  std::string home = (std::filesystem::temp_directory_path() / "tarlin-gallery-XXXXXX").string();
  if (::mkdtemp(home.data()) == nullptr) return {};
  return home;
}

}  // namespace

int runGallery(const GalleryRunOptions& options, const std::function<void(std::string_view line)>& say) {
  auto tell = [&say](const std::string& line) {
    if (say) say(line);
  };
  const std::string home = makeHome();
  if (home.empty()) {
    tell("cannot make a home folder for the gallery");
    return 1;
  }
  int status = 1;
  {
    (void)base::Calendar::setDefaultTimeZone(kGalleryTimeZone);
    base::Calendar::setDefaultLocale(kGalleryLocale);
    // Installed before anything waits on a clock: the world's steps start on
    // another thread while this one pumps.
    auto clock = std::make_shared<platform::VirtualClock>(base::Date{ui::kGalleryWallDate});
    platform::Clock::install(clock);
    app::StartUpOptions startUp;
    startUp.homeFolder = home;
    startUp.requestHealthSharing = false;
    // The pictures that need no data are drawn with nobody signed in; the demo
    // user signs in and fills the world before the first picture that needs it.
    WorldOptions worldOptions;
    worldOptions.startUp = startUp;
    worldOptions.startUp.logFile = "log.txt";  // as the application logs; the live log page shows it
    worldOptions.signedIn = false;
    auto world = DataWorld::start(std::move(worldOptions));
    ui::Gallery gallery;
    ui::Gallery::RenderOptions render;
    render.profiles = options.profiles;
    render.only = options.only;
    render.startDataWorld = [&]() -> base::Status {
      clock->setNow(base::Date{ui::kGalleryWallDate});
      return world.value()->signInAndFill();
    };
    if (!world.ok()) {
      tell("start-up failed: " + world.error().message);
    } else if (base::Status registered = app::addGalleryEntries(gallery); !registered.ok()) {
      tell("gallery: " + registered.error().message);
    } else if (auto shots = gallery.render(options.folder, render); !shots.ok()) {
      tell("gallery: " + shots.error().message);
    } else {
      tell(base::stringWithFormat("Gallery: %d pictures of %d subjects in %@ (open %@)", int(shots.value().size()),
                                  int(gallery.entries().size()), options.folder,
                                  (std::filesystem::path(options.folder) / ui::Gallery::kIndexFile).string()));
      status = 0;
      // What a person would find missing: pictures drawn as the crossed box.
      std::string boxed;
      for (const std::string& name : platform::graphics::ImageCatalog::shared().boxedNames()) {
        boxed += (boxed.empty() ? "" : ", ") + name;
      }
      if (!boxed.empty()) tell("Gallery: no picture for " + boxed);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return status;
}

}  // namespace devworld
