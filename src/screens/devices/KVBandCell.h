#pragma once

#include <memory>

#include "screens/devices/KVBandCellModel.h"
#include "ui/lists/KVMDTableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
class Switch;
}  // namespace platform::ui

// A band settings row, from the interface file its reuse identifier names:
// "KVBandCellArrow" (icon, title, detail, arrow), "KVBandCellSwitch" (with a
// switch), "KVBandCellTextOnly" (title and detail) or "KVBandCellUnbind".
// Disabled rows draw grey with the arrow at 0.54 and no selection highlight.
// Make it with TableViewCell::make. Main thread.
class KVBandCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVBandCell, KVMDTableViewCell)
  static constexpr const char* kIconId = "bandCell.icon";
  static constexpr const char* kArrowId = "bandCell.arrow";
  static constexpr const char* kNameId = "bandCell.name";
  static constexpr const char* kDetailId = "bandCell.detail";
  static constexpr const char* kSwitchId = "bandCell.switch";
  static constexpr double kDisabledArrowAlpha = 0.54;

  using KVMDTableViewCell::KVMDTableViewCell;
  static std::shared_ptr<platform::ui::View> buildArrowLayout();
  static std::shared_ptr<platform::ui::View> buildSwitchLayout();
  static std::shared_ptr<platform::ui::View> buildTextOnlyLayout();
  static std::shared_ptr<platform::ui::View> buildUnbindLayout();

  // Texts, icon and the detail's font (15 points for the address row, 16
  // for the others), then the enabled look.
  void configureWithModel(const KVBandCellModelFactory::Row& model);
  void setEnabledWithModel(const KVBandCellModel& model);

  void build() override;
  void layoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::ui::ImageView> imageViewIcon, imageViewArrow;
  std::shared_ptr<platform::ui::Label> labelItemName, labelItemDetailName;
  std::shared_ptr<platform::ui::Switch> uiSwitch;

 private:
  // The highlight the layout gave the cell, which rows other than the find,
  // version and address rows keep while enabled.
  platform::ui::TableViewCellSelectionStyle layoutSelectionStyle_ = platform::ui::TableViewCellSelectionStyle::standard;
};
