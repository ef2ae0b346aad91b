#include "screens/home/HomeScreens.h"

#include "screens/home/KVFoldHeaderView.h"
#include "screens/home/KVStatusCells.h"
#include "screens/home/KVStatusGoalShareVC.h"
#include "screens/home/KVStatusSleepCell.h"
#include "ui/Registrations.h"

namespace screens::home {

base::Status registerHomeScreens() {
  return ui::Registrations()
      .nib(KVFoldHeaderView::kNibName, &KVFoldHeaderView::buildLayout)
      .nib(KVStatusNewCell::kIdentifier, &KVStatusNewCell::buildLayout)
      .nib(KVStatusFoldCell::kIdentifier, &KVStatusFoldCell::buildLayout)
      .nib(KVStatusFoldCellLittleScreen::kIdentifier, &KVStatusFoldCellLittleScreen::buildLayout)
      .nib(KVStatusSleepCell::kIdentifier, &KVStatusSleepCell::buildLayout)
      .nib(KVStatusGoalShareVC::kNibName, &KVStatusGoalShareVC::buildLayout)
      .controller<KVStatusGoalShareVC>("KVStatusGoalShareVC")
      .status();
}

}  // namespace screens::home
