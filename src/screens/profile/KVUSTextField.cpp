/*
 * Keeps the letter spacing of a password field in step with its text by applying it again after
 * each edit, at the end of editing and on resigning. The factory has to be used to get this
 * behaviour, since the constructor alone connects no actions.
 */
#include "screens/profile/KVUSTextField.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"

KVUSTextField::KVUSTextField(const platform::ui::Rect& frame) : TextField(frame) {}

std::shared_ptr<KVUSTextField> KVUSTextField::create(const platform::ui::Rect& frame) {
  auto field = std::make_shared<KVUSTextField>(frame);
  setUp(field);
  field->initSettings();
  return field;
}

// Needs a shared_ptr owner for shared_from_this, so it cannot run in the constructor. The actions
// are weak because the field itself stores them.
void KVUSTextField::initSettings() {
  setCaretColor(platform::ui::Color::white());
  std::weak_ptr<KVUSTextField> weak = std::static_pointer_cast<KVUSTextField>(shared_from_this());
  addAction(
      [weak](platform::ui::Control&) {
        if (auto self = weak.lock()) self->textFieldTextDidChangeNotification();
      },
      platform::ui::kEditingChanged);
  addAction(
      [weak](platform::ui::Control&) {
        if (auto self = weak.lock()) self->textFieldTextDidEndEditingNotification();
      },
      platform::ui::kEditingDidEnd);
}

void KVUSTextField::customClearButton() {
  const double scale = platform::ui::Screen::main().scale();
  auto image = platform::graphics::ImageCatalog::shared().named(kClearImageName, scale);
  clearButton()->setImage(image, platform::ui::ControlState::normal);
  clearButton()->setImage(image, platform::ui::ControlState::highlighted);
}

bool KVUSTextField::resignFirstResponder() {
  // The base goes first and its answer is returned unchanged; the spacing is applied even if the
  // field refuses to resign.
  const bool resigned = TextField::resignFirstResponder();
  applyKerning();
  return resigned;
}

void KVUSTextField::textFieldTextDidChangeNotification() { applyKerning(); }

void KVUSTextField::textFieldTextDidEndEditingNotification() { applyKerning(); }

void KVUSTextField::applyKerning() {
  if (!isSecureTextEntry()) return;
  // The range covers the whole text, counted in attributed string units: 8 plain letters give {0,
  // 8}, and an empty field gives {0, 0}.
  kerning_ = Kerning{{0, platform::graphics::AttributedString(text()).length()}, kSecureKerning};
  setKerning(kSecureKerning);
}
