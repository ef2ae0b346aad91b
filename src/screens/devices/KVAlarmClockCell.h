#pragma once

#include <memory>

#include "screens/devices/KVAlarmClockCellModelFactory.h"
#include "ui/lists/KVMDTableViewCell.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class Switch;
}  // namespace platform::ui
class KVAlarmClockCell;

// What the alarm list hears from a row (both optional).
class KVAlarmClockCellDelegate {
 public:
  virtual ~KVAlarmClockCellDelegate() = default;
  virtual void alarmClockCellButtonDeleteDidTapped(KVAlarmClockCell& /*cell*/, platform::ui::Button& /*sender*/) {}
  virtual void alarmClockCellSwitchAlarmClockValueDidChanged(KVAlarmClockCell& /*cell*/,
                                                             platform::ui::Switch& /*sender*/) {}
};

// A row of the alarm list (interface file "KVAlarmClockCell"): the time and
// the repeat text, the switch at the right, and in editing mode its own
// delete button at the left and the arrow in place of the switch (a 0.35 s
// slide when animated). Grey and untouchable while the band is not
// connected. A one-off alarm more than 60 s past shows its switch off
// without changing the row. Make it with TableViewCell::make. Main thread.
class KVAlarmClockCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVAlarmClockCell, KVMDTableViewCell)
  static constexpr const char* kNibName = "KVAlarmClockCell";
  static constexpr const char* kSwitchContainerId = "alarmCell.switchContainer";
  static constexpr const char* kSwitchId = "alarmCell.switch";
  static constexpr const char* kArrowId = "alarmCell.arrow";
  static constexpr const char* kTimeId = "alarmCell.time";
  static constexpr const char* kRepeatId = "alarmCell.repeat";
  static constexpr const char* kLabelsId = "alarmCell.labels";
  static constexpr const char* kButtonContainerId = "alarmCell.deleteContainer";
  static constexpr const char* kDeleteId = "alarmCell.delete";
  static constexpr const char* kDeleteImage = "remind_clock_delete_icon";
  static constexpr double kEditingDuration = 0.35;
  static constexpr double kDisconnectedAlpha = 0.54;
  // The two constraints in and out of editing mode.
  static constexpr double kButtonLeftEditing = 16;
  static constexpr double kButtonLeftNormal = -20;
  static constexpr double kLabelsRightEditing = -20;
  static constexpr double kLabelsRightNormal = 16;
  // How long past its time a one-off alarm still shows its stored state.
  static constexpr double kPastOneOffSeconds = 60;

  using KVMDTableViewCell::KVMDTableViewCell;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void configureWithModel(const KVAlarmClockCellModelFactory::Row& model);
  void setConnetedAnimated(bool connected, bool animated);
  // Turns the switch off, animated, for what is shown only.
  void shutDownClockSwitch();
  const KVAlarmClockCellModelFactory::Row& model() const { return model_; }
  void setDelegate(std::weak_ptr<KVAlarmClockCellDelegate> delegate) { delegate_ = std::move(delegate); }

  void switchAlarmClockValueChanged(platform::ui::Switch* sender);
  void buttonDeleteTapped(platform::ui::Button* sender);

  void setEditing(bool editing, bool animated) override;
  void build() override;
  void layoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::ui::View> switchContainer, buttonContainerView, labelsContainerView;
  std::shared_ptr<platform::ui::Switch> switchAlarmClock;
  std::shared_ptr<platform::ui::ImageView> imageViewArrow;
  std::shared_ptr<platform::ui::Label> labelItemName, labelItemDetailName;
  std::shared_ptr<platform::ui::Button> buttonDelete;
  double buttonContainerViewLeftConstraint = kButtonLeftNormal;
  double labelsContainerViewRightConstraint = kLabelsRightNormal;

 private:
  void placeSubviews();

  KVAlarmClockCellModelFactory::Row model_;
  std::weak_ptr<KVAlarmClockCellDelegate> delegate_;
};
