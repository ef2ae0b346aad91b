/*
 * Makes the home area's views and screens available by name and supplies the ring that the
 * rotation HUD shows. Each interface file name is paired with the buildLayout function that makes
 * its view, so later loads by name, such as those for timeline cells and fold headers, depend on
 * this having run.
 */
#include "screens/home/HomeScreens.h"

#include "screens/home/KVFoldHeaderView.h"
#include "screens/home/KVRotationView.h"
#include "screens/home/KVStatusCells.h"
#include "screens/home/KVStatusGoalShareVC.h"
#include "screens/home/KVStatusGoalView.h"
#include "screens/home/KVStatusSleepCell.h"
#include "screens/home/KVStatusViewController.h"
#include "ui/Registrations.h"
#include "ui/navigation/ScreenNames.h"

namespace screens::home {

base::Status registerHomeScreens() {
  // Installed before the registrations, so it stays in place even when one of them is refused.
  KVRotationHUDRing::setMaker([]() -> std::shared_ptr<KVRotationHUDRing> {
    auto ring = KVRotationView::create();
    // The ring's height serves for both sides, which makes the frame square.
    ring->setFrame(platform::ui::Rect::make(0, 0, ring->rotationViewHeight(), ring->rotationViewHeight()));
    return ring;
  });
  return ui::Registrations()
      .nib(KVStatusGoalView::kNibName, &KVStatusGoalView::buildLayout)
      .nib(KVFoldHeaderView::kNibName, &KVFoldHeaderView::buildLayout)
      .nib(KVStatusNewCell::kIdentifier, &KVStatusNewCell::buildLayout)
      .nib(KVStatusFoldCell::kIdentifier, &KVStatusFoldCell::buildLayout)
      .nib(KVStatusFoldCellLittleScreen::kIdentifier, &KVStatusFoldCellLittleScreen::buildLayout)
      .nib(KVStatusSleepCell::kIdentifier, &KVStatusSleepCell::buildLayout)
      .nib(KVStatusGoalShareVC::kNibName, &KVStatusGoalShareVC::buildLayout)
      .controller<KVStatusGoalShareVC>(ui::screen::KVStatusGoalShareVC)
      .nib(KVStatusViewController::kStoryboardName, &KVStatusViewController::buildLayout)
      .storyboard(
          KVStatusViewController::kStoryboardName,
          [] { return std::shared_ptr<platform::ui::ViewController>(std::make_shared<KVStatusViewController>()); })
      .status();
}

}  // namespace screens::home
