#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace platform::ui {

class CollectionView;

// Where one item sits in the collection's content.
struct CollectionViewLayoutAttributes {
  IndexPath indexPath;
  Rect frame;
  bool operator==(const CollectionViewLayoutAttributes&) const = default;
};

enum class CollectionViewScrollDirection { vertical, horizontal };

// Lays the items of each section out in lines: across the scroll direction
// items follow each other at the interitem spacing until the next one would
// pass the section's inset, then a new line starts one line spacing further
// on. Items of a line are centred on the line (its thickness is its
// thickest item's) and packed from its start. Sizes, insets and spacings per
// section come from the collection's delegate (CollectionViewDelegateFlowLayout)
// when it answers, else from the layout's own values.
class CollectionViewFlowLayout {
 public:
  Size itemSize{50, 50};
  double minimumLineSpacing = 10;
  double minimumInteritemSpacing = 10;
  EdgeInsets sectionInset;
  CollectionViewScrollDirection scrollDirection = CollectionViewScrollDirection::vertical;

  // Computes every item's place for the collection's data now.
  void prepareLayout(CollectionView& collectionView);
  Size collectionViewContentSize() const { return contentSize_; }
  // The items whose frames intersect `rect`, in index order.
  std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& path) const;

 private:
  std::vector<CollectionViewLayoutAttributes> attributes_;
  Size contentSize_;
};

}  // namespace platform::ui
