#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/CollectionViewCell.h"

class KVDayDetailTableView;
class KVDayModel;

// A page of the day screen: the day's card list, made once when the page
// loads from its interface file "KVDayDetailCollectionCell" (also its reuse
// identifier), screen width x (screen height - 150). Main thread.
class KVDayDetailCollectionCell : public platform::ui::CollectionViewCell {
 public:
  UI_VIEW_CLASS(KVDayDetailCollectionCell, CollectionViewCell)
  static constexpr const char* kIdentifier = "KVDayDetailCollectionCell";
  static constexpr double kPagerTop = 150;
  using CollectionViewCell::CollectionViewCell;

  static std::shared_ptr<platform::ui::View> buildLayout();

  void awakeFromNib();
  // Hands dayModel and preDisplayType to the card list and fills it.
  void loadCollectionViewCell();

  std::shared_ptr<KVDayDetailTableView> detailTableView;
  std::shared_ptr<const KVDayModel> dayModel;
  int64_t preDisplayType = 0;
};
