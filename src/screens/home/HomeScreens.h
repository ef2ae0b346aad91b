#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The home area: the timeline's cell models and fold headers, its cells and
// sleep card (the home screen and its header come with their own issues).
namespace screens::home {

// Registers the interface files of the fold header, the timeline cells and
// the sleep card. Main thread; refused (the first error) when one is
// registered already.
[[nodiscard]] base::Status registerHomeScreens();

// The timeline of the last day of the simulated week (folded and
// unfolded), a first day with its prompts, the empty sleep card and the
// interactive stage chart with a bar held.
[[nodiscard]] base::Status addHomeGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::home
