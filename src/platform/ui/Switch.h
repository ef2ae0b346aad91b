#pragma once

#include <memory>

#include "platform/ui/Control.h"

namespace platform::ui {

// An on/off switch of the platform's size (51 by 31 points whatever frame
// it is given). A tap flips it and sends value-changed; setOn does not send.
class Switch : public Control {
 public:
  UI_VIEW_CLASS(Switch, Control)
  static constexpr Size kSize{51, 31};

  explicit Switch(const Rect& frame = {});
  static std::shared_ptr<Switch> create(const Rect& frame = {}) { return std::make_shared<Switch>(frame); }

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  Color onTintColor{0.298, 0.851, 0.392, 1};

  void touchesEnded(const std::vector<Touch>& touches) override;

 protected:
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override;

 private:
  bool on_ = false;
};

}  // namespace platform::ui
