/*
 * Keeps a list of child controllers and shows the view of the selected one together with a tab
 * bar. selected_ is an index into tabs_, or kNotFound when nothing is selected. Taps reach
 * userTapped, which consults the delegate, while selection in code comes through the two setters.
 * Both ways end in select, which swaps the views and pairs the begin and end appearance calls
 * around the swap. Sizes come from contentFrame, which the first load, a tab change and each
 * layout pass share.
 */
#include "platform/ui/TabBarController.h"

#include <algorithm>

#include "platform/Console.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

// Made on first use, with or without a loaded view. The controller owns the bar, so the tap
// closure holds only a weak pointer; a strong one would form a cycle. The weak pointer is empty
// until a shared_ptr owns the controller, so the first call must come after that or taps do
// nothing.
const std::shared_ptr<TabBar>& TabBarController::tabBar() {
  if (!tabBar_) {
    const Rect screen = Screen::main().bounds();
    tabBar_ = TabBar::create(Rect::make(0, screen.size.height - TabBar::kHeight, screen.size.width, TabBar::kHeight));
    std::weak_ptr<ViewController> weak = weak_from_this();
    tabBar_->onTap = [weak](size_t index) {
      if (auto self = weak.lock()) static_cast<TabBarController&>(*self).userTapped(index);
    };
  }
  return tabBar_;
}

void TabBarController::loadView() {
  setView(View::create(Screen::main().bounds()));
  view()->addSubview(tabBar());
  if (auto shown = selectedViewController()) {
    shown->view()->setFrame(contentFrame());
    view()->insertSubviewBelow(shown->view(), tabBar_);
  }
}

bool TabBarController::bottomBarHiddenByStack() const {
  auto navigation = std::dynamic_pointer_cast<NavigationController>(selectedViewController());
  if (!navigation) return false;
  const auto& stack = navigation->viewControllers();
  // Starts past the root, whose own flag does not count: a stack of three checks entries 1 and 2.
  // The min keeps the start inside an empty stack.
  return std::any_of(stack.begin() + std::min<size_t>(1, stack.size()), stack.end(),
                     [](const std::shared_ptr<ViewController>& pushed) { return pushed->hidesBottomBarWhenPushed; });
}

Rect TabBarController::contentFrame() {
  const Rect b = isViewLoaded() ? view()->bounds() : Screen::main().bounds();
  // A view 600 high leaves 551 for the tab, or all 600 while the bar is hidden. The max below
  // stops a view shorter than the bar from giving a negative height.
  const double bar = bottomBarHiddenByStack() ? 0 : TabBar::kHeight;
  return Rect::make(0, 0, b.size.width, std::max(0.0, b.size.height - bar));
}

void TabBarController::viewDidLayoutSubviews() {
  const Rect b = view()->bounds();
  tabBar_->setFrame(Rect::make(0, b.size.height - TabBar::kHeight, b.size.width, TabBar::kHeight));
  tabBar_->setHidden(bottomBarHiddenByStack());
  if (auto shown = selectedViewController()) shown->view()->setFrame(contentFrame());
}

std::vector<std::shared_ptr<ViewController>> TabBarController::childrenShown() const {
  auto shown = selectedViewController();
  if (!shown) return {};
  return {shown};
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  return selected_ < tabs_.size() ? tabs_[selected_] : nullptr;
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
  // The whole list is checked before anything changes, so a refused call leaves the old tabs as
  // they were.
  for (const auto& c : controllers) {
    if (!c) return (void)Console::write(std::string(className()) + ": refused a null tab");
  }
  auto former = selectedViewController();
  const bool shown = isViewLoaded() && appearanceState() == AppearanceState::appeared;
  for (const auto& old : tabs_) {
    if (std::find(controllers.begin(), controllers.end(), old) != controllers.end()) continue;
    old->willMoveToParentViewController(nullptr);
    // Only the tab on screen gets disappearance calls, and they enclose the removal of its view.
    if (old == former && shown) old->beginAppearanceTransition(false, false);
    if (old->isViewLoaded() && isViewLoaded() && old->view()->superview() == view()) old->view()->removeFromSuperview();
    if (old == former && shown) old->endAppearanceTransition();
    old->removeFromParentViewController();
  }
  std::vector<std::shared_ptr<TabBarItem>> items;
  for (const auto& c : controllers) {
    const bool isNew = std::find(tabs_.begin(), tabs_.end(), c) == tabs_.end();
    if (isNew) addChildViewController(c);
    items.push_back(c->tabBarItem());
  }
  // The old list is needed at the end, to tell didMove only to the newcomers once the selection is
  // settled.
  auto formerTabs = tabs_;
  tabs_ = std::move(controllers);
  tabBar()->setItems(items);
  auto keep = std::find(tabs_.begin(), tabs_.end(), former);
  // Without this reset, select(0) would return early when the former index was 0. It also leaves
  // select no outgoing tab, since that one was taken down above.
  selected_ = kNotFound;
  if (keep != tabs_.end()) {
    selected_ = static_cast<size_t>(keep - tabs_.begin());
    tabBar_->setSelectedItem(tabs_[selected_]->tabBarItem());
  } else if (!tabs_.empty()) {
    select(0);
  }
  for (const auto& c : tabs_) {
    if (std::find(formerTabs.begin(), formerTabs.end(), c) == formerTabs.end()) c->didMoveToParentViewController(this);
  }
}

void TabBarController::setSelectedIndex(size_t index) {
  if (index >= tabs_.size()) {
    return (void)Console::write(std::string(className()) + ": refused to select tab " + std::to_string(index) + " of " +
                                std::to_string(tabs_.size()));
  }
  select(index);
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& controller) {
  auto it = std::find(tabs_.begin(), tabs_.end(), controller);
  if (!controller || it == tabs_.end()) {
    return (void)Console::write(std::string(className()) + ": refused to select a controller that is not a tab");
  }
  select(static_cast<size_t>(it - tabs_.begin()));
}

// Callers check that index is within tabs_. Before the view is loaded only the index and the bar's
// mark change, and loadView later inserts the selected view.
void TabBarController::select(size_t index) {
  if (index == selected_) return;
  // Holds the controller through the appearance callbacks, which may drop the last outside
  // reference.
  auto keep = weak_from_this().lock();
  auto from = selectedViewController();
  auto to = tabs_[index];
  selected_ = index;
  tabBar()->setSelectedItem(to->tabBarItem());
  if (!isViewLoaded()) return;
  const bool shown = appearanceState() == AppearanceState::appeared;
  to->view();
  if (shown) {
    if (from) from->beginAppearanceTransition(false, false);
    to->beginAppearanceTransition(true, false);
  }
  if (from && from->isViewLoaded() && from->view()->superview() == view()) from->view()->removeFromSuperview();
  to->view()->setFrame(contentFrame());
  view()->insertSubviewBelow(to->view(), tabBar_);
  if (shown) {
    if (from) from->endAppearanceTransition();
    to->endAppearanceTransition();
  }
}

void TabBarController::userTapped(size_t index) {
  if (index >= tabs_.size()) return;
  auto keep = weak_from_this().lock();
  auto tab = tabs_[index];
  if (auto d = delegate.lock()) {
    // Only an explicit false refuses, because an empty optional does not compare equal to false.
    if (d->tabBarControllerShouldSelectViewController(*this, tab) == false) return;
  }
  if (index == selected_) {
    if (tab->isKindOfClass("NavigationController")) {
      static_cast<NavigationController&>(*tab).popToRootViewControllerAnimated(true);
    }
  } else {
    select(index);
  }
  if (auto d = delegate.lock()) d->tabBarControllerDidSelectViewController(*this, tab);
}

}  // namespace platform::ui
