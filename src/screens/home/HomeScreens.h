#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The home area: the timeline's cell models and fold headers, its cells and
// sleep card, the goal-reached share screen (the home screen and its header
// come with their own issues).
namespace screens::home {

// Registers the interface files of the fold header, the timeline cells, the
// sleep card and the goal card, and the goal card's class. Main thread; refused (the first error) when one is
// registered already.
[[nodiscard]] base::Status registerHomeScreens();

// The timeline of the last day of the simulated week (folded and
// unfolded), a first day with its prompts, the empty sleep card, the
// interactive stage chart with a bar held, and the goal cards (built-in and
// stored comparison) as shown and as shared.
[[nodiscard]] base::Status addHomeGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::home
