/*
 * Enters guided training's cells, header and controllers in the interface registries, so that they
 * can be made by name. A layout is registered as a function that builds it, and a controller as a
 * class under its screen name; the training centre is the exception and gets a storyboard. The
 * gallery's entries make their screens through these names, so this has to run before one of them
 * is opened.
 */
#include "screens/training/TrainingScreens.h"

#include <memory>

#include "screens/training/KVChooseListCell.h"
#include "screens/training/KVHotTopicsViewController.h"
#include "screens/training/KVMyTrainingCell.h"
#include "screens/training/KVMyTrainingController.h"
#include "screens/training/KVTotalTrainingCell.h"
#include "screens/training/KVTotalTrainingViewController.h"
#include "screens/training/KVTrainingCenterHeadView.h"
#include "screens/training/KVTrainingCenterTableViewCell.h"
#include "screens/training/KVTrainingCenterViewController.h"
#include "screens/training/KVTrainingDetailController.h"
#include "screens/training/KVTrainingDetailHeaderView.h"
#include "screens/training/KVTrainingDetailTableViewCell.h"
#include "screens/training/KVTrainingMovementDetailsController.h"
#include "screens/training/KVTrainingPlayController.h"
#include "screens/training/KVTrainingRestController.h"
#include "screens/training/KVTrainingShareController.h"
#include "screens/training/KVTrainingVolumeController.h"
#include "ui/Registrations.h"
#include "ui/navigation/ScreenNames.h"

namespace screens::training {

// A screen takes two registrations, its layout and its controller, and a new one needs both; cells
// and header views have a layout alone. Most controllers go under a `ui::screen` name, while rest,
// volume and share use their own `kNibName` for both steps.
base::Status registerTrainingScreens() {
  // One chain, so the returned status covers the whole set and a caller has a single result to
  // check.
  return ui::Registrations()
      .nib(KVTrainingCenterTableViewCell::kNibName, &KVTrainingCenterTableViewCell::buildLayout)
      .nib(KVTrainingCenterHeadView::kNibName, &KVTrainingCenterHeadView::buildLayout)
      .nib(KVTrainingCenterViewController::kStoryboardName, &KVTrainingCenterViewController::buildLayout)
      .storyboard(KVTrainingCenterViewController::kStoryboardName,
                  [] {
                    // The centre's one name serves both its layout and its storyboard. The cast
                    // makes the closure return a pointer to the base controller; without it the
                    // deduced type would be a pointer to the centre's own class.
                    return std::static_pointer_cast<platform::ui::ViewController>(
                        std::make_shared<KVTrainingCenterViewController>());
                  })
      .nib(KVTrainingDetailController::kNibName, &KVTrainingDetailController::buildLayout)
      .nib(KVTrainingDetailHeaderView::kNibName, &KVTrainingDetailHeaderView::buildLayout)
      .nib(KVTrainingDetailTableViewCell::kNibName, &KVTrainingDetailTableViewCell::buildLayout)
      .controller<KVTrainingDetailController>(ui::screen::KVTrainingDetailController)
      .nib(KVTrainingMovementDetailsController::kNibName, &KVTrainingMovementDetailsController::buildLayout)
      .controller<KVTrainingMovementDetailsController>(ui::screen::KVTrainingMovementDetailsController)
      .nib(KVTotalTrainingViewController::kNibName, &KVTotalTrainingViewController::buildLayout)
      .nib(KVTotalTrainingCell::kNibName, &KVTotalTrainingCell::buildLayout)
      .nib(KVChooseListCell::kNibName, &KVChooseListCell::buildLayout)
      .controller<KVTotalTrainingViewController>(ui::screen::KVTotalTrainingViewController)
      .nib(KVHotTopicsViewController::kNibName, &KVHotTopicsViewController::buildLayout)
      .controller<KVHotTopicsViewController>(ui::screen::KVHotTopicsViewController)
      .nib(KVMyTrainingController::kNibName, &KVMyTrainingController::buildLayout)
      .nib(KVMyTrainingCell::kNibName, &KVMyTrainingCell::buildLayout)
      .controller<KVMyTrainingController>(ui::screen::KVMyTrainingController)
      .nib(KVTrainingPlayController::kNibName, &KVTrainingPlayController::buildLayout)
      .controller<KVTrainingPlayController>(ui::screen::KVTrainingPlayController)
      .nib(KVTrainingRestController::kNibName, &KVTrainingRestController::buildLayout)
      .controller<KVTrainingRestController>(KVTrainingRestController::kNibName)
      .nib(KVTrainingVolumeController::kNibName, &KVTrainingVolumeController::buildLayout)
      .controller<KVTrainingVolumeController>(KVTrainingVolumeController::kNibName)
      .nib(KVTrainingShareController::kNibName, &KVTrainingShareController::buildLayout)
      .controller<KVTrainingShareController>(KVTrainingShareController::kNibName)
      .status();
}

}  // namespace screens::training
