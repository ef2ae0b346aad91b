/*
 * Lays out the sign-up form and carries a submitted form through to a signed-in account. The panel
 * calls back with checked texts, a register request is exchanged for a token, and the token goes
 * to the login manager, whose state ends up in onLoginState. Layout distances live in constraint
 * objects: loadView creates them, viewDidLoad sets them for the phone size, and the layout pass
 * turns them into frames. Callbacks hold the screen weakly, so leaving it does not keep it alive.
 */
#include "screens/profile/KVUSSignupViewController.h"

#include "cloud/account/KVAccountSDK.h"
#include "cloud/email/KVUSAccountRequestTasks.h"
#include "cloud/email/KVUSAuthToken.h"
#include "cloud/email/KVUSLoginTool.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/profile/KVUSAttributedLabel.h"
#include "screens/profile/KVUSTextField.h"
#include "screens/profile/detail/KVUSSignIn.h"
#include "screens/profile/detail/KVUSSignedInAccount.h"
#include "screens/profile/detail/SplashLayout.h"
#include "shell/KVLoginManger.h"
#include "screenapi/KVLoginScreens.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/views/KeyboardFrameObserver.h"

namespace {

using platform::ui::Rect;
using screens::profile::detail::SplashLayout;
using screens::profile::detail::usText;
namespace form = screens::profile::detail;

constexpr double kLineHeight = 30;

}  // namespace

KVUSSignupViewController::KVUSSignupViewController() = default;
KVUSSignupViewController::~KVUSSignupViewController() = default;

void KVUSSignupViewController::loadView() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setClipsToBounds(true);
  backImageView = SplashLayout::background(root);
  backButton = platform::ui::Button::create(Rect::make(16, 27, 29, 29));
  backButton->setAccessibilityIdentifier(kBackButtonId);
  backButton->setImage(platform::graphics::ImageCatalog::shared().named("us_login_back_icon_normal",
                                                                        platform::ui::Screen::main().scale()),
                       platform::ui::ControlState::normal);
  // The screen owns the button and the button owns this action, so a strong capture would be a
  // cycle.
  auto weak = weakSelfAs<KVUSSignupViewController>();
  backButton->addAction([weak] {
    if (auto self = weak.lock()) self->backButtonAction();
  });
  root->addSubview(backButton);
  titleLabel = platform::ui::Label::create();
  titleLabel->setTextColor(platform::ui::Color::white());
  titleLabel->setFont(platform::ui::Font::boldSystemFontOfSize(17));
  titleLabel->setTextAlignment(platform::ui::TextAlignment::center);
  root->addSubview(titleLabel);
  welcomeLabel = platform::ui::Label::create();
  welcomeLabel->setTextColor(platform::ui::Color::white());
  welcomeLabel->setFont(platform::ui::Font::systemFontOfSize(28));
  welcomeLabel->setTextAlignment(platform::ui::TextAlignment::center);
  root->addSubview(welcomeLabel);
  // The panel gets the full width less a margin on both sides, and the height for its three
  // fields. Its origin is only a starting value, since layout places it later.
  inputContentView = KVUSSignupInputView::create(
      Rect::make(0, 0, root->bounds().size.width - 2 * form::kSplashMargin, KVUSSignupInputView::heightFor(3)));
  root->addSubview(inputContentView);
  privacyAgreementLabel = form::makePrivacyLabel(kPrivacyId);
  root->addSubview(privacyAgreementLabel);
  // These are the values for larger phones; viewDidLoad sets them again once it knows the phone
  // size. They have to exist before then, because it changes them without a null check.
  welcomeLabelTopConstraint = SplashLayout::constant(welcomeLabel, 80);
  inputContentViewBottomConstraint = SplashLayout::constant(inputContentView, 100);
  privacyAgreementConstraint = SplashLayout::constant(privacyAgreementLabel, 36);
  setView(root);
}

void KVUSSignupViewController::viewDidLoad() {
  SplashForm::viewDidLoad();
  auto self = selfAs<KVUSSignupViewController>();
  // The panel keeps its delegate as a weak pointer, so this does not make a cycle with the screen
  // that owns the panel.
  inputContentView->delegate = self;
  titleLabel->setText(usText("Sign Up"));
  welcomeLabel->setText(usText("Welcome"));
  fillSplash();
  auto weak = weakSelfAs<KVUSSignupViewController>();
  ui::observeKeyboardFrameChanges(this, [weak](const Rect& frame, double duration) {
    if (auto screen = weak.lock()) screen->keyboardWillChangeFrameNotification(frame, duration);
  });
  const bool small = form::smallPhone();
  welcomeLabelTopConstraint->setConstant(small ? 60 : 80);
  inputContentViewBottomConstraint->setConstant(small ? 60 : 100);
  // Taken after the constant is set, so it is 60 on a small phone and 100 otherwise. Keyboard
  // handling needs the resting value separately from the constraint. The field is static, so the
  // latest screen to load sets it for all of them.
  restingDistance_ = inputContentViewBottomConstraint->constant();
  privacyAgreementConstraint->setConstant(small ? 22 : 36);
}

void KVUSSignupViewController::viewDidLayoutSubviews() {
  SplashForm::viewDidLayoutSubviews();
  // The shared part places the panel and the privacy line; the labels that only this screen has
  // follow below.
  layoutSplash(*inputContentView, *privacyAgreementConstraint);
  const double width = view()->bounds().size.width;
  // The side gaps of 60 keep the title centred and clear of the back button, which ends at 16 + 29
  // = 45. On a 375 wide view the title runs from 60 to 315.
  titleLabel->setFrame(Rect::make(60, 20, width - 120, 44));
  // The greeting is 30 + 10 = 40 high, so it spans 80 to 120 on larger phones and 60 to 100 on
  // small ones.
  welcomeLabel->setFrame(Rect::make(form::kSplashMargin, welcomeLabelTopConstraint->constant(),
                                    width - 2 * form::kSplashMargin, kLineHeight + 10));
}

void KVUSSignupViewController::viewWillAppear(bool animated) {
  SplashForm::viewWillAppear(animated);
  inputContentView->becomeFirstResponderWithType(0);
}

void KVUSSignupViewController::backButtonAction() {
  // Editing ends before the base action starts to leave the screen.
  inputContentView->resignInputViewFirstResponder();
  SplashForm::backButtonAction();
}

void KVUSSignupViewController::keyboardWillChangeFrameNotification(const Rect& keyboardEnd, double duration) {
  // The small phones have no room for the greeting over the keyboard.
  followKeyboard(inputContentView, keyboardEnd, duration, restingDistance_,
                 form::smallPhone() ? welcomeLabel : nullptr);
}

void KVUSSignupViewController::kvusSignupInputViewDidStartSignupWithNameAccountPassword(KVUSSignupInputView&,
                                                                                        const std::string& name,
                                                                                        const std::string& account,
                                                                                        const std::string& password) {
  // Checked before a request is even built, so the panel keeps its texts and the user can try
  // again after the alert.
  if (!form::networkReachable()) {
    form::showAlert(usText("Regestration failed"), usText(form::kNoNetworkMessage), usText("OK"));
    return;
  }
  auto request = std::make_shared<KVUSRegisterRequestTask>();
  request->setEmail(account);
  request->setPassword(password);
  request->setName(name);
  // The first callback turns a failure into a message, with code 0 standing in when there is no
  // error object. The second runs with the token and continues to the log-in. The account is
  // captured by value because the reference parameter may be gone by the time either step
  // finishes.
  form::requestSignInToken<KVUSSignupViewController>(
      request, usText("Creating Account"), weakSelfAs<KVUSSignupViewController>(),
      [](const std::optional<cloud::WSError>& error) {
        return KVUSLoginTool::errorMessageWithSignupCode(error ? error->code() : 0);
      },
      [account](const std::shared_ptr<KVUSSignupViewController>& self, const KVUSAuthToken& token) {
        // Saved as soon as the account exists, before the log-in, so the address is kept even if
        // the log-in then fails.
        KVUSLoginTool::saveAccount(account);
        // The log-in may outlast the screen, so its callback goes back to a weak pointer; if the
        // screen is gone, onLoginState does not run and nothing is stored there.
        std::weak_ptr<KVUSSignupViewController> weak = self;
        KVLoginManger::sharedInstance()->loginWithViewControllerPlatformUserInfoLoginBlock(
            self, KVLoginPlatformEmail, form::emailUserInfo(token),
            [weak, account](uint64_t state, const std::optional<base::Error>&) {
              if (auto screen = weak.lock()) screen->onLoginState(state, account);
            });
      });
}

void KVUSSignupViewController::onLoginState(uint64_t state, const std::string& account) {
  // Unless showSignInState returns true for the state, neither the login source nor the signed-in
  // address is written.
  if (!form::showSignInState(state)) return;
  KVUSLoginTool::saveLoginSource(KVUSLoginTool::kEmailLoginSource);
  form::KVUSSignedInAccount::remember(account);
}
