/*
 * Ties the area's layout names to the functions that build them, and its controller names to their
 * classes, in one chain of calls on a temporary Registrations object. Views and controllers can
 * then be reached by name: WeightNoticeView::loadLayout, for one, looks its layout up in the nib
 * registry and returns false when the name is unknown there. The registration therefore has to run
 * before the first of these screens or notices is loaded.
 */
#include "screens/weight/WeightScreens.h"

#include "screens/weight/AgeNoticeView.h"
#include "screens/weight/KVDeleteScaleViewController.h"
#include "screens/weight/KVFamilyNickNameViewController.h"
#include "screens/weight/KVFamilyProfileViewController.h"
#include "screens/weight/KVFamilyTableCell.h"
#include "screens/weight/KVFamilyViewController.h"
#include "screens/weight/KVScaleCell.h"
#include "screens/weight/KVScaleViewController.h"
#include "screens/weight/KVScaleWeightKidPopView.h"
#include "screens/weight/KVScaleWeightOldPersonPrompteView.h"
#include "screens/weight/KVScaleWeightOnlyPromptView.h"
#include "screens/weight/KVScaleWeightSelectMember.h"
#include "screens/weight/KVScaleWeightSelectMemberCell.h"
#include "screens/weight/KVScaleWeightUnstabilizedView.h"
#include "screens/weight/KVSearchScaleViewController.h"
#include "screens/weight/KVSelectWeightPopView.h"
#include "screens/weight/KVWeightCollectionViewCell.h"
#include "screens/weight/KVWeightHistoryCell.h"
#include "screens/weight/KVWeightHistoryViewController.h"
#include "screens/weight/KVWeightMeasurePopView.h"
#include "screens/weight/KVWeightTableViewCell.h"
#include "screens/weight/KVWeightViewController.h"
#include "ui/Registrations.h"
#include "ui/navigation/ScreenNames.h"

namespace screens::weight {

// The result is the status gathered over the whole chain, and the caller must look at it because
// the declaration is marked nodiscard. A second call meets names that are taken already and so
// reports an error.
base::Status registerWeightScreens() {
  // The layout entries pass the address of a builder, not a finished view. Names and builders need
  // not pair one to one: the kid and old-person notices share AgeNoticeView::buildLayout under two
  // names, while KVWeightMeasurePopView registers two layouts, one of them for its button. Having
  // a layout here doesn't imply a controller entry: KVFamilyNickNameViewController and
  // KVDeleteScaleViewController have only the former. A new screen that is to be created by its
  // class name needs both.
  return ui::Registrations()
      .nib(KVWeightCollectionViewCell::kNibName, &KVWeightCollectionViewCell::buildLayout)
      .nib(KVWeightTableViewCell::kNibName, &KVWeightTableViewCell::buildLayout)
      .nib(KVWeightHistoryCell::kNibName, &KVWeightHistoryCell::buildLayout)
      .nib(KVWeightHistoryViewController::kNibName, &KVWeightHistoryViewController::buildLayout)
      .nib(KVWeightMeasurePopView::kNibName, &KVWeightMeasurePopView::buildLayout)
      .nib(KVWeightMeasurePopView::kButtonNibName, &KVWeightMeasurePopView::buildButtonLayout)
      .nib(KVScaleWeightUnstabilizedView::kNibName, &KVScaleWeightUnstabilizedView::buildLayout)
      .nib(KVScaleWeightOnlyPromptView::kNibName, &KVScaleWeightOnlyPromptView::buildLayout)
      .nib(KVScaleWeightKidPopView::kNibName, &AgeNoticeView::buildLayout)
      .nib(KVScaleWeightOldPersonPrompteView::kNibName, &AgeNoticeView::buildLayout)
      .nib(KVScaleWeightSelectMember::kNibName, &KVScaleWeightSelectMember::buildLayout)
      .nib(KVScaleWeightSelectMemberCell::kNibName, &KVScaleWeightSelectMemberCell::buildLayout)
      .nib(KVSelectWeightPopView::kNibName, &KVSelectWeightPopView::buildLayout)
      .nib(KVFamilyTableCell::kNibName, &KVFamilyTableCell::buildLayout)
      .nib(KVFamilyViewController::kNibName, &KVFamilyViewController::buildLayout)
      .nib(KVWeightViewController::kNibName, &KVWeightViewController::buildLayout)
      .nib(KVFamilyProfileViewController::kNibName, &KVFamilyProfileViewController::buildLayout)
      .nib(KVFamilyNickNameViewController::kNibName, &KVFamilyNickNameViewController::buildLayout)
      .nib(KVSearchScaleViewController::kNibName, &KVSearchScaleViewController::buildLayout)
      .nib(KVScaleViewController::kNibName, &KVScaleViewController::buildLayout)
      .nib(KVScaleCell::kNibName, &KVScaleCell::buildLayout)
      .nib(KVDeleteScaleViewController::kNibName, &KVDeleteScaleViewController::buildLayout)
      .controller<KVWeightHistoryViewController>("KVWeightHistoryViewController")
      .controller<KVWeightViewController>(ui::screen::KVWeightViewController)
      .controller<KVFamilyViewController>("KVFamilyViewController")
      .controller<KVFamilyProfileViewController>(ui::screen::KVFamilyProfileViewController)
      .controller<KVSearchScaleViewController>(ui::screen::KVSearchScaleViewController)
      .controller<KVScaleViewController>(ui::screen::KVScaleViewController)
      .status();
}

}  // namespace screens::weight
