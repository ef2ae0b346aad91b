#pragma once

#include <memory>

#include "screens/devices/KVAlarmClockDetailCellModel.h"
#include "ui/lists/KVMDTableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
class Switch;
}  // namespace platform::ui

// A row of the alarm's add and edit screen (also the call reminder's delay
// row): a name with a detail and an arrow (interface file
// "KVAlarmClockDetailCell"), or the delete row's centred name
// ("KVAlarmClockDetailCellDelete"), the file named by the reuse identifier.
// Only the two labels are filled; the avatar and the switch stay as the file
// has them. Make it with TableViewCell::make. Main thread.
class KVAlarmClockDetailCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVAlarmClockDetailCell, KVMDTableViewCell)
  static constexpr const char* kNibName = "KVAlarmClockDetailCell";
  static constexpr const char* kDeleteNibName = "KVAlarmClockDetailCellDelete";
  static constexpr const char* kAvatarId = "alarmDetailCell.avatar";
  static constexpr const char* kArrowId = "alarmDetailCell.arrow";
  static constexpr const char* kNameId = "alarmDetailCell.name";
  static constexpr const char* kDetailId = "alarmDetailCell.detail";
  static constexpr const char* kSwitchId = "alarmDetailCell.switch";

  using KVMDTableViewCell::KVMDTableViewCell;
  static std::shared_ptr<platform::ui::View> buildLayout();
  static std::shared_ptr<platform::ui::View> buildDeleteLayout();

  void configureWithModel(const KVAlarmClockDetailCellModelFactory::Row& model);
  const KVAlarmClockDetailCellModelFactory::Row& model() const { return model_; }

  void build() override;
  void layoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::ui::ImageView> imageViewAvatar, imageViewArrow;
  std::shared_ptr<platform::ui::Label> labelItemName, labelItemDetailName;
  std::shared_ptr<platform::ui::Switch> uiSwitch;

 private:
  KVAlarmClockDetailCellModelFactory::Row model_;
};
