/*
 * Lays out the about page and runs its actions. buildLayout makes a bare view tree whose parts
 * carry accessibility identifiers; viewDidLoad finds them again by those identifiers, keeps weak
 * references, fills in texts, fonts and colours, and binds the buttons and the long press. An
 * identifier therefore has to match in both places, or the part silently stays unfilled. The
 * laboratory maker is the one state shared between pages, kept in a slot behind a mutex.
 */
#include "discovery/KVAboutViewController.h"

#include <mutex>
#include <utility>

#include "base/Format.h"
#include "base/Localization.h"
#include "base/SharedInstance.h"
#include "cloud/network/KVNetworkCommon.h"
#include "discovery/detail/Images.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Outlets.h"
#include "discovery/detail/Pages.h"
#include "foundation/KVAppCommon.h"
#include "foundation/KVGetAlgorithmVersion.h"
#include "platform/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/Presenting.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"
#include "web/KVWebViewController.h"

using platform::ui::LayoutConstraint;
using platform::ui::Rect;
using Attribute = LayoutConstraint::Attribute;
using Relation = LayoutConstraint::Relation;
using platform::ui::outlet;

namespace {

constexpr double kBarBottom = KVNavigationBarView::kStatusBarHeight + KVNavigationBarView::kBarHeight;
constexpr double kIconSide = 80;
constexpr double kIconTop = 48;
constexpr double kLineHeight = 24;
constexpr double kPrivacyWidth = 240;
constexpr double kPrivacyHeight = 32;
constexpr double kPrivacyBottom = 40;
constexpr const char* kIconImage = "about_app_icon";
// Names the one constraint that viewDidLoad has to find again and rescale.
constexpr const char* kAppNameTopId = "about.name.top";
// The version lines: the label, a full-width colon, the version.
constexpr const char* kVersionFormat = "%@：%@";

// The maker and its lock live together so that both are reached only through laboratory().
struct MakerSlot {
  std::mutex mutex;  // guards maker
  KVAboutViewController::LaboratoryMaker maker;
};

// The slot is made on first use. The reset hook clears the maker through setLaboratoryMaker, which
// takes the lock but also comes back into this function, so the hook must not run while the static
// is still being initialised.
MakerSlot& laboratory() {
  static auto* slot = base::withResetHook(new MakerSlot, [] { KVAboutViewController::setLaboratoryMaker(nullptr); });
  return *slot;
}

std::shared_ptr<platform::ui::Label> centredLabel(const std::string& id) {
  auto label = platform::ui::Label::create();
  label->setTextAlignment(platform::ui::TextAlignment::center);
  label->setTextColor(KVAppColor::kvDarkTextColor());
  label->setAccessibilityIdentifier(id);
  return label;
}

// `view` directly below `above`, `gap` points apart, `height` high, across the container.
std::shared_ptr<LayoutConstraint> stack(const std::shared_ptr<platform::ui::View>& container,
                                        const std::shared_ptr<platform::ui::View>& view,
                                        const std::shared_ptr<platform::ui::View>& above, double gap, double height) {
  // Hands back the top constraint so that a caller can name it. With the unscaled gaps the lines
  // fall, inside the container, at 148 to 172 (name, 20 below the icon's bottom at 128), 184 to
  // 208 (version) and 212 to 236 (core version).
  container->addSubview(view);
  platform::ui::constraints::pinSides(container, view);
  container->addConstraint(LayoutConstraint::fixed(view, Attribute::height, height));
  auto top = LayoutConstraint::make(view, Attribute::top, Relation::equal, above, Attribute::bottom, 1, gap);
  container->addConstraint(top);
  return top;
}

}  // namespace

// Passing nullptr uninstalls the maker, after which onLaboratoryBtn only writes its console line.
void KVAboutViewController::setLaboratoryMaker(LaboratoryMaker maker) {
  std::lock_guard lock(laboratory().mutex);
  laboratory().maker = std::move(maker);
}

// Needs no page instance: it sets geometry and identifiers and leaves nearly all wording to
// viewDidLoad, so the tree can be built before any controller has loaded.
std::shared_ptr<platform::ui::View> KVAboutViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());

  // The container starts under the bar, so the positions of its children count from the bar's
  // lower edge and not from the top of the screen.
  auto container = platform::ui::View::create(Rect::make(0, kBarBottom, width, screen.size.height - kBarBottom));
  container->setAccessibilityIdentifier(kContainerId);
  root->addSubview(container);

  auto icon = platform::ui::ImageView::create(Rect::make((width - kIconSide) / 2, kIconTop, kIconSide, kIconSide));
  icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  icon->layer()->setCornerRadius(16);
  icon->setClipsToBounds(true);
  icon->setAccessibilityIdentifier(kIconId);
  container->addSubview(icon);

  auto name = centredLabel(kAppNameId);
  stack(container, name, icon, kAppNameTop, kLineHeight)->identifier = kAppNameTopId;
  auto version = centredLabel(kVersionId);
  stack(container, version, name, 12, kLineHeight);
  auto core = centredLabel(kCoreVersionId);
  stack(container, core, version, 4, kLineHeight);

  // Placed from the container's bottom edge: in a container 600 high the button's top is at 600 -
  // 40 - 32 = 528 and it ends at 560. On a screen 375 wide its left edge is at 67.5.
  auto privacy = platform::ui::Button::create(
      Rect::make((width - kPrivacyWidth) / 2, container->bounds().size.height - kPrivacyBottom - kPrivacyHeight,
                 kPrivacyWidth, kPrivacyHeight));
  privacy->setAccessibilityIdentifier(kPrivacyButtonId);
  // The caption is a label of its own inside the button, with its own identifier, because
  // viewDidLoad sets font and text on the label and not through the button's title. Its frame is
  // the button's bounds, in the button's own coordinates.
  auto privacyLabel = centredLabel(kPrivacyLabelId);
  privacyLabel->setFrame(privacy->bounds());
  privacyLabel->setTextColor(KVAppColor::kvAppTintColor());
  privacy->addSubview(privacyLabel);
  container->addSubview(privacy);

  auto lab = platform::ui::Button::create(Rect::make(width - 44, 0, 44, 44));
  lab->setTitle("Lab", platform::ui::ControlState::normal);
  lab->setTitleColor(KVAppColor::kvLightGrayTextColor(), platform::ui::ControlState::normal);
  lab->setAccessibilityIdentifier(kLaboratoryId);
  container->addSubview(lab);

  root->addSubview(KVNavigationBarView::titleBar(width, base::localized("about_title"), {.back = kBackId}).bar);
  return root;
}

// The outlets are weak because the view tree owns the parts. Each is locked and tested before use,
// so a part missing from the layout is skipped and the rest of the page still loads.
void KVAboutViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  auto container = outlet<platform::ui::View>(root, kContainerId);
  backgroundContainerView = container;
  labelAppName = outlet<platform::ui::Label>(root, kAppNameId);
  labelAppVersion = outlet<platform::ui::Label>(root, kVersionId);
  labelCoreVersion = outlet<platform::ui::Label>(root, kCoreVersionId);
  buttonPrivacy = outlet<platform::ui::Button>(root, kPrivacyButtonId);
  labelButtonPrivacy = outlet<platform::ui::Label>(root, kPrivacyLabelId);
  imageViewAppIcon = outlet<platform::ui::ImageView>(root, kIconId);
  laboratoryBtn = outlet<platform::ui::Button>(root, kLaboratoryId);
  if (container) {
    // Searching the container's own constraints is enough, because stack adds the top constraint
    // there and not to the label.
    for (const auto& constraint : container->constraints()) {
      if (constraint->identifier == kAppNameTopId) labelAppNameTopConstraint = constraint;
    }
  }

  if (auto name = labelAppName.lock()) {
    name->setFont(KVAppFonts::systemFontOfSize(18));
    name->setText(base::localized("CFBundleDisplayName", "InfoPlist"));
  }
  // Scales from the kAppNameTop constant and not from the constraint's present value, so running
  // this again would not scale twice.
  if (auto top = labelAppNameTopConstraint.lock()) top->setConstant(KVDeviceHelper::deviceFloatWithFloat(kAppNameTop));
  if (container) container->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  if (auto version = labelAppVersion.lock()) {
    version->setFont(KVAppFonts::systemFontOfSize(16));
    version->setText(
        base::stringWithFormat(kVersionFormat, base::localized("about_version"), KVAppCommon::appShortVersion()));
  }
  if (auto core = labelCoreVersion.lock()) {
    core->setFont(KVAppFonts::systemFontOfSize(16));
    core->setText(base::stringWithFormat(kVersionFormat, base::localized("kernel_version"),
                                         KVGetAlgorithmVersion().getAlgorithmVersion()));
  }
  if (auto privacy = labelButtonPrivacy.lock()) {
    privacy->setFont(KVAppFonts::systemFontOfSize(16));
    privacy->setText(base::localized("about_remind"));
  }
  if (auto icon = imageViewAppIcon.lock()) icon->setImage(discovery::detail::namedImage(kIconImage));
  // Hidden, yet still bound below, so its action is ready if the button is ever shown.
  if (auto lab = laboratoryBtn.lock()) lab->setHidden(true);

  // The page owns its view, which owns the buttons and their actions; a strong reference in an
  // action would close that circle and keep the page alive for good.
  std::weak_ptr<KVAboutViewController> weak = weakSelfAs<KVAboutViewController>();
  // Takes a member function pointer and wraps it in a weak check, so a tap that arrives after the
  // page is gone does nothing. The lambda borrows `weak` by reference but the stored action copies
  // it, since the action outlives this method.
  auto bind = [&weak](const std::shared_ptr<platform::ui::Button>& button, void (KVAboutViewController::*action)()) {
    if (!button) return;
    button->addAction([weak, action] {
      if (auto page = weak.lock()) ((*page).*action)();
    });
  };
  bind(buttonPrivacy.lock(), &KVAboutViewController::buttonPrivacyTapped);
  bind(outlet<platform::ui::Button>(root, kBackId), &KVAboutViewController::buttonBackTapped);
  bind(laboratoryBtn.lock(), &KVAboutViewController::onLaboratoryBtn);
  // The press is recognised on the container, which leaves out the title bar above it.
  if (container) {
    auto press = platform::ui::LongPressGestureRecognizer::create();
    press->addAction([weak](platform::ui::GestureRecognizer& recognizer) {
      if (auto page = weak.lock()) page->longGestureTapped(recognizer);
    });
    container->addGestureRecognizer(press);
  }
}

void KVAboutViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // Works as a pair with pageWillDisappear on the same ownTitleBar_; an override that drops one of
  // the two calls would leave the title bar's handling half done.
  ownTitleBar_.pageWillAppear(*this, animated, ui::OwnTitleBar::When::onTop);
}

void KVAboutViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  ownTitleBar_.pageWillDisappear(*this, animated);
}

void KVAboutViewController::publicChangeStatusBar() {
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
}

void KVAboutViewController::buttonPrivacyTapped() {
  auto page = std::make_shared<KVWebViewController>();
  // Host and path are joined with nothing between them, and the path starts with "v1", so the host
  // has to end in a slash. Address and title are set before the push.
  page->setUrlString(KVNetworkCommon::appServerHost() + kPrivacyPath);
  page->setTitleText(base::localized("about_remind"));
  discovery::detail::pushHidingTabBar(*this, page);
}

void KVAboutViewController::buttonBackTapped() { discovery::detail::popAnimated(*this); }

void KVAboutViewController::longGestureTapped(platform::ui::GestureRecognizer& recognizer) {
  // The press's later changes and its end would present again.
  if (recognizer.state() != platform::ui::GestureRecognizer::State::began) return;
  // A storyboard that cannot be presented is only logged; the page stays as it is.
  if (base::Status shown = ui::presentStoryboardOverKeyWindow(kDebugStoryboard); !shown.ok()) {
    platform::Console::write("about: " + shown.error().message);
  }
}

// The maker is copied under the lock and called after it is released: std::mutex is not recursive,
// so a maker that itself called setLaboratoryMaker would otherwise deadlock.
void KVAboutViewController::onLaboratoryBtn() {
  LaboratoryMaker maker;
  {
    std::lock_guard lock(laboratory().mutex);
    maker = laboratory().maker;
  }
  // The two pointers form a range, giving the vector {0, 2}. No maker and a maker that returns
  // null end the same way, in the console line.
  auto list = maker ? maker({std::begin(kLaboratoryModules), std::end(kLaboratoryModules)}) : nullptr;
  if (!list) {
    platform::Console::write("about: no laboratory is installed");
    return;
  }
  if (auto navigation = navigationController()) navigation->pushViewController(list, true);
}
