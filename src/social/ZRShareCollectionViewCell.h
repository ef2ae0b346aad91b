#pragma once

#include <memory>
#include <string>

#include "base/Result.h"
#include "platform/graphics/Image.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class ZRShareCollectionViewCellItem;

// One target of the share sheet: its icon over its title. Made from the
// interface file "ZRShareCollectionViewCell" (registerInterfaceFile), whose
// outlets are the views identified "iconImageView" and "titleLabel".
// Main thread only.
class ZRShareCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  UI_VIEW_CLASS(ZRShareCollectionViewCell, platform::ui::CollectionViewCell)
  static constexpr const char* kInterfaceFile = "ZRShareCollectionViewCell";
  static constexpr const char* kReuseIdentifier = "ZRShareCollectionViewCell";

  [[nodiscard]] static base::Status registerInterfaceFile();
  // A cell from the interface file; null (and a console line) without it.
  static std::shared_ptr<ZRShareCollectionViewCell> loadFromInterfaceFile();

  using CollectionViewCell::CollectionViewCell;

  // The icon named by the item's iconImageName; enabled targets also get
  // their highlighted icon, shown while the cell is highlighted or selected.
  // The title in the item's colour.
  void setValuesWithCCCellItem(const ZRShareCollectionViewCellItem& item);

  std::shared_ptr<platform::ui::ImageView> iconImageView() const { return iconImageView_.lock(); }
  std::shared_ptr<platform::ui::Label> titleLabel() const { return titleLabel_.lock(); }
  // The icon shown while highlighted; null for greyed targets.
  const std::shared_ptr<const platform::graphics::Image>& highlightedImage() const { return highlightedImage_; }

  void setHighlighted(bool highlighted) override;
  void setSelected(bool selected) override;

 private:
  void showIcon();

  std::weak_ptr<platform::ui::ImageView> iconImageView_;
  std::weak_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<const platform::graphics::Image> image_;
  std::shared_ptr<const platform::graphics::Image> highlightedImage_;
};
