/*
 * Moves between pages through the navigation controller that a page itself reports, so callers
 * need no reference to it, and a page outside one leaves every stack untouched.
 */
#include "discovery/detail/Pages.h"

#include "platform/Console.h"
#include "platform/ui/NavigationController.h"

namespace discovery::detail {

void pushHidingTabBar(platform::ui::ViewController& from, const std::shared_ptr<platform::ui::ViewController>& page) {
  auto navigation = from.navigationController();
  if (!navigation) {
    platform::Console::write(std::string("discovery: ") + from.className() + " has no navigation controller to push " +
                             page->className());
    return;
  }
  // Set before the push, so that the flag is in place when the navigation controller receives the
  // page.
  page->hidesBottomBarWhenPushed = true;
  navigation->pushViewController(page, true);
}

void popAnimated(platform::ui::ViewController& page) {
  if (auto navigation = page.navigationController()) navigation->popViewControllerAnimated(true);
}

}  // namespace discovery::detail
