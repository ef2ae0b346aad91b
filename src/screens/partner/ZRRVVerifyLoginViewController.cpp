/*
 * Asks for a one-time code during sign-in and passes it, with the choice to trust this device, to
 * the request handle. buildLayout places the views in one content view, and viewDidLoad finds them
 * by identifier and connects them. The content view hangs on a top constraint that is looked up
 * again later, so that it can move when the keyboard changes its frame. The request handle is
 * shared with other screens: this one becomes its delegate on appearing and passes that role to
 * the first screen of the navigation on going back.
 */
#include "screens/partner/ZRRVVerifyLoginViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/partner/ZRRVCircleIndicator.h"
#include "screens/partner/ZRRVResource.h"
#include "screens/partner/detail/ZRRVForm.h"
#include "ui/views/KeyboardFrameObserver.h"

namespace {

using platform::ui::LayoutConstraint;
using platform::ui::Rect;
namespace form = screens::partner::detail;

}  // namespace

std::shared_ptr<platform::ui::View> ZRRVVerifyLoginViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  auto root = platform::ui::View::create(screen);
  auto content = platform::ui::View::create(Rect::make(0, form::kContentTop, width, kContentHeight));
  content->setAccessibilityIdentifier(kContentViewId);
  root->addSubview(content);
  using A = LayoutConstraint::Attribute;
  using R = LayoutConstraint::Relation;
  // The identifier lets viewDidLoad find this constraint again for the keyboard handling. Together
  // with left, right and the fixed height it settles the content's whole frame.
  auto top = LayoutConstraint::make(content, A::top, R::equal, root, A::top, 1, form::kContentTop);
  top->identifier = kContentTopConstraintId;
  root->addConstraint(top);
  root->addConstraint(LayoutConstraint::make(content, A::left, R::equal, root, A::left, 1, 0));
  root->addConstraint(LayoutConstraint::make(content, A::right, R::equal, root, A::right, 1, 0));
  root->addConstraint(LayoutConstraint::fixed(content, A::height, kContentHeight));

  auto tip = platform::ui::Label::create(Rect::make(form::kMargin, 24, width - 2 * form::kMargin, 20));
  tip->setAccessibilityIdentifier(kTipLabelId);
  tip->setFont(platform::ui::Font::systemFontOfSize(15));
  tip->setTextColor(form::kTextColor);
  tip->setTextAlignment(platform::ui::TextAlignment::center);
  content->addSubview(tip);
  // Rows in the content's coordinates: input 64 to 114, error 120 to 138, trust 146 to 168,
  // confirm 190 to 234, indicator from 248. All have to stay within kContentHeight.
  auto back = platform::ui::ImageView::create(Rect::make(form::kMargin, 64, width - 2 * form::kMargin, 50));
  back->setAccessibilityIdentifier(kInputBackId);
  content->addSubview(back);
  auto code = form::makeField(kCodeFieldId, "");
  // Same row as its background image, inset 15 on both sides, hence 30 less in width.
  code->setFrame(Rect::make(form::kMargin + 15, 64, width - 2 * form::kMargin - 30, 50));
  code->keyboardType = platform::ui::KeyboardType::numberPad;
  code->returnKeyType = platform::ui::ReturnKeyType::done;
  content->addSubview(code);
  auto error = form::makeErrorLabel(kErrorLabelId);
  error->setFrame(Rect::make(form::kMargin, 120, width - 2 * form::kMargin, 18));
  content->addSubview(error);
  auto trust = platform::ui::Button::create(Rect::make(form::kMargin, 146, 22, 22));
  trust->setAccessibilityIdentifier(kTrustButtonId);
  content->addSubview(trust);
  auto trustText = platform::ui::Label::create(Rect::make(form::kMargin + 28, 146, width - 2 * form::kMargin - 28, 22));
  trustText->setAccessibilityIdentifier(kTrustLabelId);
  trustText->setFont(platform::ui::Font::systemFontOfSize(12));
  trustText->setTextColor(form::kTextColor);
  content->addSubview(trustText);
  auto confirm = platform::ui::Button::create(Rect::make(form::kMargin, 190, width - 2 * form::kMargin, 44));
  confirm->setAccessibilityIdentifier(kConfirmButtonId);
  confirm->setTitleColor(form::kTextColor, platform::ui::ControlState::normal);
  confirm->setTitleColor(platform::ui::Color{0.7, 0.7, 0.7, 1}, platform::ui::ControlState::disabled);
  confirm->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  content->addSubview(confirm);
  // Sits below the confirm button, as a child of the content view, so it is centred by the full
  // width and moves along with the content.
  auto indicator = ZRRVCircleIndicator::initWithFrame(
      Rect::make((width - form::kIndicatorSide) / 2, 248, form::kIndicatorSide, form::kIndicatorSide));
  indicator->setAccessibilityIdentifier(kIndicatorId);
  indicator->setHidden(true);
  content->addSubview(indicator);
  return root;
}

void ZRRVVerifyLoginViewController::viewDidLoad() {
  ZRRVBaseViewController::viewDidLoad();
  const auto& root = view();
  contentView = platform::ui::outlet<platform::ui::View>(root, kContentViewId);
  tipLabel = platform::ui::outlet<platform::ui::Label>(root, kTipLabelId);
  inputBackImageView = platform::ui::outlet<platform::ui::ImageView>(root, kInputBackId);
  codeTextField = platform::ui::outlet<platform::ui::TextField>(root, kCodeFieldId);
  trustLabel = platform::ui::outlet<platform::ui::Label>(root, kTrustLabelId);
  trustButton = platform::ui::outlet<platform::ui::Button>(root, kTrustButtonId);
  confirmButton = platform::ui::outlet<platform::ui::Button>(root, kConfirmButtonId);
  errorTipLabel = platform::ui::outlet<platform::ui::Label>(root, kErrorLabelId);
  indicatorView = platform::ui::outlet<ZRRVCircleIndicator>(root, kIndicatorId);
  contentTopConstraint = platform::ui::constraintOutlet(*root, kContentTopConstraintId);

  setTitle(ZRRVResource::localizedString("口令验证"));
  if (auto tip = tipLabel.lock()) tip->setText(ZRRVResource::localizedString("一个账号,玩转所有Ravonia服务!"));
  if (auto field = codeTextField.lock()) {
    field->setPlaceholder(ZRRVResource::localizedString("请输入6位动态口令"));
    field->delegate = selfAs<ZRRVVerifyLoginViewController>();
  }
  if (auto label = trustLabel.lock())
    label->setText(ZRRVResource::localizedString("这是我的私人设备,以后登录无需输入口令"));
  if (auto back = inputBackImageView.lock()) back->setImage(ZRRVResource::imageNamed("zr_rv_single_input_bg"));
  // The button actions and the keyboard observer below capture the screen weakly, so none of them
  // keeps it alive after it has been closed.
  std::weak_ptr<ZRRVVerifyLoginViewController> weak = weakSelfAs<ZRRVVerifyLoginViewController>();
  if (auto trust = trustButton.lock()) {
    trust->setImage(ZRRVResource::imageNamed("zr_rv_button_untrust_icon"), platform::ui::ControlState::normal);
    trust->addAction([weak] {
      if (auto self = weak.lock()) self->trustButtonAction();
    });
  }
  if (auto confirm = confirmButton.lock()) {
    confirm->setTitle(ZRRVResource::localizedString("确定"), platform::ui::ControlState::normal);
    form::stylePill(*confirm);
    confirm->addAction([weak] {
      if (auto self = weak.lock()) self->confirmButtonAction();
    });
  }
  form::hideKeyboardOnSwipe(*root, weak);
  // Observed from here until the screen is freed.
  ui::observeKeyboardFrameChanges(static_cast<ZRRVBaseViewController*>(this), [weak](const Rect& frame, double) {
    // The observer's second value is not used; only the keyboard's final frame counts.
    if (auto self = weak.lock()) self->keyboardWillChangeFrameNotification(frame);
  });
}

void ZRRVVerifyLoginViewController::viewWillAppear(bool animated) {
  ZRRVBaseViewController::viewWillAppear(animated);
  if (requestHandle) {
    // Set at every appearance and not once in viewDidLoad, because another screen may have made
    // itself the delegate in between; the answer to the code has to arrive here.
    requestHandle->delegate = selfAs<ZRRVVerifyLoginViewController>();
  }
}

void ZRRVVerifyLoginViewController::viewWillDisappear(bool animated) {
  ZRRVBaseViewController::viewWillDisappear(animated);
  hidenKeyboard();
}

void ZRRVVerifyLoginViewController::hidenKeyboard() { form::hideKeyboard(); }

// Changes only the flag and the icon. Nothing is sent until confirmButtonAction passes the flag
// along with the code.
void ZRRVVerifyLoginViewController::trustButtonAction() {
  isTrustDevice = !isTrustDevice;
  if (auto trust = trustButton.lock()) {
    trust->setImage(ZRRVResource::imageNamed(isTrustDevice ? "zr_rv_button_trust_icon" : "zr_rv_button_untrust_icon"),
                    platform::ui::ControlState::normal);
  }
}

// The screen turns busy before the request goes out. If the field has gone, an empty code is sent.
void ZRRVVerifyLoginViewController::confirmButtonAction() {
  setBusy(true);
  auto field = codeTextField.lock();
  if (requestHandle) requestHandle->checkOTPCodeTrustDevice(field ? field->text() : "", isTrustDevice);
}

// One character is enough to enable the button; the six digits named in the placeholder are not
// enforced here.
void ZRRVVerifyLoginViewController::confirmButtonStateChangedWithText(const std::string& text) {
  actionStateChanged(confirmButton, !text.empty());
}

// Works out the content's top from the keyboard's upper edge, the height of the view and the
// height of the content. The result may be empty and is passed on as it is, together with the
// constraint, so that frame and constraint can be kept in step.
void ZRRVVerifyLoginViewController::keyboardWillChangeFrameNotification(const platform::ui::Rect& keyboardEndFrame) {
  auto content = contentView.lock();
  if (!content) return;
  const std::optional<double> top = form::contentTopForKeyboard(keyboardEndFrame.origin.y, view()->bounds().size.height,
                                                                content->frame().size.height, 0);
  form::moveContent(content, top, contentTopConstraint.lock());
}

void ZRRVVerifyLoginViewController::backButtonAction() {
  // The stack is tested for being empty because front() on an empty vector is undefined.
  if (auto navigation = navigationController(); navigation && requestHandle && !navigation->viewControllers().empty()) {
    // Done before the base class goes back, while the navigation can still be reached from here.
    // If the first screen is no ZRRVRequestHandleDelegate, the cast gives null and the handle is
    // left without a delegate.
    requestHandle->delegate =
        std::dynamic_pointer_cast<ZRRVRequestHandleDelegate>(navigation->viewControllers().front());
  }
  ZRRVBaseViewController::backButtonAction();
}
