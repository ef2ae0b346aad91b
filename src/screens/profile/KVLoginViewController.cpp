/*
 * Lays out and drives the sign-in screen: a panning splash picture, a greeting picture, and bottom
 * panels or a signing-in label chosen by visibleViewType. Methods change constraint constants, and
 * place() turns those into frames during layout, so animations set constants and then call
 * layoutIfNeeded. configCountry picks the first panel by region, the button actions swap panels,
 * and onLoginState follows the progress of a sign-in. Separately, requireHealthKitConnection asks
 * for health access and readHealthValues fills a profile that is not yet set up.
 */
#include "screens/profile/KVLoginViewController.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "banddata/health/HKHealthStoreExtensions.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "cloud/network/KVNetworkCommon.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/health/HealthStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "screens/profile/detail/KVUSSignIn.h"
#include "screens/profile/detail/SplashLayout.h"
#include "shell/KVLoginManger.h"
#include "social/ZRStat.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"
#include "web/KVWebViewController.h"

using screens::profile::detail::SplashLayout;

namespace {

using Button = platform::ui::Button;
using View = platform::ui::View;

// The interface file's panel bottoms and margins.
constexpr double kPanelBottom = 40;
// Starting margins of the tip and link row. viewDidLayoutSubviews adapts them for the WeChat and
// partner panel on some screens, while the Facebook panel keeps these values.
constexpr double kTipLeft = 24;
constexpr double kLinkRight = 24;
constexpr double kRowHeight = 20;
constexpr double kGap = 12;
constexpr double kSmallFontSize = 10.24;
constexpr double kTipFontSize = 12;
// Seconds, as is kPanelTime below, where 16.0 / 24 is about 0.67.
constexpr double kPanTime = 3;
constexpr double kPanelTime = 16.0 / 24;

// Heights of the healthy range the profile's rulers offer.
constexpr double kMinHeightCm = 40, kMaxHeightCm = 243;
// In kilograms, while the health store is asked for grams, so the sample is converted before it is
// compared. Both ends of the range are accepted.
constexpr double kMinWeightKg = 3, kMaxWeightKg = 635;

// White text button for the links and option rows. The text is right-aligned here; callers that
// want it centred change that afterwards.
std::shared_ptr<Button> linkButton(const std::string& identifier) {
  auto button = Button::create();
  button->setTitleColor(platform::ui::Color::white(), platform::ui::ControlState::normal);
  button->titleLabel()->setFont(KVAppFonts::systemFontOfSize(kTipFontSize));
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::right);
  button->setAccessibilityIdentifier(identifier);
  return button;
}

std::shared_ptr<platform::ui::Label> tipLabel() {
  auto label = platform::ui::Label::create();
  label->setFont(KVAppFonts::systemFontOfSize(kTipFontSize));
  label->setTextColor(platform::ui::Color::white().withAlpha(0.54));
  return label;
}

// Wide enough that the tip is measured at its natural one-line width; placePanel then cuts that
// width down to the room there is.
constexpr double kUnboundedWidth = 1e6;

// A bottom panel, hidden at first as the interface file has it.
std::shared_ptr<View> makePanel(const std::shared_ptr<View>& root, const std::vector<std::shared_ptr<View>>& parts) {
  auto box = View::create();
  for (const auto& part : parts) {
    if (part) box->addSubview(part);
  }
  root->addSubview(box);
  // Hidden and transparent are set together, so code that shows a panel must undo both. Raising
  // the alpha alone would leave it invisible.
  box->setHidden(true);
  box->setAlpha(0);
  return box;
}

// Places a panel's rows: 44-point buttons, then the tip and privacy-link row,
// then the options row; its bottom `bottom` above the root's.
void placePanel(View& box, double width, double rootHeight, double bottom,
                const std::vector<std::shared_ptr<Button>>& buttons, const std::shared_ptr<platform::ui::Label>& tip,
                const std::shared_ptr<Button>& link, const std::shared_ptr<Button>& options, double tipLeft,
                double linkRight) {
  using platform::ui::Rect;
  // Rows are stacked downwards from y = 0 and the box is sized at the end. With two 44-point
  // buttons, the tip row and the options row, y grows 56, 112, 138, 158, so the box is 158 high.
  // With one button it is 102.
  const double inner = width - 2 * SplashLayout::kSideMargin;
  double y = 0;
  for (const auto& button : buttons) {
    button->setFrame(Rect::make(SplashLayout::kSideMargin, y, inner, SplashLayout::kButtonHeight));
    y += SplashLayout::kButtonHeight + kGap;
  }
  if (tip && link) {
    // One sentence: the link follows the tip's text after a space, the two
    // together in the middle of the row between the margins; a tip too long
    // for the row gives up its end, never the link.
    const double row = std::max(0.0, width - linkRight - tipLeft);
    // The link is measured first and may take the whole row; the tip gets what is left. With width
    // 320 and margins of 24 the row is 272. A 60-point link, a 100-point tip and a space of 12 / 3
    // = 4 leave 108 over, so the tip starts at 24 + 54 = 78 and the link at 182.
    const double linkWidth = std::min(row, link->sizeThatFits({row, kRowHeight}).width);
    const double space = tip->font().pointSize / 3;
    const double tipWidth =
        std::clamp(tip->sizeThatFits({kUnboundedWidth, kRowHeight}).width, 0.0, std::max(0.0, row - space - linkWidth));
    // The max calls here and in the tip's width keep results from going negative in a narrow row.
    // std::clamp also requires its upper bound not to be below its lower one.
    const double left = tipLeft + std::max(0.0, (row - tipWidth - space - linkWidth) / 2);
    tip->setFrame(Rect::make(left, y, tipWidth, kRowHeight));
    link->setFrame(Rect::make(left + tipWidth + space, y, linkWidth, kRowHeight));
    y += kRowHeight + kGap / 2;
  }
  // Space is reserved whenever an options button is passed, even while that button is hidden.
  if (options) {
    options->setFrame(Rect::make(SplashLayout::kSideMargin, y, inner, kRowHeight));
    y += kRowHeight;
  }
  // A larger bottom lifts the panel and a negative one pushes it below the root's edge, which is
  // how subtracting kPanelDrop elsewhere lowers a panel.
  box.setFrame(Rect::make(0, rootHeight - bottom - y, width, y));
}

// Only a mobile or Wi-Fi connection counts. Any other status, including one not determined yet, is
// treated as offline.
bool networkReachable() {
  const int status = platform::Reachability::sharedManager().networkReachabilityStatus();
  return status == platform::Reachability::kStatusReachableViaWWAN ||
         status == platform::Reachability::kStatusReachableViaWiFi;
}

void systemLog(const std::string& line) { platform::Console::write(line); }

// The latest sample of `type` in `unit` handed to `take` on the main queue,
// with "<read> read" logged; none stored (or the store's error) is logged as
// missing `what` and goes no further.
void readLatestSample(platform::health::HealthStore& store, platform::health::SampleType type,
                      platform::health::Unit unit, const std::string& what, const std::string& read,
                      std::function<void(double)> take) {
  // The arguments are captured by value because the result comes back after this function may have
  // returned. The unit conversion is done in the completion, and only the plain number or its
  // absence crosses to the main queue.
  HKHealthStoreExtensions::KVMostRecentQuantitySampleOfTypePredicateCompletion(
      store, type,
      [unit, what, read, take = std::move(take)](const std::optional<platform::health::Quantity>& quantity,
                                                 const std::optional<base::Error>&) {
        std::optional<double> value;
        if (quantity) value = quantity->doubleValueForUnit(unit);
        platform::mainQueue().async([value, what, read, take] {
          if (!value) {
            systemLog("Either an error occured fetching the user's " + what +
                      " information or none has been stored yet. In your app, try to handle this gracefully.");
            return;
          }
          systemLog(read + " read");
          take(*value);
        });
      });
}

}  // namespace

KVLoginViewController::KVLoginViewController() = default;
KVLoginViewController::~KVLoginViewController() = default;

void KVLoginViewController::loadView() {
  auto root = View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(platform::ui::Color::black());
  root->setClipsToBounds(true);
  // The four constants belonging to the picture start at 0, so it fills the root exactly.
  // configCountry and the pan move it by changing them.
  animationImageView = SplashLayout::background(root);
  animationTopConstant = SplashLayout::constant(animationImageView, 0);
  animationLeftConstant = SplashLayout::constant(animationImageView, 0);
  animationRightConstant = SplashLayout::constant(animationImageView, 0);
  animationBottomConstant = SplashLayout::constant(animationImageView, 0);

  helloImageView = platform::ui::ImageView::create();
  helloImageView->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  root->addSubview(helloImageView);
  iconImageTopConstant = SplashLayout::constant(helloImageView, SplashLayout::kIconTop);
  iconImageWidthConstant = SplashLayout::constant(helloImageView, SplashLayout::kIconWidth);
  iconImageHeightConstant = SplashLayout::constant(helloImageView, SplashLayout::kIconHeight);

  bottomLabel = platform::ui::Label::create();
  bottomLabel->setTextAlignment(platform::ui::TextAlignment::center);
  bottomLabel->setTextColor(platform::ui::Color::white());
  bottomLabel->setAlpha(0);
  root->addSubview(bottomLabel);

  // Wraps a member function as a button action that holds the controller weakly. The buttons
  // belong to the controller, so a strong capture would keep both alive; a tap after the
  // controller is gone does nothing.
  auto weak = weakSelfAs<KVLoginViewController>();
  auto on = [weak](void (KVLoginViewController::*action)()) {
    return [weak, action] {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  wxLoginButton = SplashLayout::button(kWeChatId);
  wxLoginButton->addAction(on(&KVLoginViewController::wxLoginButtonAction));
  rvLoginButton = SplashLayout::button(kPartnerId);
  rvLoginButton->addAction(on(&KVLoginViewController::rvLoginButtonAction));
  bottomTipLabel = tipLabel();
  privateButton = linkButton(kPrivacyLinkId);
  privateButton->addAction(on(&KVLoginViewController::buttonPrivacyTapped));
  otherLoginButton = linkButton(kOptionsId);
  otherLoginButton->addAction(on(&KVLoginViewController::otherLoginButtonAction));
  otherLoginButton->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  // The options button of this panel starts hidden in the interface file.
  otherLoginButton->setHidden(true);
  // The order in the list is the order in which the parts are added as subviews. Their positions
  // come later from placePanel, which receives the same parts by role.
  buttonContentView = makePanel(root, {wxLoginButton, rvLoginButton, bottomTipLabel, privateButton, otherLoginButton});
  buttonContentViewBottomConstant = SplashLayout::constant(buttonContentView, kPanelBottom);
  bottomTipLabelLeftConstant = SplashLayout::constant(bottomTipLabel, kTipLeft);
  bottomButtonRightConstant = SplashLayout::constant(privateButton, kLinkRight);

  fbLoginButton = SplashLayout::button(kFacebookId);
  fbLoginButton->addAction(on(&KVLoginViewController::fbLoginButtonAction));
  fbBottomTipLabel = tipLabel();
  fbPrivateButton = linkButton(kFacebookPrivacyLinkId);
  fbPrivateButton->addAction(on(&KVLoginViewController::buttonPrivacyTapped));
  fbOtherLoginButton = linkButton(kFacebookOptionsId);
  fbOtherLoginButton->addAction(on(&KVLoginViewController::otherLoginButtonAction));
  fbOtherLoginButton->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  // Like the first panel but with one sign-in button. Its link and options button run the same
  // actions as the first panel's, so those actions cannot tell which panel was tapped and rely on
  // loginWithFacebook instead.
  facebookContentView = makePanel(root, {fbLoginButton, fbBottomTipLabel, fbPrivateButton, fbOtherLoginButton});
  facebookContentViewBottomConstant = SplashLayout::constant(facebookContentView, kPanelBottom);

  privacyButton = linkButton(kAgreementId);
  privacyButton->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  privacyButton->addAction(on(&KVLoginViewController::buttonPrivacyTapped));
  agreePrivacyButton = SplashLayout::button(kAgreeId);
  agreePrivacyButton->addAction(on(&KVLoginViewController::agreePrivacyButtonAction));
  privacyContentView = makePanel(root, {agreePrivacyButton, privacyButton});
  privacyContentViewBottomConstant = SplashLayout::constant(privacyContentView, kPanelBottom);
  setView(root);
}

void KVLoginViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  // 1. Constraints at load.
  const bool known = KVDeviceHelper::deviceHas3Point5InchScreen() || KVDeviceHelper::deviceHas4InchScreen() ||
                     KVDeviceHelper::deviceHas4Point7InchScreen() || KVDeviceHelper::deviceHas5Point5InchScreen();
  // On the four known screen classes the two sign-in panels start at the root's bottom edge; on
  // other screens they keep the 40 points from loadView. This has to precede configCountry, which
  // subtracts kPanelDrop from the current constant; setting it afterwards would cancel the drop.
  if (known) {
    buttonContentViewBottomConstant->setConstant(0);
    facebookContentViewBottomConstant->setConstant(0);
  }
  if (KVDeviceHelper::deviceHas5Point5InchScreen()) {
    iconImageTopConstant->setConstant(SplashLayout::kLargeIconTop);
    iconImageWidthConstant->setConstant(SplashLayout::kLargeIconWidth);
    iconImageHeightConstant->setConstant(SplashLayout::kLargeIconHeight);
  }
  // Set on all screens, and before configCountry for the same reason: the agreement panel is
  // lowered from this value.
  privacyContentViewBottomConstant->setConstant(0);
  // 2. The splash picture of the screen class, read from its file.
  const std::string path = SplashLayout::splashImagePath();
  // With no path, or a file that yields no image, the picture view keeps what it already has.
  if (!path.empty()) {
    if (auto image = platform::graphics::ImageCatalog::contentsOfFile(path)) animationImageView->setImage(image);
  }
  // 3. The sign-in buttons clip to their slightly rounded corners.
  for (const auto& button : {wxLoginButton, rvLoginButton, fbLoginButton, agreePrivacyButton}) {
    button->setClipsToBounds(true);
    button->layer()->setCornerRadius(1);
  }
  // 4, 5. The layout for the country, and the other sign-in button shown.
  configCountry();
  otherLoginButton->setHidden(false);
  // 6. Texts.
  const bool chinese = KVAPPLanguage::getCurrentAppLanguage() == KVAppLanguageCodeSimplifiedChinese;
  // The picture follows the app language while the panel follows the region. Anything but
  // Simplified Chinese gets the English picture, also where isLocalChina is true.
  helloImageView->setImage(platform::graphics::ImageCatalog::shared().named(chinese ? "login_hello" : "login_hello_eng",
                                                                            platform::ui::Screen::main().scale()));
  const auto normal = platform::ui::ControlState::normal;
  wxLoginButton->setTitle(base::localized("login_button_wx"), normal);
  rvLoginButton->setTitle(base::localized("login_button_rv"), normal);
  fbLoginButton->setTitle(base::localized("login_button_fb"), normal);
  // These three links share one title and one action, and all open the same agreement page.
  for (const auto& link : {privateButton, fbPrivateButton, privacyButton}) {
    link->setTitle(base::localized("login_button_py"), normal);
  }
  otherLoginButton->setTitle(base::localized("login_button_options"), normal);
  fbOtherLoginButton->setTitle(base::localized("login_button_options"), normal);
  agreePrivacyButton->setTitle(base::localized("login_button_agree"), normal);
  bottomTipLabel->setText(base::localized("login_label_concept"));
  fbBottomTipLabel->setText(base::localized("login_label_concept"));
  bottomLabel->setText(base::localized("public_logining"));
  // No entry animation still shows the panel of the region.
  if (animationType == KVLoginAnimationTypeNone) reloadContentView();
}

void KVLoginViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
}

// Runs on each appearance, not just the first. A repeated run is harmless to the layout, since the
// animation sets fixed end values and reloadContentView shows whatever visibleViewType names at
// that moment.
void KVLoginViewController::viewDidAppear(bool animated) {
  KVBaseViewController::viewDidAppear(animated);
  showAnimationWithType(animationType);
}

void KVLoginViewController::viewDidLayoutSubviews() {
  KVBaseViewController::viewDidLayoutSubviews();
  const bool small = KVDeviceHelper::deviceHas3Point5InchScreen() || KVDeviceHelper::deviceHas4InchScreen();
  if (small) {
    // Small screens get narrower margins and smaller text. The fonts must be set before place()
    // runs, because placePanel measures the tip and the link to centre them.
    bottomTipLabelLeftConstant->setConstant(17.92);
    bottomButtonRightConstant->setConstant(17.92);
    for (const auto& label : {bottomTipLabel, fbBottomTipLabel}) {
      label->setFont(KVAppFonts::systemFontOfSize(kSmallFontSize));
    }
    for (const auto& link : {privateButton, fbPrivateButton}) {
      link->titleLabel()->setFont(KVAppFonts::systemFontOfSize(kSmallFontSize));
    }
  } else if (KVDeviceHelper::deviceHas5Point5InchScreen()) {
    const double margin = KVDeviceHelper::deviceFloatWithFloat(36.225);
    bottomTipLabelLeftConstant->setConstant(margin);
    bottomButtonRightConstant->setConstant(margin);
  }
  place();
}

// The one place where the stored constants are turned into frames. A constant changed elsewhere
// shows up when layout comes through here, so a new constant has to be read here to have an
// effect.
void KVLoginViewController::place() {
  using platform::ui::Rect;
  const double width = view()->bounds().size.width;
  const double height = view()->bounds().size.height;
  // Top and left: the picture's edge from the root's; right and bottom: the
  // root's edge from the picture's.
  animationImageView->setFrame(
      Rect::make(animationLeftConstant->constant(), animationTopConstant->constant(),
                 width - animationRightConstant->constant() - animationLeftConstant->constant(),
                 height - animationBottomConstant->constant() - animationTopConstant->constant()));
  const double iconWidth = iconImageWidthConstant->constant();
  // Centred by its width: on a 375-point root a picture 175 wide would start at x = 100.
  helloImageView->setFrame(Rect::make((width - iconWidth) / 2, iconImageTopConstant->constant(), iconWidth,
                                      iconImageHeightConstant->constant()));
  bottomLabel->setFrame(Rect::make(0, height - kPanelBottom - kRowHeight, width, kRowHeight));
  placePanel(*buttonContentView, width, height, buttonContentViewBottomConstant->constant(),
             {wxLoginButton, rvLoginButton}, bottomTipLabel, privateButton, otherLoginButton,
             bottomTipLabelLeftConstant->constant(), bottomButtonRightConstant->constant());
  placePanel(*facebookContentView, width, height, facebookContentViewBottomConstant->constant(), {fbLoginButton},
             fbBottomTipLabel, fbPrivateButton, fbOtherLoginButton, kTipLeft, kLinkRight);
  // The agreement link takes the place of the options row, below the agree button. No tip or link
  // is passed, so that row is skipped and the two margins go unused.
  placePanel(*privacyContentView, width, height, privacyContentViewBottomConstant->constant(), {agreePrivacyButton},
             nullptr, nullptr, privacyButton, kTipLeft, kLinkRight);
}

// Sets the starting state for the region before anything is animated. It subtracts from the
// current constants, so running it twice would lower a panel twice.
void KVLoginViewController::configCountry() {
  if (KVAPPLanguage::isLocalChina()) {
    if (animationType == KVLoginAnimationTypeLogout) {
      helloImageView->setAlpha(0);
      // Start of the pan. With left -15 and right 0 the picture is 15 points wider than the root,
      // and with top -6 and bottom 0 it is 6 points taller. The end values 0, -15, 0 and -6 give
      // the same size, so the picture slides 15 points right and 6 down without being scaled.
      animationTopConstant->setConstant(-6);
      animationLeftConstant->setConstant(-15);
      animationRightConstant->setConstant(0);
      animationBottomConstant->setConstant(0);
      buttonContentViewBottomConstant->setConstant(buttonContentViewBottomConstant->constant() - kPanelDrop);
    } else if (animationType == KVLoginAnimationTypeLaunch) {
      helloImageView->setAlpha(1);
      buttonContentViewBottomConstant->setConstant(buttonContentViewBottomConstant->constant() - kPanelDrop);
    }
    visibleViewType = KVLoginVisibleViewTypeButtons;
    return;
  }
  // The agreement is not remembered: outside China it comes first each time.
  loginWithFacebook = true;
  privacyContentView->setHidden(false);
  privacyContentView->setAlpha(1);
  // Visible at once but lowered by kPanelDrop; the animation started in viewDidAppear then raises
  // it through reloadContentView.
  privacyContentViewBottomConstant->setConstant(privacyContentViewBottomConstant->constant() - kPanelDrop);
  visibleViewType = KVLoginVisibleViewTypePrivacy;
}

// Brings the panels back from a lowered position. The bottom for the two sign-in panels is used
// only when finalBottom returns true; otherwise their constants stay as they are. The agreement
// panel goes to 0 in either case.
void KVLoginViewController::applyFinalConstraints() {
  double bottom = 0;
  if (SplashLayout::finalBottom(bottom)) {
    buttonContentViewBottomConstant->setConstant(bottom);
    facebookContentViewBottomConstant->setConstant(bottom);
  }
  privacyContentViewBottomConstant->setConstant(0);
}

// Shows what visibleViewType names and moves the panels to their resting place. It ends with a
// layout pass, so inside View::animate the movement is animated, and outside it the change is
// immediate.
void KVLoginViewController::reloadContentView() {
  // The order must match the numeric values of the visible-view types, since visibleViewType is
  // the index. Values from 3 up mean no panel, and the signing-in label is shown instead.
  const std::shared_ptr<View> panels[] = {buttonContentView, facebookContentView, privacyContentView};
  if (visibleViewType < 3) {
    // The other panels are left as they are, so a caller that switches has to have hidden or faded
    // the previous one itself.
    panels[visibleViewType]->setHidden(false);
    panels[visibleViewType]->setAlpha(1);
    bottomLabel->setAlpha(0);
  } else {
    for (const auto& panel : panels) panel->setHidden(true);
    bottomLabel->setAlpha(1);
  }
  applyFinalConstraints();
  view()->layoutIfNeeded();
}

void KVLoginViewController::showAnimationWithType(uint64_t type) {
  auto weak = weakSelfAs<KVLoginViewController>();
  // Three overlapping animations: the pan runs from 0 to 3 s, the greeting fades in from 7/24 to
  // 20/24 s, and the panel comes in from 19/24 to 35/24 s. The pan starts from the offsets
  // configCountry set for this type.
  if (type == KVLoginAnimationTypeLogout) {
    View::animate(kPanTime, [weak] {
      auto self = weak.lock();
      if (!self) return;
      self->animationTopConstant->setConstant(0);
      self->animationLeftConstant->setConstant(0);
      self->animationRightConstant->setConstant(-15);
      self->animationBottomConstant->setConstant(-6);
      self->view()->layoutIfNeeded();
    });
    View::animate(13.0 / 24, {.delay = 7.0 / 24}, [weak] {
      if (auto self = weak.lock()) self->helloImageView->setAlpha(1);
    });
    View::animate(kPanelTime, {.delay = 19.0 / 24}, [weak] {
      if (auto self = weak.lock()) self->reloadContentView();
    });
  } else if (type == KVLoginAnimationTypeLaunch) {
    View::animate(kPanelTime, [weak] {
      if (auto self = weak.lock()) self->reloadContentView();
    });
  }
}

void KVLoginViewController::otherLoginButtonAction() {
  auto weak = weakSelfAs<KVLoginViewController>();
  // Read before the flag is flipped at the end of the method. Both animation steps use this copy,
  // because the second step runs after loginWithFacebook already has its new value.
  const bool toButtons = loginWithFacebook;
  visibleViewType = toButtons ? KVLoginVisibleViewTypeButtons : KVLoginVisibleViewTypeFacebook;
  View::animate(
      kSwitchDuration,
      [weak, toButtons] {
        auto self = weak.lock();
        if (!self) return;
        (toButtons ? self->facebookContentView : self->buttonContentView)->setAlpha(0);
        // Both panels are lowered, not just the one fading out, so that the arriving panel also
        // rises from below in the second step.
        for (const auto& bottom : {self->buttonContentViewBottomConstant, self->facebookContentViewBottomConstant}) {
          bottom->setConstant(bottom->constant() - kPanelDrop);
        }
        self->view()->layoutIfNeeded();
      },
      [weak, toButtons](bool) {
        // The second step starts when the first has ended, whether or not that one ran to
        // completion, because the argument is ignored. It captures the controller weakly again, so
        // leaving the screen midway simply stops the sequence.
        View::animate(kSwitchDuration, [weak, toButtons] {
          auto self = weak.lock();
          if (!self) return;
          const auto& shown = toButtons ? self->buttonContentView : self->facebookContentView;
          shown->setHidden(false);
          shown->setAlpha(1);
          self->applyFinalConstraints();
          self->view()->layoutIfNeeded();
        });
      });
  // After this, onLoginState returns to the newly chosen panel if a sign-in fails.
  loginWithFacebook = !loginWithFacebook;
}

// Same two steps as otherLoginButtonAction: the agreement panel goes down and away, then the
// Facebook panel appears. That panel was not lowered beforehand. loginWithFacebook needs no
// change, since configCountry set it together with showing the agreement.
void KVLoginViewController::agreePrivacyButtonAction() {
  auto weak = weakSelfAs<KVLoginViewController>();
  View::animate(
      kSwitchDuration,
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->privacyContentView->setHidden(true);
        self->privacyContentView->setAlpha(0);
        self->privacyContentViewBottomConstant->setConstant(self->privacyContentViewBottomConstant->constant() -
                                                            kPanelDrop);
        self->view()->layoutIfNeeded();
      },
      [weak](bool) {
        View::animate(kSwitchDuration, [weak] {
          auto self = weak.lock();
          if (!self) return;
          self->facebookContentView->setHidden(false);
          self->facebookContentView->setAlpha(1);
          self->applyFinalConstraints();
          self->view()->layoutIfNeeded();
          // Changed only in the second step, so until then visibleViewType still names the
          // agreement panel.
          self->visibleViewType = KVLoginVisibleViewTypeFacebook;
        });
      });
}

void KVLoginViewController::buttonPrivacyTapped() {
  auto page = std::make_shared<KVWebViewController>();
  // The path is joined without a separator, so the host string has to end with a slash.
  page->setUrlString(KVNetworkCommon::appServerHost() + "v1/agreement.json");
  page->setTitleText(base::localized("about_remind"));
  page->hidesBottomBarWhenPushed = true;
  presentViewController(page, true);
}

// Returns false when offline, after showing the error and without starting a sign-in, so
// onLoginState is not called. Otherwise the result is whatever the login manager returns.
bool KVLoginViewController::loginWithPlatForm(uint64_t platform) {
  if (!networkReachable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
    return false;
  }
  auto weak = weakSelfAs<KVLoginViewController>();
  // The block receives only the state, so the platform is captured for restartBackgroundPan. The
  // block holds the controller weakly and drops states that arrive after it is gone.
  return KVLoginManger::sharedInstance()->loginWithViewControllerPlatformLoginBlock(
      selfAs<KVLoginViewController>(), platform, [weak, platform](uint64_t state, const std::optional<base::Error>&) {
        if (auto self = weak.lock()) self->onLoginState(platform, state);
      });
}

void KVLoginViewController::onLoginState(uint64_t platform, uint64_t state) {
  // The events carry the WeChat name whatever the platform.
  switch (state) {
    case KVLoginStateRequesting:
      ZRStat::logCountEventID("LoginForWechat");
      restartBackgroundPan(platform);
      // Set before reloadContentView, which reads it: the panels are then hidden and the
      // signing-in label is shown.
      visibleViewType = KVLoginVisibleViewTypeSigningIn;
      reloadContentView();
      break;
    case KVLoginStateCompleted:
      ZRStat::logCountEventID("LoginForWechatSuccess");
      break;
    case KVLoginStateFailed:
      ZRStat::logCountEventID("LoginForWechatFail");
      // visibleViewType was overwritten when the request began, so the panel to return to is
      // worked out from loginWithFacebook, which a sign-in does not change.
      visibleViewType = loginWithFacebook ? KVLoginVisibleViewTypeFacebook : KVLoginVisibleViewTypeButtons;
      reloadContentView();
      break;
    case KVLoginStateCancelled:
      restartBackgroundPan(platform);
      break;
    default:
      break;
  }
  // The progress after the screen's own steps, as the e-mail screens show it.
  (void)screens::profile::detail::showSignInState(state);
}

void KVLoginViewController::restartBackgroundPan(uint64_t platform) {
  // Does nothing unless the platform is 1 and the system is older than 9.0, so in other cases the
  // picture stays where it is.
  if (platform != 1 || !KVDeviceHelper::operatingSystemVersionLessThan("9.0")) return;
  animationTopConstant->setConstant(-6);
  animationLeftConstant->setConstant(-15);
  animationRightConstant->setConstant(0);
  animationBottomConstant->setConstant(0);
  // Lays out the start position outside the animation. Without this pass the start values would be
  // overwritten before being applied, and as the picture normally rests at the end values there
  // would be no movement to see. The offsets are those used for the logout pan and should be
  // changed together with them.
  view()->layoutIfNeeded();
  auto weak = weakSelfAs<KVLoginViewController>();
  View::animate(kPanTime, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->animationTopConstant->setConstant(0);
    self->animationLeftConstant->setConstant(0);
    self->animationRightConstant->setConstant(-15);
    self->animationBottomConstant->setConstant(-6);
    self->view()->layoutIfNeeded();
  });
}

// Entry point for the health data: checks availability, asks for access, then hands over to
// readHealthValues on the main queue. The store is kept in a member because the answer comes later
// and readHealthValues uses the same store.
void KVLoginViewController::requireHealthKitConnection() {
  healthStore_ = platform::health::HealthStore::device();
  if (!healthStore_->isHealthDataAvailable()) {
    systemLog("theHealthStoreIsNotAvailable");
    return;
  }
  using platform::health::SampleType;
  auto weak = weakSelfAs<KVLoginViewController>();
  // Height, body mass, date of birth and biological sex are what readHealthValues reads, so
  // reading a further value there means requesting its type here too.
  healthStore_->requestAuthorization(
      {SampleType::StepCount, SampleType::SleepAnalysis, SampleType::BodyMass},
      {SampleType::Height, SampleType::BodyMass},
      {platform::health::CharacteristicType::DateOfBirth, platform::health::CharacteristicType::BiologicalSex},
      [weak](bool success, const std::optional<base::Error>& error) {
        if (!success) {
          systemLog(base::stringWithFormat("User decides not to provide access. The error was: %@.",
                                           error ? error->message : std::string("(null)")));
          return;
        }
        // Moves to the main queue before using the controller, which is locked only there, so it
        // may be gone by then and the read is skipped.
        platform::mainQueue().async([weak] {
          if (auto self = weak.lock()) self->readHealthValues();
        });
      });
}

// Copies health values into the user's profile only while that profile is not set up. Each value
// is checked and saved separately, so one that is missing does not hold back the others. Needs
// healthStore_ to be set, which requireHealthKitConnection does.
void KVLoginViewController::readHealthValues() {
  // The log names what was read, never the values: they are the user's health data.
  const char* kAgeMissing =
      "Either an error occured fetching the user's age information or none has been stored yet. In your app, try to "
      "handle this gracefully.";
  auto profile = KVUserInfo::defaultUserInfo();
  auto store = healthStore_;
  // Evaluated anew at each use. The height and weight arrive later, and by then the user may have
  // finished the profile, whose entries must not be overwritten.
  auto incomplete = [profile] { return !profile->hasSettingProfile(); };

  auto birth = store->dateOfBirth();
  // Success alone is not enough: the store can answer without a date, and that case is logged as
  // missing.
  if (birth.ok() && birth.value()) {
    systemLog("usersBirthday read");
    if (incomplete()) {
      // Only year and month are kept, so 15 March 1990 becomes 1990-03.
      profile->updateUserBrithday(base::Calendar::format(*birth.value(), "yyyy-MM"));
      (void)profile->saveToFile();
    }
  } else {
    systemLog(kAgeMissing);
  }
  auto sex = store->biologicalSex();
  if (sex.ok()) {
    systemLog("usersSex read");
    // The profile's codes: 0 male, 1 female; not set and other change nothing.
    if (incomplete() && sex.value() == platform::health::BiologicalSex::Male) profile->updateUserGender(0);
    if (incomplete() && sex.value() == platform::health::BiologicalSex::Female) profile->updateUserGender(1);
    if (incomplete()) (void)profile->saveToFile();
  } else {
    systemLog(kAgeMissing);
  }

  // The callbacks capture the profile and not the controller, so a sample that arrives after the
  // screen has closed can still be stored. A sample of 1.75 m becomes 175 cm.
  readLatestSample(*store, platform::health::SampleType::Height, platform::health::Unit::Meter, "height", "userHeight",
                   [incomplete, profile](double metres) {
                     const double centimetres = metres * 100;
                     // A sample outside what the profile can hold (0 m, 10 m) is not taken.
                     if (incomplete() && centimetres >= kMinHeightCm && centimetres <= kMaxHeightCm) {
                       profile->updateUserHeight(centimetres);
                       (void)profile->saveToFile();
                     }
                   });
  readLatestSample(*store, platform::health::SampleType::BodyMass, platform::health::Unit::Gram, "weight",
                   "usersWeight", [incomplete, profile](double grams) {
                     const double kilograms = grams / 1000;
                     // 70000 g becomes 70 kg and is stored, while 2000 g becomes 2 kg, falls below
                     // the minimum of 3 and is dropped without a message.
                     if (incomplete() && kilograms >= kMinWeightKg && kilograms <= kMaxWeightKg) {
                       profile->updateUserWeight(kilograms);
                       (void)profile->saveToFile();
                     }
                   });
}
