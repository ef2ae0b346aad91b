#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

class DYRulerView;

// Counts and labels of a ruler; every operation is required. A count below
// 1 gives an empty strip.
class DYRulerViewDataSource {
 public:
  virtual ~DYRulerViewDataSource() = default;
  virtual int64_t numberOfMajorScaleInRulerView(DYRulerView& rulerView) = 0;
  // Steps between two major marks (one less minor marks lie between them).
  virtual int64_t numberOfMinorScaleInRulerView(DYRulerView& rulerView) = 0;
  virtual std::string rulerViewTextOfMajorScaleAtIndex(DYRulerView& rulerView, int64_t index) = 0;
};

// Looks and the change callback; every operation is optional (none: the
// ruler's default).
class DYRulerViewDelegate {
 public:
  virtual ~DYRulerViewDelegate() = default;
  // Default 15; below 10 becomes 10; truncated to whole points.
  virtual std::optional<double> spacingBetweenMinorScaleInRulerView(DYRulerView& /*r*/) { return std::nullopt; }
  // Default 4 × 50.
  virtual std::optional<platform::ui::Size> rulerViewSizeForPointerImageView(DYRulerView& /*r*/,
                                                                             platform::ui::View& /*pointer*/) {
    return std::nullopt;
  }
  // Default none: the label's own font.
  virtual std::optional<platform::ui::Font> fontForMajorScaleInRulerView(DYRulerView& /*r*/) { return std::nullopt; }
  // Default YES.
  virtual std::optional<bool> rulerViewShouldShowMinorScale(DYRulerView& /*r*/) { return std::nullopt; }
  // Default 1 × 10.
  virtual std::optional<platform::ui::Size> sizeForMinorScaleViewInRulerView(DYRulerView& /*r*/) {
    return std::nullopt;
  }
  // Default twice the minor size.
  virtual std::optional<platform::ui::Size> sizeForMajorScaleViewInRulerView(DYRulerView& /*r*/) {
    return std::nullopt;
  }
  virtual void rulerViewDidChangeScaleWithMajorScaleMinorScaleIsScrollEnded(DYRulerView& /*r*/, int64_t /*major*/,
                                                                            int64_t /*minor*/, bool /*ended*/) {}
};

// A horizontally scrolling ruler used as a value picker: one collection item
// per major segment (N + 1 items: a lead-in, N − 1 segments, a tail), a fixed
// white pointer standing on the bottom edge in the middle. Major mark j lies
// under the pointer at strip offset j·m·s, minor mark n of it at j·m·s + n·s.
//
// Every layout pass re-reads the data source and delegate and moves the
// strip back to the initial indices (reporting them, not ended) unless the
// user drags. While the user drags every move reports the position without
// snapping; the end of a drag without deceleration and the end of a
// deceleration snap (single precision, halves away from zero) and report
// with the ended flag. Positions left of major 0 or past maxValue − minValue
// report nothing. Label values are the texts' leading integers (ASCII
// digits only). Main thread only.
class DYRulerView : public platform::ui::View,
                    public platform::ui::CollectionViewDataSource,
                    public platform::ui::CollectionViewDelegateFlowLayout {
 public:
  UI_VIEW_CLASS(DYRulerView, View)
  static constexpr const char* kCellIdentifier = "DYRulerCollectionViewCell";
  static constexpr double kDefaultSpacing = 15;
  static constexpr double kMinimumSpacing = 10;

  explicit DYRulerView(const platform::ui::Rect& frame = {});
  // Builds the subviews (the strip and the pointer).
  static std::shared_ptr<DYRulerView> initWithFrame(const platform::ui::Rect& frame);

  std::weak_ptr<DYRulerViewDataSource> dataSource;
  std::weak_ptr<DYRulerViewDelegate> delegate;
  int64_t initialMajorScaleIndex = 0;
  int64_t initialMinorScaleIndex = 0;
  int64_t currentMajorScaleIndex = 0;
  int64_t currentMinorScaleIndex = 0;

  int64_t majorScaleCount() const { return majorScaleCount_; }
  int64_t minorScaleCount() const { return minorScaleCount_; }
  int64_t scaleSpacing() const { return scaleSpacing_; }
  const platform::ui::Size& minorScaleSize() const { return minorScaleSize_; }
  const platform::ui::Size& majorScaleSize() const { return majorScaleSize_; }
  const platform::ui::Size& pointerSize() const { return pointerSize_; }
  bool isShowMinorScale() const { return isShowMinorScale_; }
  const std::optional<platform::ui::Font>& majorScaleFont() const { return majorScaleFont_; }
  int64_t minValue() const { return minValue_; }
  int64_t maxValue() const { return maxValue_; }
  const std::shared_ptr<platform::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<platform::ui::View>& pointerImageView() const { return pointerImageView_; }

  // Configuration, then the strip reloaded.
  void reloadData();
  // Nothing while the user drags or while the strip is empty; else the strip
  // goes to that position and the position is reported, not ended. The
  // current indices stay.
  void scrollToMajorScaleAtIndexMinorScaleAtIndexAnimated(int64_t major, int64_t minor, bool animated);

  // The snapping rule on plain values: the step of the ruler nearest to
  // `offset` (steps are minors while shown, else majors); out of range left
  // of 0 or past `limit` major intervals; none without spacing or minors.
  struct Position {
    float snapped = 0;     // in major intervals
    bool inRange = false;  // major and minor are set only in range
    int64_t major = 0;
    int64_t minor = 0;
  };
  static std::optional<Position> positionAtOffset(double offset, int64_t spacing, int64_t minorCount, bool showMinor,
                                                  int64_t limit);

  // Collection data source and flow layout.
  size_t collectionViewNumberOfItemsInSection(platform::ui::CollectionView& c, size_t section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& c, const platform::ui::IndexPath& path) override;
  std::optional<platform::ui::Size> collectionViewLayoutSizeForItemAtIndexPath(
      platform::ui::CollectionView& c, const platform::ui::IndexPath& path) override;
  std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(platform::ui::CollectionView& c,
                                                                                size_t s) override;
  std::optional<double> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(platform::ui::CollectionView& c,
                                                                                     size_t s) override;
  // Scroll events of the strip.
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDraggingWillDecelerate(platform::ui::ScrollView& scrollView, bool decelerate) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;

 protected:
  void layoutSubviews() override;

 private:
  void createSubViews();
  void configureDataSource();
  void caculateAccurateScaleInScrollViewIsChangeContentOffset(platform::ui::ScrollView& scrollView, bool snap);
  void refreshValueRange(DYRulerViewDataSource& source);

  int64_t majorScaleCount_ = 0;
  int64_t minorScaleCount_ = 0;
  int64_t scaleSpacing_ = static_cast<int64_t>(kDefaultSpacing);
  platform::ui::Size minorScaleSize_{1, 10};
  platform::ui::Size majorScaleSize_{2, 20};
  platform::ui::Size pointerSize_{4, 50};
  bool isShowMinorScale_ = true;
  std::optional<platform::ui::Font> majorScaleFont_;
  int64_t minValue_ = 0;
  int64_t maxValue_ = 0;
  std::shared_ptr<platform::ui::CollectionView> collectionView_;
  std::shared_ptr<platform::ui::View> pointerImageView_;
};
