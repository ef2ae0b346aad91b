#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace screens::profile {

// The Me page and the screens it opens, on the demo user's world.
[[nodiscard]] base::Status addMeGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::profile
