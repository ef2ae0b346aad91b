/*
 * Builds the sign-in form, switches it between two and three input rows, and turns the answers of
 * the shared request layer into changes on screen. buildLayout tags views and constraints with
 * identifiers, and viewDidLoad finds them again by those tags and wires up the actions. loginType
 * is the state the validation, the return key and the layout depend on, and switchLoginType
 * changes it once the view is loaded. A press runs through loginButtonAction to requestHandle, and
 * the outcome arrives in signedIn or signInFailed. Captcha pictures come either with the error or
 * from a separate load that finishes on the main queue.
 */
#include "screens/partner/ZRRVLoginViewController.h"

#include "base/NotificationCenter.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/partner/ZRRVAccountManager.h"
#include "screens/partner/ZRRVCircleIndicator.h"
#include "screens/partner/ZRRVDownLoader.h"
#include "screens/partner/ZRRVErrorTool.h"
#include "screens/partner/ZRRVForgetPasswordViewController.h"
#include "screens/partner/ZRRVRequestHandleScreen.h"
#include "screens/partner/ZRRVResource.h"
#include "screens/partner/ZRRVVerifyLoginViewController.h"
#include "screens/partner/detail/ZRRVForm.h"
#include "ui/navigation/OpenScreen.h"
#include "ui/views/KeyboardFrameObserver.h"

namespace {

using platform::ui::LayoutConstraint;
using platform::ui::Rect;
namespace form = screens::partner::detail;

// Rows are 50 high and start 56 apart, from 3 below kInputTop. The password row thus ends at 124 +
// 3 + 56 + 50 = 233, just inside the type 0 input box, which ends at 124 + 112 = 236.
constexpr double kLogoSide = 60;
constexpr double kInputTop = 124;
constexpr double kRowHeight = 50;
constexpr double kRowStep = 56;
constexpr double kCodeImageWidth = 100;
constexpr double kCodeImageHeight = 40;
// Stays visible behind the captcha whenever the image view holds no picture, so the place to tap
// for a new one can still be seen.
constexpr platform::ui::Color kCaptchaBox{0.9, 0.9, 0.9, 1};
constexpr platform::ui::Color kLinkColor{0.45, 0.45, 0.45, 1};
// Extra raise of the content over the keyboard on small screens, and more
// while the account (the top field) is edited.
constexpr double kSmallScreenRaise = 43;
constexpr double kAccountEditingRaise = 30;

// The frame gives only a size at the origin; the caller adds the constraints that place the
// button. The title is set later, in viewDidLoad, together with the action.
std::shared_ptr<platform::ui::Button> linkButton(const char* identifier, double width) {
  auto button = platform::ui::Button::create(Rect::make(0, 0, width, 30));
  button->setAccessibilityIdentifier(identifier);
  button->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(13));
  button->setTitleColor(kLinkColor, platform::ui::ControlState::normal);
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  return button;
}

}  // namespace

// Lays the form out for type 0 and leaves texts, pictures and actions to viewDidLoad. The
// identifiers set here are the only link between the two, so a view or constraint renamed on one
// side is no longer found by the other.
std::shared_ptr<platform::ui::View> ZRRVLoginViewController::buildLayout() {
  using A = LayoutConstraint::Attribute;
  using R = LayoutConstraint::Relation;
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  // Type 0 numbers, used for the frames and for the constraint constants alike. switchLoginType
  // rewrites both when the type changes.
  const TypeLayout& layout = kTypeLayouts[0];
  auto root = platform::ui::View::create(screen);
  auto content = platform::ui::View::create(Rect::make(0, form::kContentTop, width, layout.contentHeight));
  content->setAccessibilityIdentifier(kContentViewId);
  root->addSubview(content);
  // Adds a constraint to the view that holds both of its ends. A name is given just to those whose
  // constant changes later, because viewDidLoad looks them up by it.
  auto constrain = [](const std::shared_ptr<platform::ui::View>& holder, std::shared_ptr<LayoutConstraint> constraint,
                      const char* identifier = "") {
    constraint->identifier = identifier;
    holder->addConstraint(constraint);
  };
  // The keyboard code moves the whole form through this one constant; everything else is placed
  // relative to the content view.
  constrain(root, LayoutConstraint::make(content, A::top, R::equal, root, A::top, 1, form::kContentTop),
            "contentViewTopConstraint");
  constrain(root, LayoutConstraint::make(content, A::left, R::equal, root, A::left, 1, 0));
  constrain(root, LayoutConstraint::make(content, A::right, R::equal, root, A::right, 1, 0));
  constrain(root, LayoutConstraint::fixed(content, A::height, layout.contentHeight), "contentViewHeightConstraint");

  auto logo = platform::ui::ImageView::create(Rect::make((width - kLogoSide) / 2, 20, kLogoSide, kLogoSide));
  logo->setAccessibilityIdentifier(kLogoId);
  content->addSubview(logo);
  auto tip = platform::ui::Label::create(Rect::make(form::kMargin, 92, width - 2 * form::kMargin, 20));
  tip->setAccessibilityIdentifier(kTipLabelId);
  tip->setFont(platform::ui::Font::systemFontOfSize(15));
  tip->setTextColor(form::kTextColor);
  tip->setTextAlignment(platform::ui::TextAlignment::center);
  content->addSubview(tip);
  auto back = platform::ui::ImageView::create(
      Rect::make(form::kMargin, kInputTop, width - 2 * form::kMargin, layout.inputHeight));
  back->setAccessibilityIdentifier(kInputBackId);
  content->addSubview(back);
  // The box behind the rows is a sibling of the fields, not their parent, and is added before them
  // so that they lie on top. The fields therefore repeat kInputTop in their own frames.
  constrain(content, LayoutConstraint::make(back, A::top, R::equal, content, A::top, 1, kInputTop));
  constrain(content, LayoutConstraint::make(back, A::left, R::equal, content, A::left, 1, form::kMargin));
  constrain(content, LayoutConstraint::make(back, A::right, R::equal, content, A::right, 1, -form::kMargin));
  constrain(content, LayoutConstraint::fixed(back, A::height, layout.inputHeight), "inputContentViewHeightConstraint");
  // The 30 is 15 of inner padding on each side of the box, which is why the fields start at the
  // margin plus 15.
  const double fieldWidth = width - 2 * form::kMargin - 30;
  auto account = form::makeField(kAccountFieldId, "");
  account->setFrame(Rect::make(form::kMargin + 15, kInputTop + 3, fieldWidth, kRowHeight));
  account->keyboardType = platform::ui::KeyboardType::emailAddress;
  account->returnKeyType = platform::ui::ReturnKeyType::next;
  content->addSubview(account);
  auto password = form::makeField(kPasswordFieldId, "");
  password->setFrame(Rect::make(form::kMargin + 15, kInputTop + 3 + kRowStep, fieldWidth, kRowHeight));
  password->setSecureTextEntry(true);
  content->addSubview(password);
  auto code = form::makeField(kCodeFieldId, "");
  // The captcha field gives up the picture's 100 points and 10 more. Its right edge is then 125
  // short of the right margin and the picture starts 110 short of it, so 15 points stay free
  // between them.
  code->setFrame(
      Rect::make(form::kMargin + 15, kInputTop + 3 + 2 * kRowStep, fieldWidth - kCodeImageWidth - 10, kRowHeight));
  // The captcha is digits: the number pad.
  code->keyboardType = platform::ui::KeyboardType::numberPad;
  code->returnKeyType = platform::ui::ReturnKeyType::done;
  content->addSubview(code);
  // The picture starts 5 points below the top of its row, which centres its 40 points in the 50 of
  // the row.
  auto codeImage = platform::ui::ImageView::create(Rect::make(
      width - form::kMargin - 10 - kCodeImageWidth, kInputTop + 8 + 2 * kRowStep, kCodeImageWidth, kCodeImageHeight));
  codeImage->setAccessibilityIdentifier(kCodeImageId);
  codeImage->setBackgroundColor(kCaptchaBox);
  content->addSubview(codeImage);

  auto error = form::makeErrorLabel(kErrorLabelId);
  content->addSubview(error);
  // The error label and the login button hang from the bottom of the box, and the
  // forgotten-password link from the button. When the box grows from 112 to 162 they all move down
  // by 50 without changes of their own.
  constrain(content, LayoutConstraint::make(error, A::top, R::equal, back, A::bottom, 1, 6));
  constrain(content, LayoutConstraint::make(error, A::left, R::equal, content, A::left, 1, form::kMargin));
  constrain(content, LayoutConstraint::make(error, A::right, R::equal, content, A::right, 1, -form::kMargin));
  constrain(content, LayoutConstraint::fixed(error, A::height, 18));
  auto login = platform::ui::Button::create(Rect::make(form::kMargin, 0, width - 2 * form::kMargin, 44));
  login->setAccessibilityIdentifier(kLoginButtonId);
  login->setTitleColor(form::kTextColor, platform::ui::ControlState::normal);
  login->setTitleColor(platform::ui::Color{0.7, 0.7, 0.7, 1}, platform::ui::ControlState::disabled);
  login->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  content->addSubview(login);
  // The label takes 6 to 24 below the box, so a button at 30 leaves 6 points free and does not
  // jump when an error appears.
  constrain(content, LayoutConstraint::make(login, A::top, R::equal, back, A::bottom, 1, 30));
  constrain(content, LayoutConstraint::make(login, A::left, R::equal, content, A::left, 1, form::kMargin));
  constrain(content, LayoutConstraint::make(login, A::right, R::equal, content, A::right, 1, -form::kMargin));
  constrain(content, LayoutConstraint::fixed(login, A::height, 44));
  // Lives inside the login button, so it moves with it. It stays hidden until a request makes the
  // form busy.
  auto indicator = ZRRVCircleIndicator::initWithFrame(Rect::make(0, 0, form::kIndicatorSide, form::kIndicatorSide));
  indicator->setAccessibilityIdentifier(kIndicatorId);
  indicator->setHidden(true);
  login->addSubview(indicator);
  // Half of the button's height of 44, and half of the width it was created with.
  indicator->setCenter({login->bounds().size.width / 2, 22});

  auto forget = linkButton(kForgetButtonId, 90);
  content->addSubview(forget);
  // Takes the type 0 gap of 8. Screens that are not small keep this value for both types, since
  // switchLoginType changes it on small ones only.
  constrain(content, LayoutConstraint::make(forget, A::top, R::equal, login, A::bottom, 1, layout.forgetPasswordTop),
            "forgetPasswordTopConstraint");
  constrain(content, LayoutConstraint::make(forget, A::right, R::equal, content, A::right, 1, -form::kMargin));
  constrain(content, LayoutConstraint::fixed(forget, A::width, 90));
  constrain(content, LayoutConstraint::fixed(forget, A::height, 30));
  auto registration = linkButton(kRegisterButtonId, 140);
  content->addSubview(registration);
  constrain(
      content,
      LayoutConstraint::make(registration, A::centerX, R::equal, content, A::centerX, 1, layout.registerHorizontal),
      "registerHorizontalConstraint");
  // registerBottom is a distance upwards from the content's bottom edge, so it is negated: 8
  // becomes a constant of -8. switchLoginType must flip the sign in the same way.
  constrain(content,
            LayoutConstraint::make(registration, A::bottom, R::equal, content, A::bottom, 1, -layout.registerBottom),
            "registerBottomConstraint");
  constrain(content, LayoutConstraint::fixed(registration, A::width, 140));
  constrain(content, LayoutConstraint::fixed(registration, A::height, 30));
  return root;
}

// Outlets are looked up first because the rest of the method works through them. They are weak, as
// the view tree owns the views, and each use locks its outlet and skips the step when the view is
// absent.
void ZRRVLoginViewController::viewDidLoad() {
  ZRRVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  contentView = outlet<platform::ui::View>(root, kContentViewId);
  logoImageView = outlet<platform::ui::ImageView>(root, kLogoId);
  tipLabel = outlet<platform::ui::Label>(root, kTipLabelId);
  inputbackImageView = outlet<platform::ui::ImageView>(root, kInputBackId);
  accountTextField = outlet<platform::ui::TextField>(root, kAccountFieldId);
  passwordTextField = outlet<platform::ui::TextField>(root, kPasswordFieldId);
  codeTextField = outlet<platform::ui::TextField>(root, kCodeFieldId);
  codeImageView = outlet<platform::ui::ImageView>(root, kCodeImageId);
  errorTipLabel = outlet<platform::ui::Label>(root, kErrorLabelId);
  indicatorView = outlet<ZRRVCircleIndicator>(root, kIndicatorId);
  loginButton = outlet<platform::ui::Button>(root, kLoginButtonId);
  forgetPasswordButton = outlet<platform::ui::Button>(root, kForgetButtonId);
  registerButton = outlet<platform::ui::Button>(root, kRegisterButtonId);
  // These names must match the ones buildLayout passes to constrain.
  contentViewTopConstraint = platform::ui::constraintOutlet(*root, "contentViewTopConstraint");
  contentViewHeightConstraint = platform::ui::constraintOutlet(*root, "contentViewHeightConstraint");
  inputContentViewHeightConstraint = platform::ui::constraintOutlet(*root, "inputContentViewHeightConstraint");
  forgetPasswordTopConstraint = platform::ui::constraintOutlet(*root, "forgetPasswordTopConstraint");
  registerHorizontalConstraint = platform::ui::constraintOutlet(*root, "registerHorizontalConstraint");
  registerBottomConstraint = platform::ui::constraintOutlet(*root, "registerBottomConstraint");

  // 1 first, so that the switch to 0 on appearing lays the screen out.
  loginType = 1;
  // The buttons are owned by the view and the view by this controller. A strong pointer in their
  // actions would close that circle and keep the screen alive for good.
  std::weak_ptr<ZRRVLoginViewController> weak = weakSelfAs<ZRRVLoginViewController>();
  // Turns a method into a button action that does nothing once the screen is gone.
  auto act = [weak](void (ZRRVLoginViewController::*action)()) {
    return [weak, action] {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  setTitle(ZRRVResource::localizedString("登录"));
  if (auto login = loginButton.lock()) {
    login->setTitle(ZRRVResource::localizedString("登录"), platform::ui::ControlState::normal);
    form::stylePill(*login);
    login->addAction(act(&ZRRVLoginViewController::loginButtonAction));
  }
  // A tap on the picture asks for a new captcha; the view takes no taps while a load is running.
  if (auto image = codeImageView.lock()) form::onTap(*image, weak, &ZRRVLoginViewController::codeImageViewTap);
  form::hideKeyboardOnSwipe(*root, weak);

  if (auto logo = logoImageView.lock()) logo->setImage(ZRRVResource::imageNamed("zr_rv_logo_icon"));
  if (auto tip = tipLabel.lock()) tip->setText(ZRRVResource::localizedString("请使用Ravonia账号登录"));
  auto delegate = selfAs<ZRRVLoginViewController>();
  // One delegate serves the three fields, so fieldTextWillBe and nextField tell them apart by the
  // address of the field they are given.
  for (const auto& [weakField, placeholder] :
       {std::pair{accountTextField, ZRRVResource::localizedString("邮箱/手机号/RavoniaID")},
        std::pair{passwordTextField, ZRRVResource::localizedString("密码")},
        std::pair{codeTextField, ZRRVResource::localizedString("验证码")}}) {
    if (auto field = weakField.lock()) {
      field->setPlaceholder(placeholder);
      field->delegate = delegate;
    }
  }
  if (auto forget = forgetPasswordButton.lock()) {
    forget->setTitle(ZRRVResource::localizedString("忘记密码?"), platform::ui::ControlState::normal);
    // showForgotPassword, like showRegister below, is read once here. Both must be set before the
    // view loads; a later change does not show or hide the link.
    forget->setHidden(!showForgotPassword);
    forget->addAction(act(&ZRRVLoginViewController::forgetPasswordButtonAction));
  }
  if (auto registration = registerButton.lock()) {
    registration->setTitle(ZRRVResource::localizedString("注册Ravonia账号"), platform::ui::ControlState::normal);
    registration->setHidden(!showRegister);
    registration->addAction(act(&ZRRVLoginViewController::registerButtonAction));
  }
  // Fills in the account that signedIn stored after an earlier sign-in, leaving just the password
  // to type.
  if (auto account = accountTextField.lock()) account->setText(ZRRVAccountManager::userAccount());
}

// Undone in part by viewWillDisappear, so the keyboard is watched only while the screen is in
// front.
void ZRRVLoginViewController::viewWillAppear(bool animated) {
  ZRRVBaseViewController::viewWillAppear(animated);
  std::weak_ptr<ZRRVLoginViewController> weak = weakSelfAs<ZRRVLoginViewController>();
  // The observer is registered under the base class pointer, and viewWillDisappear removes it with
  // the same cast. With a different pointer type the address could differ and the removal would
  // miss it.
  ui::observeKeyboardFrameChanges(static_cast<ZRRVBaseViewController*>(this), [weak](const Rect& frame, double) {
    if (auto self = weak.lock()) self->keyboardWillChangeFrameNotification(frame);
  });
  // The screens pushed from here receive the same requestHandle, so its answers have to be
  // directed back to this screen when it returns to the front.
  if (requestHandle) {
    requestHandle->delegate = selfAs<ZRRVLoginViewController>();
  }
  // On the first appearance loginType is 1, so this call does the full layout. Coming back in type
  // 0 it returns at once, and coming back in type 1 it takes the captcha row away.
  switchLoginType(0);
}

// The observer goes before the keyboard is closed, so the frame change that follows no longer
// moves the form of a screen that is leaving.
void ZRRVLoginViewController::viewWillDisappear(bool animated) {
  ZRRVBaseViewController::viewWillDisappear(animated);
  base::NotificationCenter::defaultCenter().removeObserver(static_cast<ZRRVBaseViewController*>(this));
  hidenKeyboard();
}

void ZRRVLoginViewController::hidenKeyboard() { form::hideKeyboard(); }

// Moves the form to the given type. The present type and values above 1 are ignored; the latter
// would read past the two entries of kTypeLayouts.
void ZRRVLoginViewController::switchLoginType(uint64_t type) {
  if (type == loginType || type > 1) return;
  loginType = type;
  const bool withCode = type == 1;
  const TypeLayout& layout = kTypeLayouts[type];
  if (auto code = codeTextField.lock()) code->setHidden(!withCode);
  if (auto image = codeImageView.lock()) image->setHidden(!withCode);
  // The return key has to agree with nextField: in type 1 the password leads on to the captcha, in
  // type 0 it is the last field.
  if (auto password = passwordTextField.lock()) {
    password->returnKeyType = withCode ? platform::ui::ReturnKeyType::next : platform::ui::ReturnKeyType::done;
  }
  // The captcha has yet to be typed, so the button waits for the next edit to judge the fields
  // again. A switch back to type 0 leaves its state as it is.
  if (auto login = loginButton.lock(); login && withCode) login->setEnabled(false);
  // The frame changes the picture at once, and the constraint constant set further down makes the
  // next layout pass keep that height. Setting just one of them would let the two disagree.
  if (auto back = inputbackImageView.lock()) {
    back->setImage(ZRRVResource::imageNamed(withCode ? "zr_rv_login_input_bg_verification" : "zr_rv_login_input_bg"));
    Rect frame = back->frame();
    frame.size.height = layout.inputHeight;
    back->setFrame(frame);
  }
  if (auto content = contentView.lock()) {
    Rect frame = content->frame();
    frame.size.height = layout.contentHeight;
    content->setFrame(frame);
  }
  if (auto constraint = contentViewHeightConstraint.lock()) constraint->setConstant(layout.contentHeight);
  if (auto constraint = inputContentViewHeightConstraint.lock()) constraint->setConstant(layout.inputHeight);
  // Small screens lack the height for the third row, so going to type 1 closes the gap above the
  // forgotten-password link from 8 to 0 and shifts the register link 60 points left of the centre
  // and down to the bottom edge.
  if (form::smallScreen()) {
    if (auto constraint = forgetPasswordTopConstraint.lock()) constraint->setConstant(layout.forgetPasswordTop);
    if (auto constraint = registerHorizontalConstraint.lock()) constraint->setConstant(layout.registerHorizontal);
    if (auto constraint = registerBottomConstraint.lock()) constraint->setConstant(-layout.registerBottom);
  }
}

// Checks the fields, then starts the request. The old error is hidden first so that it cannot be
// taken for the result of this attempt.
void ZRRVLoginViewController::loginButtonAction() {
  hidenKeyboard();
  if (auto error = errorTipLabel.lock()) form::hideError(*error);
  const std::string account = form::textOf(accountTextField);
  const std::string password = form::textOf(passwordTextField);
  const std::string code = form::textOf(codeTextField);
  std::optional<std::string> refusal;
  // The first empty field decides the message. With both account and password empty only the
  // account is named, and an empty captcha matters in type 1 alone.
  if (account.empty()) {
    refusal = ZRRVResource::localizedString("账号不能为空");
  } else if (password.empty()) {
    refusal = ZRRVResource::localizedString("密码不能为空");
  } else if (loginType == 1 && code.empty()) {
    refusal = ZRRVResource::localizedString("验证码不能为空");
  }
  if (refusal) return displayAndAutoDisMissErrorTipLabelWithText(*refusal);
  // Set before the request starts, so that an answer cannot find the form idle. A refused form has
  // already returned and never becomes busy.
  setBusy(true);
  // The captcha field is hidden in type 0 but not emptied, so its text is left out here; otherwise
  // a code from an earlier attempt would be sent along.
  if (requestHandle) requestHandle->loginWithAccountPasswordVerifyCode(account, password, loginType == 1 ? code : "");
}

void ZRRVLoginViewController::forgetPasswordButtonAction() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<ZRRVForgetPasswordViewController>(), true);
  }
}

// The register screen is made by its class name and handled only as a ZRRVRequestHandleScreen,
// which is enough to give it the shared request layer. If no screen can be made, nothing is
// pushed.
void ZRRVLoginViewController::registerButtonAction() {
  auto navigation = navigationController();
  if (!navigation) return;
  auto made = ui::makeScreen<ZRRVRequestHandleScreen>(
      kRegisterClassName, "ZRRVLoginViewController",
      [&](ZRRVRequestHandleScreen& screen) { screen.setRequestHandle(requestHandle); });
  if (made) navigation->pushViewController(made, true);
}

void ZRRVLoginViewController::pushToVerifyLoginViewController() {
  if (auto navigation = navigationController()) {
    // Handing over the same requestHandle lets the second step go on with the login that this
    // screen began.
    navigation->pushViewController(ZRRVVerifyLoginViewController::initWithRequestHandle(requestHandle), true);
  }
}

void ZRRVLoginViewController::codeImageViewTap() { changeImageVerificationCodeWithURLString(std::nullopt); }

// Starts from no picture and fills it in only when the bytes decode. Absent, empty and undecodable
// data all end in setImage with null, which also removes the previous captcha.
void ZRRVLoginViewController::showCaptcha(const std::optional<base::Bytes>& data) {
  auto image = codeImageView.lock();
  if (!image) return;
  std::shared_ptr<const platform::graphics::Image> picture;
  if (data && !data->empty()) {
    // A view of the same bytes under another type; nothing is copied for the call.
    auto decoded = platform::graphics::Image::fromData(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    if (decoded.ok()) picture = std::make_shared<const platform::graphics::Image>(std::move(decoded.value()));
  }
  image->setImage(picture);
}

// Loads a captcha for the address, or for the typed account when there is none, and shows it on
// the main queue. Taps are switched off for the duration, so repeated tapping cannot start several
// loads.
void ZRRVLoginViewController::changeImageVerificationCodeWithURLString(const std::optional<std::string>& urlString) {
  if (auto image = codeImageView.lock()) image->setUserInteractionEnabled(false);
  std::weak_ptr<ZRRVLoginViewController> weak = weakSelfAs<ZRRVLoginViewController>();
  ZRRVDownLoader::loadLoginCodeImageWithURLStringAccountCompleteHandle(
      urlString, form::textOf(accountTextField),
      [weak](const std::optional<base::Bytes>& data, const std::optional<social::PartnerError>& error) {
        // The session's queue: the screen is the main thread's.
        platform::mainQueue().async([weak, data, error] {
          // The screen may have been closed while the load ran; the result is then dropped.
          auto self = weak.lock();
          if (!self) return;
          // A failed load shows its message and leaves the picture as it was.
          if (error) {
            self->displayErrorTipLabelWithText(ZRRVErrorTool::errorMessageWithError(*error));
          } else {
            self->showCaptcha(data);
          }
          // Stands after both branches, because a failed load must allow another tap too.
          if (auto image = self->codeImageView.lock()) image->setUserInteractionEnabled(true);
        });
      });
}

void ZRRVLoginViewController::displayAndAutoDisMissErrorTipLabelWithText(const std::string& text) {
  if (auto error = errorTipLabel.lock()) form::showErrorBriefly(error, text);
}

// Enables the login button when every row in use has text. The edited field and its coming text go
// along to allFilled, since the field itself still holds the old text. With account and password
// filled and the captcha empty, the result is true in type 0 and false in type 1.
void ZRRVLoginViewController::loginButtonStateChangedWithTextFieldText(const platform::ui::TextField* field,
                                                                       const std::string& text) {
  actionStateChanged(loginButton, form::allFilled({accountTextField, passwordTextField}, field, text) &&
                                      (loginType != 1 || form::allFilled({codeTextField}, field, text)));
}

// Works out where the top of the form belongs for the new keyboard position and moves it there by
// frame and constraint.
void ZRRVLoginViewController::keyboardWillChangeFrameNotification(const platform::ui::Rect& keyboardEndFrame) {
  auto content = contentView.lock();
  if (!content) return;
  // Zero on larger screens. On small ones it is 43, or 43 + 30 = 73 while the account is being
  // edited.
  double raise = 0;
  if (form::smallScreen()) {
    raise = kSmallScreenRaise;
    if (auto account = accountTextField.lock(); account && account->isEditing()) raise += kAccountEditingRaise;
  }
  const std::optional<double> top = form::contentTopForKeyboard(keyboardEndFrame.origin.y, view()->bounds().size.height,
                                                                content->frame().size.height, raise);
  form::moveContent(content, top, contentViewTopConstraint.lock());
}

void ZRRVLoginViewController::fieldTextWillBe(const platform::ui::TextField& field, const std::string& text) {
  loginButtonStateChangedWithTextFieldText(&field, text);
}

// Gives the field that return leads to, or null after the last one: the password in type 0, the
// captcha in type 1. Since the argument always has an address, an outlet that has expired matches
// nothing.
std::shared_ptr<platform::ui::TextField> ZRRVLoginViewController::nextField(const platform::ui::TextField& field) {
  auto account = accountTextField.lock();
  if (account.get() == &field) return passwordTextField.lock();
  auto password = passwordTextField.lock();
  if (password.get() == &field && loginType == 1) return codeTextField.lock();
  return nullptr;
}

// Stores the account as it stands in the field; viewDidLoad offers it again next time.
void ZRRVLoginViewController::signedIn() { ZRRVAccountManager::saveUserAccount(form::textOf(accountTextField)); }

// Sorts the failures. A two-step answer moves on without any message, an ordinary one shows its
// message and stops, and what remains below is the captcha case.
void ZRRVLoginViewController::signInFailed(uint64_t type, const std::string& message,
                                           const social::PartnerError& error) {
  if (type == ZRRVErrorTypeDynamicCode) return pushToVerifyLoginViewController();
  if (type != ZRRVErrorTypeCaptcha) return displayErrorTipLabelWithText(message);
  std::string text = message;
  // Asking for a captcha the first time is no mistake of the user, so the service's message gives
  // way to a request to type the code. In type 1 the code has already been asked for, and the
  // message is kept.
  if (loginType == 0) {
    switchLoginType(1);
    text = ZRRVResource::localizedString("请输入验证码");
  }
  // A picture that came with the error is shown directly and spares a load.
  if (error.captImage()) {
    if (auto image = codeImageView.lock()) image->setImage(error.captImage());
  } else {
    // The address counts only if userInfo is an object and captchaUrl in it is text. In other
    // cases it stays empty, and the load goes by the typed account.
    const base::json& info = error.userInfo();
    std::optional<std::string> address;
    if (info.is_object() && info.contains("captchaUrl") && info["captchaUrl"].is_string()) {
      address = info["captchaUrl"].get<std::string>();
    }
    changeImageVerificationCodeWithURLString(address);
  }
  // Shown at once, while a captcha may still be loading. If that load fails, its message arrives
  // later through the main queue and replaces this one.
  displayErrorTipLabelWithText(text);
}
