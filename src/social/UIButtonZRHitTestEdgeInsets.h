#pragma once

#include <memory>

#include "platform/ui/Button.h"

// A button with its own touch insets: its point-inside test takes its
// bounds inset by them (negative insets enlarge the touch area). With zero
// insets (the default), or while it is disabled or hidden, the button's
// normal test applies. Main thread only.
class UIButtonZRHitTestEdgeInsets : public platform::ui::Button {
 public:
  UI_VIEW_CLASS(UIButtonZRHitTestEdgeInsets, platform::ui::Button)
  using Button::Button;
  static std::shared_ptr<UIButtonZRHitTestEdgeInsets> create(const platform::ui::Rect& frame = {}) {
    return make<UIButtonZRHitTestEdgeInsets>(frame);
  }

  void setHitTestEdgeInsets(const platform::ui::EdgeInsets& insets) { hitTestEdgeInsets_ = insets; }
  const platform::ui::EdgeInsets& hitTestEdgeInsets() const { return hitTestEdgeInsets_; }
  // The partner module's names of the same insets.
  void setRvHitTestEdgeInsets(const platform::ui::EdgeInsets& insets) { setHitTestEdgeInsets(insets); }
  const platform::ui::EdgeInsets& rvHitTestEdgeInsets() const { return hitTestEdgeInsets(); }

  bool pointInside(const platform::ui::Point& point) const override;

 private:
  platform::ui::EdgeInsets hitTestEdgeInsets_;
};
