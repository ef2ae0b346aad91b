#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace screens::home {

// The timeline of the last day of the simulated week (folded and unfolded), a
// first day with its prompts, the empty sleep card and the interactive stage
// chart with a bar held, and the goal cards (built-in and stored comparison)
// as shown and as shared.
[[nodiscard]] base::Status addTimelineGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::home
