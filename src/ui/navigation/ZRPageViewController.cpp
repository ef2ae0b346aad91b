/*
 * Picks the scroll view out of the pager's direct subviews after the base class has loaded, and
 * holds it weakly, so setBounces does nothing once it is gone.
 */
#include "ui/navigation/ZRPageViewController.h"

void ZRPageViewController::viewDidLoad() {
  PageViewController::viewDidLoad();
  for (const auto& sub : view()->subviews()) {
    if (sub->isKindOfClass("ScrollView")) scrollView_ = std::static_pointer_cast<platform::ui::ScrollView>(sub);
  }
}

void ZRPageViewController::setBounces(bool bounces) {
  if (auto scroll = scrollView_.lock()) scroll->setBounces(bounces);
}
