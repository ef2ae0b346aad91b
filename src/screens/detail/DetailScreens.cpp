/*
 * Registers the layouts of the day and week cells and pages, then the controller classes that can
 * be made by name, in one chain that ends in a single status. Cell layouts go under the cell's
 * kIdentifier and page layouts under the controller's kNibName, so code that looks one up must use
 * the same constant.
 */
#include "screens/detail/DetailScreens.h"

#include "screens/detail/KVDayDetailCollectionCell.h"
#include "screens/detail/KVDayDetailSleepCell.h"
#include "screens/detail/KVDayDetailStepCell.h"
#include "screens/detail/KVDayDetailVC.h"
#include "screens/detail/KVDayShareViewController.h"
#include "screens/detail/KVWeekDetailCollectionCell.h"
#include "screens/detail/KVWeekDetailVC.h"
#include "screens/detail/KVWeekShareViewController.h"
#include "ui/Registrations.h"

namespace screens::detail {

base::Status registerDetailScreens() {
  // A controller made by name needs its own controller line besides the layout's nib line. The two
  // share controllers are registered under literal names, so changing their kNibName moves the
  // layout's name but not the class's.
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
      .controller<KVDayDetailVC>(KVDayDetailVC::kNibName)
      .controller<KVWeekDetailVC>(KVWeekDetailVC::kNibName)
      .controller<KVDayShareViewController>("KVDayShareViewController")
      .controller<KVWeekShareViewController>("KVWeekShareViewController")
      .status();
}

}  // namespace screens::detail
