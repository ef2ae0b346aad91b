#pragma once

#include <vector>

#include "ui/Gallery.h"

namespace screens::weight::gallery {

// The scale's search, device page and removal, and the member editor with
// its photo sheet, on the data world.
std::vector<ui::GalleryEntry> scaleGalleryEntries();

}  // namespace screens::weight::gallery
