#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace screens::discovery {

// Registers the discovery tab's screen (class and interface file
// "KVDiscoveryViewController") and the interface files of the campaign list
// ("KVDiscoveryActivityViewController"), the carousel, the card strip and
// its card, the entry row, the campaign card, the ended campaigns' header
// and the unused discovery table. Main thread; refused (the first error)
// when something is registered already.
[[nodiscard]] base::Status registerDiscoveryScreens();

// The discovery screen, its carousel and the campaign list in their states,
// for the gallery.
[[nodiscard]] base::Status addDiscoveryGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::discovery
