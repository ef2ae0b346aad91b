/*
 * Hosts two help pages under a head view and keeps the two in step. Tab taps in the head arrive
 * here as delegate calls that move the content, while the first appearance positions both from the
 * requested type.
 */
#include "screens/run/KVSportHelpContentViewController.h"

#include "discovery/KVHelpViewController.h"
#include "platform/ui/NavigationController.h"
#include "screens/run/KVSportHeartRateHelpViewController.h"
#include "ui/navigation/OwnTitleBar.h"

KVSportHelpContentViewController::KVSportHelpContentViewController() {
  auto stride = std::make_shared<KVHelpViewController>();
  stride->setViewType(1);
  // The order must match the head's tabs, which report 0 for the first page and 1 for the second.
  viewControllers = {stride, std::make_shared<KVSportHeartRateHelpViewController>()};
  scrollEnable = false;
  bounces = false;
  containerEdgeInset = {KVSportHelpHeadView::kHeight, 0, 0, 0};
}

void KVSportHelpContentViewController::viewDidLoad() {
  ZRContentViewController::viewDidLoad();
  headView = KVSportHelpHeadView::sportHelpHeadView();
  if (!headView) return;
  headView->delegate = selfAs<KVSportHelpContentViewController>();
  view()->addSubview(headView);
}

void KVSportHelpContentViewController::viewWillAppear(bool animated) {
  ZRContentViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this);
  // The flag is set only once the view has fully appeared; after that the chosen page is left
  // alone.
  if (appeared_) return;
  const size_t index = type == 0 ? 0 : 1;
  switchToIndexAnimated(index, false);
  if (headView) headView->switchToIndexAnimated(index, false);
}

void KVSportHelpContentViewController::viewDidAppear(bool animated) {
  ZRContentViewController::viewDidAppear(animated);
  appeared_ = true;
}

void KVSportHelpContentViewController::kvsportHelpHeadViewDidSelectedIndex(size_t index) {
  // Moves the content only, since the head has already switched itself before calling.
  switchToIndexAnimated(index, false);
}

void KVSportHelpContentViewController::kvsportHelpHeadViewDidSelectedBack() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
