/*
 * Ties names to the code that makes the shared screens: controller classes under their class
 * names, and view layouts under the nib names the views themselves declare.
 */
#include "screens/common/CommonScreens.h"

#include "screens/common/KVBodyFatScaleDashedView.h"
#include "screens/common/KVBodyFatScaleWeightChartView.h"
#include "screens/common/KVChartSegmentView.h"
#include "screens/common/KVChosePhotoViewController.h"
#include "screens/common/KVPhotoLibraryViewController.h"
#include "screens/common/KVScaleTipPopView.h"
#include "ui/Registrations.h"

namespace screens::common {

// The chain ends in one status for all the registrations, so the caller learns of a name already
// taken only by checking it.
base::Status registerCommonScreens() {
  return ui::Registrations()
      .controller<KVPhotoLibraryViewController>("KVPhotoLibraryViewController")
      .controller<KVChosePhotoViewController>("KVChosePhotoViewController")
      .nib(KVBodyFatScaleDashedView::kNibName, &KVBodyFatScaleDashedView::buildLayout)
      .nib(KVBodyFatScaleWeightChartView::kNibName, &KVBodyFatScaleWeightChartView::buildLayout)
      .nib(KVChartSegmentView::kNibName, &KVChartSegmentView::buildLayout)
      .nib(KVScaleTipPopView::kNibName, &KVScaleTipPopView::buildLayout)
      .status();
}

}  // namespace screens::common
