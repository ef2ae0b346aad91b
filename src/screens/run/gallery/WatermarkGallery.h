#pragma once

#include <vector>

#include "ui/Gallery.h"

namespace screens::run::gallery {

// The run photo on the development world's recorded run and a fixture
// photo: the four watermark styles white and inverted (style 2 with a place,
// a long one and none), the editor with four and with three styles and with
// a watermark held mid-drag, the camera with the flash off and on, the front
// camera and its refusal alert, and the share screen in region China and,
// with the apps missing, elsewhere.
void addWatermarkEntries(std::vector<ui::GalleryEntry>& entries);

}  // namespace screens::run::gallery
