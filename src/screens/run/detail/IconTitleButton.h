#pragma once

#include <memory>

#include "platform/ui/Button.h"

namespace screens::run::detail {

// A button that shows its icon left of its title, the two centred together
// with `spacing` points between them (the platform's image and title edge
// insets of -spacing/2 and +spacing/2).
class IconTitleButton : public platform::ui::Button {
 public:
  UI_VIEW_CLASS(IconTitleButton, Button)
  using Button::Button;
  static std::shared_ptr<IconTitleButton> create(const platform::ui::Rect& frame) {
    return Button::make<IconTitleButton>(frame);
  }
  double spacing() const { return spacing_; }
  void setSpacing(double spacing);

 protected:
  void layoutSubviews() override;
  void frameDidChange() override;

 private:
  double spacing_ = 0;
};

}  // namespace screens::run::detail
