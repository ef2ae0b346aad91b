/*
 * Keeps a selected background in step with the cell's two flags: each setter stores its flag and
 * calls showSelection, which shows the background while either is set. The content view is
 * attached in build, which make runs once a shared_ptr owns the cell.
 */
#include "platform/ui/CollectionViewCell.h"

namespace platform::ui {

CollectionViewCell::CollectionViewCell(std::string reuseIdentifier, const Rect& frame)
    : View(frame), reuseIdentifier_(std::move(reuseIdentifier)), contentView_(View::create({{0, 0}, frame.size})) {}

void CollectionViewCell::build() { addSubview(contentView_); }

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  // The old background leaves the view tree before its pointer is replaced, so passing null simply
  // removes it.
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  if (!selectedBackgroundView_) return;
  selectedBackgroundView_->setFrame(bounds());
  insertSubviewBelow(selectedBackgroundView_, contentView_);
  // Applies flags set earlier, so a background given to an unselected cell starts hidden.
  showSelection();
}

void CollectionViewCell::setSelected(bool selected) {
  selected_ = selected;
  showSelection();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  showSelection();
}

void CollectionViewCell::prepareForReuse() {
  setSelected(false);
  setHighlighted(false);
}

void CollectionViewCell::showSelection() {
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
}

void CollectionViewCell::layoutSubviews() {
  contentView_->setFrame(bounds());
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(bounds());
  View::layoutSubviews();
}

}  // namespace platform::ui
