/*
 * Creates five pop-ups together and shows one of them according to a number. The shared accessor
 * hands out the manager, whose constructor fills every pointer the switch uses, so
 * showPopViewWithType needs no null checks.
 */
#include "screens/weight/KVScalePopViewManager.h"

#include "base/SharedInstance.h"
#include "platform/ui/Screen.h"
#include "screens/common/KVScaleTipPopView.h"
#include "screens/weight/KVScaleWeightKidPopView.h"
#include "screens/weight/KVScaleWeightOldPersonPrompteView.h"
#include "screens/weight/KVScaleWeightOnlyPromptView.h"
#include "screens/weight/KVScaleWeightUnstabilizedView.h"

namespace {

base::SharedInstance<KVScalePopViewManager>& shared() {
  // A function-local static is initialised on the first call, and the pointer is never deleted.
  static auto* slot = new base::SharedInstance<KVScalePopViewManager>();
  return *slot;
}

}  // namespace

std::shared_ptr<KVScalePopViewManager> KVScalePopViewManager::defaultManager() { return shared().get(); }

KVScalePopViewManager::KVScalePopViewManager() {
  // The bounds are read once here, so the pop-ups get the screen size of the moment the manager is
  // made.
  const platform::ui::Rect bounds = platform::ui::Screen::main().bounds();
  tipPopView_ = KVScaleTipPopView::initWithFrame(bounds);
  kidPopView_ = KVScaleWeightKidPopView::initWithFrame(bounds);
  oldPersonPopView_ = KVScaleWeightOldPersonPrompteView::initWithFrame(bounds);
  weightOnlyPopView_ = KVScaleWeightOnlyPromptView::initWithFrame(bounds);
  unstabilizedPopView_ = KVScaleWeightUnstabilizedView::initWithFrame(bounds);
}

void KVScalePopViewManager::showPopViewWithType(int64_t type) {
  switch (type) {
    case kTipPopView:
      return tipPopView_->showScaleSegmentPopView();
    case kKidPopView:
      return kidPopView_->showWeightKidView();
    case kOldPersonPopView:
      return oldPersonPopView_->showWeightOldView();
    case kWeightOnlyPopView:
      return weightOnlyPopView_->showWeightOnlyView();
    case kUnstabilizedPopView:
      return unstabilizedPopView_->showWeightUnstabilizedView();
    // The numbers are not contiguous: 4, 5 and 6 end here like any unknown value.
    default:
      return;
  }
}
