/*
 * Starts the application in a throwaway home folder under a virtual clock, draws the registered
 * subjects and turns the outcome into an exit status. Start-up, registration and drawing form one
 * chain: the first step that fails is reported, the later ones are skipped and the status stays 1.
 * The home folder has to outlive the composition that works in it.
 */
#include "app/Gallery.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "app/Composition.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "platform/Clock.h"
#include "screens/debug/DebugScreens.h"
#include "ui/Gallery.h"
#include "ui/KitGallery.h"

namespace app {

namespace {

// The time zone and locale the pictures' dates and numbers are written in.
constexpr const char* kGalleryTimeZone = "Asia/Shanghai";
constexpr const char* kGalleryLocale = "en_US";

// The subjects of the gallery, in the order of the index: the kit first,
// then the screens.
base::Status registerGalleryEntries(ui::Gallery& gallery) {
  // A failure in the kit ends the registration here, before the debug screens are added.
  if (base::Status kit = ui::addKitGalleryEntries(gallery); !kit.ok()) return kit;
  return debugscreens::addDebugGalleryEntries(gallery);
}

}  // namespace

int runGallery(const std::string& folder, const std::function<void(std::string_view line)>& say) {
  auto tell = [&say](const std::string& line) {
    if (say) say(line);
  };
  // mkdtemp writes the unique name over the six X's in place, so from then on this string holds
  // the folder's real path.
  std::string home = (std::filesystem::temp_directory_path() / "tarlin-gallery-XXXXXX").string();
  if (::mkdtemp(home.data()) == nullptr) {
    tell("cannot make a home folder for the gallery");
    return 1;
  }
  // Stays 1 unless the last branch below is reached. The inner block destroys the gallery and then
  // the composition before their home folder is deleted.
  int status = 1;
  {
    (void)base::Calendar::setDefaultTimeZone(kGalleryTimeZone);
    base::Calendar::setDefaultLocale(kGalleryLocale);
    StartUpOptions options;
    options.homeFolder = home;
    options.clock = std::make_shared<platform::VirtualClock>(base::Date{ui::kGalleryWallDate});
    options.requestHealthSharing = false;
    auto composition = Composition::startUp(std::move(options));
    ui::Gallery gallery;
    if (!composition.ok()) {
      tell("start-up failed: " + composition.error().message);
    } else if (base::Status registered = registerGalleryEntries(gallery); !registered.ok()) {
      tell("gallery: " + registered.error().message);
    } else if (auto shots = gallery.render(folder); !shots.ok()) {
      tell("gallery: " + shots.error().message);
    } else {
      tell(base::stringWithFormat("Gallery: %d pictures of %d subjects in %@ (open %@)", int(shots.value().size()),
                                  int(gallery.entries().size()), folder,
                                  (std::filesystem::path(folder) / ui::Gallery::kIndexFile).string()));
      status = 0;
    }
  }
  // With an error code remove_all reports a failure instead of throwing, so leftover files do not
  // change the status.
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return status;
}

}  // namespace app
