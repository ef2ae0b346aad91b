#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace screens::devices::gallery {

// The connection banner in types 1000 to 1007 (English and Chinese), the
// reminder hub with no band, connecting and connected, and the Bluetooth
// ignore hint in types 0 and 1 in both languages.
[[nodiscard]] base::Status addReminderGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::devices::gallery
