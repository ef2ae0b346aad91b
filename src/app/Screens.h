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
// kit's interface files, then each screen area's classes, one line per area;
// and the gallery's subjects in the same order.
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

// The one place for the stores of the signed-in user: the band data
// layer's stores behind the profile requests, and the per-user hooks that
// clear them at sign-out and read them anew at sign-in (shell::UserStoreHooks).
// A later store adds its hook here.
void registerUserStores();

// The home screen's after-bind work that lives with the band screens: the
// incoming-call setting's rewrite (KVBandBoundHooks).
void installBandBoundHooks();

}  // namespace app
