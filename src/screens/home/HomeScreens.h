#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The home area: the header's pull-to-sync ring with its check mark, the big
// progress circle, the goal pages and the background pictures chosen by the
// server; the timeline's cell models and fold headers, its cells and sleep card;
// the goal-reached share screen.
namespace screens::home {

// Registers the home screen (the storyboard and interface file
// "KVStatusViewController"), the interface files "KVStatusGoalView", the fold
// header's, the timeline cells' and the sleep card's, and makes the rotation
// HUD use the pull-to-sync ring (KVRotationHUDRing::setMaker). Main thread;
// refused (the first error) when something is registered already.
[[nodiscard]] base::Status registerHomeScreens();

// The ring at four pulls, spinning, at a percentage and in its check mark;
// the circle at six progresses and with its wave; the goal pages around the
// font boundaries; the timelines, the empty sleep card and the held stage chart;
// the goal cards (built-in and stored comparison) as shown and as shared.
[[nodiscard]] base::Status addHomeGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::home
