#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace screens::training {

// The workout's entries: the player, the rest screen, the volume page and
// the finish page (see WorkoutGallery.cpp).
[[nodiscard]] base::Status addWorkoutGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::training
