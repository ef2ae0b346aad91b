#include "screens/home/HomeScreens.h"

#include "screens/home/KVRotationView.h"
#include "screens/home/KVStatusGoalView.h"
#include "ui/Registrations.h"

namespace screens::home {

base::Status registerHomeScreens() {
  KVRotationHUDRing::setMaker([]() -> std::shared_ptr<KVRotationHUDRing> {
    auto ring = KVRotationView::create();
    ring->setFrame(platform::ui::Rect::make(0, 0, ring->rotationViewHeight(), ring->rotationViewHeight()));
    return ring;
  });
  return ui::Registrations().nib(KVStatusGoalView::kNibName, &KVStatusGoalView::buildLayout).status();
}

}  // namespace screens::home
