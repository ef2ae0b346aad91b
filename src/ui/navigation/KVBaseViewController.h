#pragma once

#include "platform/ui/ViewController.h"

// The base of most screens: whether the navigation controller's swipe-back
// may start while it is on top, and which orientations it allows. The four
// properties read zero (no, unknown, no orientations) until the view loads,
// when they take their defaults: swipe-back allowed, no autorotation,
// portrait preferred, portrait only. It prefers the status bar hidden.
class KVBaseViewController : public platform::ui::ViewController {
 public:
  UI_CONTROLLER_CLASS(KVBaseViewController, platform::ui::ViewController)
  using InterfaceOrientation = platform::ui::InterfaceOrientation;
  using platform::ui::ViewController::ViewController;

  bool isAllowLeftSwipe() const { return isAllowLeftSwipe_; }
  void setAllowLeftSwipe(bool allow) { isAllowLeftSwipe_ = allow; }
  void setIsAllowLeftSwipe(bool allow) { isAllowLeftSwipe_ = allow; }
  // What KVNavigationController asks before its swipe-back begins.
  bool allowNavigationLeftSwipe() const { return isAllowLeftSwipe_; }

  bool autorotate() const { return autorotate_; }
  void setShouldAutorotate(bool autorotate) { autorotate_ = autorotate; }
  void setAutorotate(bool autorotate) { autorotate_ = autorotate; }
  InterfaceOrientation interfaceOrientation() const { return interfaceOrientation_; }
  void setInterfaceOrientation(InterfaceOrientation orientation) { interfaceOrientation_ = orientation; }
  unsigned interfaceOrientationMask() const { return interfaceOrientationMask_; }
  void setInterfaceOrientationMask(unsigned mask) { interfaceOrientationMask_ = mask; }

  bool shouldAutorotate() const override { return autorotate_; }
  unsigned supportedInterfaceOrientations() const override { return interfaceOrientationMask_; }
  InterfaceOrientation preferredInterfaceOrientationForPresentation() const override { return interfaceOrientation_; }
  bool prefersStatusBarHidden() const override { return true; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // Called on every viewWillAppear; screens that set the status bar override it.
  virtual void publicChangeStatusBar() {}

 private:
  bool isAllowLeftSwipe_ = false;
  bool autorotate_ = false;
  InterfaceOrientation interfaceOrientation_ = InterfaceOrientation::unknown;
  unsigned interfaceOrientationMask_ = 0;
};
