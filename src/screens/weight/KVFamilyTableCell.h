#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/lists/KVMDTableViewCell.h"

class KVFamilyCellModel;

// A row of the family list, of one of the two layouts of the interface file
// "KVFamilyTableCell" (reuse identifier "FamilyTableCell"): the member row
// first (round photo and nickname), the add row second (its picture and
// caption fixed in the layout). Main thread.
class KVFamilyTableCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVFamilyTableCell, KVMDTableViewCell)
  static constexpr const char* kNibName = "KVFamilyTableCell";
  static constexpr const char* kIdentifier = "FamilyTableCell";
  static constexpr const char* kAddImage = "weight_icon_addfamily_n";
  static constexpr double kIconSide = 44;

  explicit KVFamilyTableCell(int64_t itemType = 0);
  // A holder of the two layouts, the member row first.
  static std::shared_ptr<platform::ui::View> buildLayout();
  // The layout for a row of the item type: 0 the member row, any other the add row.
  static std::shared_ptr<KVFamilyTableCell> fromNib(int64_t itemType);

  int64_t itemType() const { return itemType_; }
  // Makes the icon round, as a loaded cell does.
  void awakeFromNib();
  // A member row shows the nickname and the photo (by gender's placeholder);
  // the add row is not filled.
  void configCellWithModel(const KVFamilyCellModel& model);

  std::shared_ptr<platform::ui::ImageView> iconImageView;
  std::shared_ptr<platform::ui::Label> memberLabel;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  int64_t itemType_;
};
