#pragma once

#include <memory>

#include "platform/ui/ActivityIndicatorView.h"

// The HUD's host for the spinner kinds 0 to 33 of activity types 1 to 34,
// which the application never selects: every kind shows the platform's
// spokes, sized to its square and tinted. Main thread.
class ZRActivityIndicatorView : public platform::ui::ActivityIndicatorView {
 public:
  UI_VIEW_CLASS(ZRActivityIndicatorView, ActivityIndicatorView)
  static constexpr int kKinds = 34;

  ZRActivityIndicatorView(int type, const platform::ui::Color& tintColor, double size) {
    setType(type);
    setTintColor(tintColor);
    setSize(size);
  }

  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  void setSize(double size) { setFrame(platform::ui::Rect::make(frame().origin.x, frame().origin.y, size, size)); }
  void setTintColor(const platform::ui::Color& tint) {
    color = tint;
    setNeedsDisplay();
  }

 private:
  int type_ = 0;
};
