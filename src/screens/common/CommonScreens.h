#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// What several screen areas show: the photo picker (album list, grid, square
// crop), the weight curve charts and the body-index explanation pop-up.
namespace screens::common {

// Registers the photo picker's controller classes by name, so a screen of any
// area opens them through the class registry, and the interface files of the
// weight curve charts and the body-index pop-up. Main thread; refused (the first
// error) when something is registered already.
[[nodiscard]] base::Status registerCommonScreens();

// The photo picker's album list and grid and the square crop, over the fixture
// photos.
[[nodiscard]] base::Status addCommonGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::common
