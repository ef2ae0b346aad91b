/*
 * Turns the section and item counts of a collection view into one frame per item and a total
 * content size. prepareLayout does all the work in a single pass and stores the results; the
 * queries below only read them, so they answer for the data and bounds of its last run. The pass
 * is written in lengths across and down the scroll direction, and Axis turns these into x and y,
 * so one algorithm serves both directions.
 */
#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>

#include "platform/ui/CollectionView.h"

namespace platform::ui {

namespace {

// Lengths along the scroll direction ("down") and across it ("across").
struct Axis {
  bool vertical;
  double across(const Size& s) const { return vertical ? s.width : s.height; }
  double down(const Size& s) const { return vertical ? s.height : s.width; }
  Rect rect(double across, double down, double acrossLength, double downLength) const {
    return vertical ? Rect::make(across, down, acrossLength, downLength)
                    : Rect::make(down, across, downLength, acrossLength);
  }
};

// Strict comparisons, so frames that only touch do not count: an item ending at y 100 is not in a
// rectangle starting at 100.
bool intersects(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

}  // namespace

void CollectionViewFlowLayout::prepareLayout(CollectionView& view) {
  attributes_.clear();
  const Axis axis{scrollDirection == CollectionViewScrollDirection::vertical};
  auto d = view.flowDelegate();
  const double width = axis.across(view.bounds().size);
  double down = 0;
  for (size_t s = 0; s < view.counts_.size(); ++s) {
    const EdgeInsets inset =
        (d ? d->collectionViewLayoutInsetForSectionAtIndex(view, s) : std::nullopt).value_or(sectionInset);
    const double lineSpacing = (d ? d->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(view, s) : std::nullopt)
                                   .value_or(minimumLineSpacing);
    const double itemSpacing =
        (d ? d->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(view, s) : std::nullopt)
            .value_or(minimumInteritemSpacing);
    // Lines run between start and end, both measured from the same edge; the two insets along the
    // scroll direction are added to down instead.
    const double start = axis.vertical ? inset.left : inset.top;
    const double end = width - (axis.vertical ? inset.right : inset.bottom);
    down += axis.vertical ? inset.top : inset.left;
    std::vector<std::pair<IndexPath, Size>> line;
    double lineLength = 0;
    const auto closeLine = [&] {
      // A section without items therefore adds only its insets.
      if (line.empty()) return;
      double thickness = 0;
      for (const auto& [path, size] : line) thickness = std::max(thickness, axis.down(size));
      double at = start;
      for (const auto& [path, size] : line) {
        attributes_.push_back(
            {path, axis.rect(at, down + (thickness - axis.down(size)) / 2, axis.across(size), axis.down(size))});
        at += axis.across(size) + itemSpacing;
      }
      down += thickness;
      line.clear();
      lineLength = 0;
    };
    for (size_t i = 0; i < view.counts_[s]; ++i) {
      const IndexPath path{s, i};
      const Size size =
          (d ? d->collectionViewLayoutSizeForItemAtIndexPath(view, path) : std::nullopt).value_or(itemSize);
      const double needed = (line.empty() ? 0 : lineLength + itemSpacing) + axis.across(size);
      // With a width of 320, no insets, items of 50 and a spacing of 10, five items take 290 and
      // the sixth would need 350, so it opens a new line. The check for an empty line lets an item
      // wider than the space stand alone.
      if (!line.empty() && start + needed > end) {
        closeLine();
        down += lineSpacing;
      }
      // Worked out again because closeLine may just have emptied the line and reset its length.
      lineLength = (line.empty() ? 0 : lineLength + itemSpacing) + axis.across(size);
      line.emplace_back(path, size);
    }
    // The last line is still open here; it gets no line spacing after it.
    closeLine();
    down += axis.vertical ? inset.bottom : inset.right;
  }
  contentSize_ = axis.vertical ? Size{width, down} : Size{down, width};
}

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const Rect& rect) const {
  std::vector<CollectionViewLayoutAttributes> found;
  for (const auto& a : attributes_) {
    if (intersects(a.frame, rect)) found.push_back(a);
  }
  return found;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& path) const {
  auto it = std::find_if(attributes_.begin(), attributes_.end(),
                         [&](const CollectionViewLayoutAttributes& a) { return a.indexPath == path; });
  if (it == attributes_.end()) return std::nullopt;
  return *it;
}

}  // namespace platform::ui
