/*
 * Builds the page that holds one member's weight card and the pager layout that sizes such pages.
 * The card is created once in awakeFromNib and refilled through configWeightData with whichever
 * member id the page is to show. Layout passes look for the pan recognizer of the card's table
 * and, once it exists, give it a delegate that turns down mostly sideways drags.
 */
#include "screens/weight/KVWeightCollectionViewCell.h"

#include <cmath>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "screens/weight/KVWeightTableView.h"

using platform::ui::Rect;

namespace {

// Lets a pan begin only when it moves at least as much up or down as sideways.
class VerticalPans : public platform::ui::GestureRecognizerDelegate {
 public:
  bool gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) override {
    auto* pan = dynamic_cast<platform::ui::PanGestureRecognizer*>(&recognizer);
    // Recognizers other than pans are let through without a direction test.
    if (!pan) return true;
    const platform::ui::Point moved = pan->translationInView(nullptr);
    // A tie goes to the card: a move of (4, -4) begins, while (5, 3) is refused and left to the
    // pager.
    return std::abs(moved.y) >= std::abs(moved.x);
  }
};

}  // namespace

std::shared_ptr<KVWeightCollectionLayout> KVWeightCollectionLayout::initWithOffY(long offY) {
  auto layout = std::make_shared<KVWeightCollectionLayout>();
  const Rect screen = platform::ui::Screen::main().bounds();
  layout->itemSize = {screen.size.width, screen.size.height - static_cast<double>(offY)};
  layout->scrollDirection = platform::ui::CollectionViewScrollDirection::horizontal;
  layout->minimumLineSpacing = 0;
  layout->minimumInteritemSpacing = 0;
  return layout;
}

std::shared_ptr<platform::ui::View> KVWeightCollectionViewCell::buildLayout() {
  auto cell = make<KVWeightCollectionViewCell>();
  cell->awakeFromNib();
  return cell;
}

void KVWeightCollectionViewCell::awakeFromNib() {
  // A second call keeps the card already built instead of stacking another on top.
  if (weightTableView) return;
  const Rect screen = platform::ui::Screen::main().bounds();
  weightTableView =
      KVWeightTableView::initWithFrame(Rect::make(0, 0, screen.size.width, screen.size.height - kReservedHeight));
  contentView()->addSubview(weightTableView);
}

void KVWeightCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  // The card's table makes its pan once it is in a window.
  if (!weightTableView || !weightTableView->weightTableView) return;
  const auto& pan = weightTableView->weightTableView->panGestureRecognizer();
  // A pan whose delegate is still alive keeps it, so repeated layout passes replace nothing.
  if (!pan || !pan->delegate.expired()) return;
  // The pan holds its delegate weakly, so the cell has to own it or it would expire at once.
  if (!verticalPans_) verticalPans_ = std::make_shared<VerticalPans>();
  pan->delegate = verticalPans_;
}

void KVWeightCollectionViewCell::configWeightData(const std::string& memberId) {
  if (weightTableView) weightTableView->configWeightDataWithMemberId(memberId);
}
