// The home screen's interface file and the frames of its views: the timeline
// table with the header as its table header, the top bar, and the toasts
// under it. Positions are this build's; the sizes, fonts, colours and texts
// are the screen's.
#include <algorithm>

#include "base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Screen.h"
#include "screens/home/KVRotationView.h"
#include "screens/home/KVStatusBigCircleView.h"
#include "screens/home/KVStatusGoalView.h"
#include "screens/home/KVStatusViewController.h"
#include "screens/home/detail/StatusIds.h"
#include "screens/home/detail/HomeImages.h"
#include "energy/TLEnergyBar.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"
#include "ui/views/KVDrawnViews.h"

namespace detail = screens::home::detail;

namespace {

using platform::ui::Rect;
using platform::ui::View;
using Controller = KVStatusViewController;

// Points, like the sizes below. The system's status bar lies over the top 20 of the bar, so the
// bar's contents are placed under it.
constexpr double kStatusBarHeight = 20;
constexpr double kBarButtonSide = 44;
constexpr double kAvatarSide = 32;
constexpr double kBarMargin = 12;
constexpr double kToastMargin = 12;
constexpr double kToastGap = 8;
constexpr double kToastCloseSide = 36;
constexpr double kToastCloseGlyph = 14;
constexpr double kDeviceGlyph = 26;
constexpr double kToastPadding = 12;
constexpr double kToastMinHeight = 44;

// Tags the view and hands it back, so that making and naming fit in one expression. viewDidLoad
// finds its outlets by these same identifiers: an identifier changed on one side only leaves its
// outlet without a view.
template <class T>
std::shared_ptr<T> named(std::shared_ptr<T> view, const char* identifier) {
  view->setAccessibilityIdentifier(identifier);
  return view;
}

// Makes one toast: a container with a wrapping label and, when closable, a close button. No frames
// are set, as the height depends on the text; viewDidLayoutSubviews finds the two parts by their
// type and places them.
std::shared_ptr<View> toast(const char* identifier, const char* textIdentifier, bool closable,
                            const std::string& fixedText = {}) {
  auto container = named(View::create(), identifier);
  // Toasts start transparent rather than hidden: they are shown and put away through their alpha.
  container->setAlpha(0);
  auto text = named(platform::ui::Label::create(), textIdentifier);
  text->setNumberOfLines(0);
  text->setFont(KVAppFonts::systemFontOfSize(14));
  text->setTextColor(platform::ui::Color::white());
  if (!fixedText.empty()) text->setText(fixedText);
  container->addSubview(text);
  if (closable) {
    auto close = named(platform::ui::Button::create(), detail::kToastCloseId);
    close->setImage(screens::home::detail::namedImage(screens::home::detail::kToastCloseImage),
                    platform::ui::ControlState::normal);
    // The button draws its image over its inside: the glyph at its own size in the middle.
    const double inset = (kToastCloseSide - kToastCloseGlyph) / 2;
    // (36 - 14) / 2 = 11 points on each side, which leaves the glyph its 14 points while the whole
    // 36 point square takes the touch.
    close->setContentEdgeInsets({inset, inset, inset, inset});
    container->addSubview(close);
  }
  return container;
}

}  // namespace

// Builds the tree from back to front, since a later subview is drawn over an earlier one: table,
// top bar, toasts. Only the root and the table get a frame here; the bar and the toasts get theirs
// in viewDidLayoutSubviews, which also asks the pager to lay out the header.
std::shared_ptr<View> KVStatusViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());

  auto table = named(KVLimitTableView::create(screen), detail::kTableId);
  table->setBackgroundColor(platform::ui::Color::clear());
  root->addSubview(table);

  auto header = named(View::create(), detail::kHeaderId);
  auto background = named(KVGradientBackgroundView::create(), detail::kBackgroundId);
  background->setClipsToBounds(true);
  auto image = named(platform::ui::ImageView::create(), detail::kBackgroundImageId);
  image->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  background->addSubview(image);
  header->addSubview(background);
  // The goal pages, and the circle and ring placed under them, scroll under
  // the top bar: this view draws them only below the bar's lower edge.
  auto goalClip = named(View::create(), detail::kGoalClipId);
  // Neither the clip nor the goal pages take touches; the swipe area added last to the header
  // takes the finger instead.
  goalClip->setUserInteractionEnabled(false);
  goalClip->setClipsToBounds(true);
  header->addSubview(goalClip);
  auto goals = named(platform::ui::ScrollView::create(), detail::kGoalScrollId);
  goals->setUserInteractionEnabled(false);
  // The pages may draw outside their own scroll view, because goalClip is the one that cuts them
  // off.
  goals->setClipsToBounds(false);
  goalClip->addSubview(goals);
  auto pages = named(platform::ui::PageControl::create(), detail::kPageControlId);
  // Must agree with the content of the swipe area, which viewDidLoad makes two pages wide.
  pages->setNumberOfPages(2);
  pages->setUserInteractionEnabled(false);
  pages->setCurrentPageIndicatorTintColor(platform::ui::Color::white());
  pages->setPageIndicatorTintColor(platform::ui::Color::fromWhite(1, 0.4));
  header->addSubview(pages);
  auto bottom = named(View::create(), detail::kViewBottomId);
  bottom->setBackgroundColor(platform::ui::Color::white());
  // Half the height as the radius makes the ends full half circles.
  bottom->layer()->setCornerRadius(Controller::Pager::kViewBottomHeight / 2);
  header->addSubview(bottom);
  // Added after the goals, the dots and the bottom view, so it lies over them and gets both the
  // swipe between the pages and the tap on the circle button inside it.
  auto swipe = named(platform::ui::ScrollView::create(), detail::kHelpScrollId);
  swipe->setPagingEnabled(true);
  swipe->showsHorizontalScrollIndicator = false;
  swipe->setBounces(false);
  auto circleButton = named(platform::ui::Button::create(), detail::kCircleButtonId);
  swipe->addSubview(circleButton);
  header->addSubview(swipe);
  // As the table's header this view scrolls with the rows, while the bar below is a sibling of the
  // table and stays in place.
  table->setTableHeaderView(header);

  auto bar = named(View::create(), detail::kNavigationId);
  auto blur = named(platform::ui::ImageView::create(), detail::kBlurImageId);
  blur->setHidden(true);
  bar->addSubview(blur);
  auto title = named(platform::ui::Label::create(), detail::kNavigationTitleId);
  title->setFont(KVAppFonts::boldSystemFontOfSize(17));
  title->setTextColor(platform::ui::Color::white());
  title->setTextAlignment(platform::ui::TextAlignment::center);
  bar->addSubview(title);
  auto avatarFrame = named(View::create(), detail::kAvatarContainerId);
  auto avatar = named(KVImageView::create(), detail::kAvatarId);
  avatarFrame->addSubview(avatar);
  avatarFrame->addSubview(named(platform::ui::Button::create(), detail::kAvatarButtonId));
  bar->addSubview(avatarFrame);
  auto device = named(platform::ui::Button::create(), detail::kMessageButtonId);
  // (44 - 26) / 2 = 9 points on each side.
  const double deviceInset = (kBarButtonSide - kDeviceGlyph) / 2;
  device->setContentEdgeInsets({deviceInset, deviceInset, deviceInset, deviceInset});
  bar->addSubview(device);
  root->addSubview(bar);

  // Added last, so the toasts lie over the table and the bar. The first two start without text and
  // their labels are handed to the presenter; the third has its text from the start, so its label
  // needs no outlet, and it has no close button.
  root->addSubview(toast(detail::kFailureToastId, detail::kFailureTextId, true));
  root->addSubview(toast(detail::kBatteryToastId, detail::kBatteryTextId, true));
  root->addSubview(toast(detail::kNotBindToastId, "status.notBindText", false, base::localized("home_notBindBand")));
  return root;
}

// Runs at each layout pass, possibly before viewDidLoad has set the outlets and the pager, hence
// the checks. Toast heights are worked out from the current texts, so a changed text needs a new
// pass, which the presenter asks for through its host.
void KVStatusViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  // Compared first, so that a pass at an unchanged size does not set the table's frame again.
  if (tableView && tableView->frame() != bounds) tableView->setFrame(bounds);
  if (navigationContainer) {
    navigationContainer->setFrame(Rect::make(0, 0, width, KVStatusHeaderLayout::kTopBarHeight));
    if (blurImageView) blurImageView->setFrame(navigationContainer->bounds());
    const double barTop = kStatusBarHeight;
    const double barHeight = KVStatusHeaderLayout::kTopBarHeight - kStatusBarHeight;
    if (navigationTitle) {
      // The same 56 points are kept free on both sides, which centres the title on the screen
      // whatever the buttons' widths: on a 375 wide screen it starts at 56 and is 263 wide.
      navigationTitle->setFrame(
          Rect::make(kBarButtonSide + kBarMargin, barTop, width - 2 * (kBarButtonSide + kBarMargin), barHeight));
    }
    if (imageViewAvatarContainer) {
      imageViewAvatarContainer->setFrame(
          Rect::make(kBarMargin, barTop + (barHeight - kAvatarSide) / 2, kAvatarSide, kAvatarSide));
      const Rect inside = imageViewAvatarContainer->bounds();
      if (imageViewAvatar) imageViewAvatar->setFrame(inside);
      if (buttonAvatar) buttonAvatar->setFrame(inside);
      // Round once they have their size.
      KVMDStyleHelper::applyRoundSyleToView(*imageViewAvatarContainer);
      if (imageViewAvatar) KVMDStyleHelper::applyRoundSyleToView(*imageViewAvatar);
    }
    if (buttonMessage) {
      // 6 points from the edge; with the button's inset of 9 the glyph itself ends 15 points from
      // it. On a 375 wide screen the button starts at 325.
      buttonMessage->setFrame(
          Rect::make(width - kBarMargin / 2 - kBarButtonSide, barTop, kBarButtonSide, kBarButtonSide));
    }
  }
  // The three toasts share one place under the bar, 351 points wide on a 375 wide screen.
  const double toastWidth = width - 2 * kToastMargin;
  const double toastTop = KVStatusHeaderLayout::kTopBarHeight + kToastGap;
  for (const auto& container : {toastViewContainer_, toastViewContainerForBattery_, notBindViewContainer}) {
    if (!container) continue;
    std::shared_ptr<platform::ui::Label> text;
    std::shared_ptr<platform::ui::Button> close;
    for (const auto& sub : container->subviews()) {
      // The first label and the first button count; toast() adds one label and at most one button.
      if (!text) text = std::dynamic_pointer_cast<platform::ui::Label>(sub);
      if (!close) close = std::dynamic_pointer_cast<platform::ui::Button>(sub);
    }
    // On a 375 wide screen 351 - 24 - 36 = 291 points with a close button, 327 without.
    const double textWidth = toastWidth - 2 * kToastPadding - (close ? kToastCloseSide : 0);
    double height = kToastMinHeight;
    if (text) {
      // The width is fixed and 1000 is only a generous upper bound, so the label answers with the
      // height its wrapped lines need.
      const double textHeight = text->sizeThatFits({textWidth, 1000}).height;
      // A text 17 high would give 41 and is raised to 44; one 34 high gives 58. The text is
      // centred in either case.
      height = std::max(kToastMinHeight, textHeight + 2 * kToastPadding);
      text->setFrame(Rect::make(kToastPadding, (height - textHeight) / 2, textWidth, textHeight));
    }
    if (close)
      close->setFrame(
          Rect::make(toastWidth - kToastCloseSide, (height - kToastCloseSide) / 2, kToastCloseSide, kToastCloseSide));
    container->setFrame(Rect::make(kToastMargin, toastTop, toastWidth, height));
  }
  if (pager_) pager_->layoutHeader();
  // The header goes behind the rows, so that a pulled-down table shows them over it.
  if (tableView && statusHeaderView) tableView->sendSubviewToBack(statusHeaderView);
}
