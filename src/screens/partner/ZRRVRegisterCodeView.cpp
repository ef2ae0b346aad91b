/*
 * Shows a captcha dialog over the app's current window, hands the typed code to its delegate and
 * fades away. initWithFrame obtains the view tree and then calls style, which finds the parts by
 * identifier and connects them. show adds the dialog to the window and starts watching the
 * keyboard, and dismiss undoes both. Outside owners need not hold the dialog, so both calls keep
 * it alive until their work is done. Text and picture updates are passed to the main queue.
 */
#include "screens/partner/ZRRVRegisterCodeView.h"

#include "base/NotificationCenter.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/partner/ZRRVResource.h"
#include "screens/partner/detail/ZRRVForm.h"
#include "ui/views/KeyboardFrameObserver.h"

namespace {

using platform::ui::LayoutConstraint;
using platform::ui::Rect;
namespace form = screens::partner::detail;

// The parts inside the box have fixed frames that rely on this width. The input back covers 20 to
// 150 and the picture 160 to 260, which leaves 20 points free on either side of 280.
constexpr double kBoxWidth = 280;
constexpr double kBoxHeight = 220;
constexpr platform::ui::Color kBorder{236 / 255.0, 236 / 255.0, 236 / 255.0, 1};
// Black at 40 percent, so the screen underneath stays visible but dimmed.
constexpr platform::ui::Color kOverlay{0, 0, 0, 0.4};

}  // namespace

// The dialog is the root itself, with the dimmed content view and the white box as siblings in it.
// As the box is not inside the content view, a touch on the box does not reach the tap that closes
// the dialog.
std::shared_ptr<platform::ui::View> ZRRVRegisterCodeView::buildLayout() {
  using A = LayoutConstraint::Attribute;
  using R = LayoutConstraint::Relation;
  const Rect screen = platform::ui::Screen::main().bounds();
  auto dialog = std::make_shared<ZRRVRegisterCodeView>(screen);
  auto content = platform::ui::View::create(screen);
  content->setAccessibilityIdentifier(kContentViewId);
  content->setBackgroundColor(kOverlay);
  dialog->addSubview(content);
  dialog->addConstraint(LayoutConstraint::make(content, A::left, R::equal, dialog, A::left, 1, 0));
  dialog->addConstraint(LayoutConstraint::make(content, A::right, R::equal, dialog, A::right, 1, 0));
  dialog->addConstraint(LayoutConstraint::make(content, A::top, R::equal, dialog, A::top, 1, 0));
  dialog->addConstraint(LayoutConstraint::make(content, A::bottom, R::equal, dialog, A::bottom, 1, 0));
  auto box = platform::ui::View::create(Rect::make(0, 0, kBoxWidth, kBoxHeight));
  box->setAccessibilityIdentifier(kCodeViewId);
  box->setBackgroundColor(platform::ui::Color::white());
  dialog->addSubview(box);
  dialog->addConstraint(LayoutConstraint::make(box, A::centerX, R::equal, dialog, A::centerX, 1, 0));
  // The only constraint that changes later. It is named so that style can find it and the keyboard
  // code can raise the box through its constant.
  auto vertical = LayoutConstraint::make(box, A::centerY, R::equal, dialog, A::centerY, 1, kRestingOffset);
  vertical->identifier = kVerticalConstraintId;
  dialog->addConstraint(vertical);
  dialog->addConstraint(LayoutConstraint::fixed(box, A::width, kBoxWidth));
  dialog->addConstraint(LayoutConstraint::fixed(box, A::height, kBoxHeight));

  auto title = platform::ui::Label::create(Rect::make(0, 16, kBoxWidth, 22));
  title->setAccessibilityIdentifier(kTitleLabelId);
  title->setFont(platform::ui::Font::boldSystemFontOfSize(16));
  title->setTextColor(form::kTextColor);
  title->setTextAlignment(platform::ui::TextAlignment::center);
  box->addSubview(title);
  auto back = platform::ui::ImageView::create(Rect::make(20, 56, 130, 44));
  back->setAccessibilityIdentifier(kFieldBackId);
  box->addSubview(back);
  auto field = form::makeField(kCodeFieldId, "");
  // Set 8 points in from both ends of the back picture, 28 to 142 within 20 to 150, so the text
  // keeps clear of the border.
  field->setFrame(Rect::make(28, 56, 114, 44));
  field->returnKeyType = platform::ui::ReturnKeyType::done;
  box->addSubview(field);
  auto image = platform::ui::ImageView::create(Rect::make(160, 56, 100, 44));
  image->setAccessibilityIdentifier(kCodeImageId);
  image->setBackgroundColor(platform::ui::Color{0.9, 0.9, 0.9, 1});
  box->addSubview(image);
  auto error = form::makeErrorLabel(kErrorLabelId);
  error->setFrame(Rect::make(20, 108, kBoxWidth - 40, 18));
  box->addSubview(error);
  auto confirm = platform::ui::Button::create(Rect::make(20, 144, kBoxWidth - 40, 44));
  confirm->setAccessibilityIdentifier(kConfirmButtonId);
  confirm->setTitleColor(form::kTextColor, platform::ui::ControlState::normal);
  confirm->setTitleColor(platform::ui::Color{0.7, 0.7, 0.7, 1}, platform::ui::ControlState::disabled);
  confirm->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  box->addSubview(confirm);
  return dialog;
}

std::shared_ptr<ZRRVRegisterCodeView> ZRRVRegisterCodeView::registerCodeView() {
  return initWithFrame(platform::ui::Screen::main().bounds());
}

// Prefers the layout registered under kNibName. If loading fails or yields another type of view,
// buildLayout supplies one, and since its root is made as this class the second cast succeeds.
std::shared_ptr<ZRRVRegisterCodeView> ZRRVRegisterCodeView::initWithFrame(const Rect& frame) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  auto dialog = loaded.ok() ? std::dynamic_pointer_cast<ZRRVRegisterCodeView>(loaded.value()) : nullptr;
  if (!dialog) dialog = std::dynamic_pointer_cast<ZRRVRegisterCodeView>(buildLayout());
  dialog->setFrame(frame);
  dialog->setUserInteractionEnabled(true);
  // Comes after creation because style needs shared_from_this, which works only once a shared
  // pointer owns the dialog.
  dialog->style();
  return dialog;
}

// Finds the parts and gives them their look, texts and actions. It adds actions and a tap
// recognizer on each run, so it is meant to run once for a dialog.
void ZRRVRegisterCodeView::style() {
  auto self = std::static_pointer_cast<View>(shared_from_this());
  using platform::ui::outlet;
  contentView = outlet<platform::ui::View>(self, kContentViewId);
  codeView = outlet<platform::ui::View>(self, kCodeViewId);
  titleLabel = outlet<platform::ui::Label>(self, kTitleLabelId);
  codeTextFieldBackImageView = outlet<platform::ui::ImageView>(self, kFieldBackId);
  codeTextField = outlet<platform::ui::TextField>(self, kCodeFieldId);
  codeImageView = outlet<platform::ui::ImageView>(self, kCodeImageId);
  errorTipLabel = outlet<platform::ui::Label>(self, kErrorLabelId);
  confirmButton = outlet<platform::ui::Button>(self, kConfirmButtonId);
  codeViewVerticalConstraint = platform::ui::constraintOutlet(*this, kVerticalConstraintId);

  if (auto box = codeView.lock()) {
    box->layer()->setBorderWidth(1);
    box->layer()->setCornerRadius(5);
  }
  // The input back and the captcha picture get the same thin frame; a part that was not found is
  // skipped.
  for (const auto& framed : {codeTextFieldBackImageView.lock(), codeImageView.lock()}) {
    if (!framed) continue;
    framed->layer()->setBorderWidth(1);
    framed->layer()->setBorderColor(kBorder);
  }
  // The actions belong to subviews of the dialog, so a strong pointer in them would keep it alive
  // for good.
  std::weak_ptr<ZRRVRegisterCodeView> weak = std::static_pointer_cast<ZRRVRegisterCodeView>(self);
  if (auto confirm = confirmButton.lock()) {
    form::stylePill(*confirm);
    confirm->setTitle(ZRRVResource::localizedString("确定"), platform::ui::ControlState::normal);
    confirm->addAction([weak] {
      if (auto dialog = weak.lock()) dialog->confirmButtonAction();
    });
  }
  // A tap outside the box closes the dialog without reporting a code.
  if (auto content = contentView.lock()) {
    content->setUserInteractionEnabled(true);
    auto tap = platform::ui::TapGestureRecognizer::create();
    tap->addAction([weak](platform::ui::GestureRecognizer&) {
      if (auto dialog = weak.lock()) dialog->dismiss();
    });
    content->addGestureRecognizer(tap);
  }
  if (auto title = titleLabel.lock()) title->setText(ZRRVResource::localizedString("请输入验证码"));
  if (auto field = codeTextField.lock()) {
    field->delegate = selfAs<ZRRVRegisterCodeView>();
  }
}

// Queues the work on the main queue, so the dialog appears after the present call has ended.
// Without a window, or with an empty one, it does nothing and the delegate hears nothing.
void ZRRVRegisterCodeView::show() {
  // Held until it is in the window: its owners keep it weakly.
  auto self = std::static_pointer_cast<ZRRVRegisterCodeView>(shared_from_this());
  std::weak_ptr<ZRRVRegisterCodeView> weak = self;
  platform::mainQueue().async([self, weak] {
    // The first window stands in when none is the key window.
    auto window = platform::ui::Window::keyWindow();
    if (!window) {
      auto windows = platform::ui::Window::windows();
      if (windows.empty()) return;
      window = windows.front();
    }
    if (window->subviews().empty()) return;
    // The dialog goes into the window's first subview and so lies above what that view already
    // shows.
    auto host = window->subviews().front();
    host->setUserInteractionEnabled(true);
    // Made transparent before it is added; otherwise it would appear at full strength before the
    // fade begins.
    self->setAlpha(0);
    host->addSubview(self);
    platform::ui::View::animate(
        kFadeSeconds, [&self] { self->setAlpha(1); },
        [weak](bool) {
          // From here on the view tree keeps the dialog, so the completion holds it weakly and
          // stops if it has already gone.
          auto shown = weak.lock();
          if (!shown) return;
          // Watching starts before the field takes the focus, so the first keyboard movement
          // already raises the box.
          ui::observeKeyboardFrameChanges(shown.get(), [weak](const platform::ui::Rect& frame, double) {
            if (auto dialog = weak.lock()) dialog->keyboardWillChangeFrameNotification(frame);
          });
          if (auto listener = shown->delegate.lock()) listener->registerCodeViewDidShow(*shown);
          if (auto field = shown->codeTextField.lock()) field->becomeFirstResponder();
        });
  });
}

// Closes the keyboard, fades out and then takes the dialog out of the window. The keyboard is
// still being watched at this point, so the box can sink back while it fades.
void ZRRVRegisterCodeView::dismiss() {
  if (auto field = codeTextField.lock()) field->resignFirstResponder();
  std::weak_ptr<ZRRVRegisterCodeView> weak = std::static_pointer_cast<ZRRVRegisterCodeView>(shared_from_this());
  // Held until the fade ends: the owner keeps the dialog weakly.
  auto keep = shared_from_this();
  platform::ui::View::animate(
      kFadeSeconds, [this] { setAlpha(0); },
      [weak, keep](bool finished) {
        // The clean-up runs only after a completed fade. If the animation was interrupted, the
        // dialog stays in place, still watching the keyboard, and the delegate is not told.
        auto self = weak.lock();
        if (!self || !finished) return;
        // The delegate is told while the dialog is still in its superview; the local pointer keeps
        // the dialog valid through the removal.
        base::NotificationCenter::defaultCenter().removeObserver(self.get());
        if (auto listener = self->delegate.lock()) listener->registerCodeViewDidDismiss(*self);
        self->removeFromSuperview();
      });
}

// The label is touched only on the main queue, so an answer arriving on another queue can report
// its error directly. The text moves into the block, and a dialog closed in the meantime is
// ignored.
void ZRRVRegisterCodeView::displayErrorText(std::string text) {
  std::weak_ptr<ZRRVRegisterCodeView> weak = std::static_pointer_cast<ZRRVRegisterCodeView>(shared_from_this());
  platform::mainQueue().async([weak, text = std::move(text)] {
    auto self = weak.lock();
    if (!self) return;
    if (auto error = self->errorTipLabel.lock()) form::showError(*error, text);
  });
}

// Takes the same route as displayErrorText, and the picture is held by the block until it has been
// set.
void ZRRVRegisterCodeView::updateImage(std::shared_ptr<const platform::graphics::Image> image) {
  std::weak_ptr<ZRRVRegisterCodeView> weak = std::static_pointer_cast<ZRRVRegisterCodeView>(shared_from_this());
  platform::mainQueue().async([weak, image = std::move(image)] {
    auto self = weak.lock();
    if (!self) return;
    if (auto view = self->codeImageView.lock()) view->setImage(image);
  });
}

// Lets the owner decide what a tap on the picture does. Each call adds another recognizer and
// removes none, so two calls make one tap run two actions. If the picture view was not found, the
// action is dropped.
void ZRRVRegisterCodeView::addTargetChangeImageAction(std::weak_ptr<void> target, std::function<void()> action) {
  auto image = codeImageView.lock();
  if (!image) return;
  image->setUserInteractionEnabled(true);
  auto tap = platform::ui::TapGestureRecognizer::create();
  tap->addTarget(std::move(target), [action = std::move(action)](platform::ui::GestureRecognizer&) { action(); });
  image->addGestureRecognizer(tap);
}

// The delegate gets the code before the fade begins, while the field still holds it. The dialog
// then closes whatever the code was, and a missing field counts as an empty code.
void ZRRVRegisterCodeView::confirmButtonAction() {
  auto field = codeTextField.lock();
  if (auto listener = delegate.lock()) listener->registerCodeViewConfirmWithCode(*this, field ? field->text() : "");
  dismiss();
}

// An edit makes the shown error out of date, so it is hidden. Confirming needs at least one
// character.
void ZRRVRegisterCodeView::confirmButtonStateChangedWithTextFieldText(const std::string& text) {
  if (auto error = errorTipLabel.lock()) form::hideError(*error);
  if (auto confirm = confirmButton.lock()) confirm->setEnabled(!text.empty());
}

// Keeps the box just above the keyboard. With a height of 568 and a box of 220, the resting top is
// 174 + kRestingOffset. If the keyboard's top at 300 overlaps the resting box, the offset becomes
// 300 - 394 = -94 and the top 80, so the box ends exactly at 300.
void ZRRVRegisterCodeView::keyboardWillChangeFrameNotification(const Rect& keyboardEndFrame) {
  auto box = codeView.lock();
  if (!box) return;
  const double keyboardTop = keyboardEndFrame.origin.y;
  const double height = bounds().size.height;
  double offset = kRestingOffset;
  const double resting = (height - box->frame().size.height) / 2 + offset;
  std::optional<double> top;
  // A keyboard top equal to the dialog's height means that the keyboard is off screen, and the box
  // returns to rest.
  if (keyboardTop != height) {
    // Negative when the box reaches below the keyboard's top; its size is then the distance to
    // rise.
    const double gap = keyboardTop - box->frame().maxY();
    if (gap < 0) {
      offset = kRestingOffset + gap;
      top = resting + gap;
    }
  } else {
    top = resting;
  }
  // The frame gives the movement and the constraint makes later layout passes keep the result.
  // With no new top the frame is left alone and only the constant is written.
  platform::ui::View::animate(kFadeSeconds, [&] {
    if (top) {
      Rect frame = box->frame();
      frame.origin.y = *top;
      box->setFrame(frame);
    }
    if (auto constraint = codeViewVerticalConstraint.lock()) constraint->setConstant(offset);
  });
}

// Sets the button from the text already there, so an empty dialog starts with confirming disabled
// as soon as the field gets the focus.
void ZRRVRegisterCodeView::textFieldDidBeginEditing(platform::ui::TextField& field) {
  confirmButtonStateChangedWithTextFieldText(field.text());
}

// Runs before the field changes, so the button is judged by the text the edit will produce. A
// single space is refused and leaves both the error and the button as they were.
std::optional<bool> ZRRVRegisterCodeView::textFieldShouldChangeCharactersInRangeReplacementString(
    platform::ui::TextField& field, const platform::ui::TextRange& range, const std::string& string) {
  if (form::isSingleSpace(string)) return false;
  confirmButtonStateChangedWithTextFieldText(form::textAfterEdit(field.text(), range, string));
  return true;
}

// Return only closes the keyboard; the code is sent by the confirm button.
std::optional<bool> ZRRVRegisterCodeView::textFieldShouldReturn(platform::ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

// The field still holds its old text here, so the coming empty text is passed instead, which
// disables confirming.
std::optional<bool> ZRRVRegisterCodeView::textFieldShouldClear(platform::ui::TextField&) {
  confirmButtonStateChangedWithTextFieldText("");
  return true;
}
