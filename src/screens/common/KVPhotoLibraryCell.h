#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One album row of the photo picker: its first photo, its title and its
// count, as wide as the screen and kHeight high. Its reuse identifier is
// its class name.
class KVPhotoLibraryCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVPhotoLibraryCell, platform::ui::TableViewCell)
  static constexpr const char* kReuseIdentifier = "KVPhotoLibraryCell";
  static constexpr double kHeight = 64;

  KVPhotoLibraryCell();

  std::shared_ptr<platform::ui::ImageView> imgView;
  std::shared_ptr<platform::ui::Label> titleLbl;
  std::shared_ptr<platform::ui::Label> countLbl;
  // The photo whose thumbnail the row waits for; a late thumbnail of
  // another photo (the cell was reused) is not shown.
  std::string representedAssetIdentifier;

 protected:
  void build() override;
  void layoutSubviews() override;
};
