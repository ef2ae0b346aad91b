/*
 * Builds and closes a one-page health information screen. loadView creates the views in code and
 * hands the root to setView, and viewDidLoad then applies the fonts and final positions. Only the
 * title is held by constraints; the picture and the explanation get frames computed from the
 * title's laid-out position, and the button gets a fixed frame from the screen size. The button's
 * action leads to buttonOKTapped, which dismisses the page.
 */
#include "screens/profile/KVHealthKitViewController.h"

#include "base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "screens/profile/detail/MeRows.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"
#include "ui/style/KVMDStyleHelper.h"

using platform::ui::Rect;
using Attribute = platform::ui::LayoutConstraint::Attribute;
using Relation = platform::ui::LayoutConstraint::Relation;

namespace {

// Title, explanation and button are all inset by this much, so changing it moves their left and
// right edges together.
constexpr double kMargin = 32;
constexpr double kTitleHeight = 24;
constexpr double kIconSide = 96;
constexpr double kGap = 24;
constexpr double kButtonHeight = 44;
constexpr double kButtonBottom = 48;

}  // namespace

KVHealthKitViewController::KVHealthKitViewController() = default;
KVHealthKitViewController::~KVHealthKitViewController() = default;

void KVHealthKitViewController::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  labelTitle_ = platform::ui::Label::create();
  labelTitle_->setText(base::localized("healthKit_title"));
  labelTitle_->setTextAlignment(platform::ui::TextAlignment::center);
  labelTitle_->setTextColor(KVAppColor::kvDarkTextColor());
  root->addSubview(labelTitle_);
  // Ties one edge of a view to the same edge of the root. The constant is added to the root's
  // edge, so an inset from the right has to be negative: -32 puts the title's right edge 32 points
  // inside.
  auto edge = [&root](const std::shared_ptr<platform::ui::View>& view, Attribute attribute, double constant) {
    auto made = platform::ui::LayoutConstraint::make(view, attribute, Relation::equal, root, attribute, 1, constant);
    root->addConstraint(made);
    return made;
  };
  // Kept in a member because viewDidLoad replaces the constant with the value adapted to the
  // device.
  labelTitleTopConstraint_ = edge(labelTitle_, Attribute::top, kTitleTop);
  edge(labelTitle_, Attribute::left, kMargin);
  edge(labelTitle_, Attribute::right, -kMargin);
  root->addConstraint(platform::ui::LayoutConstraint::fixed(labelTitle_, Attribute::height, kTitleHeight));

  imageViewIcon_ = platform::ui::ImageView::create();
  imageViewIcon_->setImage(screens::profile::detail::imageNamed("me_health_icon"));
  root->addSubview(imageViewIcon_);
  labelDetail_ = platform::ui::Label::create();
  labelDetail_->setNumberOfLines(0);
  labelDetail_->setText(base::localized("healthKit_detail"));
  root->addSubview(labelDetail_);
  // Counted up from the bottom of the screen: on a 375 by 667 screen the button is at y = 667 - 48
  // - 44 = 575 and is 375 - 64 = 311 wide.
  buttonOK_ = platform::ui::Button::create(
      Rect::make(kMargin, screen.size.height - kButtonBottom - kButtonHeight, width - 2 * kMargin, kButtonHeight));
  buttonOK_->setAccessibilityIdentifier(kOkId);
  buttonOK_->setTitle(base::localized("healthKit_ok"), platform::ui::ControlState::normal);
  buttonOK_->setTitleColor(platform::ui::Color::white(), platform::ui::ControlState::normal);
  buttonOK_->setBackgroundColor(KVAppColor::kvAppTintColor());
  // Half the height makes the two ends full half circles, so the radius must follow kButtonHeight.
  buttonOK_->layer()->setCornerRadius(kButtonHeight / 2);
  buttonOK_->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  // The controller owns the button and the button keeps the action, so a strong capture would form
  // a cycle and neither would be released.
  auto weak = weakSelfAs<KVHealthKitViewController>();
  buttonOK_->addAction([weak] {
    if (auto self = weak.lock()) self->buttonOKTapped();
  });
  root->addSubview(buttonOK_);
  setView(root);
}

void KVHealthKitViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  labelTitle_->setFont(KVAppFonts::systemFontOfSize(16));
  labelTitleTopConstraint_->setConstant(KVDeviceHelper::deviceFloatWithFloat(kTitleTop));
  // Reuses the plain text set in loadView, so that text must be in place before this line runs.
  labelDetail_->setAttributedText(
      platform::graphics::AttributedString(labelDetail_->text(), KVMDStyleHelper::multiLineStyleAttributes()));
  // The picture and the explanation follow the title's place.
  view()->layoutIfNeeded();
  const double width = view()->bounds().size.width;
  // Needs the layout pass above, since the title's frame is not settled before it. If the title
  // ends at y = 60, the picture starts at 84 and the explanation at 84 + 96 + 24 = 204.
  const double iconTop = labelTitle_->frame().maxY() + kGap;
  imageViewIcon_->setFrame(Rect::make((width - kIconSide) / 2, iconTop, kIconSide, kIconSide));
  const double detailTop = iconTop + kIconSide + kGap;
  const double detailWidth = width - 2 * kMargin;
  const double detailHeight = labelDetail_->sizeThatFits(platform::ui::Size{detailWidth, 400}).height;
  labelDetail_->setFrame(Rect::make(kMargin, detailTop, detailWidth, detailHeight));
}

void KVHealthKitViewController::buttonOKTapped() { dismissViewControllerAnimated(true); }
