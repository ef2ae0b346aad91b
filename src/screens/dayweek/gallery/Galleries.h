#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The parts of the area's gallery, each in its own file.
namespace screens::dayweek {

// The day and week pages in their states and the calendars with their rings.
[[nodiscard]] base::Status addPageGalleryEntries(ui::Gallery& gallery);
// The day and week screens of an account made 40 days ago, with and without
// the month calendar, and a week that failed.
[[nodiscard]] base::Status addScreenGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::dayweek
