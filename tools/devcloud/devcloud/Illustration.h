#pragma once

#include <string>

namespace devcloud {

// The pictures the loopback cloud serves for discovery's banners and cards
// and for the workouts (list, detail, thumbnail and topic pictures): a
// person in a pose of exercise (running, squatting, reaching, lunging or
// stretching) standing in a landscape of sky, sun and hills, its colours and
// pose taken from `seed` (a file name). The same seed and size give the same
// PNG bytes on every run. `width` and `height` are pixels.
std::string illustration(const std::string& seed, int width, int height);

}  // namespace devcloud
