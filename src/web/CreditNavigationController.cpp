#include "web/CreditNavigationController.h"

#include "platform/ui/NavigationBar.h"

void CreditNavigationController::setNavColorStyle(const platform::graphics::Color& color) {
  // Our bar always takes a bar tint, so the item tint is white.
  const auto& bar = navigationBar();
  bar->setBarTintColor(color);
  bar->setTintColor(platform::graphics::Color::white());
}

void CreditNavigationController::viewDidLoad() {
  NavigationController::viewDidLoad();
  platform::ui::NavigationBar::setAppearanceTitleTextColor(platform::graphics::Color::white());
  // The appearance reaches a bar as it enters the window; ours is made already.
  navigationBar()->titleLabel()->setTextColor(platform::graphics::Color::white());
}
