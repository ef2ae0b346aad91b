#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

// The round energy bar of the home screen's header: today's convertible
// energy (0 to 70) as a number and a ring. There is one bar in the process;
// the home screen places it and calls updateEnergyBarValue whenever today's
// activity or the exchanged amounts may have changed. Main thread only.
class TLEnergyBar : public platform::ui::View {
 public:
  UI_VIEW_CLASS(TLEnergyBar, platform::ui::View)
  static constexpr uint64_t kMaxValue = 70;

  std::shared_ptr<platform::ui::ShapeLayer> progressLayer;    // the value ring
  std::shared_ptr<platform::ui::ShapeLayer> backgroundLayer;  // the track ring
  std::shared_ptr<platform::ui::Label> label;
  platform::ui::Color bgColor = platform::ui::Color::black().withAlpha(0.36);
  double lineWith = 2.5;     // inset of the rings from the edge
  double progressWidth = 3;  // stroke width of both rings

  explicit TLEnergyBar(const platform::ui::Rect& frame = {});
  // The bar, made and set up on first use; forgotten between tests.
  static std::shared_ptr<TLEnergyBar> shareInstance();
  // Today's steps and GPS run distance (TLEnergyActivitySource) above what
  // was exchanged today (TLEnergyCenter::step, ::runDistance), converted and
  // capped at 70: shown as "%ld" and a ring of value / 70, and kept.
  static void updateEnergyBarValue();
  // The shared bar's value.
  static uint64_t currentValue();
  // This bar's value, 0 until updated. (The class-level getter takes the
  // name, so the instance's has its own.)
  uint64_t shownValue() const { return currentValue_; }

  // Sets up the colours, rings and label (the shared bar gets it on creation).
  void initialize();

 protected:
  // Round view, rings on one circle, label centred.
  void layoutSubviews() override;

 private:
  void showValue(uint64_t value);

  uint64_t currentValue_ = 0;
};
