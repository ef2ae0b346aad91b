#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace screens::profile {

// The e-mail account screens in their states.
[[nodiscard]] base::Status addEmailGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::profile
