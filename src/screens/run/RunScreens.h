#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The run screens' parts built so far: the map track drawing, the track
// pictures, and the camera and media they rest on. The area registers no
// screen yet; its first screen brings registerRunScreens().
namespace screens::run {

// On the development world's recorded run: the route drawn live on a map
// (mid-run and finished), its white and black track pictures, a still from
// each camera and the first frame of the bundle's demonstration movie.
[[nodiscard]] base::Status addRunGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::run
