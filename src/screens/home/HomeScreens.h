#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The home screen's parts: the header's pull-to-sync ring with its check
// mark, the big progress circle, the goal pages and the background pictures
// chosen by the server.
namespace screens::home {

// Registers the interface file "KVStatusGoalView" and makes the rotation HUD
// use the pull-to-sync ring (KVRotationHUDRing::setMaker). Main thread;
// refused (the first error) when something is registered already.
[[nodiscard]] base::Status registerHomeScreens();

// The ring at four pulls, spinning, at a percentage and in its check mark;
// the circle at six progresses and with its wave; the goal pages around the
// font boundaries.
[[nodiscard]] base::Status addHomeGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::home
