#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// Guided training's screens: the training centre with its cells and section
// headers, and the workout player's items.
namespace screens::training {

// Registers the interface files of the centre's cell and header and the
// storyboard "KVTrainingCenterViewController". Main thread; refused (the
// first error) when something is registered already.
[[nodiscard]] base::Status registerTrainingScreens();

// On the data world, each over a seeded training cache: the centre of a new
// user, of an existing user with five trainings and with empty lists; the
// BMI pop-up; each cell type and the empty cells.
[[nodiscard]] base::Status addTrainingGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::training
