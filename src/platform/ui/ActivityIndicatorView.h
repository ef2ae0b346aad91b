#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {

// A spinner: twelve spokes that turn once a second while animating (a layer
// animation under the key "spin"; nothing ticks). Hidden while stopped
// when hidesWhenStopped is set (the default).
class ActivityIndicatorView : public View {
 public:
  UI_VIEW_CLASS(ActivityIndicatorView, View)
  enum class Style { white, whiteLarge, gray };

  explicit ActivityIndicatorView(Style style = Style::white);
  static std::shared_ptr<ActivityIndicatorView> create(Style style = Style::white) {
    return std::make_shared<ActivityIndicatorView>(style);
  }

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  Style style() const { return style_; }
  Color color;

 protected:
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override;
  void didMoveToWindow() override;

 private:
  Style style_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
};

}  // namespace platform::ui
