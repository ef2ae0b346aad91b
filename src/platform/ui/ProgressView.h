#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {

// A bar that fills from the left to `progress` (clamped to 0..1) of its
// width: a track layer in trackTintColor under a bar layer in
// progressTintColor. A value that is not finite is refused with a console
// line. Asked to animate, the bar grows or shrinks over kProgressDuration
// on the clock from where it shows. Changes of the tints show at the next
// change or layout.
class ProgressView : public View {
 public:
  UI_VIEW_CLASS(ProgressView, View)
  static constexpr double kProgressDuration = 0.25;

  explicit ProgressView(const Rect& frame = {});
  static std::shared_ptr<ProgressView> create(const Rect& frame = {}) { return std::make_shared<ProgressView>(frame); }

  double progress() const { return progress_; }
  void setProgress(double progress, bool animated = false);
  Color progressTintColor{0, 0.478, 1, 1};
  Color trackTintColor = Color::fromWhite(0.72);

  const std::shared_ptr<Layer>& barLayer() const { return bar_; }

 protected:
  void layoutSubviews() override;
  void frameDidChange() override { show(0); }

 private:
  void show(double duration);

  double progress_ = 0;
  std::shared_ptr<Layer> track_;
  std::shared_ptr<Layer> bar_;
};

}  // namespace platform::ui
