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
#include "ui/Registrations.h"

namespace screens::training {

base::Status registerTrainingScreens() {
  return ui::Registrations()
      .nib(KVTrainingCenterTableViewCell::kNibName, &KVTrainingCenterTableViewCell::buildLayout)
      .nib(KVTrainingCenterHeadView::kNibName, &KVTrainingCenterHeadView::buildLayout)
      .nib(KVTrainingCenterViewController::kStoryboardName, &KVTrainingCenterViewController::buildLayout)
      .storyboard(KVTrainingCenterViewController::kStoryboardName,
                  [] {
                    return std::static_pointer_cast<platform::ui::ViewController>(
                        std::make_shared<KVTrainingCenterViewController>());
                  })
      .nib(KVTrainingDetailController::kNibName, &KVTrainingDetailController::buildLayout)
      .nib(KVTrainingDetailHeaderView::kNibName, &KVTrainingDetailHeaderView::buildLayout)
      .nib(KVTrainingDetailTableViewCell::kNibName, &KVTrainingDetailTableViewCell::buildLayout)
      .controller<KVTrainingDetailController>(KVTrainingDetailScreen::kClassName)
      .nib(KVTrainingMovementDetailsController::kNibName, &KVTrainingMovementDetailsController::buildLayout)
      .controller<KVTrainingMovementDetailsController>(KVTrainingMovementScreen::kClassName)
      .nib(KVTotalTrainingViewController::kNibName, &KVTotalTrainingViewController::buildLayout)
      .nib(KVTotalTrainingCell::kNibName, &KVTotalTrainingCell::buildLayout)
      .nib(KVChooseListCell::kNibName, &KVChooseListCell::buildLayout)
      .controller<KVTotalTrainingViewController>(kTotalTrainingClassName)
      .nib(KVHotTopicsViewController::kNibName, &KVHotTopicsViewController::buildLayout)
      .controller<KVHotTopicsViewController>(KVHotTopicsScreen::kClassName)
      .nib(KVMyTrainingController::kNibName, &KVMyTrainingController::buildLayout)
      .nib(KVMyTrainingCell::kNibName, &KVMyTrainingCell::buildLayout)
      .controller<KVMyTrainingController>(KVMyTrainingScreen::kClassName)
      .status();
}

}  // namespace screens::training
