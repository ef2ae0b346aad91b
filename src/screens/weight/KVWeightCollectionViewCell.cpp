#include "screens/weight/KVWeightCollectionViewCell.h"

#include "platform/ui/Screen.h"
#include "screens/weight/KVWeightTableView.h"

using platform::ui::Rect;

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
  if (weightTableView) return;
  const Rect screen = platform::ui::Screen::main().bounds();
  weightTableView =
      KVWeightTableView::initWithFrame(Rect::make(0, 0, screen.size.width, screen.size.height - kReservedHeight));
  contentView()->addSubview(weightTableView);
}

void KVWeightCollectionViewCell::configWeightData(const std::string& memberId) {
  if (weightTableView) weightTableView->configWeightDataWithMemberId(memberId);
}
