/*
 * Gives the partner sign-in screens their shared look and left bar button. The button's kind is
 * chosen once, on loading, and a tap then goes to one of two virtual actions, so a subclass can
 * replace either. Cancelling only posts a notification and leaves the page where it is, while
 * going back pops it.
 */
#include "screens/partner/ZRRVBaseViewController.h"

#include "base/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "screens/partner/ZRRVResource.h"

// The code here registers no observer itself; the removal covers a subclass that registers the
// page.
ZRRVBaseViewController::~ZRRVBaseViewController() { base::NotificationCenter::defaultCenter().removeObserver(this); }

void ZRRVBaseViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setBackgroundColor(platform::ui::Color{248 / 255.0, 248 / 255.0, 248 / 255.0, 1});
  navigationItem().setLeftBarButtonItems({platform::ui::BarButtonItem::fixedSpace(kLeftSpace),
                                          platform::ui::BarButtonItem::withCustomView(makeLeftButton())});
}

// leftBarAction() is read once and kept in the tap handler, so a later change of its result alters
// neither the look nor the action.
std::shared_ptr<platform::ui::Button> ZRRVBaseViewController::makeLeftButton() {
  auto button = platform::ui::Button::create(platform::ui::Rect::make(0, 0, kLeftButtonWidth, kLeftButtonHeight));
  button->setAccessibilityIdentifier(kLeftButtonId);
  const bool back = leftBarAction();
  if (back) {
    button->setImage(ZRRVResource::imageNamed("zr_rv_back_normal"), platform::ui::ControlState::normal);
    button->setImage(ZRRVResource::imageNamed("zr_rv_back_highlight"), platform::ui::ControlState::highlighted);
  } else {
    button->setTitle(ZRRVResource::localizedString("取消"), platform::ui::ControlState::normal);
    button->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(15));
    button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
    button->setTitleColor(kOrange, platform::ui::ControlState::normal);
  }
  // The page holds the button through its navigation item, so a strong capture would keep both
  // alive for good.
  std::weak_ptr<ZRRVBaseViewController> weak = weakSelfAs<ZRRVBaseViewController>();
  button->addAction([weak, back] {
    auto self = weak.lock();
    if (!self) return;
    if (back) {
      self->backButtonAction();
    } else {
      self->cancelButtonAction();
    }
  });
  return button;
}

void ZRRVBaseViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, true);
}

void ZRRVBaseViewController::cancelButtonAction() {
  base::NotificationCenter::defaultCenter().postNotificationName(kCancelNotification);
}

void ZRRVBaseViewController::backButtonAction() {
  // Without a navigation controller the tap does nothing.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
