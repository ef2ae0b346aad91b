#pragma once

#include <vector>

#include "ui/Gallery.h"

namespace screens::run::detail {

// The run home in its four looks and with its permission alert, the circle
// transition from the tab bar, the pause ring's three states, the countdown,
// the running screen in both modes and its finish alert, the run settings
// with the voice on and off, the sport help on both tabs.
void addRunScreenEntries(std::vector<ui::GalleryEntry>& entries);

}  // namespace screens::run::detail
