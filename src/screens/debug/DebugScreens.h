#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace screens::debug {

// Registers the storyboard "AppDebug", the laboratory list's layout and the
// controller classes the laboratory makes by name. Main thread; refused
// (the first error) when something is registered already.
[[nodiscard]] base::Status registerDebugScreens();

// The laboratory list, the API environment screen and the raw-sensor test
// screen, for the gallery.
[[nodiscard]] base::Status addDebugGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::debug
