/*
 * Shows a horizontal ruler as a collection view strip moving under a fixed pointer, and translates
 * its offset into a major and a minor index. configureDataSource copies the answers of data source
 * and delegate into fields, which item sizes, cells and offset arithmetic share; they have to use
 * the same counts and spacing or the marks miss the pointer. Scrolling by hand runs from the
 * scroll callbacks through positionAtOffset to the delegate, while scrolling by code reports to
 * the delegate itself.
 */
#include "screens/common/DYRulerView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Color.h"
#include "screens/common/DYRulerCollectionViewCell.h"
#include "ui/views/KVAnimationLabel.h"

using platform::ui::CollectionView;
using platform::ui::IndexPath;
using platform::ui::Rect;
using platform::ui::Size;

namespace {

constexpr Size kDefaultPointerSize{4, 50};
constexpr Size kDefaultMinorSize{1, 10};

// Keeps NaN, infinite and negative sizes out of the frames; the caller then stays with its
// default. A zero size is accepted.
bool usableSize(const Size& size) {
  return std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 && size.height >= 0;
}

}  // namespace

DYRulerView::DYRulerView(const Rect& frame) : View(frame) {}

// The subviews are made after construction because selfAs needs an object that already has a
// shared owner. Rulers have to come from here: layoutSubviews uses collectionView_ without a
// check.
std::shared_ptr<DYRulerView> DYRulerView::initWithFrame(const Rect& frame) {
  auto ruler = std::make_shared<DYRulerView>(frame);
  ruler->createSubViews();
  return ruler;
}

void DYRulerView::createSubViews() {
  auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  layout->scrollDirection = platform::ui::CollectionViewScrollDirection::horizontal;
  // Gaps between items must stay zero, since the offset arithmetic counts a major step as exactly
  // minor count times spacing.
  layout->minimumLineSpacing = 0;
  layout->minimumInteritemSpacing = 0;
  collectionView_ = CollectionView::create(bounds(), layout);
  collectionView_->setBackgroundColor(platform::ui::Color::clear());
  collectionView_->showsHorizontalScrollIndicator = false;
  auto self = selfAs<DYRulerView>();
  collectionView_->dataSource = self;
  collectionView_->delegate = std::static_pointer_cast<platform::ui::CollectionViewDelegateFlowLayout>(self);
  collectionView_->registerCellForReuseIdentifier(kCellIdentifier, [](const std::string& identifier) {
    return platform::ui::CollectionViewCell::make<DYRulerCollectionViewCell>(identifier);
  });
  addSubview(collectionView_);
  pointerImageView_ = platform::ui::View::create();
  pointerImageView_->setBackgroundColor(platform::ui::Color::white());
  // As an image view: touches pass to the strip below.
  pointerImageView_->setUserInteractionEnabled(false);
  addSubview(pointerImageView_);
}

void DYRulerView::layoutSubviews() {
  View::layoutSubviews();
  collectionView_->setFrame(bounds());
  configureDataSource();
}

void DYRulerView::configureDataSource() {
  auto source = dataSource.lock();
  auto look = delegate.lock();
  // A missing source or a negative count becomes 0, which leaves the strip empty.
  majorScaleCount_ = source ? std::max<int64_t>(0, source->numberOfMajorScaleInRulerView(*this)) : 0;
  minorScaleCount_ = source ? std::max<int64_t>(0, source->numberOfMinorScaleInRulerView(*this)) : 0;

  double spacing = kDefaultSpacing;
  if (look) {
    if (std::optional<double> asked = look->spacingBetweenMinorScaleInRulerView(*this);
        asked && std::isfinite(*asked)) {
      // The cap keeps the conversion to an integer below within range, however large the answer.
      spacing = std::min(*asked, 1e6);
    }
  }
  // The fraction is cut off, so 12.7 becomes 12 unless kMinimumSpacing is larger. Cells and
  // offsets then share the same whole number.
  scaleSpacing_ = static_cast<int64_t>(std::max(spacing, kMinimumSpacing));

  pointerSize_ = kDefaultPointerSize;
  if (look) {
    if (auto asked = look->rulerViewSizeForPointerImageView(*this, *pointerImageView_); asked && usableSize(*asked)) {
      pointerSize_ = *asked;
    }
  }
  const Rect box = bounds();
  // Centred on the bottom edge: in a view 320 wide, the default pointer of 4 by 50 starts at x =
  // 158.
  pointerImageView_->setFrame(Rect::make(box.size.width / 2 - pointerSize_.width / 2,
                                         box.size.height - pointerSize_.height, pointerSize_.width,
                                         pointerSize_.height));

  minorScaleSize_ = kDefaultMinorSize;
  std::optional<Size> major;
  isShowMinorScale_ = true;
  majorScaleFont_.reset();
  if (look) {
    if (auto asked = look->sizeForMinorScaleViewInRulerView(*this); asked && usableSize(*asked))
      minorScaleSize_ = *asked;
    if (auto asked = look->sizeForMajorScaleViewInRulerView(*this); asked && usableSize(*asked)) major = *asked;
    isShowMinorScale_ = look->rulerViewShouldShowMinorScale(*this).value_or(true);
    majorScaleFont_ = look->fontForMajorScaleInRulerView(*this);
  }
  // Without a usable answer the major mark is twice the minor one, so the default 1 by 10 gives 2
  // by 20.
  majorScaleSize_ = major.value_or(Size{minorScaleSize_.width * 2, minorScaleSize_.height * 2});

  // A layout pass as well as reloadData ends here and returns the ruler to its initial indices. To
  // keep another position across either, set the initial indices first.
  currentMajorScaleIndex = initialMajorScaleIndex;
  currentMinorScaleIndex = initialMinorScaleIndex;
  scrollToMajorScaleAtIndexMinorScaleAtIndexAnimated(initialMajorScaleIndex, initialMinorScaleIndex, false);
}

void DYRulerView::reloadData() {
  // Has to come before the reload, which asks for item counts and sizes taken from the fields
  // refreshed here.
  configureDataSource();
  collectionView_->reloadData();
}

// Reports the requested indices at once, with the ended flag false even when animated. It leaves
// the current indices alone; configureDataSource sets them before calling.
void DYRulerView::scrollToMajorScaleAtIndexMinorScaleAtIndexAnimated(int64_t major, int64_t minor, bool animated) {
  // An empty strip has no position to report.
  if (collectionView_->isDragging() || majorScaleCount_ <= 0 || minorScaleCount_ <= 0) return;
  const double s = static_cast<double>(scaleSpacing_);
  // With 10 minors per major and spacing 8, major 3 and minor 4 give 3 * 10 * 8 + 4 * 8 = 272.
  const double offset =
      static_cast<double>(major) * static_cast<double>(minorScaleCount_) * s + static_cast<double>(minor) * s;
  collectionView_->setContentOffset(platform::ui::Point{offset, 0}, animated);
  if (auto look = delegate.lock())
    look->rulerViewDidChangeScaleWithMajorScaleMinorScaleIsScrollEnded(*this, major, minor, false);
}

// The span of the two labels becomes the upper limit for scroll positions, so labels are expected
// to be whole numbers rising by one per major mark: 30 to 200 over 171 marks gives 170, the last
// major index. Needs at least one major mark, which holds because cells are requested only for a
// strip that is not empty.
void DYRulerView::refreshValueRange(DYRulerViewDataSource& source) {
  minValue_ = KVAnimationLabel::integerValue(source.rulerViewTextOfMajorScaleAtIndex(*this, 0));
  maxValue_ = KVAnimationLabel::integerValue(source.rulerViewTextOfMajorScaleAtIndex(*this, majorScaleCount_ - 1));
}

size_t DYRulerView::collectionViewNumberOfItemsInSection(CollectionView&, size_t) {
  if (majorScaleCount_ <= 0 || minorScaleCount_ <= 0) return 0;
  // One more than the major marks, for the lead-in item 0.
  return static_cast<size_t>(majorScaleCount_) + 1;
}

std::shared_ptr<platform::ui::CollectionViewCell> DYRulerView::collectionViewCellForItemAtIndexPath(
    CollectionView& c, const IndexPath& path) {
  // The cast relies on kCellIdentifier being registered for this cell class alone.
  auto cell = std::static_pointer_cast<DYRulerCollectionViewCell>(
      c.dequeueReusableCellWithReuseIdentifierForIndexPath(kCellIdentifier, path));
  cell->scaleSpacing = scaleSpacing_;
  cell->majorScaleCount = majorScaleCount_;
  cell->minorScaleCount = minorScaleCount_;
  cell->minorScaleSize = minorScaleSize_;
  cell->majorScaleSize = majorScaleSize_;
  cell->isShowMinorScale = isShowMinorScale_;
  cell->majorScaleFont = majorScaleFont_;
  cell->pointerHeight = pointerSize_.height;
  cell->labelText.clear();
  if (auto source = dataSource.lock()) {
    refreshValueRange(*source);
    // Item 1 carries the label of major index 0, because the lead-in shifts the items by one.
    if (path.row > 0) cell->labelText = source->rulerViewTextOfMajorScaleAtIndex(*this, int64_t(path.row) - 1);
  }
  cell->configureWithIndexPath(path);
  return cell;
}

// The end items are sized so that the first and last major marks can reach the pointer. In a view
// 320 wide with spacing 8, the lead-in is 152 and the first mark sits 8 further, at the centre,
// 160. With three majors of 10 minors the widths are 152, 80, 80 and 168, together 480, so the
// largest offset is 160, exactly two major steps.
std::optional<Size> DYRulerView::collectionViewLayoutSizeForItemAtIndexPath(CollectionView& c, const IndexPath& path) {
  const double width = bounds().size.width;
  const double s = static_cast<double>(scaleSpacing_);
  const double height = c.bounds().size.height;
  double itemWidth = static_cast<double>(minorScaleCount_) * s;
  if (path.row == 0) itemWidth = width * 0.5 - s;
  if (static_cast<int64_t>(path.row) == majorScaleCount_) itemWidth = width * 0.5 + s;
  // In a view narrower than two spacings the lead-in width would turn negative.
  return Size{std::max(0.0, itemWidth), height};
}

std::optional<double> DYRulerView::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(CollectionView&, size_t) {
  return 0.0;
}

std::optional<double> DYRulerView::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(CollectionView&,
                                                                                                size_t) {
  return 0.0;
}

void DYRulerView::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  // Offsets set by code arrive here too. The test leaves them out, so scrolling by code and the
  // final snap are not reported a second time.
  if (scrollView.isDragging()) caculateAccurateScaleInScrollViewIsChangeContentOffset(scrollView, false);
}

void DYRulerView::scrollViewDidEndDraggingWillDecelerate(platform::ui::ScrollView& scrollView, bool decelerate) {
  // If the strip still coasts, scrollViewDidEndDecelerating does the snapping, so the animation
  // does not start in the middle of the movement.
  if (!decelerate) caculateAccurateScaleInScrollViewIsChangeContentOffset(scrollView, true);
}

void DYRulerView::scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) {
  caculateAccurateScaleInScrollViewIsChangeContentOffset(scrollView, true);
}

// Offset 275 with spacing 8 and 10 minors is 3.4375 majors, or 34.375 steps. That rounds to 34,
// giving major 3, minor 4 and snapped 3.4. With minors hidden a major is a single step, so the
// same offset gives major 3 and snapped 3.
std::optional<DYRulerView::Position> DYRulerView::positionAtOffset(double offset, int64_t spacing, int64_t minorCount,
                                                                   bool showMinor, int64_t limit) {
  if (spacing <= 0 || minorCount <= 0 || !std::isfinite(offset)) return std::nullopt;
  const int64_t steps = showMinor ? minorCount : 1;
  const float f = static_cast<float>(offset) / static_cast<float>(spacing * minorCount);
  // roundf takes halves away from zero. The indices come from the whole
  // number of steps, so no float product can land just under it.
  const float rounded = std::round(static_cast<float>(steps) * f);
  Position position;
  position.snapped = rounded / static_cast<float>(steps);
  // Tested on the unrounded value. Out of range only snapped is filled in, so major and minor must
  // not be read.
  position.inRange = !(f < 0 || f > static_cast<float>(limit));
  if (!position.inRange) return position;
  const auto whole = static_cast<int64_t>(rounded);
  position.major = whole / steps;
  position.minor = showMinor ? whole % minorCount : 0;
  return position;
}

void DYRulerView::caculateAccurateScaleInScrollViewIsChangeContentOffset(platform::ui::ScrollView& scrollView,
                                                                         bool snap) {
  if (majorScaleCount_ <= 0) return;
  std::optional<Position> position = positionAtOffset(scrollView.contentOffset().x, scaleSpacing_, minorScaleCount_,
                                                      isShowMinorScale_, maxValue_ - minValue_);
  if (!position) return;
  if (snap) {
    // Converts from majors back to points: 3.4 times 80 is 272.
    const double target =
        static_cast<double>(position->snapped) * static_cast<double>(scaleSpacing_ * minorScaleCount_);
    scrollView.setContentOffset(platform::ui::Point{target, 0}, true);
  }
  if (!position->inRange) return;
  currentMajorScaleIndex = position->major;
  // With minors hidden the minor index keeps its earlier value, and that value is what the
  // delegate gets.
  if (isShowMinorScale_) currentMinorScaleIndex = position->minor;
  if (auto look = delegate.lock()) {
    look->rulerViewDidChangeScaleWithMajorScaleMinorScaleIsScrollEnded(*this, currentMajorScaleIndex,
                                                                       currentMinorScaleIndex, snap);
  }
}
