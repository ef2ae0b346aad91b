#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace screens::devices::gallery {

// The band settings in each of its states; the unbind screen with each
// alert; my devices by binding status and banner; the add-device page in
// both view types, the introduction page and the watch guide.
[[nodiscard]] base::Status addDevicePagesGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::devices::gallery
