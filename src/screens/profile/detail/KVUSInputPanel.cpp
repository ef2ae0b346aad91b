/*
 * Builds and runs a column of icon and text field rows, with an error tip and an action button
 * beneath. build creates the views and layoutSubviews places them; after that the text field
 * callbacks drive everything. Beginning to edit hides the tip, lights the row's icon and puts a
 * tap recognizer on the superview; ending undoes the icon and the recognizer. Edits decide whether
 * the button is enabled. Icons, icon names, highlight flags and fields sit in parallel vectors,
 * where one index means one row.
 */
#include "screens/profile/detail/KVUSInputPanel.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "screens/profile/KVUSTextField.h"

namespace screens::profile::detail {

namespace {

using platform::ui::Rect;

constexpr double kIconSize = 20;
constexpr double kIconGap = 12;
constexpr double kIdleTextAlpha = 0.54;

}  // namespace

// Must agree with the stacking in layoutSubviews. The gap follows the last row too, so two fields
// take two rows and two gaps, then the tip and the button.
double InputPanel::heightFor(size_t fields) {
  return static_cast<double>(fields) * (kRowHeight + kRowGap) + kTipHeight + kButtonHeight;
}

// Call it once, because it appends rows and adds views without clearing earlier ones.
void InputPanel::build(const std::vector<FieldSpec>& specs, const std::string& buttonTitle, bool caretToStart,
                       std::function<void()> action) {
  caretToStart_ = caretToStart;
  contentView = platform::ui::View::create(bounds());
  addSubview(contentView);
  // The panel must already be owned by a shared_ptr here; shared_from_this throws otherwise, so
  // build cannot run from a constructor.
  auto self = std::static_pointer_cast<InputPanel>(shared_from_this());
  std::weak_ptr<InputPanel> weak = self;
  for (const FieldSpec& spec : specs) {
    auto icon = platform::ui::ImageView::create();
    contentView->addSubview(icon);
    icons_.push_back(icon);
    iconNames_.push_back(spec.iconName);
    highlighted_.push_back(false);
    auto field = KVUSTextField::create();
    field->setAccessibilityIdentifier(spec.identifier);
    field->setPlaceholder(spec.placeholder);
    field->setSecureTextEntry(spec.secure);
    field->setTextColor(platform::ui::Color::white().withAlpha(kIdleTextAlpha));
    field->setFont(platform::ui::Font::systemFontOfSize(15));
    field->setClearButtonMode(platform::ui::TextFieldViewMode::whileEditing);
    field->keyboardType =
        spec.secure ? platform::ui::KeyboardType::asciiCapable : platform::ui::KeyboardType::emailAddress;
    field->delegate = self;
    field->addAction(
        [weak](platform::ui::Control&) {
          if (auto panel = weak.lock()) panel->textFieldTextDidChange();
        },
        platform::ui::kEditingChanged | platform::ui::kEditingDidBegin | platform::ui::kEditingDidEnd);
    field->customClearButton();
    contentView->addSubview(field);
    fields_.push_back(field);
    // Comes after all four vectors have grown, since setIcon indexes the flag, the name and the
    // icon of this row without a range check.
    setIcon(fields_.size() - 1, false);
  }
  for (size_t i = 0; i + 1 < fields_.size(); ++i) fields_[i]->returnKeyType = platform::ui::ReturnKeyType::next;
  if (!fields_.empty()) fields_.back()->returnKeyType = platform::ui::ReturnKeyType::done;

  // No frames are given, because layoutSubviews sets them once the width is known.
  tip_ = ErrorTip::addTo(*contentView);

  actionButton_ = platform::ui::Button::create();
  actionButton_->setTitle(buttonTitle, platform::ui::ControlState::normal);
  actionButton_->setTitleColor(platform::ui::Color::white(), platform::ui::ControlState::normal);
  actionButton_->setTitleColor(platform::ui::Color::white().withAlpha(0.3), platform::ui::ControlState::disabled);
  actionButton_->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  // Disabled before styling, because styleActionButton takes the border from the current state;
  // the button thus starts with the faint border that fits empty fields.
  actionButton_->setEnabled(false);
  styleActionButton(*actionButton_);
  wireActionBorders(actionButton_);
  actionButton_->addAction(std::move(action));
  contentView->addSubview(actionButton_);
}

void InputPanel::layoutSubviews() {
  View::layoutSubviews();
  // Layout can run before build, when the tip and the button are still null.
  if (!contentView) return;
  contentView->setFrame(bounds());
  const double width = bounds().size.width;
  // `y` is the top of the next item. Each row moves it on by height and gap, and the icon is
  // centred within its row.
  double y = 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    icons_[i]->setFrame(Rect::make(0, y + (kRowHeight - kIconSize) / 2, kIconSize, kIconSize));
    fields_[i]->setFrame(Rect::make(kIconSize + kIconGap, y, width - kIconSize - kIconGap, kRowHeight));
    y += kRowHeight + kRowGap;
  }
  tip_.icon->setFrame(Rect::make(0, y + (kTipHeight - 14) / 2, 14, 14));
  tip_.label->setFrame(Rect::make(20, y, width - 20, kTipHeight));
  y += kTipHeight;
  actionButton_->setFrame(Rect::make(0, y, width, kButtonHeight));
}

// An index past the last row answers false.
bool InputPanel::isIconHighlighted(size_t field) const { return field < highlighted_.size() && highlighted_[field]; }

void InputPanel::setIcon(size_t field, bool highlighted) {
  highlighted_[field] = highlighted;
  // The suffix picks the picture: a spec's icon name "mail" would load "mail_highlight" or
  // "mail_normal".
  const std::string name = iconNames_[field] + (highlighted ? "_highlight" : "_normal");
  icons_[field]->setImage(platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale()));
}

size_t InputPanel::indexOf(const platform::ui::TextField& field) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].get() == &field) return i;
  }
  // The field count stands for "not found", so callers compare the result with size() before using
  // it.
  return fields_.size();
}

void InputPanel::resignInputViewFirstResponder() {
  for (const auto& field : fields_) {
    if (field->isFirstResponder()) field->resignFirstResponder();
  }
}

void InputPanel::superAddTapGestureRecognizer() {
  auto host = superview();
  // An existing recognizer is kept, so repeated calls do not stack several on the host. Attaching
  // to the superview lets a tap beside the panel end editing too.
  if (!host || tapGestureRecognizer) return;
  tapGestureRecognizer = platform::ui::TapGestureRecognizer::create();
  std::weak_ptr<InputPanel> weak = std::static_pointer_cast<InputPanel>(shared_from_this());
  tapGestureRecognizer->addAction([weak](platform::ui::GestureRecognizer&) {
    if (auto panel = weak.lock()) panel->tapGestureRecognizerAction();
  });
  host->addGestureRecognizer(tapGestureRecognizer);
}

void InputPanel::superRemoveTapGestureRecognizer() {
  if (!tapGestureRecognizer) return;
  if (auto host = superview()) host->removeGestureRecognizer(tapGestureRecognizer);
  // Reset even without a superview; otherwise the check in superAddTapGestureRecognizer would
  // block adding a new one later.
  tapGestureRecognizer.reset();
}

void InputPanel::tapGestureRecognizerAction() { resignInputViewFirstResponder(); }

void InputPanel::textFieldTextDidChange() {
  // A vector of derived pointers does not convert to the vector of base pointers that allFilled
  // takes, so the elements are copied over.
  std::vector<std::shared_ptr<platform::ui::TextField>> all(fields_.begin(), fields_.end());
  setActionEnabled(*actionButton_, allFilled(all));
}

void InputPanel::textFieldDidBeginEditing(platform::ui::TextField& field) {
  dismissErrorTip();
  const size_t index = indexOf(field);
  if (index < fields_.size()) setIcon(index, true);
  field.setTextColor(platform::ui::Color::white());
  // A zero-length range at 0 puts the caret before the text, for panels built with caretToStart.
  if (caretToStart_) field.setSelectedRange({0, 0});
  superAddTapGestureRecognizer();
}

void InputPanel::textFieldDidEndEditing(platform::ui::TextField& field) {
  field.setTextColor(platform::ui::Color::white().withAlpha(kIdleTextAlpha));
  const size_t index = indexOf(field);
  if (index < fields_.size()) setIcon(index, false);
  superRemoveTapGestureRecognizer();
}

std::optional<bool> InputPanel::textFieldShouldChangeCharactersInRangeReplacementString(
    platform::ui::TextField&, const platform::ui::TextRange&, const std::string& replacement) {
  // Only a replacement of exactly one blank is refused; pasted text such as "a b" passes.
  return !isLoneBlank(replacement);
}

std::optional<bool> InputPanel::textFieldShouldReturn(platform::ui::TextField& field) {
  const size_t index = indexOf(field);
  // The last field and a field that is not in the panel both fail this test, so either one simply
  // ends its own editing.
  if (index + 1 < fields_.size()) {
    fields_[index + 1]->becomeFirstResponder();
  } else {
    field.resignFirstResponder();
  }
  return true;
}

}  // namespace screens::profile::detail
