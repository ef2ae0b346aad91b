/*
 * Makes a day page whose single card list is created once, then given the page's model by
 * loadCollectionViewCell, so dayModel and preDisplayType must be set before that call.
 */
#include "screens/dayweek/KVDayDetailCollectionCell.h"

#include "platform/ui/Screen.h"
#include "screens/dayweek/KVDayDetailTableView.h"

std::shared_ptr<platform::ui::View> KVDayDetailCollectionCell::buildLayout() {
  auto page = CollectionViewCell::make<KVDayDetailCollectionCell>(kIdentifier);
  page->awakeFromNib();
  return page;
}

void KVDayDetailCollectionCell::awakeFromNib() {
  // A second call keeps the list already made instead of stacking another on it.
  if (detailTableView) return;
  const platform::ui::Size screen = platform::ui::Screen::main().bounds().size;
  detailTableView = KVDayDetailTableView::initWithFrame({{0, 0}, {screen.width, screen.height - kPagerTop}});
  contentView()->addSubview(detailTableView);
}

void KVDayDetailCollectionCell::loadCollectionViewCell() {
  if (!detailTableView) return;
  detailTableView->dayModel = dayModel;
  detailTableView->preDisplayType = preDisplayType;
  detailTableView->setupDayDetailData();
}
