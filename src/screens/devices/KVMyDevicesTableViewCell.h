#pragma once

#include <memory>
#include <string>

#include "screens/devices/KVMyDevicesCellModel.h"
#include "ui/lists/KVMDTableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
class Switch;
}  // namespace platform::ui

// A row of the my-devices page. The interface file "KVMyDevicesTableViewCell"
// holds three variants: the arrow row, the switch row and the short row
// (accessory types 0, 1 and 2); the cell takes the variant its reuse
// identifier names (reuseIdentifierForAccessoryType). Disabled rows are grey
// at alpha 0.54 and take no touches. Make it with TableViewCell::make. Main
// thread.
class KVMyDevicesTableViewCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVMyDevicesTableViewCell, KVMDTableViewCell)
  static constexpr const char* kNibName = "KVMyDevicesTableViewCell";
  static constexpr const char* kIconId = "myDevicesCell.icon";
  static constexpr const char* kArrowId = "myDevicesCell.arrow";
  static constexpr const char* kBatteryId = "myDevicesCell.battery";
  static constexpr const char* kSwitchId = "myDevicesCell.switch";
  static constexpr const char* kNameId = "myDevicesCell.name";
  static constexpr const char* kDetailId = "myDevicesCell.detail";
  static constexpr double kDisabledAlpha = 0.54;

  using KVMDTableViewCell::KVMDTableViewCell;
  static std::shared_ptr<platform::ui::View> buildLayout();
  static std::string reuseIdentifierForAccessoryType(int64_t accessoryType);

  void configureWithModelEnable(const KVMyDevicesCellModelFactory::Row& model, bool enabled);
  void setEnabledAnimated(bool enabled, bool animated);
  void updateBatteryImageViewWithNameEnable(const std::optional<std::string>& name, bool enabled);
  const KVMyDevicesCellModelFactory::Row& model() const { return model_; }

  void build() override;
  void layoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::ui::Switch> switchReminder;
  std::shared_ptr<platform::ui::ImageView> imageViewIcon, imageViewArrow, imageViewBattery;
  std::shared_ptr<platform::ui::Label> labelItemName, labelItemDetailName;

 private:
  KVMyDevicesCellModelFactory::Row model_;
};
