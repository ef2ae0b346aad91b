#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Result.h"
#include "platform/ui/DeviceProfile.h"

namespace platform::ui {
class NavigationController;
class ViewController;
class Window;
}  // namespace platform::ui

namespace ui {

// One picture subject of the gallery: a kit component or a screen in one of
// its states.
struct GalleryEntry {
  // The file-name stem: lower-case letters, digits and "-".
  std::string name;
  // What the index lists the pictures under: the screen (or component) and
  // its state; an empty screen lists the entry under its name alone.
  std::string screen;
  std::string state;
  // Drawn once the development world is in place (the demo user signed in,
  // the synchronised week): see RenderOptions::startDataWorld.
  bool opensOnDataWorld = false;
  // Puts in place the data the subject shows, as a person has it before the
  // screen opens (members, weighings), ahead of the window and the build, so
  // that a screen's first frame does not count writing it. What it returns
  // is kept until the entry's window has gone; optional.
  std::function<std::shared_ptr<void>()> setUp;
  // Puts the subject into `window` (shown, key, white, of the profile's
  // screen size). What it returns is kept alive until the entry's last
  // picture is taken.
  std::function<std::shared_ptr<void>(const std::shared_ptr<platform::ui::Window>& window)> build;
  // Seconds of virtual time after the build at which the screen is drawn,
  // ascending; one PNG each.
  std::vector<double> instants{0.5};
  // Undoes process-wide state the build left behind (a shared HUD on
  // screen); runs after the last picture, before the window goes.
  std::function<void()> tearDown;
};

// A picture the gallery wrote.
struct GalleryShot {
  std::string file;  // name inside the output folder
  std::string entry;
  std::string profile;  // "4in" or "4.7in"
  double instant = 0;
  int pixelWidth = 0;
  int pixelHeight = 0;
};

// Runs `work` once what a build began has settled: on the gallery's virtual
// clock time moves only when every thread of the world is idle and no request
// is out, so a timer due a moment after the build fires once the loads it
// started have ended. For a step that needs a loaded page (a scroll of it, a
// link on it), so that the build itself does not wait for the load.
void afterSettling(std::function<void()> work);

// The registry of picture subjects that the kit and later screens add to,
// and the renderer that draws each of them in a window of the 4-inch and of
// the 4.7-inch phone at fixed virtual instants. Output is the same bytes on
// every run: the clock must be virtual (the renderer moves it), the wall
// date is pinned for each picture and each entry starts on a whole second of
// monotonic time, so frames and animations fall on the same instants.
// Main thread only.
class Gallery {
 public:
  struct Profile {
    std::string name;
    platform::ui::DeviceProfile device;
  };
  static constexpr const char* kIndexFile = "index.html";
  static constexpr const char* kErrorDomain = "ui.gallery";

  // The two phones every entry is drawn on.
  static std::vector<Profile> profiles();

  // A name that is not a valid stem or is taken, no build, or instants that
  // are negative or not ascending are refused.
  [[nodiscard]] base::Status add(GalleryEntry entry);
  const std::vector<GalleryEntry>& entries() const { return entries_; }

  struct RenderOptions {
    // The phones by name ("4in", "4.7in"); empty: every phone. An unknown
    // name is refused.
    std::vector<std::string> profiles;
    // Only the entries of these names, in the gallery's order; empty: all.
    // An unknown name is refused.
    std::vector<std::string> only;
    // Starts the development world, once, before the first entry that opens
    // on it; those entries are drawn after the others (the index keeps the
    // gallery's order). Without it such entries are refused.
    std::function<base::Status()> startDataWorld;
  };

  // Draws the entries on the phones into `folder` (made when missing) as
  // <entry>_<profile>_t<instant>.png, then writes the index listing them by
  // screen and state. Restores the installed device profile afterwards.
  [[nodiscard]] base::Result<std::vector<GalleryShot>> render(const std::string& folder,
                                                              const RenderOptions& options) const;
  [[nodiscard]] base::Result<std::vector<GalleryShot>> render(const std::string& folder) const {
    return render(folder, RenderOptions{});
  }

 private:
  std::vector<GalleryEntry> entries_;
};

// Puts `screen` at the root of the application's navigation stack
// (KVNavigationController, bar shown) in `window`, as a pushed screen is shown.
std::shared_ptr<platform::ui::NavigationController> showInNavigation(
    const std::shared_ptr<platform::ui::Window>& window, std::shared_ptr<platform::ui::ViewController> screen);

// Once the screen is laid out (0.2 s on), the PNG `picture` gives covers
// `window` on white, as a share shows it; no picture leaves the window as it is.
void coverWithPicture(const std::shared_ptr<platform::ui::Window>& window,
                      std::function<std::optional<base::Bytes>()> picture);

// The wall date every picture is drawn at (2026-03-02 08:00 in UTC).
inline constexpr double kGalleryWallDate = 1772438400.0;

}  // namespace ui
