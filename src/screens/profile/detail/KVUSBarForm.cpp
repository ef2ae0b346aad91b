/*
 * Runs a form whose confirm button sits in the navigation bar. The derived class supplies the
 * fields through buildFields and formFields, and the action through confirmButtonAction. loadView
 * has to come before anything that reads formFields, because buildFields creates them; wireForm
 * then connects the button and the fields, and from there edit events drive the button's enabled
 * state.
 */
#include "screens/profile/detail/KVUSBarForm.h"

#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"

namespace screens::profile::detail {

void BarForm::resignTextFieldFirstResponder() {
  for (const auto& field : formFields()) {
    if (field->isFirstResponder()) field->resignFirstResponder();
  }
}

void BarForm::textFieldTextDidChange() { navigationRightButton()->setEnabled(allFilled(formFields())); }

std::optional<bool> BarForm::textFieldShouldChangeCharactersInRangeReplacementString(platform::ui::TextField&,
                                                                                     const platform::ui::TextRange&,
                                                                                     const std::string& replacement) {
  return !isLoneBlank(replacement);
}

std::optional<bool> BarForm::textFieldShouldReturn(platform::ui::TextField& field) {
  const auto fields = formFields();
  // Comparing `at + 1` leaves out the last field and cannot wrap on an empty list, as `size() - 1`
  // would. With two fields only index 0 is tested, so return in the second falls through and ends
  // editing.
  for (size_t at = 0; at + 1 < fields.size(); ++at) {
    if (fields[at].get() == &field) {
      fields[at + 1]->becomeFirstResponder();
      return true;
    }
  }
  field.resignFirstResponder();
  return true;
}

void BarForm::loadView() {
  const platform::ui::Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  // On a screen 375 wide, inner is 343; the tip's label starts at 36 and is 323 wide, so it ends
  // at 359, on the same right margin as the fields.
  const double inner = screen.size.width - 2 * kMargin;
  const double top = buildFields(*root, kBarHeight + 20, inner) + 8;
  tip = ErrorTip::addTo(*root, platform::ui::Rect::make(kMargin, top + 5, 14, 14),
                        platform::ui::Rect::make(kMargin + 20, top, inner - 20, 40));
  setView(root);
}

void BarForm::viewWillAppear(bool animated) {
  KVUSBaseViewController::viewWillAppear(animated);
  // front() requires the form to have at least one field.
  formFields().front()->becomeFirstResponder();
}

void BarForm::viewWillDisappear(bool animated) {
  KVUSBaseViewController::viewWillDisappear(animated);
  resignTextFieldFirstResponder();
}

void BarForm::wireForm() {
  // The actions are stored in views that the screen keeps alive, so they hold it weakly; a strong
  // capture would form a cycle.
  auto weak = weakSelfAs<BarForm>();
  navigationRightButton()->addAction([weak] {
    if (auto self = weak.lock()) self->confirmButtonAction();
  });
  const auto fields = formFields();
  auto self = selfAs<BarForm>();
  for (const auto& field : fields) {
    field->setCaretColor(kKVUSOrange.withAlpha(0.87));
    field->delegate = self;
    field->returnKeyType =
        field == fields.back() ? platform::ui::ReturnKeyType::done : platform::ui::ReturnKeyType::next;
    field->addAction(
        [weak](platform::ui::Control&) {
          if (auto screen = weak.lock()) screen->textFieldTextDidChange();
        },
        platform::ui::kEditingChanged | platform::ui::kEditingDidBegin | platform::ui::kEditingDidEnd);
  }
}

}  // namespace screens::profile::detail
