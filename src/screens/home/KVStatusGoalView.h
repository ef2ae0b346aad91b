#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "ui/navigation/KVTabbarViewController.h"

// One goal page of the home header (today's steps or calories against the
// goal), loaded from the interface file "KVStatusGoalView": a title line, a
// big count with its unit and a target line in a container whose bottom
// distance the header animation changes. The page stores its values and
// sets fonts and texts; the home screen writes the counting number into
// labelCount (see countTextForRealTimeProgress). Outlets are weak, as the
// interface file's views are held by the page's tree. Main thread.
class KVStatusGoalView : public platform::ui::View, public KVTabbarGoalView {
 public:
  UI_VIEW_CLASS(KVStatusGoalView, View)
  using LabelPtr = std::shared_ptr<platform::ui::Label>;

  static constexpr const char* kNibName = "KVStatusGoalView";
  // Progress at or below this counts as the start of the circle.
  static constexpr double kCountStartProgress = static_cast<float>(1.0 / 90);
  // The narrow phone whose count and unit fonts have a table of their own.
  static constexpr double kNarrowScreenWidth = 320;
  static constexpr double kDesignBottomDistance = 189.01333791017532;

  // The interface file's builder: the page with its container and labels,
  // awakened.
  static std::shared_ptr<platform::ui::View> buildLayout();

  // Fonts (unit and target 14, title 16, count DemiBold 62), the bottom
  // distance and the count "0".
  void awakeFromNib();
  // Title "status_steps_title", unit "public_step".
  void configAsStepGoal();
  // Title "status_burn_title", unit "unit_calorie".
  void configAsConsumeGoal();
  // Store both values, set the fonts by magnitude, the target line "%@ %d %@"
  // and progress = current / target in single precision (0 for a goal of 0
  // or less). The count is the controller's.
  void setStepsTargetSteps(int64_t steps, int64_t targetSteps);
  void setCalorieTargetCalorie(int64_t calorie, int64_t targetCalorie);

  // The count while the circle shows `realTimeProgress`: "%.0f" of r × the
  // goal; at or below the circle's start the exact value when r × goal
  // exceeds it, else "0"; the exact value once r equals progress.
  std::string countTextForRealTimeProgress(double realTimeProgress) const;

  bool progressAnimationHasShow() const { return progressAnimationHasShow_; }
  void setProgressAnimationHasShow(bool shown) override { progressAnimationHasShow_ = shown; }
  float progress() const { return progress_; }
  void setProgress(float progress) { progress_ = progress; }
  float oldProgress() const { return oldProgress_; }
  void setOldProgress(float progress) override { oldProgress_ = progress; }
  int64_t currentValue() const { return currentValue_; }
  void setCurrentValue(int64_t value) override { currentValue_ = value; }
  int64_t targetValue() const { return targetValue_; }
  void setTargetValue(int64_t value) { targetValue_ = value; }

  // How far the container's bottom lies above the page's bottom, through
  // viewBottomConstraint.
  void setViewBottomDistance(double points);
  double viewBottomDistance() const;

  std::shared_ptr<platform::ui::View> viewContainer() const { return viewContainer_.lock(); }
  // container.bottom == page.bottom + constant: the constant is minus the
  // bottom distance.
  std::shared_ptr<platform::ui::LayoutConstraint> viewBottomConstraint() const { return viewBottomConstraint_.lock(); }
  LabelPtr labelCount() const override { return labelCount_.lock(); }
  LabelPtr labelUnit() const { return labelUnit_.lock(); }
  LabelPtr labelTarget() const { return labelTarget_.lock(); }
  LabelPtr labelTitle() const { return labelTitle_.lock(); }

 private:
  enum class Kind { steps, calories };
  void setValues(Kind kind, int64_t current, int64_t target);
  void setFontsForValue(Kind kind, int64_t value);
  void relayOut();

  bool progressAnimationHasShow_ = false;
  float progress_ = 0;
  float oldProgress_ = 0;
  int64_t currentValue_ = 0;
  int64_t targetValue_ = 0;
  std::weak_ptr<platform::ui::View> viewContainer_;
  std::weak_ptr<platform::ui::LayoutConstraint> viewBottomConstraint_;
  std::weak_ptr<platform::ui::Label> labelCount_;
  std::weak_ptr<platform::ui::Label> labelUnit_;
  std::weak_ptr<platform::ui::Label> labelTarget_;
  std::weak_ptr<platform::ui::Label> labelTitle_;
};
