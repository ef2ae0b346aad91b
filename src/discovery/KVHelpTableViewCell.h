#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

class KVHelpCellModel;

// One answer of a help page, from the interface file "KVHelpTableViewCell":
// the picture across the top (when the answer has one), the title under it
// and the explanation below, wrapped to the screen's width less 16 points.
// Main thread only.
class KVHelpTableViewCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVHelpTableViewCell, TableViewCell)
  static constexpr const char* kNibName = "KVHelpTableViewCell";
  static constexpr const char* kReuseIdentifier = "KVHelpTableViewCell";
  // Row heights: with a picture, without one; the explanation's height adds.
  static constexpr double kHeightWithPicture = 204;
  static constexpr double kHeightWithoutPicture = 78;
  static constexpr double kDetailFontSize = 16;
  // The explanation's box is the screen's width less this.
  static constexpr double kDetailInset = 16;
  // Accessibility identifiers of the interface file's parts.
  static constexpr const char* kImageId = "help.cell.image";
  static constexpr const char* kMainInfoId = "help.cell.main";
  static constexpr const char* kDetailInfoId = "help.cell.detail";

  explicit KVHelpTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
  // The interface file: a cell with its three outlets.
  static std::shared_ptr<platform::ui::View> buildLayout();

  std::weak_ptr<platform::ui::ImageView> helpImageView;
  std::weak_ptr<platform::ui::Label> mainInfoLabel;
  std::weak_ptr<platform::ui::Label> detailInfoLabel;

  // The title, the explanation and the picture (none when it has no name).
  void configureWithHelpModel(const KVHelpCellModel& model);
  // 204 with a picture, else 78; plus the ceiling of the explanation's height
  // in the 16-point system font in a box as wide as the screen less 16.
  static double heightForModel(const KVHelpCellModel& model);

 protected:
  void layoutSubviews() override;

 private:
  bool hasPicture_ = false;
};
