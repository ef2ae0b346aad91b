#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The parts of the area's gallery, each in its own file.
namespace screens::detail {

// The day and week pages in their states and the calendars with their rings.
[[nodiscard]] base::Status addPageGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::detail
