/*
 * Collects named picture subjects and draws each one to PNG files with an HTML index. Adding
 * checks an entry's name, build and instants up front, so rendering can rely on them for file
 * names and for waits that only go forward. Rendering resolves the phone and entry filters, then
 * for each entry and phone runs data set-up, window, build, timed captures and tear-down on the
 * virtual clock. A failure inside that loop is held in one status, so the previous device profile
 * is back in place before the error is returned.
 */
#include "ui/Gallery.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "base/Format.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiPasses.h"
#include "platform/ui/Window.h"
#include "ui/navigation/KVNavigationController.h"

namespace ui {

namespace {

// The underscore is not accepted, because render puts it between the name, the phone and the
// instant of a picture's file name.
bool validStem(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

// Queued work runs before the UI passes, so that view changes made by that work are covered by
// them.
void settle() {
  platform::runUntilIdle();
  platform::ui::runPasses();
}

// Pending work of the entry before finishes first. Once monotonic time is at
// least 2, the step to the next whole second is exact in binary floating
// point, so every entry starts on an exact whole second.
void startOnWholeSecond() {
  platform::runFor(2);
  const double now = platform::Clock::current().monotonicSeconds();
  // With now at 7.25 this runs 0.75 s and lands on 8; at exactly 8 it runs a full second to 9.
  platform::runFor(std::floor(now) + 1 - now);
}

// Two decimals in both the file name and the caption: 0.5 becomes "0.50".
std::string instantText(double instant) { return base::stringWithFormat("%.2f", instant); }

// Goes over the input once, so an ampersand written as part of a replacement is not escaped a
// second time.
std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One section a screen, in the gallery's order; a figure a picture, captioned
// with the state, the phone and the instant.
std::string indexHtml(const std::vector<const GalleryEntry*>& entries, const std::vector<GalleryShot>& shots) {
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Gallery</title>\n"
      "<style>figure{display:inline-block;margin:8px;vertical-align:top}img{width:240px;border:1px solid #ccc}"
      "figcaption{max-width:240px}</style></head><body>\n";
  std::string screen;
  bool open = false;
  for (const GalleryEntry* entry : entries) {
    const std::string heading = entry->screen.empty() ? entry->name : entry->screen;
    // A section ends when the heading changes, so entries of one screen share a section only when
    // they were added next to each other.
    if (!open || heading != screen) {
      if (open) html += "</section>\n";
      screen = heading;
      open = true;
      html += "<section><h2>" + escapeHtml(heading) + "</h2>\n";
    }
    const std::string state = entry->state.empty() ? std::string() : entry->state + ", ";
    for (const GalleryShot& shot : shots) {
      // The shots lie in drawing order, where entries on the data world come last, so each entry
      // picks out its own by name.
      if (shot.entry != entry->name) continue;
      html += base::stringWithFormat(
          "<figure><img src=\"%@\"><figcaption>%@%@ at %@ s, %d x %d</figcaption></figure>\n", shot.file,
          escapeHtml(state), shot.profile, instantText(shot.instant), shot.pixelWidth, shot.pixelHeight);
    }
  }
  if (open) html += "</section>\n";
  return html + "</body></html>\n";
}

}  // namespace

std::shared_ptr<platform::ui::NavigationController> showInNavigation(
    const std::shared_ptr<platform::ui::Window>& window, std::shared_ptr<platform::ui::ViewController> screen) {
  auto navigation =
      platform::ui::NavigationController::withRootViewController<KVNavigationController>(std::move(screen));
  window->setRootViewController(navigation);
  return navigation;
}

void coverWithPicture(const std::shared_ptr<platform::ui::Window>& window,
                      std::function<std::optional<base::Bytes>()> picture) {
  // The timer holds the window weakly: a window released within the 0.2 s is not kept alive, and
  // the callback then does nothing.
  std::weak_ptr<platform::ui::Window> weakWindow = window;
  platform::mainQueue().after(0.2, [weakWindow, picture = std::move(picture)] {
    auto host = weakWindow.lock();
    if (!host) return;
    std::optional<base::Bytes> png = picture();
    if (!png) return;
    auto image = platform::graphics::Image::fromPngData(std::string(png->begin(), png->end()),
                                                        platform::ui::Screen::main().scale());
    // Bytes that do not decode as a PNG leave the window as it is, just like a missing picture.
    if (!image.ok()) return;
    auto view =
        platform::ui::ImageView::withImage(std::make_shared<const platform::graphics::Image>(std::move(image.value())));
    view->setBackgroundColor(platform::ui::Color::white());
    host->addSubview(view);
  });
}

void afterSettling(std::function<void()> work) {
  // Before the first animation frame any build may have started.
  constexpr double kMoment = 0.001;
  platform::mainQueue().after(kMoment, std::move(work));
}

std::vector<Gallery::Profile> Gallery::profiles() {
  return {{"4in", platform::ui::DeviceProfile::phone4Inch()},
          {"4.7in", platform::ui::DeviceProfile::phone4Point7Inch()}};
}

// Returns at the first check that fails and stores nothing in that case; the entry is moved into
// the list only after the last message that needs its name.
base::Status Gallery::add(GalleryEntry entry) {
  if (!validStem(entry.name))
    return base::Error{kErrorDomain, 1, "gallery entry name \"" + entry.name + "\" is not a file stem"};
  for (const GalleryEntry& other : entries_) {
    if (other.name == entry.name) return base::Error{kErrorDomain, 2, "gallery entry \"" + entry.name + "\" exists"};
  }
  if (!entry.build) return base::Error{kErrorDomain, 3, "gallery entry \"" + entry.name + "\" has no build"};
  if (entry.instants.empty())
    return base::Error{kErrorDomain, 4, "gallery entry \"" + entry.name + "\" has no instant"};
  for (size_t i = 0; i < entry.instants.size(); ++i) {
    // Written as negated comparisons so that NaN, which compares false with everything, is refused
    // too. Equal neighbours such as {0.5, 0.5} fail as well, since the instants must strictly
    // rise.
    if (!(entry.instants[i] >= 0) || (i > 0 && !(entry.instants[i] > entry.instants[i - 1]))) {
      return base::Error{kErrorDomain, 4,
                         "gallery entry \"" + entry.name + "\" has instants that are negative or not ascending"};
    }
  }
  entries_.push_back(std::move(entry));
  return base::Status{};
}

base::Result<std::vector<GalleryShot>> Gallery::render(const std::string& folder, const RenderOptions& options) const {
  // The loop below sets the wall date itself, which needs the virtual clock's own type. With
  // another clock the cast gives null and the call ends before a folder is made.
  auto* clock = dynamic_cast<platform::VirtualClock*>(&platform::Clock::current());
  if (clock == nullptr)
    return base::Error{kErrorDomain, 5, "the gallery draws on a virtual clock; a real one is installed"};

  std::vector<Profile> phones;
  for (const Profile& profile : profiles()) {
    if (options.profiles.empty() ||
        std::find(options.profiles.begin(), options.profiles.end(), profile.name) != options.profiles.end()) {
      phones.push_back(profile);
    }
  }
  // Checked against the filtered list, so a misspelt name stops the run instead of silently
  // drawing fewer phones.
  for (const std::string& name : options.profiles) {
    if (std::none_of(phones.begin(), phones.end(), [&](const Profile& p) { return p.name == name; }))
      return base::Error{kErrorDomain, 8, "no phone named \"" + name + "\""};
  }
  // These pointers lead into entries_, so nothing may be added to this gallery, for example from a
  // build, until render returns.
  std::vector<const GalleryEntry*> chosen;
  for (const GalleryEntry& entry : entries_) {
    if (options.only.empty() || std::find(options.only.begin(), options.only.end(), entry.name) != options.only.end())
      chosen.push_back(&entry);
  }
  for (const std::string& name : options.only) {
    if (std::none_of(chosen.begin(), chosen.end(), [&](const GalleryEntry* e) { return e->name == name; }))
      return base::Error{kErrorDomain, 9, "no gallery entry named \"" + name + "\""};
  }
  // The development world changes process-wide state: what needs it comes last.
  std::vector<const GalleryEntry*> order;
  // Two passes keep the gallery's order within each half: of a, b and c with only b on the data
  // world, the drawing order is a, c, b.
  for (bool world : {false, true}) {
    for (const GalleryEntry* entry : chosen) {
      if (entry->opensOnDataWorld == world) order.push_back(entry);
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // A folder that is already there sets no error; the second test catches a path that exists as
  // something else.
  if (ec || !std::filesystem::is_directory(folder)) {
    return base::Error{kErrorDomain, 6, "cannot make the gallery folder " + folder};
  }

  const platform::ui::DeviceProfile previous = platform::ui::DeviceProfile::current();
  std::vector<GalleryShot> shots;
  base::Status failed;
  bool worldStarted = false;
  for (const GalleryEntry* entryInOrder : order) {
    const GalleryEntry& entry = *entryInOrder;
    // Tried at the first entry that needs the world; the flag keeps later entries from starting it
    // again.
    if (entry.opensOnDataWorld && !worldStarted) {
      if (!options.startDataWorld) {
        failed = base::Error{kErrorDomain, 10, "gallery entry \"" + entry.name + "\" needs the development world"};
        break;
      }
      if (base::Status started = options.startDataWorld(); !started.ok()) {
        failed = base::Error{kErrorDomain, 10, "the development world did not start: " + started.error().message};
        break;
      }
      worldStarted = true;
    }
    for (const Profile& profile : phones) {
      // Installed before the window is created, so that the window gets this phone's screen size.
      platform::ui::DeviceProfile::install(profile.device);
      startOnWholeSecond();
      // Pinned again for every phone, and only after time has been run forward, so that this wait
      // does not shift the date the entry sees.
      clock->setNow(base::Date{kGalleryWallDate});
      std::shared_ptr<void> data = entry.setUp ? entry.setUp() : nullptr;
      auto window = platform::ui::Window::create();
      window->setBackgroundColor(platform::ui::Color::white());
      window->makeKeyAndVisible();
      settle();
      // Instants count from here, once the data and the empty window have settled. Time spent
      // settling the build itself therefore counts towards the first instant.
      const double start = platform::Clock::current().monotonicSeconds();
      std::shared_ptr<void> subject = entry.build(window);
      settle();
      for (double instant : entry.instants) {
        // Measured from the start and not from the picture before, so delays do not add up. With
        // instants 0.5 and 1.5 the waits are 0.5 and 1 if nothing else takes time; if settling the
        // build took 0.7 s, the first wait is -0.2 and the picture is taken at once.
        const double wait = start + instant - platform::Clock::current().monotonicSeconds();
        if (wait > 0) platform::runFor(wait);
        platform::ui::runPasses();
        const double scale = platform::ui::Screen::main().scale();
        auto image = platform::ui::Renderer::imageOfScreen(scale, platform::ui::currentMediaTime());
        // Gives names such as "tab-bar_4in_t0.50.png"; the pixel size stays 0 until the image is
        // known to be good.
        GalleryShot shot{entry.name + "_" + profile.name + "_t" + instantText(instant) + ".png",
                         entry.name,
                         profile.name,
                         instant,
                         0,
                         0};
        if (!image.ok()) {
          failed = base::Error{kErrorDomain, 7, shot.file + ": " + image.error().message};
          break;
        }
        shot.pixelWidth = image.value().pixelWidth();
        shot.pixelHeight = image.value().pixelHeight();
        if (base::Status written = image.value().writePngFile((std::filesystem::path(folder) / shot.file).string());
            !written.ok()) {
          failed = written;
          break;
        }
        shots.push_back(std::move(shot));
      }
      // A failed picture breaks out of the instants loop only, so the tear-down and the releases
      // below still run for it.
      if (entry.tearDown) entry.tearDown();
      // A field the entry focused would keep the keyboard up over the next.
      if (platform::ui::TextInput* input = platform::ui::TextInput::current()) input->resignFirstResponder();
      // Released in the reverse order of creation: the subject, the window, and last the data,
      // which views may read until the window has gone.
      subject.reset();
      window->setHidden(true);
      window.reset();
      data.reset();
      // Lets the keyboard of a field that just lost focus finish sliding away before the next
      // window appears.
      platform::runFor(platform::ui::Keyboard::kAnimationDuration);
      settle();
      if (!failed.ok()) break;
    }
    if (!failed.ok()) break;
  }
  // Every break above ends up here, so the caller gets its device profile back after a failure
  // too.
  platform::ui::DeviceProfile::install(previous);
  if (!failed.ok()) return failed.error();
  // Takes the chosen list and not the drawing order, so the index follows the gallery. A failed
  // run has returned by now: its finished PNGs stay in the folder, but no new index is written.
  if (base::Status written = platform::Files::writeFileAtomically((std::filesystem::path(folder) / kIndexFile).string(),
                                                                  indexHtml(chosen, shots));
      !written.ok()) {
    return written.error();
  }
  return shots;
}

}  // namespace ui
