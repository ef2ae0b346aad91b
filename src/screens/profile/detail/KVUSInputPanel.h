#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "screens/profile/detail/KVUSForm.h"

class KVUSTextField;
namespace platform::ui {
class Button;
class ImageView;
class TapGestureRecognizer;
}  // namespace platform::ui

namespace screens::profile::detail {

// What the log-in and sign-up panels share: their fields in order, each with
// an icon highlighted while it edits, the inline tip, the action button with
// its borders, enabled only while every field holds text. A lone blank is
// refused; return moves to the next field and ends editing in the last; a
// field starting to edit dismisses the tip, turns opaque white and puts one
// tap recogniser on the panel's superview that ends editing; ending turns it
// white at 54% and takes the recogniser away. Main thread.
class InputPanel : public platform::ui::View, public platform::ui::TextFieldDelegate {
 public:
  UI_VIEW_CLASS(InputPanel, platform::ui::View)
  static constexpr double kRowHeight = 44;
  static constexpr double kRowGap = 8;
  static constexpr double kTipHeight = 28;
  static constexpr double kButtonHeight = 44;

  struct FieldSpec {
    std::string identifier;
    std::string placeholder;
    std::string iconName;
    bool secure = false;
  };

  explicit InputPanel(const platform::ui::Rect& frame = {}) : View(frame) {}
  // The height a panel of `fields` rows takes.
  static double heightFor(size_t fields);

  std::shared_ptr<platform::ui::View> contentView;
  std::shared_ptr<platform::ui::TapGestureRecognizer> tapGestureRecognizer;

  const std::vector<std::shared_ptr<KVUSTextField>>& fields() const { return fields_; }
  const std::shared_ptr<platform::ui::Button>& actionButton() const { return actionButton_; }
  const ErrorTip& tip() const { return tip_; }
  bool isIconHighlighted(size_t field) const;

  void resignInputViewFirstResponder();
  void showErrorWithMessage(const std::string& message) { tip_.show(message); }
  void dismissErrorTip() { tip_.dismiss(); }
  void superAddTapGestureRecognizer();
  void superRemoveTapGestureRecognizer();
  void tapGestureRecognizerAction();
  void textFieldTextDidChange();

  void textFieldDidBeginEditing(platform::ui::TextField& field) override;
  void textFieldDidEndEditing(platform::ui::TextField& field) override;
  std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(platform::ui::TextField& field,
                                                                              const platform::ui::TextRange& range,
                                                                              const std::string& replacement) override;
  std::optional<bool> textFieldShouldReturn(platform::ui::TextField& field) override;
  void layoutSubviews() override;

 protected:
  // Makes the fields, icons, tip and button; `caretToStart`: a field that
  // starts editing puts its caret before the text.
  void build(const std::vector<FieldSpec>& specs, const std::string& buttonTitle, bool caretToStart,
             std::function<void()> action);

 private:
  size_t indexOf(const platform::ui::TextField& field) const;
  void setIcon(size_t field, bool highlighted);

  std::vector<std::shared_ptr<KVUSTextField>> fields_;
  std::vector<std::shared_ptr<platform::ui::ImageView>> icons_;
  std::vector<std::string> iconNames_;
  std::vector<bool> highlighted_;
  std::shared_ptr<platform::ui::Button> actionButton_;
  ErrorTip tip_;
  bool caretToStart_ = false;
};

}  // namespace screens::profile::detail
