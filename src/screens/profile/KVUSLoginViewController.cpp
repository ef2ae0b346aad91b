/*
 * Shows the log-in splash and signs a user in by e-mail or Facebook. E-mail takes two steps: the
 * panel's delegate call requests a token, and the token then goes to loginWithPlatFormUserInfo,
 * which Facebook enters directly. Both paths end in onLoginState, which records the account only
 * for e-mail. loadView creates the views and the constraints, viewDidLoad adjusts the constants to
 * the phone size, and viewDidLayoutSubviews turns those constants into frames. Asynchronous
 * callbacks hold the screen weakly, so a late reply does nothing to a closed screen.
 */
#include "screens/profile/KVUSLoginViewController.h"

#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/email/KVUSAccountRequestTasks.h"
#include "cloud/email/KVUSAuthToken.h"
#include "cloud/email/KVUSLoginTool.h"
#include "foundation/KVAPPLanguage.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/profile/KVUSAttributedLabel.h"
#include "screens/profile/KVUSForgotPassWordViewController.h"
#include "screens/profile/KVUSSignupViewController.h"
#include "screens/profile/KVUSTextField.h"
#include "screens/profile/detail/KVUSSignIn.h"
#include "screens/profile/detail/KVUSSignedInAccount.h"
#include "screens/profile/detail/SplashLayout.h"
#include "shell/KVLoginManger.h"
#include "screenapi/KVLoginScreens.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/views/KeyboardFrameObserver.h"

namespace {

using platform::ui::Rect;
using screens::profile::detail::SplashLayout;
using screens::profile::detail::usText;
namespace form = screens::profile::detail;

// Fixed row heights in points. The layout adds the link and platform heights to a distance from
// the bottom to find where each row starts.
constexpr double kTitleHeight = 40;
constexpr double kLinkHeight = 30;
constexpr double kPlatformHeight = 44;

std::shared_ptr<platform::ui::Button> textButton(const char* identifier, double fontSize) {
  auto button = platform::ui::Button::create();
  button->setAccessibilityIdentifier(identifier);
  button->setTitleColor(platform::ui::Color::white(), platform::ui::ControlState::normal);
  button->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(fontSize));
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  return button;
}

void alertNoNetwork() { form::showAlert(usText("Login Failed"), usText(form::kNoNetworkMessage), usText("OK")); }

}  // namespace

KVUSLoginViewController::KVUSLoginViewController() = default;
KVUSLoginViewController::~KVUSLoginViewController() = default;

void KVUSLoginViewController::loadView() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setClipsToBounds(true);
  backImageView = SplashLayout::background(root);
  titleLabel = platform::ui::Label::create();
  titleLabel->setTextColor(platform::ui::Color::white());
  titleLabel->setFont(platform::ui::Font::systemFontOfSize(28));
  titleLabel->setTextAlignment(platform::ui::TextAlignment::center);
  root->addSubview(titleLabel);
  inputContentView = KVUSLoginInputView::create(
      Rect::make(0, 0, root->bounds().size.width - 2 * form::kSplashMargin, KVUSLoginInputView::heightFor(2)));
  root->addSubview(inputContentView);
  auto weak = weakSelfAs<KVUSLoginViewController>();
  // Turns a member function into a button handler that holds the screen weakly. The screen owns
  // the buttons, so a strong capture would form a cycle and neither would be freed.
  auto on = [weak](void (KVUSLoginViewController::*action)()) {
    return [weak, action] {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  signupButton = textButton(kSignupId, 15);
  signupButton->addAction(on(&KVUSLoginViewController::signupButtonAction));
  forgotPasswordButton = textButton(kForgotId, 15);
  forgotPasswordButton->addAction(on(&KVUSLoginViewController::forgotPasswordButtonAction));
  privacyAgreementLabel = form::makePrivacyLabel(kPrivacyId);
  facebookLoginButton = textButton(kFacebookId, 15);
  facebookLoginButton->setTitle("Facebook", platform::ui::ControlState::normal);
  facebookLoginButton->addAction(on(&KVUSLoginViewController::facebookLoginButtonAction));
  googleLoginButton = textButton(kGoogleId, 15);
  googleLoginButton->setTitle("Google", platform::ui::ControlState::normal);
  googleLoginButton->addAction(on(&KVUSLoginViewController::googleLoginButtonAction));
  // The casts give the braced list a single element type; without them the mix of buttons and
  // label would not compile.
  for (const auto& part : {std::static_pointer_cast<platform::ui::View>(signupButton),
                           std::static_pointer_cast<platform::ui::View>(forgotPasswordButton),
                           std::static_pointer_cast<platform::ui::View>(privacyAgreementLabel),
                           std::static_pointer_cast<platform::ui::View>(facebookLoginButton),
                           std::static_pointer_cast<platform::ui::View>(googleLoginButton)}) {
    root->addSubview(part);
  }
  // Added last so that it lies above the other views, and hidden until showAgreementView reveals
  // it.
  agreementView = KVUSAgreementView::create(Rect::make(0, 0, root->bounds().size.width, 200));
  agreementView->setHidden(true);
  root->addSubview(agreementView);

  // These constants are the values for larger phones; viewDidLoad replaces them on small ones.
  titleTopConstraint = SplashLayout::constant(titleLabel, 80);
  inputContentViewBottomConstraint = SplashLayout::constant(inputContentView, 188);
  signupBottomConstraint = SplashLayout::constant(signupButton, 148);
  privacyagreenmentConstraint = SplashLayout::constant(privacyAgreementLabel, 96);
  facebookBottomConstraint = SplashLayout::constant(facebookLoginButton, 36);
  setView(root);
}

void KVUSLoginViewController::viewDidLoad() {
  SplashForm::viewDidLoad();
  auto self = selfAs<KVUSLoginViewController>();
  // The panel keeps its delegate as a weak pointer, so this does not form a cycle with the screen
  // that owns the panel.
  inputContentView->delegate = self;
  agreementView->delegate = self;
  titleLabel->setText(usText("Hello"));
  signupButton->setTitle(usText("Sign Up"), platform::ui::ControlState::normal);
  forgotPasswordButton->setTitle(usText("Forgot Password"), platform::ui::ControlState::normal);
  fillSplash();
  if (std::optional<std::string> remembered = KVUSLoginTool::accountFromLocal()) {
    inputContentView->accountTextField()->setText(*remembered);
  }
  // The distances have to fit together. On larger phones the links take up 148 to 178 points above
  // the bottom and the panel starts at 188, leaving 10 points between them; on small phones the
  // links take up 90 to 120 and the panel starts at 126, leaving 6.
  const bool small = form::smallPhone();
  titleTopConstraint->setConstant(small ? 60 : 80);
  inputContentViewBottomConstraint->setConstant(small ? 126 : 188);
  // Taken after the constant is chosen, so that the keyboard handling gets the distance for this
  // phone size.
  restingDistance_ = inputContentViewBottomConstraint->constant();
  signupBottomConstraint->setConstant(small ? 90 : 148);
  privacyagreenmentConstraint->setConstant(small ? 48 : 96);
  facebookBottomConstraint->setConstant(small ? 12 : 36);
}

// Frames are computed from the constraint constants, so a changed constant moves the title, links
// or platform buttons only at the next layout pass. Rows near the bottom are measured upwards:
// with a height of 800 and a constant of 148, the links start at 800 - 148 - 30 = 622 and end at
// 652, which is 148 above the bottom. The left and right buttons of each pair share the inner
// width equally.
void KVUSLoginViewController::viewDidLayoutSubviews() {
  SplashForm::viewDidLayoutSubviews();
  const double width = view()->bounds().size.width;
  const double height = view()->bounds().size.height;
  const double inner = width - 2 * form::kSplashMargin;
  layoutSplash(*inputContentView, *privacyagreenmentConstraint);
  titleLabel->setFrame(Rect::make(form::kSplashMargin, titleTopConstraint->constant(), inner, kTitleHeight));
  const double linkY = height - signupBottomConstraint->constant() - kLinkHeight;
  signupButton->setFrame(Rect::make(form::kSplashMargin, linkY, inner / 2, kLinkHeight));
  forgotPasswordButton->setFrame(Rect::make(form::kSplashMargin + inner / 2, linkY, inner / 2, kLinkHeight));
  const double platformY = height - facebookBottomConstraint->constant() - kPlatformHeight;
  facebookLoginButton->setFrame(Rect::make(form::kSplashMargin, platformY, inner / 2, kPlatformHeight));
  googleLoginButton->setFrame(Rect::make(form::kSplashMargin + inner / 2, platformY, inner / 2, kPlatformHeight));
  // The panel is 200 high and starts 260 above the bottom, which leaves 60 points below it.
  agreementView->setFrame(Rect::make(0, height - 260, width, 200));
}

void KVUSLoginViewController::viewWillAppear(bool animated) {
  SplashForm::viewWillAppear(animated);
  auto weak = weakSelfAs<KVUSLoginViewController>();
  // Registered at each appearance and removed in viewWillDisappear, so the screen does not react
  // to the keyboard while another screen covers it.
  ui::observeKeyboardFrameChanges(this, [weak](const Rect& frame, double duration) {
    if (auto self = weak.lock()) self->keyboardWillChangeFrameNotification(frame, duration);
  });
  // The flag is still false here during the first appearance, because viewDidAppear sets it later.
  // Coming back from a pushed page therefore does not bring up a panel that was already confirmed.
  // The flag belongs to the instance, so a newly created screen shows the panel again.
  if (!viewDidAppearOnce && KVAPPLanguage::getCurrentAppLanguage() != KVAppLanguageCodeSimplifiedChinese) {
    showAgreementView();
  }
}

void KVUSLoginViewController::viewDidAppear(bool animated) {
  SplashForm::viewDidAppear(animated);
  viewDidAppearOnce = true;
}

void KVUSLoginViewController::viewWillDisappear(bool animated) {
  SplashForm::viewWillDisappear(animated);
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

// The title and the background are left out, so they stay visible behind the agreement panel.
void KVUSLoginViewController::setRestVisible(bool visible) {
  for (const auto& part : {std::static_pointer_cast<platform::ui::View>(inputContentView),
                           std::static_pointer_cast<platform::ui::View>(signupButton),
                           std::static_pointer_cast<platform::ui::View>(forgotPasswordButton),
                           std::static_pointer_cast<platform::ui::View>(facebookLoginButton),
                           std::static_pointer_cast<platform::ui::View>(googleLoginButton),
                           std::static_pointer_cast<platform::ui::View>(privacyAgreementLabel)}) {
    part->setHidden(!visible);
  }
}

void KVUSLoginViewController::showAgreementView() {
  setRestVisible(false);
  agreementView->setHidden(false);
  // hidenAgreementView leaves the alpha at 0, so unhiding alone would not make the panel visible
  // again after a fade.
  agreementView->setAlpha(1);
}

// Fades the panel first and swaps the views in the completion, so the log-in controls appear only
// once the panel has gone. The completion ignores its flag, so an interrupted fade still restores
// the controls.
void KVUSLoginViewController::hidenAgreementView() {
  auto weak = weakSelfAs<KVUSLoginViewController>();
  platform::ui::View::animate(
      form::kKVUSFadeSeconds,
      [weak] {
        if (auto self = weak.lock()) self->agreementView->setAlpha(0);
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        self->agreementView->setHidden(true);
        self->setRestVisible(true);
      });
}

void KVUSLoginViewController::keyboardWillChangeFrameNotification(const Rect& keyboardEnd, double duration) {
  followKeyboard(inputContentView, keyboardEnd, duration, restingDistance_);
}

void KVUSLoginViewController::signupButtonAction() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<KVUSSignupViewController>(), true);
  }
}

// Hands over the typed text unchecked; the reset screen drops an invalid address itself. The
// account is set before the push because that screen reads it while loading.
void KVUSLoginViewController::forgotPasswordButtonAction() {
  auto reset = std::make_shared<KVUSForgotPassWordViewController>();
  reset->setAccount(inputContentView->accountTextField()->text());
  if (auto navigation = navigationController()) navigation->pushViewController(reset, true);
}

void KVUSLoginViewController::facebookLoginButtonAction() {
  (void)loginWithPlatFormUserInfo(KVLoginPlatformFacebook, base::json());
}

// First step of the e-mail sign-in. The panel has already checked the form of both texts, so only
// the network is tested here before the token is requested.
void KVUSLoginViewController::kvusLoginInputViewDidStartLoginWithAccountPassword(KVUSLoginInputView&,
                                                                                 const std::string& account,
                                                                                 const std::string& password) {
  // Remembered before anything can fail, so the field shows it next time.
  KVUSLoginTool::saveAccount(account);
  if (!form::networkReachable()) {
    alertNoNetwork();
    return;
  }
  auto request = std::make_shared<KVUSLoginRequestTask>();
  request->setEmail(account);
  request->setPassword(password);
  form::requestSignInToken<KVUSLoginViewController>(
      request, base::localized("public_logining"), weakSelfAs<KVUSLoginViewController>(),
      [](const std::optional<cloud::WSError>& error) {
        // Without an error object there is no description to show, so the tool's general text for
        // code 0 is used.
        return error ? error->localizedDescription() : KVUSLoginTool::errorMessageWithGeneralCode(0);
      },
      [account](const std::shared_ptr<KVUSLoginViewController>& self, const KVUSAuthToken& token) {
        // Set before the second step starts, since onLoginState reads it when that step reports
        // back. It is the submitted address, not what the field may hold by now.
        self->signingInAddress_ = account;
        self->loginWithPlatFormUserInfo(KVLoginPlatformEmail, form::emailUserInfo(token));
      });
}

// Second step for e-mail and the only step for Facebook. The network is tested again because it
// may have dropped while the token was being fetched. Offline, it shows the alert and returns
// false without calling the login manager; otherwise the manager's own result is returned.
bool KVUSLoginViewController::loginWithPlatFormUserInfo(uint64_t platform, const base::json& userInfo) {
  if (!form::networkReachable()) {
    alertNoNetwork();
    return false;
  }
  // An address left by an earlier e-mail attempt must not outlast a switch to another platform.
  if (platform != KVLoginPlatformEmail) signingInAddress_.reset();
  auto weak = weakSelfAs<KVUSLoginViewController>();
  return KVLoginManger::sharedInstance()->loginWithViewControllerPlatformUserInfoLoginBlock(
      selfAs<KVUSLoginViewController>(), platform, userInfo,
      [weak, platform](uint64_t state, const std::optional<base::Error>&) {
        if (auto self = weak.lock()) self->onLoginState(platform, state);
      });
}

void KVUSLoginViewController::onLoginState(uint64_t platform, uint64_t state) {
  // The order of the operands matters: showSignInState runs first, so the state is shown for
  // Facebook too. With the platform test in front, other platforms would report nothing to the
  // user.
  if (!form::showSignInState(state) || platform != KVLoginPlatformEmail) return;
  KVUSLoginTool::saveLoginSource(KVUSLoginTool::kEmailLoginSource);
  // The address is empty if the e-mail platform was started without the token step, and then
  // nothing is remembered. KVUSChangePasswordViewController later sends the remembered address
  // with its request.
  if (signingInAddress_) form::KVUSSignedInAccount::remember(*signingInAddress_);
}

// The agreement panel is left as it is, so it is still waiting for confirmation when the user
// returns from the page.
void KVUSLoginViewController::kvusAgreementViewDidLinkToURLTitle(KVUSAgreementView&, const std::string& url,
                                                                 const std::string& title) {
  form::pushWebPage(*this, url, title);
}

// Confirming only fades the panel out and brings the log-in controls back; the answer is not
// stored here.
void KVUSLoginViewController::kvusAgreementViewDidConfirm(KVUSAgreementView&) { hidenAgreementView(); }
