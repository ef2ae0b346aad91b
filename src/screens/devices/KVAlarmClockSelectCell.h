#pragma once

#include <memory>

#include "screens/devices/KVAlarmClockSelectCellModel.h"
#include "ui/lists/KVMDTableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

// A day row of the repeat-day picker (interface file "KVAlarmClockSelectCell"):
// the day's name and a check mark. Its selected background is clear, so a
// selection shows only through the check mark, which fades in or out over
// 0.2 s when animated. Make it with TableViewCell::make. Main thread.
class KVAlarmClockSelectCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVAlarmClockSelectCell, KVMDTableViewCell)
  static constexpr const char* kNibName = "KVAlarmClockSelectCell";
  static constexpr const char* kCheckboxId = "alarmSelectCell.checkbox";
  static constexpr const char* kNameId = "alarmSelectCell.name";
  static constexpr const char* kCheckImage = "kv_cell_check_mark";
  static constexpr double kFadeDuration = 0.2;

  using KVMDTableViewCell::KVMDTableViewCell;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void configureWithModel(const KVAlarmClockSelectCellModelFactory::Row& model);
  const KVAlarmClockSelectCellModelFactory::Row& model() const { return model_; }

  void setSelected(bool selected, bool animated) override;
  using KVMDTableViewCell::setSelected;
  void build() override;
  void layoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::ui::ImageView> imageViewCheckbox;
  std::shared_ptr<platform::ui::Label> labelItemName;

 private:
  KVAlarmClockSelectCellModelFactory::Row model_;
};
