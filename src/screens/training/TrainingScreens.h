#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// Guided training's screens: the training centre with its cells and section
// headers, the lists, the detail and movement pages, and the workout with its
// player, rest screen, volume page and finish page.
namespace screens::training {

// Registers the screens' classes and interface files and the storyboard
// "KVTrainingCenterViewController". Main thread; refused (the
// first error) when something is registered already.
[[nodiscard]] base::Status registerTrainingScreens();

// On the data world, each over a seeded training cache: the centre of a new
// user, of an existing user with five trainings and with empty lists; the
// BMI pop-up; each cell type and the empty cells; the lists, the detail and
// the movement pages; the workout player, the rest screen, the volume page
// and the finish page.
[[nodiscard]] base::Status addTrainingGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::training
