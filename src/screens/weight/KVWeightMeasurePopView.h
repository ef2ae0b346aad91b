#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/View.h"

class KVScaleCircleView;
namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// The measuring pop-up's owner, both operations optional.
class KVWeightMeasurePopViewDelegate {
 public:
  virtual ~KVWeightMeasurePopViewDelegate() = default;
  // The not-nearby button was used.
  virtual void scaleNotNearby() {}
  virtual void measurePopViewDismiss() {}
};

// The measuring pop-up: a dial whose pointer turns 0.9 degrees per kilogram
// (200 kg half a turn), the weighing dial's green arc growing with the
// weight, seven marks of 25 kg each in the user's unit and the weight itself. Weights are clamped to at most 300 kg;
// above 200 kg the pointer turns in two steps, to half a turn and on. Kind 0 loads the interface file
// "KVWeightMeasurePopView", kind 1 its variant with the not-nearby button "KVWeightMeasureButton", any other kind
// nothing. Any touch on the pop-up but on its button dismisses it. Visible while a subview of the key window, never two
// at once there. Main thread.
class KVWeightMeasurePopView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVWeightMeasurePopView, View)
  static constexpr const char* kNibName = "KVWeightMeasurePopView";
  static constexpr const char* kButtonNibName = "KVWeightMeasureButton";
  static constexpr const char* kPointerImage = "weight_dashboard_pointer";
  static constexpr const char* kPointerTurnKey = "pointerTurn";
  static constexpr int64_t kMeasureTypePopView = 0;
  static constexpr int64_t kMeasureTypeButton = 1;
  static constexpr int kDialCount = 7;
  static constexpr double kDialStepKg = 25;
  static constexpr double kMaxKg = 300;
  static constexpr double kHalfTurnKg = 200;
  static constexpr double kTurnDuration = 1;
  static constexpr double kResetPointerAngle = 2.356194490192345;  // 135 degrees
  static constexpr double kArcStartAngle = 225;
  static constexpr double kArcRestAngle = 227;
  static constexpr double kArcFrames = 60;
  static constexpr double kCircleSide = 290;
  static constexpr double kDialSide = 240;

  KVWeightMeasurePopView(const platform::ui::Rect& frame, int64_t measureType);
  static std::shared_ptr<KVWeightMeasurePopView> initWithFrameMeasureType(const platform::ui::Rect& frame,
                                                                          int64_t measureType);
  static std::shared_ptr<platform::ui::View> buildLayout();
  static std::shared_ptr<platform::ui::View> buildButtonLayout();

  // The second turn above 200 kg, in half turns: −((300 − w) ÷ 200 + 0.5),
  // the position of w ÷ 200 half turns.
  static double tangle(double weight);
  // The arc's end angle for a weight: 225 − 0.9·w degrees.
  static double arcEndAngleForWeight(double weight);
  // Mark `index` (1 to 7): 25·(index − 1) kg in the user's unit, cut to a
  // whole number, "%.0f".
  static std::string dialsLabelText(int index);
  // The number: the weight in the user's unit rounded to two decimals,
  // "%.1f" in the condensed demi-bold 45 and the dark text colour, followed
  // at once by the unit's name in the system font 12, light grey.
  static platform::graphics::AttributedString weightContent(double weight);

  int64_t measureType() const { return measureType_; }

  // Removes every other measuring pop-up from the key window, then shows this one.
  void show();
  // Resets the dial, leaves the window and tells the delegate.
  void disMiss();
  // The not-nearby button: leaves the window, stops the arc for good and
  // tells the delegate.
  void scaleNotNearBy();
  // A weight in kilograms: not finite or below 0 counts as 0, which resets
  // the dial first; more than 300 counts as 300.
  void startAnimationWithWeight(double weight);
  void resetAnimation();
  void showWieghtContent(double weight);
  void configDialsLabelContent();
  void initCircleView();

  // The pointer's rotation as drawn now, in radians from 0 kg clockwise
  // (0 to 1.5π over 0 to 300 kg).
  double presentedPointerAngle() const;

  std::weak_ptr<KVWeightMeasurePopViewDelegate> delegate;
  std::shared_ptr<platform::ui::View> contentView, showView, scaleProgressViewContainer;
  std::shared_ptr<platform::ui::ImageView> pointerView;
  std::shared_ptr<KVScaleCircleView> circleView;
  std::shared_ptr<platform::ui::Label> weightLabel;
  // dialsLabel_1 to dialsLabel_7.
  std::array<std::shared_ptr<platform::ui::Label>, kDialCount> dialsLabels;
  std::shared_ptr<platform::ui::Button> notNearbyButton;

  std::shared_ptr<platform::ui::View> hitTest(const platform::ui::Point& point) override;
  void touchesBegan(const std::vector<platform::ui::Touch>& touches) override;

 protected:
  void layoutSubviews() override;

 private:
  void setupView();
  // Turns the pointer from where it is drawn to `angle` over a second, or
  // first to `via` and then on over another second (unless a later turn
  // replaced the first).
  void turnPointer(std::optional<double> via, double angle);

  int64_t measureType_;
};
