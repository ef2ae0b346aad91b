#pragma once

#include <functional>
#include <memory>

#include "ui/lists/KVMDTableViewCell.h"

namespace platform::ui {
class Label;
class Switch;
}  // namespace platform::ui

// The call reminder's switch row (interface file "KVPhoneReminderCell"): a
// label and the switch, whose user changes go to onSwitchChanged. Make it with
// TableViewCell::make. Main thread.
class KVPhoneReminderCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVPhoneReminderCell, KVMDTableViewCell)
  static constexpr const char* kNibName = "KVPhoneReminderCell";
  static constexpr const char* kSwitchId = "phoneReminderCell.switch";
  static constexpr const char* kLabelId = "phoneReminderCell.label";

  using KVMDTableViewCell::KVMDTableViewCell;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void build() override;
  void layoutSubviews() override;

  std::function<void(platform::ui::Switch&)> onSwitchChanged;

  // Outlets.
  std::shared_ptr<platform::ui::Switch> reminderSwitch;
  std::shared_ptr<platform::ui::Label> callNotificationLabel;
};
