#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "screens/weight/KVScaleModel.h"
#include "ui/lists/KVMDTableViewCell.h"

// A row of the scale device page, of one of the two layouts of the
// interface file "KVScaleCell" (reuse identifier "scaleCell"): the first
// for the merge setting (title, its explanation, the setting's state), the
// second for an information row (title, detail, arrow). Its look follows the
// live connection (Bluetooth on and the scale connected), not the row's
// flag: greyed and without selection highlight while not connected.
// Main thread.
class KVScaleCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVScaleCell, KVMDTableViewCell)
  static constexpr const char* kNibName = "KVScaleCell";
  static constexpr const char* kIdentifier = "scaleCell";
  // The standard preferences' key of the merge setting (absent: off).
  static constexpr const char* kMergeKey = "MergeRecordWithinThirtySeconds";
  static constexpr const char* kArrowImage = "public_arrow_right";

  explicit KVScaleCell(int64_t accessoryType = KVScaleModel::kAccessoryTypeState);
  // A holder of the two layouts, the merge row first.
  static std::shared_ptr<platform::ui::View> buildLayout();
  // The layout for a row of the accessory type: 0 the first, any other the second.
  static std::shared_ptr<KVScaleCell> fromNib(int64_t accessoryType);
  static bool isMergeRecordWithinThirtySeconds();

  int64_t accessoryType() const { return accessoryType_; }
  void configureWithModel(const KVScaleModel& model);
  void setEnabledWithModel(const KVScaleModel& model);

  std::shared_ptr<platform::ui::Label> labelItemName;
  std::shared_ptr<platform::ui::Label> labelItemDetailName;
  std::shared_ptr<platform::ui::Label> labelMergeState;
  std::shared_ptr<platform::ui::ImageView> imageViewArrow;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  int64_t accessoryType_;
};
