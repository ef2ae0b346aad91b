#pragma once

#include <vector>

#include "activity/ActivityTimelineItems.h"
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

// The last day of the simulated week, latest first, as the builder orders it:
// the night, the goals reached, a phone run, a mission, two walks in a row, a
// band run, a walk and the greeting.
std::vector<ActivityTimelineItem> weekEndTimeline();

}  // namespace screens::home
