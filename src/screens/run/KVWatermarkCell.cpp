/*
 * Shows one selectable thumbnail with a dimming mask over its photo. buildLayout() makes the views
 * and marks them with identifiers, loadFromNib() finds them by those identifiers and sets the
 * outlets, and showSelection() turns the selected state into border and mask.
 */
#include "screens/run/KVWatermarkCell.h"

#include "platform/Console.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"

namespace {

constexpr const char* kImageId = "imgView";
constexpr const char* kMaskId = "maskView";

}  // namespace

std::shared_ptr<platform::ui::View> KVWatermarkCell::buildLayout() {
  auto cell = platform::ui::CollectionViewCell::make<KVWatermarkCell>();
  auto photo = platform::ui::ImageView::create();
  photo->setAccessibilityIdentifier(kImageId);
  photo->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  // Aspect fill lets the picture overflow its frame, so the overflow is cut off here.
  photo->layer()->setMasksToBounds(true);
  cell->contentView()->addSubview(photo);
  auto mask = platform::ui::View::create();
  mask->setAccessibilityIdentifier(kMaskId);
  mask->setBackgroundColor(platform::ui::Color::black().withAlpha(kMaskAlpha));
  // The mask covers the whole photo and would otherwise take the touches meant for the cell.
  mask->setUserInteractionEnabled(false);
  cell->contentView()->addSubview(mask);
  cell->layer()->setBorderColor(platform::ui::Color::white());
  cell->layer()->setBorderWidth(0);
  return cell;
}

std::shared_ptr<KVWatermarkCell> KVWatermarkCell::loadFromNib() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  auto cell = loaded.ok() ? std::dynamic_pointer_cast<KVWatermarkCell>(loaded.value()) : nullptr;
  if (!cell) {
    platform::Console::write(std::string("KVWatermarkCell: ") +
                             (loaded.ok() ? "the interface file's root is no watermark cell" : loaded.error().message));
    return nullptr;
  }
  cell->imgView = platform::ui::outlet<platform::ui::ImageView>(cell, kImageId);
  cell->maskView = platform::ui::outlet<platform::ui::View>(cell, kMaskId);
  // Brings border and mask in line with the current state, as no selection change has reached the
  // new outlets yet.
  cell->showSelection();
  return cell;
}

void KVWatermarkCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  showSelection();
}

void KVWatermarkCell::showSelection() {
  layer()->setBorderWidth(isSelected() ? 1 : 0);
  // The outlet is empty until loadFromNib() connects it, and a selection change may come earlier.
  if (maskView) maskView->setHidden(isSelected());
}

void KVWatermarkCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const platform::ui::Rect box = contentView()->bounds();
  if (imgView) imgView->setFrame(box);
  if (maskView) maskView->setFrame(box);
}
