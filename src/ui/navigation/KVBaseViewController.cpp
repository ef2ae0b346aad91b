/*
 * Gives screens their swipe and orientation defaults at load and a status bar hook at each
 * appearance.
 */
#include "ui/navigation/KVBaseViewController.h"

void KVBaseViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // These assignments overwrite anything set before loading, so a subclass sets its own values
  // after calling this method.
  isAllowLeftSwipe_ = true;
  autorotate_ = false;
  interfaceOrientation_ = InterfaceOrientation::portrait;
  interfaceOrientationMask_ = platform::ui::kInterfaceOrientationMaskPortrait;
}

void KVBaseViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  publicChangeStatusBar();
}
