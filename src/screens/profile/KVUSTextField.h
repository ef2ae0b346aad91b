#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/TextField.h"

// The text field of the e-mail account screens: a white caret, and on a
// secure (password) field a letter spacing of 4 points over the whole text
// after every change, when editing ends and when it resigns; a plain field
// never gets one. Ranges are UTF-16 units. Main thread.
class KVUSTextField : public platform::ui::TextField {
 public:
  UI_VIEW_CLASS(KVUSTextField, platform::ui::TextField)
  static constexpr double kSecureKerning = 4;
  static constexpr const char* kClearImageName = "us_login_textfield_delete_icon";

  struct Kerning {
    platform::graphics::TextRange range;
    double points = 0;
    bool operator==(const Kerning&) const = default;
  };

  explicit KVUSTextField(const platform::ui::Rect& frame = {});
  static std::shared_ptr<KVUSTextField> create(const platform::ui::Rect& frame = {});

  // The clear button's image, normal and highlighted.
  void customClearButton();
  bool resignFirstResponder() override;
  void textFieldTextDidChangeNotification();
  void textFieldTextDidEndEditingNotification();

  // The letter spacing last applied; none on a plain field.
  const std::optional<Kerning>& attributedKerning() const { return kerning_; }

 private:
  void initSettings();
  void applyKerning();

  std::optional<Kerning> kerning_;
};
