#pragma once

#include <memory>

#include "base/Result.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"

// One thumbnail of the watermark editor's style strip, from the interface
// file "KVWatermarkCell" (reuse identifier "CollectionCell"): the photo under
// a dimming mask; selected, a white border of 1 point and no mask. Main
// thread.
class KVWatermarkCell : public platform::ui::CollectionViewCell {
 public:
  UI_VIEW_CLASS(KVWatermarkCell, CollectionViewCell)
  static constexpr const char* kNibName = "KVWatermarkCell";
  static constexpr const char* kReuseIdentifier = "CollectionCell";
  static constexpr double kMaskAlpha = 0.5;

  explicit KVWatermarkCell(const platform::ui::Rect& frame = {}) : CollectionViewCell(kReuseIdentifier, frame) {}
  static std::shared_ptr<platform::ui::View> buildLayout();
  // The cell of the interface file, its outlets connected; null (and a
  // console line) when the file is missing.
  static std::shared_ptr<KVWatermarkCell> loadFromNib();

  void setSelected(bool selected) override;

  std::shared_ptr<platform::ui::ImageView> imgView;
  std::shared_ptr<platform::ui::View> maskView;

 protected:
  void layoutSubviews() override;

 private:
  void showSelection();
};
