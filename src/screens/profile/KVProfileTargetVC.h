#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/PickerView.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/navigation/KVBaseViewController.h"

class KVProfileViewController;
namespace platform::ui {
class Button;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// KVProfileTargetVC's rows: what a tap edits.
enum KVProfileTargetType : uint64_t {
  KVProfileTargetTypeSteps = 1,
  KVProfileTargetTypeCalories = 2,
  KVProfileTargetTypeHeadline = 3,
};

// The goal screen: the daily step goal, the daily calorie goal and which of
// the two is the headline goal. A step or calorie row opens a picker over the
// screen (2,000 to 30,000 steps by 1,000; 100 to 5,000 kcal by 10), the
// headline row a sheet. A confirmed value is stored by date, a step goal is
// also written to the connected band (at most four tries, one at a time on
// the band queue; a band that is not connected takes it at its next
// connection), and the profile and the goal setting are uploaded (results not
// shown). After a band write the Me page's goal-day figures are counted again.
// Opened from the Me page, which it holds weakly. Main thread.
class KVProfileTargetVC : public KVBaseViewController,
                          public platform::ui::PickerViewDataSource,
                          public platform::ui::PickerViewDelegate,
                          public KVActionSheetDelegate {
 public:
  UI_CONTROLLER_CLASS(KVProfileTargetVC, KVBaseViewController)
  static constexpr long kStepRows = 29;
  static constexpr long kCalorieRows = 491;
  static constexpr int64_t kLowestStepGoal = 2000;
  static constexpr int64_t kStepGoalStep = 1000;
  static constexpr int64_t kLowestCalorieGoal = 100;
  static constexpr int64_t kCalorieGoalStep = 10;
  static constexpr double kSlideDuration = 0.3;
  static constexpr double kShownBottom = 8;
  // Tries of one band write.
  static constexpr int kBandWriteTries = 4;
  static constexpr const char* kRowIdPrefix = "goal.row.";
  static constexpr const char* kConfirmId = "goal.confirm";
  static constexpr const char* kCancelId = "goal.cancel";

  KVProfileTargetVC();
  ~KVProfileTargetVC() override;

  std::weak_ptr<KVProfileViewController> controller;
  uint64_t currentType = 0;

  // Picker rows of a type (0 for an unknown type), a row's value, and the row
  // a goal preselects: the truncated quotient, none below the first row,
  // the last row above the range.
  static long rowsForType(uint64_t type);
  static int64_t valueForRow(uint64_t type, long row);
  static std::optional<long> preselectedRow(uint64_t type, int64_t goal);

  // The band write of `steps`: stored and flagged for the band, then, with
  // the band connected, written on the band queue, tried again at once on
  // failure up to four tries in all. The tries outlive the screen.
  void startSetupGoalToFit(int64_t steps);

  // Actions.
  void tapAction(uint64_t tag);
  void confirmChangedTaget();
  void closePickerView();
  void goback();
  void actionSheetClickedButtonAtIndex(KVActionSheet& sheet, long index) override;

  const std::shared_ptr<platform::ui::View>& modelView() const { return modelView_; }
  const std::shared_ptr<platform::ui::View>& pickerViewContainer() const { return pickerViewContainer_; }
  const std::shared_ptr<platform::ui::View>& pickerBackgroundView() const { return pickerBackgroundView_; }
  const std::shared_ptr<platform::ui::PickerView>& pickerView() const { return pickerView_; }
  const std::shared_ptr<platform::ui::LayoutConstraint>& pickerViewBottomConstraint() const {
    return pickerViewBottomConstraint_;
  }
  const std::shared_ptr<platform::ui::Label>& targetStepLabel() const { return targetStepLabel_; }
  const std::shared_ptr<platform::ui::Button>& cancelButton() const { return cancelButton_; }
  const std::shared_ptr<platform::ui::Button>& confirmButton() const { return confirmButton_; }
  const std::shared_ptr<platform::ui::Label>& labelStepGoalValue() const { return labelStepGoalValue_; }
  const std::shared_ptr<platform::ui::Label>& labelConsumeGoalValue() const { return labelConsumeGoalValue_; }
  const std::shared_ptr<platform::ui::Label>& labelUserSelectedValue() const { return labelUserSelectedValue_; }

  // Picker.
  long numberOfComponentsInPickerView(platform::ui::PickerView& picker) override;
  long pickerViewNumberOfRowsInComponent(platform::ui::PickerView& picker, long component) override;
  std::optional<std::shared_ptr<platform::ui::View>> pickerViewViewForRowForComponentReusingView(
      platform::ui::PickerView& picker, long row, long component,
      const std::shared_ptr<platform::ui::View>& reusing) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void updateGoalValues();
  void didselectedCell();
  void showPicker();
  void uploadGoals();
  // The bottom constraint holds the panel's foot `distance` above the screen's.
  void setPanelBottom(double distance);

  std::shared_ptr<platform::ui::View> modelView_;
  std::shared_ptr<platform::ui::View> pickerViewContainer_;
  std::shared_ptr<platform::ui::View> pickerBackgroundView_;
  std::shared_ptr<platform::ui::PickerView> pickerView_;
  std::shared_ptr<platform::ui::LayoutConstraint> pickerViewBottomConstraint_;
  std::shared_ptr<platform::ui::Label> targetStepLabel_;
  std::shared_ptr<platform::ui::Button> cancelButton_;
  std::shared_ptr<platform::ui::Button> confirmButton_;
  std::shared_ptr<platform::ui::Label> labelStepGoalValue_;
  std::shared_ptr<platform::ui::Label> labelConsumeGoalValue_;
  std::shared_ptr<platform::ui::Label> labelUserSelectedValue_;
  std::shared_ptr<platform::ui::Label> navigationTitle_;
};
