/*
 * Connects the names of the day and week area with the code behind them, in one chain whose status
 * is returned at the end. Cells and screens register a layout builder under their identifier or
 * nib name, and the four view controllers also register their class.
 */
#include "screens/dayweek/DayWeekScreens.h"

#include "screens/dayweek/KVDayDetailCollectionCell.h"
#include "screens/dayweek/KVDayDetailSleepCell.h"
#include "screens/dayweek/KVDayDetailStepCell.h"
#include "screens/dayweek/KVDayDetailVC.h"
#include "screens/dayweek/KVDayShareViewController.h"
#include "screens/dayweek/KVWeekDetailCollectionCell.h"
#include "screens/dayweek/KVWeekDetailVC.h"
#include "screens/dayweek/KVWeekShareViewController.h"
#include "ui/Registrations.h"
#include "ui/navigation/ScreenNames.h"

namespace screens::dayweek {

// A new cell needs one nib line, a new screen a nib line and a controller line. Identifier and
// builder in a line must come from the same class, or one cell would get the layout of another.
// The names given to controller are separate keys: only the week page uses its nib name for both.
base::Status registerDayWeekScreens() {
  return ui::Registrations()
      .nib(KVDayDetailCollectionCell::kIdentifier, &KVDayDetailCollectionCell::buildLayout)
      .nib(KVDayDetailCousumeCell::kIdentifier, &KVDayDetailCousumeCell::buildLayout)
      .nib(KVDayDetailStepCell::kIdentifier, &KVDayDetailStepCell::buildLayout)
      .nib(KVDayDetailSleepCell::kIdentifier, &KVDayDetailSleepCell::buildLayout)
      .nib(KVWeekDetailCollectionCell::kIdentifier, &KVWeekDetailCollectionCell::buildLayout)
      .nib(KVWeekDetailTabCell::kIdentifier, &KVWeekDetailTabCell::buildLayout)
      .nib(KVDayDetailVC::kNibName, &KVDayDetailVC::buildLayout)
      .nib(KVWeekDetailVC::kNibName, &KVWeekDetailVC::buildLayout)
      .nib(KVDayShareViewController::kNibName, &KVDayShareViewController::buildLayout)
      .nib(KVWeekShareViewController::kNibName, &KVWeekShareViewController::buildLayout)
      .controller<KVDayDetailVC>(ui::screen::KVDayDetailVC)
      .controller<KVWeekDetailVC>(KVWeekDetailVC::kNibName)
      .controller<KVDayShareViewController>("KVDayShareViewController")
      .controller<KVWeekShareViewController>("KVWeekShareViewController")
      .status();
}

}  // namespace screens::dayweek
