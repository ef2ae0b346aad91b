#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace screens::home::gallery {

// The home screen on the development world's week: today at rest, with the
// energy bar in simplified Chinese, the header at two segments and past the
// last breakpoint, a synchronisation part-way and the three toasts.
[[nodiscard]] base::Status addStatusGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::home::gallery
