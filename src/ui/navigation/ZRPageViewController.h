#pragma once

#include <memory>

#include "platform/ui/PageViewController.h"

// The page view controller of the content container, opened up so that its
// scroll view's bouncing can be switched.
class ZRPageViewController : public platform::ui::PageViewController {
 public:
  UI_CONTROLLER_CLASS(ZRPageViewController, platform::ui::PageViewController)
  using platform::ui::PageViewController::PageViewController;

  // Every direct subview of the view that is a scroll view, found when the
  // view loads (the last one stays).
  std::shared_ptr<platform::ui::ScrollView> scrollView() const { return scrollView_.lock(); }
  void setBounces(bool bounces);

  void viewDidLoad() override;

 private:
  std::weak_ptr<platform::ui::ScrollView> scrollView_;
};
