/*
 * Registers an account by phone number: the user picks a country, types a number and a password,
 * and is led through an image captcha to the SMS code screen. buildLayout makes the views,
 * viewDidLoad finds them again by identifier and wires them, and registerButtonAction checks the
 * password and stores the number in phoneNumberString. The captcha dialog reports back through the
 * registerCodeView calls; its confirmed code goes to requestHandle, and success pushes the next
 * screen. Screen and dialog take turns following the keyboard: the observer is removed when the
 * dialog shows and added again when it is dismissed.
 */
#include "screens/partner/ZRRVRegisterViewController.h"

#include <algorithm>
#include <cctype>

#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/partner/ZRRVAgreementAndPolicyViewController.h"
#include "screens/partner/ZRRVAttributedLabel.h"
#include "screens/partner/ZRRVCircleIndicator.h"
#include "screens/partner/ZRRVRequestHandle.h"
#include "screens/partner/ZRRVResource.h"
#include "screens/partner/ZRRVSMSVerifyViewController.h"
#include "screens/partner/ZRRVTelephoneRule.h"
#include "screens/partner/ZRRVURLEncode.h"
#include "screens/partner/ZRRVVerifyPasswordTool.h"
#include "screens/partner/detail/ZRRVCaptchaStep.h"
#include "screens/partner/detail/ZRRVForm.h"
#include "social/PartnerNetwork.h"
#include "ui/views/KeyboardFrameObserver.h"

namespace {

using platform::ui::LayoutConstraint;
using platform::ui::Rect;
namespace form = screens::partner::detail;

// The input block is wider than the buttons, so the password's rule fits
// its placeholder on a 4-inch phone.
constexpr double kBlockMargin = 12;
constexpr double kInset = 10;
constexpr double kRowHeight = 50;
// Captions start at 12 + 10 = 22 and what follows them at 22 + 56 = 78. The caption labels are
// made 4 points narrower than this, 52, which leaves a gap before the field.
constexpr double kCaptionWidth = 56;
// Used in row 2 alone: the phone field starts at 78 + 42 = 120, the password field at 78.
constexpr double kCodeWidth = 42;
constexpr double kEyeSide = 30;
// The eye's touch area reaches this far left of it.
constexpr double kEyeSlop = 20;
// The lowest view, the agreement, ends at 3 * 50 + 90 + 44 = 284, which leaves 12 points free
// below it. The keyboard handling subtracts the content's height, so a larger value also lifts the
// form higher.
constexpr double kContentHeight = 296;
constexpr platform::ui::Color kSeparator{0.9, 0.9, 0.9, 1};
constexpr platform::ui::Color kNoteColor{0.55, 0.55, 0.55, 1};

// Sets place and look only. The text comes in viewDidLoad, which finds the label again by
// `identifier`.
std::shared_ptr<platform::ui::Label> rowLabel(const char* identifier, const Rect& frame) {
  auto label = platform::ui::Label::create(frame);
  label->setAccessibilityIdentifier(identifier);
  label->setFont(platform::ui::Font::systemFontOfSize(form::kFieldFontSize));
  label->setTextColor(form::kTextColor);
  return label;
}

// A caption in its width: the font shrinks (to 9 points at least) until the
// text fits.
void shrinkToFit(platform::ui::Label& label) {
  const double width = label.bounds().size.width;
  double size = label.font().pointSize;
  // Measures the label as it is now, so its text and font must be set before the call. A text
  // still too wide at the lower limit stays too wide, and a font already at 9 points or less is
  // left alone.
  while (size > 9 && label.sizeThatFits({0, 0}).width > width) {
    size -= 0.5;
    label.setFont(platform::ui::Font::fontWithNameSize(label.font().name, size));
  }
}

// The UTF-16 range of `needle` in `text`, ignoring ASCII case.
std::optional<platform::graphics::TextRange> rangeIgnoringCase(const platform::graphics::AttributedString& text,
                                                               const std::string& needle) {
  // An empty needle would be found at offset 0 and give a link of no length.
  if (needle.empty()) return std::nullopt;
  auto lower = [](std::string value) {
    // Works byte by byte and keeps the length, so an offset found in the lowered copy also holds
    // in the original text. The parameter is unsigned because tolower is undefined for negative
    // values, which the bytes of Chinese text in UTF-8 are wherever char is signed.
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value;
  };
  const size_t at = lower(text.string()).find(lower(needle));
  if (at == std::string::npos) return std::nullopt;
  // `at` counts bytes, while attributes and links count UTF-16 units. For "terms" in "同意Terms" the
  // match is at byte 6, which is unit 2; the end, byte 11, is unit 7, so the range is start 2,
  // length 5.
  const size_t start = text.utf16Index(at);
  return platform::graphics::TextRange{start, text.utf16Index(at + needle.size()) - start};
}

}  // namespace

// The handle may be null: the form still opens, but registerButtonAction and
// registerCodeViewConfirmWithCode then return before asking for anything. The shared pointer made
// here is also what shared_from_this needs later.
std::shared_ptr<ZRRVRegisterViewController> ZRRVRegisterViewController::initWithRequestHandle(
    std::shared_ptr<ZRRVRequestHandle> requestHandle) {
  auto screen = std::make_shared<ZRRVRegisterViewController>();
  screen->requestHandle = std::move(requestHandle);
  return screen;
}

std::shared_ptr<platform::ui::View> ZRRVRegisterViewController::buildLayout() {
  using A = LayoutConstraint::Attribute;
  using R = LayoutConstraint::Relation;
  // The views inside the content get plain frames worked out from the main screen's width, and
  // only the content itself is tied to the root by constraints. A change of width after this point
  // therefore does not lay the rows out again.
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  const double inner = width - 2 * form::kMargin;
  auto root = platform::ui::View::create(screen);
  auto content = platform::ui::View::create(Rect::make(0, kRestingTop, width, kContentHeight));
  content->setAccessibilityIdentifier(kContentViewId);
  root->addSubview(content);
  auto top = LayoutConstraint::make(content, A::top, R::equal, root, A::top, 1, kRestingTop);
  // viewDidLoad looks the constraint up by this identifier, and the keyboard handling moves the
  // form through it. Left, right and height stay fixed, so the top is the one edge that changes.
  top->identifier = kContentTopConstraintId;
  root->addConstraint(top);
  root->addConstraint(LayoutConstraint::make(content, A::left, R::equal, root, A::left, 1, 0));
  root->addConstraint(LayoutConstraint::make(content, A::right, R::equal, root, A::right, 1, 0));
  root->addConstraint(LayoutConstraint::fixed(content, A::height, kContentHeight));

  const double block = width - 2 * kBlockMargin;
  auto back = platform::ui::ImageView::create(Rect::make(kBlockMargin, 0, block, 3 * kRowHeight));
  back->setAccessibilityIdentifier(kInputBackId);
  back->setBackgroundColor(platform::ui::Color::white());
  content->addSubview(back);
  for (int row = 1; row < 3; ++row) {
    // Lines at y = 50 and 100. Each starts 10 points inside the block and, being 10 points shorter
    // than it, ends at the block's right edge.
    auto line = platform::ui::View::create(Rect::make(kBlockMargin + kInset, row * kRowHeight, block - kInset, 0.5));
    line->setBackgroundColor(kSeparator);
    content->addSubview(line);
  }

  // Row 1: the country, its arrow at the right.
  auto country = platform::ui::View::create(Rect::make(kBlockMargin, 0, block, kRowHeight));
  country->setAccessibilityIdentifier(kCountryRowId);
  content->addSubview(country);
  // The label ends 30 points before the block's right edge and the arrow starts 22 points before
  // it, so a long country name stops 8 points short of the arrow.
  country->addSubview(rowLabel(kCountryLabelId, Rect::make(kInset, 0, block - 2 * kInset - 20, kRowHeight)));
  auto more = platform::ui::ImageView::create(Rect::make(block - kInset - 12, (kRowHeight - 16) / 2, 12, 16));
  more->setAccessibilityIdentifier(kMoreCountryId);
  more->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  country->addSubview(more);

  // Row 2: caption, dialling code, number.
  const double fieldLeft = kBlockMargin + kInset + kCaptionWidth;
  const double captionLeft = kBlockMargin + kInset;
  content->addSubview(rowLabel(kPhoneTextLabelId, Rect::make(captionLeft, kRowHeight, kCaptionWidth - 4, kRowHeight)));
  content->addSubview(rowLabel(kAreaCodeLabelId, Rect::make(fieldLeft, kRowHeight, kCodeWidth, kRowHeight)));
  auto phone = form::makeField(kPhoneFieldId, "");
  const double phoneLeft = fieldLeft + kCodeWidth;
  // The right edge is as far from the screen's edge as the captions are from the left one, 22
  // points. On a 320-point screen the field runs from 120 to 298 and is 178 wide.
  phone->setFrame(Rect::make(phoneLeft, kRowHeight + 3, width - captionLeft - phoneLeft, kRowHeight - 6));
  phone->keyboardType = platform::ui::KeyboardType::phonePad;
  // The return keys match nextField: "next" here, where a field follows, and "done" on the
  // password, which is the last.
  phone->returnKeyType = platform::ui::ReturnKeyType::next;
  content->addSubview(phone);

  // Row 3: caption, password, the eye.
  content->addSubview(
      rowLabel(kPasswordTextLabelId, Rect::make(captionLeft, 2 * kRowHeight, kCaptionWidth - 4, kRowHeight)));
  auto password = form::makeField(kPasswordFieldId, "");
  // Clear of the eye's enlarged touch area, 20 points to its left.
  const double eyeLeft = width - kBlockMargin - kInset - kEyeSide;
  // On a 320-point screen the eye starts at 320 - 12 - 10 - 30 = 268, so the field runs from 78 to
  // 248 and is 170 wide.
  password->setFrame(Rect::make(fieldLeft, 2 * kRowHeight + 3, eyeLeft - kEyeSlop - fieldLeft, kRowHeight - 6));
  // Must agree with the eye, which starts unselected: showPasswordButtonAction derives this flag
  // from the eye's selected state.
  password->setSecureTextEntry(true);
  password->keyboardType = platform::ui::KeyboardType::asciiCapable;
  password->returnKeyType = platform::ui::ReturnKeyType::done;
  content->addSubview(password);
  auto eye = UIButtonZRHitTestEdgeInsets::create(
      Rect::make(eyeLeft, 2 * kRowHeight + (kRowHeight - kEyeSide) / 2, kEyeSide, kEyeSide));
  eye->setAccessibilityIdentifier(kShowPasswordId);
  content->addSubview(eye);

  auto error = form::makeErrorLabel(kErrorLabelId);
  error->setFrame(Rect::make(form::kMargin, 3 * kRowHeight + 6, inner, 18));
  content->addSubview(error);
  auto registration = platform::ui::Button::create(Rect::make(form::kMargin, 3 * kRowHeight + 32, inner, 44));
  registration->setAccessibilityIdentifier(kRegisterButtonId);
  registration->setTitleColor(form::kTextColor, platform::ui::ControlState::normal);
  registration->setTitleColor(platform::ui::Color{0.7, 0.7, 0.7, 1}, platform::ui::ControlState::disabled);
  registration->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  content->addSubview(registration);
  auto indicator = ZRRVCircleIndicator::initWithFrame(Rect::make(0, 0, form::kIndicatorSide, form::kIndicatorSide));
  indicator->setAccessibilityIdentifier(kIndicatorId);
  indicator->setHidden(true);
  registration->addSubview(indicator);
  // A centre is given in the parent's coordinates, here the button's: half its width, and half of
  // its 44-point height.
  indicator->setCenter({inner / 2, 22});

  auto agreement = ZRRVAttributedLabel::create(Rect::make(form::kMargin, 3 * kRowHeight + 90, inner, 44));
  agreement->setAccessibilityIdentifier(kAgreementLabelId);
  agreement->setNumberOfLines(0);
  agreement->setFont(platform::ui::Font::systemFontOfSize(12));
  agreement->setTextColor(kNoteColor);
  agreement->setTextAlignment(platform::ui::TextAlignment::center);
  content->addSubview(agreement);
  return root;
}

// Fills the outlets first, since everything after them reads the views through those weak
// pointers. A view that is not found is skipped by its own check, so one missing view does not
// stop the rest of the setup.
void ZRRVRegisterViewController::viewDidLoad() {
  ZRRVBaseViewController::viewDidLoad();
  using platform::ui::outlet;
  const auto& root = view();
  contentView = outlet<platform::ui::View>(root, kContentViewId);
  inputBackImageView = outlet<platform::ui::ImageView>(root, kInputBackId);
  areaCodeLabel = outlet<platform::ui::Label>(root, kAreaCodeLabelId);
  countryContentView = outlet<platform::ui::View>(root, kCountryRowId);
  countryLabel = outlet<platform::ui::Label>(root, kCountryLabelId);
  moreCountryImageView = outlet<platform::ui::ImageView>(root, kMoreCountryId);
  phoneTextLabel = outlet<platform::ui::Label>(root, kPhoneTextLabelId);
  phoneTextField = outlet<platform::ui::TextField>(root, kPhoneFieldId);
  passwordTextLabel = outlet<platform::ui::Label>(root, kPasswordTextLabelId);
  passwordTextField = outlet<platform::ui::TextField>(root, kPasswordFieldId);
  showPasswordButton = outlet<UIButtonZRHitTestEdgeInsets>(root, kShowPasswordId);
  errorTipLabel = outlet<platform::ui::Label>(root, kErrorLabelId);
  registerButton = outlet<platform::ui::Button>(root, kRegisterButtonId);
  indicatorView = outlet<ZRRVCircleIndicator>(root, kIndicatorId);
  agreementAndPolicyLabel = outlet<ZRRVAttributedLabel>(root, kAgreementLabelId);
  contentViewTopConstraint = platform::ui::constraintOutlet(*root, kContentTopConstraintId);

  setTitle(ZRRVResource::localizedString("注册"));
  std::weak_ptr<ZRRVRegisterViewController> weak = weakSelfAs<ZRRVRegisterViewController>();
  // Wraps a method for a control to keep. The weak pointer avoids a cycle, as the controls belong
  // to this screen's own view, and a tap after the screen is gone does nothing.
  auto act = [weak](void (ZRRVRegisterViewController::*action)()) {
    return [weak, action] {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  if (auto eye = showPasswordButton.lock()) {
    // Negative insets enlarge the touch area. The 30-point eye becomes 20 + 30 + 10 = 60 wide and
    // 10 + 30 + 10 = 50 high, the full height of its row; the 20 on the left is the gap kept free
    // beside the password field.
    eye->setRvHitTestEdgeInsets({-10, -kEyeSlop, -10, -10});
    eye->setImage(ZRRVResource::imageNamed("zr_rv_show_password"), platform::ui::ControlState::normal);
    // The picture shows what a tap will do: while the password is readable, the button is selected
    // and offers to hide it.
    eye->setImage(ZRRVResource::imageNamed("zr_rv_hide_password@2x.jpg"), platform::ui::ControlState::selected);
    eye->addAction(act(&ZRRVRegisterViewController::showPasswordButtonAction));
  }
  if (auto button = registerButton.lock()) {
    form::stylePill(*button);
    button->setTitle(ZRRVResource::localizedString("注册"), platform::ui::ControlState::normal);
    button->addAction(act(&ZRRVRegisterViewController::registerButtonAction));
  }
  if (auto row = countryContentView.lock()) form::onTap(*row, weak, &ZRRVRegisterViewController::moreCountryAction);
  form::hideKeyboardOnSwipe(*root, weak);
  observeKeyboard();

  if (auto back = inputBackImageView.lock()) back->setImage(ZRRVResource::imageNamed("zr_rv_register_input_bg"));
  if (auto more = moreCountryImageView.lock()) more->setImage(ZRRVResource::imageNamed("zr_rv_more_country@2x.jpg"));
  // The layout's first country.
  if (auto name = countryLabel.lock()) {
    using List = ZRRVCountryListViewController;
    // The list must not be empty, as front() needs an entry. The dialling code below comes from
    // kChinaCode and not from this entry, so the first entry has to be the country of that code
    // for the two rows to agree.
    name->setText(List::processOriginCountryString(List::commonCountryTexts().front()).name);
  }
  if (auto code = areaCodeLabel.lock()) code->setText(kChinaCode);
  for (const auto& [weakLabel, caption] : {std::pair{phoneTextLabel, ZRRVResource::localizedString("手机号:")},
                                           std::pair{passwordTextLabel, ZRRVResource::localizedString("密码:")}}) {
    if (auto label = weakLabel.lock()) {
      label->setText(caption);
      // Only after setText, because the text is what gets measured.
      shrinkToFit(*label);
    }
  }
  auto delegate = selfAs<ZRRVRegisterViewController>();
  for (const auto& [weakField, placeholder] :
       {std::pair{phoneTextField, ZRRVResource::localizedString("请输入手机号")},
        std::pair{passwordTextField, ZRRVResource::localizedString("8-16位数字、字母、字符(至少两种)")}}) {
    if (auto field = weakField.lock()) {
      // The password's placeholder is also the error text that registerButtonAction shows for a
      // rejected password, so it has to go on stating the rule.
      field->setPlaceholder(placeholder);
      form::shrinkPlaceholderToFit(*field);
      field->delegate = delegate;
    }
  }
  setUpAgreement();
}

// Builds the consent sentence and turns the two document names in it into links. The names are put
// into a translated sentence and then searched for, because their position depends on the
// language. A name that is not found simply gets no link.
void ZRRVRegisterViewController::setUpAgreement() {
  auto label = agreementAndPolicyLabel.lock();
  if (!label) return;
  const std::string agreement = ZRRVResource::localizedString("用户协议");
  const std::string privacy = ZRRVResource::localizedString("隐私政策");
  // Centred as the label is: an attributed text takes its paragraph's alignment.
  platform::graphics::TextAttributes centred;
  centred.paragraphStyle = platform::graphics::ParagraphStyle{};
  centred.paragraphStyle->alignment = platform::graphics::TextAlignment::center;
  platform::graphics::AttributedString sentence(
      base::stringWithFormat(ZRRVResource::localizedString("点击\"注册\"代表您同意并接受Ravonia的%@和%@"), agreement,
                             privacy),
      centred);
  const std::string documents = social::PartnerNetwork::hosts().account;
  const std::string language = ZRRVResource::localizedString(ZRRVResource::kLocaleKey);
  platform::graphics::TextAttributes linkLook;
  linkLook.foregroundColor = kLinkColor;
  linkLook.underlineStyle = platform::graphics::UnderlineStyle::none;
  std::vector<std::pair<platform::graphics::TextRange, std::string>> links;
  // The ranges are collected now and used after the text is set. Adding attributes leaves the
  // characters alone, so the first range still holds once the second name has been coloured.
  for (const auto& [text, path] : {std::pair{agreement, kAgreementPath}, std::pair{privacy, kPrivacyPath}}) {
    if (auto range = rangeIgnoringCase(sentence, text)) {
      (void)sentence.addAttributes(linkLook, *range);
      links.emplace_back(*range, documents + base::stringWithFormat(path, ZRRVURLEncode::encodeString(language)));
    }
  }
  // Setting the text forgets the links: the coloured text first.
  label->setAttributedText(sentence);
  for (const auto& [range, url] : links) label->addLinkToURLWithRange(url, range);
  label->delegate = selfAs<ZRRVRegisterViewController>();
}

// Registers under the base-class pointer, and registerCodeViewDidShow removes with the same cast.
// The cast has to match in both places: with several base classes, a pointer to another base can
// have a different address. The callback holds the screen weakly, so observing does not keep it
// alive.
void ZRRVRegisterViewController::observeKeyboard() {
  std::weak_ptr<ZRRVRegisterViewController> weak = weakSelfAs<ZRRVRegisterViewController>();
  ui::observeKeyboardFrameChanges(static_cast<ZRRVBaseViewController*>(this), [weak](const Rect& frame, double) {
    if (auto self = weak.lock()) self->keyboardWillChangeFrameNotification(frame);
  });
}

void ZRRVRegisterViewController::hidenKeyboard() { resignFirstTextFieldResponder(); }

// Only the field being edited gives up the keyboard; the other is left alone.
void ZRRVRegisterViewController::resignFirstTextFieldResponder() {
  for (const auto& weakField : {phoneTextField, passwordTextField}) {
    if (auto field = weakField.lock(); field && field->isEditing()) field->resignFirstResponder();
  }
}

// The eye's selected state is the one record of whether the password is readable. It is flipped
// first, and the field then follows it.
void ZRRVRegisterViewController::showPasswordButtonAction() {
  auto eye = showPasswordButton.lock();
  if (!eye) return;
  eye->setSelected(!eye->isSelected());
  if (auto password = passwordTextField.lock()) password->setSecureTextEntry(!eye->isSelected());
}

void ZRRVRegisterViewController::moreCountryAction() {
  auto navigation = navigationController();
  if (!navigation) return;
  auto list = std::make_shared<ZRRVCountryListViewController>();
  list->delegate = selfAs<ZRRVRegisterViewController>();
  navigation->pushViewController(list, true);
}

// The labels hold the choice itself: registerButtonAction reads the dialling code back from
// areaCodeLabel. The code must therefore keep the spelling of kChinaCode, or phoneNumberStringFor
// takes the other branch.
void ZRRVRegisterViewController::countryListViewControllerDidSelectedCountryNameCode(const std::string& name,
                                                                                     const std::string& code) {
  if (auto label = areaCodeLabel.lock()) label->setText(code);
  if (auto label = countryLabel.lock()) label->setText(name);
}

// A number with kChinaCode is returned as typed, without the code. For other countries the code
// and the formatted number are joined first and encoded as one string, so that result is already
// URL-encoded.
std::string ZRRVRegisterViewController::phoneNumberStringFor(const std::string& areaCode, const std::string& number) {
  if (areaCode == kChinaCode) return number;
  return ZRRVURLEncode::encodeString(areaCode + ZRRVTelephoneRule::initWithDefaultRule().formatPhoneNum(number));
}

// Checks the password before anything is sent. A rejected one ends here with the field's
// placeholder as the error text.
void ZRRVRegisterViewController::registerButtonAction() {
  resignFirstTextFieldResponder();
  const std::string password = form::textOf(passwordTextField);
  if (!ZRRVVerifyPasswordTool::verifyPasswordString(password)) {
    auto field = passwordTextField.lock();
    return displayErrorTipLabelWithText(field ? field->placeholder() : std::string());
  }
  auto code = areaCodeLabel.lock();
  // Kept as a member because the later steps (another picture, the confirmed code, the SMS screen)
  // must use the number the captcha was asked for, whatever the field holds by then.
  phoneNumberString = phoneNumberStringFor(code ? code->text() : std::string(), form::textOf(phoneTextField));
  if (!requestHandle) return;
  form::askQuotaThenCaptcha(selfAs<ZRRVRegisterViewController>(), phoneNumberString);
}

// Asks for the stored number, not the field's current text, so the new picture belongs to the same
// request as the first.
void ZRRVRegisterViewController::changeCodeImage() { form::loadRegisterCaptcha(registerCodeView, phoneNumberString); }

void ZRRVRegisterViewController::registerCodeViewDidShow(ZRRVRegisterCodeView&) {
  // The dialog follows the keyboard now, not this screen.
  base::NotificationCenter::defaultCenter().removeObserver(static_cast<ZRRVBaseViewController*>(this));
}

// Undoes registerCodeViewDidShow, so the form follows the keyboard again.
void ZRRVRegisterViewController::registerCodeViewDidDismiss(ZRRVRegisterCodeView&) { observeKeyboard(); }

void ZRRVRegisterViewController::registerCodeViewConfirmWithCode(ZRRVRegisterCodeView&, const std::string& code) {
  if (!requestHandle) return;
  // Set only after the check for a handle, since nothing but the answer below clears it.
  setBusy(true);
  // Held strongly by the handler, so the screen lives until the answer arrives and can clear its
  // busy state.
  auto self = std::static_pointer_cast<ZRRVRegisterViewController>(shared_from_this());
  requestHandle->sendPhoneTicketPhoneNumberCompleteHandler(
      code, phoneNumberString,
      [self](const std::optional<base::json>&, const std::optional<social::PartnerError>& error,
             const std::optional<std::string>& message) {
        // Cleared before the branch, so that success and failure both free the form. An error
        // without a message shows an empty text.
        self->setBusy(false);
        if (error) return self->displayErrorTipLabelWithText(message.value_or(""));
        self->gotoVerifySMSCodeViewController();
      });
}

// Does nothing when the screen is in no navigation stack, which can matter because the call comes
// from a request's answer.
void ZRRVRegisterViewController::gotoVerifySMSCodeViewController() {
  auto navigation = navigationController();
  if (!navigation) return;
  navigation->pushViewController(ZRRVSMSVerifyViewController::initWithRequestHandlePhoneNumberPassWord(
                                     requestHandle, phoneNumberString, form::textOf(passwordTextField)),
                                 true);
}

// The state depends on both fields together, with `text` counted as the content of `field`.
void ZRRVRegisterViewController::registerButtonStateChangedWithTextFieldText(const platform::ui::TextField* field,
                                                                             const std::string& text) {
  actionStateChanged(registerButton, form::allFilled({phoneTextField, passwordTextField}, field, text));
}

// Picks the content's new top edge from the keyboard's. A keyboard whose top equals the view's
// height is off the screen, and the form goes back to rest.
void ZRRVRegisterViewController::keyboardWillChangeFrameNotification(const platform::ui::Rect& keyboardEndFrame) {
  auto content = contentView.lock();
  if (!content) return;
  const double keyboardTop = keyboardEndFrame.origin.y;
  std::optional<double> top;
  if (keyboardTop == view()->bounds().size.height) {
    top = kRestingTop;
  } else {
    // Puts the content's bottom on the keyboard's top, with an extra shift on small screens. With
    // the keyboard at 451 and a content 296 high, the top becomes 451 - 296 = 155.
    const double lifted = keyboardTop - content->frame().size.height + (form::smallScreen() ? kSmallScreenRaise : 0);
    // From the limit on there is no need to move: `top` stays empty and moveContent gets no
    // position.
    if (lifted < kLiftLimit) top = lifted;
  }
  form::moveContent(content, top, contentViewTopConstraint.lock());
}

// The password follows the phone number, and nothing follows the password. Fields are compared by
// address, so a phone field that no longer exists matches nothing.
std::shared_ptr<platform::ui::TextField> ZRRVRegisterViewController::nextField(const platform::ui::TextField& field) {
  auto phone = phoneTextField.lock();
  return phone.get() == &field ? passwordTextField.lock() : nullptr;
}

// Opens the tapped document under the name shown in the sentence. The call brings only the URL, so
// the name is read from the range of the first link with that URL; without a match the title stays
// empty and the page still opens.
void ZRRVRegisterViewController::attributedLabelDidSelectLinkWithURL(platform::ui::LinkLabel& label,
                                                                     const std::string& url) {
  std::string title;
  const auto& text = label.attributedText();
  for (const auto& link : label.links()) {
    if (link.url != url || !text) continue;
    if (auto part = text->attributedSubstring(link.range); part.ok()) title = part.value().string();
    break;
  }
  if (auto navigation = navigationController()) {
    navigation->pushViewController(ZRRVAgreementAndPolicyViewController::initWithTitleLoadHTML(title, url), true);
  }
}
