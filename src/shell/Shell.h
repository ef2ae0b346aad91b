#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace shell {

// The launch screen's class ("KVSplashViewController"), made by name by the
// application delegate, and the animated splash's class and interface file
// ("KVSplashCustomViewController"), which no launch step shows.
[[nodiscard]] base::Status registerShellScreens();

// The account flows' alerts for the gallery: the login conflict (tag 1001)
// at a fixed time, and the failed re-login (tag 2000).
[[nodiscard]] base::Status addShellGalleryEntries(ui::Gallery& gallery);

}  // namespace shell
