#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace activity {

// The day and week charts, each on data of its own: the day histogram with a
// night from 22:00 and without sleep, a tapped step-and-sleep group, the step
// and calorie curves of a full day and of a running morning with a held hour,
// the week's steps with the crown and its sleep with a tapped bar, and a tip
// card over grid lines.
[[nodiscard]] base::Status addActivityGalleryEntries(ui::Gallery& gallery);

}  // namespace activity
