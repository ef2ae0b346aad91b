#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace screens::profile {

// The profile form with a photo just picked for the avatar.
[[nodiscard]] base::Status addAvatarGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::profile
