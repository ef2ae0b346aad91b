/*
 * Switches the platform bar of the page's navigation stack, either outright or, through
 * OwnTitleBar, with the earlier state put back when the page leaves.
 */
#include "ui/navigation/OwnTitleBar.h"

#include "platform/ui/NavigationController.h"

namespace ui {

void hidePlatformBar(platform::ui::ViewController& page, bool animated) {
  if (auto navigation = page.navigationController()) navigation->setNavigationBarHidden(true, animated);
}

void showPlatformBar(platform::ui::ViewController& page, bool animated) {
  if (auto navigation = page.navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void OwnTitleBar::pageWillAppear(platform::ui::ViewController& page, bool animated, When when) {
  auto navigation = page.navigationController();
  if (when == When::onTop && (!navigation || navigation->topViewController().get() != &page)) {
    // Forgetting the state here keeps pageWillDisappear from touching a bar this page did not
    // hide.
    barWasHidden_.reset();
    return;
  }
  if (!navigation) return;
  // Must be read before the hide below, or the remembered state would be hidden every time.
  barWasHidden_ = navigation->isNavigationBarHidden();
  navigation->setNavigationBarHidden(true, animated);
}

void OwnTitleBar::pageWillDisappear(platform::ui::ViewController& page, bool animated) {
  if (auto navigation = page.navigationController(); navigation && barWasHidden_) {
    navigation->setNavigationBarHidden(*barWasHidden_, animated);
  }
  // One appearance allows one restore; a second disappearance in a row changes nothing.
  barWasHidden_.reset();
}

}  // namespace ui
