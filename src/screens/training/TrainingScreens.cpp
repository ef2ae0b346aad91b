#include "screens/training/TrainingScreens.h"

#include <memory>

#include "screens/training/KVTrainingCenterHeadView.h"
#include "screens/training/KVTrainingCenterTableViewCell.h"
#include "screens/training/KVTrainingCenterViewController.h"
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
      .status();
}

}  // namespace screens::training
