#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace shell {

// The account flows' alerts for the gallery: the login conflict (tag 1001)
// at a fixed time, and the failed re-login (tag 2000).
[[nodiscard]] base::Status addShellGalleryEntries(ui::Gallery& gallery);

}  // namespace shell
