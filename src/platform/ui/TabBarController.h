#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/TabBar.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class TabBarController;

// Hears the user's taps on the tab bar, never a selection made in code.
// Should-select is optional: none (not implemented) selects, as "yes" does.
class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  virtual std::optional<bool> tabBarControllerShouldSelectViewController(
      TabBarController& /*tabBarController*/, const std::shared_ptr<ViewController>& /*controller*/) {
    return std::nullopt;
  }
  virtual void tabBarControllerDidSelectViewController(TabBarController& /*tabBarController*/,
                                                       const std::shared_ptr<ViewController>& /*controller*/) {}
};

// Tabs of controllers with a tab bar at the bottom: the selected tab's view
// fills the space above the bar. The tabs are its children; each shows its
// tabBarItem. A tab change while shown runs the callbacks written in
// ViewController.h, not animated.
//
// A user tap on an enabled item asks the delegate's should-select, selects
// the tab (a tap on the selected tab whose controller is a navigation
// controller pops it to its root) and tells the delegate did-select, also
// when the tab was already selected. setSelectedIndex and
// setSelectedViewController select without telling the delegate. An index
// out of range, or a controller that is not a tab, is a console line and no
// change.
//
// The bar hides, and the selected tab's view takes its place, while the
// selected tab is a navigation controller holding above its root a
// controller with hidesBottomBarWhenPushed; the navigation controller lays
// its tab bar controller out again at every change of its stack.
class TabBarController : public ViewController {
 public:
  UI_CONTROLLER_CLASS(TabBarController, ViewController)
  static constexpr size_t kNotFound = static_cast<size_t>(-1);

  TabBarController() = default;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
  // The first tab is selected unless the former selection is among them.
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
  size_t selectedIndex() const { return selected_; }
  void setSelectedIndex(size_t index);
  std::shared_ptr<ViewController> selectedViewController() const;
  void setSelectedViewController(const std::shared_ptr<ViewController>& controller);

  const std::shared_ptr<TabBar>& tabBar();
  std::weak_ptr<TabBarControllerDelegate> delegate;
  // Whether the selected tab's stack hides the bar now.
  bool bottomBarHiddenByStack() const;

  void loadView() override;
  void viewDidLayoutSubviews() override;
  std::vector<std::shared_ptr<ViewController>> childrenShown() const override;
  std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const override {
    return selectedViewController();
  }
  std::shared_ptr<ViewController> childViewControllerForStatusBarHidden() const override {
    return selectedViewController();
  }

 private:
  void select(size_t index);
  void userTapped(size_t index);
  Rect contentFrame();

  std::vector<std::shared_ptr<ViewController>> tabs_;
  size_t selected_ = kNotFound;
  std::shared_ptr<TabBar> tabBar_;
};

}  // namespace platform::ui
