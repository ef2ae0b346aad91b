#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"

class KVWeightTableView;
namespace platform::ui {
class GestureRecognizerDelegate;
}

// The weight screen's pager layout: one page per item of the screen's width
// and its height less offY, scrolling horizontally, no spacing.
class KVWeightCollectionLayout : public platform::ui::CollectionViewFlowLayout {
 public:
  static std::shared_ptr<KVWeightCollectionLayout> initWithOffY(long offY);
};

// One page of the weight screen: a member card, made once and handed each
// member id the page shows. The card scrolls up and down only, so a finger
// moving more sideways than up or down is left to the pager. From the
// interface file "KVWeightCollectionViewCell" (reuse identifier
// "WeightCollectionCell"). Main thread.
class KVWeightCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  UI_VIEW_CLASS(KVWeightCollectionViewCell, CollectionViewCell)
  static constexpr const char* kNibName = "KVWeightCollectionViewCell";
  static constexpr const char* kIdentifier = "WeightCollectionCell";
  // The card's height: the screen less the title bar (64) and the bottom bar (60).
  static constexpr double kReservedHeight = 64 + 60;

  explicit KVWeightCollectionViewCell(const platform::ui::Rect& frame = {}) : CollectionViewCell(kIdentifier, frame) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  void awakeFromNib();
  void configWeightData(const std::string& memberId);

  std::shared_ptr<KVWeightTableView> weightTableView;

 protected:
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::ui::GestureRecognizerDelegate> verticalPans_;
};
