/*
 * Gives the account pages their own title bar and status bar look in place of the platform's
 * navigation bar. viewDidLoad builds the bar once, guided by shouldHidenNavigationBar and
 * shouldAddNavigationBarRightItem, so their answers and the title must be settled before the view
 * loads. viewWillAppear hides the platform bar and applies the status bar style on each
 * appearance. The back button ends in backButtonAction, which pops the page.
 */
#include "screens/profile/KVUSBaseViewController.h"

#include "base/NotificationCenter.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/profile/detail/KVUSForm.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/views/UIButtonKVUS.h"

namespace {

using platform::ui::Rect;

constexpr platform::ui::Color kBackground{242 / 255.0, 242 / 255.0, 242 / 255.0, 1};
constexpr double kRightButtonSize = 44;
constexpr double kRightButtonMargin = 6;
constexpr double kBackButtonSize = 29;
constexpr double kTouchOutset = -10;

}  // namespace

KVUSBaseViewController::KVUSBaseViewController(std::string title) { setTitle(std::move(title)); }

// Drops whatever was registered under this object's address, so no notification is sent to it once
// it is gone.
KVUSBaseViewController::~KVUSBaseViewController() { base::NotificationCenter::defaultCenter().removeObserver(this); }

platform::ui::StatusBarStyle KVUSBaseViewController::preferredStatusBarStyle() const {
  // Only the value 1 gives light content; any other gives dark, which suits the white bar.
  return statusBarStyle() == 1 ? platform::ui::StatusBarStyle::lightContent : platform::ui::StatusBarStyle::darkContent;
}

void KVUSBaseViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setBackgroundColor(kBackground);
  if (!shouldHidenNavigationBar()) buildNavigationBar();
}

void KVUSBaseViewController::buildNavigationBar() {
  // The screen's width is used because the view may not have its final size while it is loading.
  const double width = platform::ui::Screen::main().bounds().size.width;
  // The kit's bar on white, its parts in the account pages' own look: the
  // title black across the whole bar, a smaller back arrow lower down.
  KVNavigationBarView::Look look{.background = platform::ui::Color::white(),
                                 .back = {.image = "us_login_black_back_icon_normal"},
                                 .titleSide = 0,
                                 .titleColor = platform::ui::Color::black(),
                                 .titleFont = platform::ui::Font::boldSystemFontOfSize(17)};
  // The right button is described before titleBar is called, since that call builds the bar from
  // the look.
  if (shouldAddNavigationBarRightItem()) {
    look.right =
        KVNavigationBarView::SideButton{.title = screens::profile::detail::usText("KVUS_NavigationBar_right_text"),
                                        .color = screens::profile::detail::kKVUSOrange,
                                        .disabledColor = platform::ui::Color::lightGray(),
                                        .font = platform::ui::Font::systemFontOfSize(16),
                                        .edge = kRightButtonMargin,
                                        .width = kRightButtonSize};
  }
  auto parts = KVNavigationBarView::titleBar(width, title(), {.back = kBackId, .right = kRightId}, look);
  naviagtrionBarView_ = parts.bar;
  view()->addSubview(naviagtrionBarView_);

  titleLabel_ = parts.title;

  const double scale = platform::ui::Screen::main().scale();
  auto back = parts.back;
  // Replaces the frame the kit gave the arrow.
  back->setFrame(Rect::make(16, 27, kBackButtonSize, kBackButtonSize));
  back->setImage(platform::graphics::ImageCatalog::shared().named("us_login_back_icon_highlight", scale),
                 platform::ui::ControlState::highlighted);
  // Negative insets grow the touch area: the 29-point arrow at (16, 27) answers touches in a
  // 49-point square from (6, 17).
  UIButtonKVUS::setKvusHitTestEdgeInsets(*back, {kTouchOutset, kTouchOutset, kTouchOutset, kTouchOutset});
  // The page owns its view, the bar and so the button, which keeps the action; a weak pointer
  // avoids a cycle.
  auto weak = weakSelfAs<KVUSBaseViewController>();
  back->addAction([weak] {
    if (auto self = weak.lock()) self->backButtonAction();
  });

  navigationRightButton_ = parts.right;
}

void KVUSBaseViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Repeated on each appearance because both settings are shared with other screens, which may
  // have changed them meanwhile.
  ui::hidePlatformBar(*this, animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(preferredStatusBarStyle(), animated);
}

void KVUSBaseViewController::backButtonAction() {
  // A page shown outside a navigation controller has nothing to pop, so the tap does nothing.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
