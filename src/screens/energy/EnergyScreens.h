#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace screens::energy {

// Registers the missions screen and the energy history (classes and
// interface files "KVEnergyMissionViewController" and
// "KVEnergyDetailViewController") and the interface files of their rows and
// section header. Main thread; refused (the first error) when something is
// registered already.
[[nodiscard]] base::Status registerEnergyScreens();

// The missions screen and the history in their states, for the gallery.
[[nodiscard]] base::Status addEnergyGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::energy
