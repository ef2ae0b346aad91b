#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {

// A bar that fills from the left to `progress` (clamped to 0..1; a value
// that is not a number counts as 0) of its width.
class ProgressView : public View {
 public:
  UI_VIEW_CLASS(ProgressView, View)
  explicit ProgressView(const Rect& frame = {}) : View(frame) {}
  static std::shared_ptr<ProgressView> create(const Rect& frame = {}) { return std::make_shared<ProgressView>(frame); }

  double progress() const { return progress_; }
  void setProgress(double progress, bool animated = false);
  Color progressTintColor{0, 0.478, 1, 1};
  Color trackTintColor = Color::fromWhite(0.72);

 protected:
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override;

 private:
  double progress_ = 0;
};

}  // namespace platform::ui
