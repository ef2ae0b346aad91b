#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace energy {

// Registers the interface files "TLEnergyConvertView" and
// "KVEnergyConvertionTestsViewController" and the laboratory's class
// "KVEnergyConvertionTestsViewController". Main thread; refused (the first
// error) when something is registered already.
[[nodiscard]] base::Status registerEnergyViews();

// The exchange overlay along its timeline, the energy bar at 0, 35 and 70,
// and the laboratory's conversion test after a conversion.
[[nodiscard]] base::Status addEnergyViewsGalleryEntries(ui::Gallery& gallery);

}  // namespace energy
