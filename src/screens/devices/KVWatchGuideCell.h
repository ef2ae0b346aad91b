#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"
#include "screens/devices/KVWatchGuideCellModel.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

// One step of the watch guide, from the interface file "KVWatchGuideCell":
// the numbered title, the text under it and the step's picture. Make it with
// TableViewCell::make. Main thread.
class KVWatchGuideCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVWatchGuideCell, TableViewCell)
  static constexpr const char* kNibName = "KVWatchGuideCell";
  static constexpr const char* kTitleId = "watchGuideCell.title";
  static constexpr const char* kContentId = "watchGuideCell.content";
  static constexpr const char* kImageId = "watchGuideCell.image";

  using TableViewCell::TableViewCell;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void configureWithModel(const KVWatchGuideCellModel& model);

  void build() override;
  void layoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::ui::Label> titleLabel, contentLabel;
  std::shared_ptr<platform::ui::ImageView> guideImageView;
};
