/*
 * Lays out a splash picture, a logo, a tip and one button by frame, and sends the user on through
 * the login manager when the button is tapped. loadView makes the views and the constraints whose
 * constants hold the layout's numbers, viewDidLoad adapts those numbers to the device and fills in
 * pictures and texts, and viewDidLayoutSubviews reads them to compute the frames. Keep that order,
 * because a number changed after a layout pass reaches the frames only at the next one.
 */
#include "screens/profile/KVWelcomeViewController.h"

#include "banddata/health/KVAppleHealth.h"
#include "base/Localization.h"
#include "foundation/KVAPPLanguage.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/profile/detail/SplashLayout.h"
#include "shell/KVLoginManger.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"

using screens::profile::detail::SplashLayout;

namespace {

constexpr double kDefaultButtonBottom = 40;
constexpr double kTipGap = 24;
// Room for three lines of the tip: at most 15 points each and two gaps of 6 make 57.
constexpr double kTipHeight = 60;

}  // namespace

void KVWelcomeViewController::loadView() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(platform::ui::Color::black());
  root->setClipsToBounds(true);
  backGroundImageView_ = SplashLayout::background(root);
  welcomeImageView_ = platform::ui::ImageView::create();
  welcomeImageView_->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  root->addSubview(welcomeImageView_);
  iconImageTopConstant = SplashLayout::constant(welcomeImageView_, SplashLayout::kIconTop);
  iconImageWidthConstant = SplashLayout::constant(welcomeImageView_, SplashLayout::kIconWidth);
  iconImageHeightConstant = SplashLayout::constant(welcomeImageView_, SplashLayout::kIconHeight);
  tipLabel_ = platform::ui::Label::create();
  // Zero means no line limit, so a long translation wraps within the label.
  tipLabel_->setNumberOfLines(0);
  root->addSubview(tipLabel_);
  fillButton_ = SplashLayout::button(kFillId);
  root->addSubview(fillButton_);
  buttonBottomConstant = SplashLayout::constant(fillButton_, kDefaultButtonBottom);
  // Weak, because the controller owns the button and the button its action.
  fillButton_->addAction([weak = weakSelfAs<KVWelcomeViewController>()] {
    if (auto self = weak.lock()) self->fillButtonAction();
  });
  setView(root);
}

void KVWelcomeViewController::viewDidLayoutSubviews() {
  KVBaseViewController::viewDidLayoutSubviews();
  using platform::ui::Rect;
  const double width = view()->bounds().size.width;
  const double height = view()->bounds().size.height;
  backGroundImageView_->setFrame(view()->bounds());
  const double iconWidth = iconImageWidthConstant->constant();
  // Centred across: in a view 375 wide, an icon 175 wide starts at x = 100.
  welcomeImageView_->setFrame(Rect::make((width - iconWidth) / 2, iconImageTopConstant->constant(), iconWidth,
                                         iconImageHeightConstant->constant()));
  const double inner = width - 2 * SplashLayout::kSideMargin;
  // Measured up from the bottom edge. The tip hangs on this value: its top is 24 + 60 = 84 points
  // above the button, so a larger bottom distance lifts both together.
  const double buttonY = height - buttonBottomConstant->constant() - SplashLayout::kButtonHeight;
  fillButton_->setFrame(Rect::make(SplashLayout::kSideMargin, buttonY, inner, SplashLayout::kButtonHeight));
  tipLabel_->setFrame(Rect::make(SplashLayout::kSideMargin, buttonY - kTipGap - kTipHeight, inner, kTipHeight));
}

void KVWelcomeViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const std::string path = SplashLayout::splashImagePath();
  // With no path or no readable picture, the background view keeps what loadView gave it.
  if (!path.empty()) {
    if (auto image = platform::graphics::ImageCatalog::contentsOfFile(path)) backGroundImageView_->setImage(image);
  }
  double bottom = 0;
  // `bottom` is used only when the call returns true; otherwise the default of 40 stays.
  if (SplashLayout::finalBottom(bottom)) buttonBottomConstant->setConstant(bottom);
  // viewDidLoad comes before the first layout pass, so the larger values are in place when the
  // frames are computed.
  if (KVDeviceHelper::deviceHas5Point5InchScreen()) {
    iconImageTopConstant->setConstant(SplashLayout::kLargeIconTop);
    iconImageWidthConstant->setConstant(SplashLayout::kLargeIconWidth);
    iconImageHeightConstant->setConstant(SplashLayout::kLargeIconHeight);
  }
  fillButton_->setClipsToBounds(true);
  fillButton_->layer()->setCornerRadius(1);

  const bool chinese = KVAPPLanguage::getCurrentAppLanguage() == KVAppLanguageCodeSimplifiedChinese;
  welcomeImageView_->setImage(platform::graphics::ImageCatalog::shared().named(
      chinese ? "login_welcome" : "login_welcome_eng", platform::ui::Screen::main().scale()));
  platform::graphics::ParagraphStyle paragraph;
  paragraph.lineSpacing = 6;
  paragraph.minimumLineHeight = 10;
  paragraph.maximumLineHeight = 15;
  paragraph.alignment = platform::graphics::TextAlignment::center;
  // The line height multiple (13) has no counterpart in the text drawing here.
  tipLabel_->setAttributedText(platform::graphics::AttributedString(
      base::localized("welcome_tip_finishProfile"),
      platform::graphics::TextAttributes{.font = KVAppFonts::systemFontOfSize(13),
                                         .foregroundColor = platform::ui::Color::white().withAlpha(0.54),
                                         .paragraphStyle = paragraph}));
  fillButton_->setTitle(base::localized("welcome_button_fillInfo"), platform::ui::ControlState::normal);
}

void KVWelcomeViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // Set at each appearance because the status bar style is shared by the whole application and
  // another screen may have changed it; the units screen, for one, asks for dark content.
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
}

void KVWelcomeViewController::viewDidAppear(bool animated) {
  KVBaseViewController::viewDidAppear(animated);
  KVAppleHealth::shared()->requestSharing();
}

void KVWelcomeViewController::fillButtonAction() {
  KVLoginManger::sharedInstance()->viewControllerGotoTypeAnimated(navigationController(), KVLoginGotoTypeProfile, true);
}
