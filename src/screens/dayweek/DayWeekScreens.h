#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The day and week detail area: its pages, cards and rows, the calendars'
// day cells and goal rings, and the share cards.
namespace screens::dayweek {

// Registers the interface files of the day and week screens, the day page
// and its three cards, the week page and its rows, and of the share cards,
// and the classes "KVDayDetailVC", "KVWeekDetailVC",
// "KVDayShareViewController" and "KVWeekShareViewController". Main thread;
// refused (the first error) when something is registered already.
[[nodiscard]] base::Status registerDayWeekScreens();

// The day and week screens of an account made 40 days ago (week strip and
// month, a failed week); the day page on each card and without data, the week page in its states,
// the calendars with their rings; the day card and the week activity and
// sleep cards (simplified Chinese with two title lines, and English), each on
// screen and as shared.
[[nodiscard]] base::Status addDayWeekGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::dayweek
