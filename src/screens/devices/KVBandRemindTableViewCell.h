#pragma once

#include <memory>

#include "screens/devices/KVBandRemindItem.h"
#include "ui/lists/KVMDTableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

// A row of the older band reminder list (interface file
// "KVBandRemindTableViewCell"): an icon, a title and a subtitle, grey when
// the item is disabled, yet taking touches either way. Make it with
// TableViewCell::make. Main thread.
class KVBandRemindTableViewCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVBandRemindTableViewCell, KVMDTableViewCell)
  static constexpr const char* kNibName = "KVBandRemindTableViewCell";
  static constexpr const char* kIconId = "bandRemindCell.icon";
  static constexpr const char* kTitleId = "bandRemindCell.title";
  static constexpr const char* kSubTitleId = "bandRemindCell.subTitle";
  static constexpr double kDisabledAlpha = 0.54;

  using KVMDTableViewCell::KVMDTableViewCell;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // An empty item changes nothing.
  void setItem(const KVBandRemindCellContent::Item& item);
  const KVBandRemindCellContent::Item& item() const { return item_; }
  void setEnabledAnimated(bool enabled, bool animated);

  void build() override;
  void layoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::ui::ImageView> iconImageView;
  std::shared_ptr<platform::ui::Label> titleLabel, subTitleLabel;

 private:
  KVBandRemindCellContent::Item item_;
};
