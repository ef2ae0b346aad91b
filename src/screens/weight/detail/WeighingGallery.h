#pragma once

#include <vector>

#include "ui/Gallery.h"

namespace screens::weight::detail {

// The weighing's gallery entries: the measuring pop-up, the notices, the
// member picker, the family list and the weight screen.
std::vector<ui::GalleryEntry> weighingGalleryEntries();

}  // namespace screens::weight::detail
