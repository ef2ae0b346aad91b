#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"

namespace platform::ui {
class ViewController;
}
namespace ui {
class Gallery;
}

// The screens of the application, registered by the composition root: the
// kit's interface files, the stand-ins for screens not built yet, then each
// screen area's classes, one line per area; and the gallery's subjects in the
// same order. A screen area that takes over from a stand-in replaces it
// explicitly (ui::Registrations::replacingController), so its stand-in line
// goes in the same change.
namespace app {

// Main thread. Refused (the first failure) when something is registered
// already; the process's registries are then as far as they got.
[[nodiscard]] base::Status registerScreens();
// From any thread: on the main thread at once, elsewhere on the main queue's
// next turn (the demo starts up on a queue of its own). A failure is written
// to the console.
void registerScreensOnMainThread();

// The kit's subjects, then each area's.
[[nodiscard]] base::Status addGalleryEntries(ui::Gallery& gallery);

// What a stand-in stands for: the class (or storyboard) name the shipped code
// asks the registries for, and the issue-sized piece of work that replaces it.
struct StandIn {
  using Maker = std::function<std::shared_ptr<platform::ui::ViewController>()>;
  std::string name;
  bool storyboard = false;
  // A stand-in that does more than name itself (the sign-in screen's signs
  // in); empty: a plain StandInScreen.
  Maker make;
};
// The one list of stand-ins, in registration order.
const std::vector<StandIn>& standIns();

// The one place for the stores of the signed-in user: the band data
// layer's stores behind the profile requests, and the per-user hooks that
// clear them at sign-out and read them anew at sign-in (shell::UserStoreHooks).
// A later store adds its hook here.
void registerUserStores();

// The home screen's after-bind work that lives with the band screens: the
// incoming-call setting's rewrite (KVBandBoundHooks).
void installBandBoundHooks();

}  // namespace app
