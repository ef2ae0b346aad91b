#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The day and week detail area: for now its share cards.
namespace screens::detail {

// Registers the interface files and classes "KVDayShareViewController" and
// "KVWeekShareViewController". Main thread; refused (the first error) when
// something is registered already.
[[nodiscard]] base::Status registerDetailScreens();

// The day card and the week activity and sleep cards (simplified Chinese with
// two title lines, and English), each on screen and as shared.
[[nodiscard]] base::Status addDetailGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::detail
