#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace screens::devices::gallery {

// The alarm list connected (once, workdays, other days), not connected, in
// editing mode and empty; the add and edit screen; the day picker for a
// Sunday-first and a Monday-first locale with Sunday and Saturday checked;
// the tips page; the call reminder on, off and with the picker open; the
// recovery prompt; both older reminder lists.
[[nodiscard]] base::Status addReminderScreensGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::devices::gallery
