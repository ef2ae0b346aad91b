#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/Json.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/View.h"

namespace platform::ui {
class NavigationController;
class ViewController;
}  // namespace platform::ui
class KVDiscoveryAuthorizationViewController;

// The card strip of the discovery screen's header: a one-row collection of
// one card, the training centre's (KVDiscoveryThirdPartCollectionViewCell
// over guided training's cached statistics), which snaps back to a card
// after a fling. Pressing the card highlights it at once; releasing hides
// the highlight 0.1 s later. A tap records "TrainingCenterEntry" and pushes
// a fresh training centre (the storyboard "KVTrainingCenterViewController").
// Content from the interface file "KVDiscoveryServiceView". Main thread only.
class KVDiscoveryServiceView : public platform::ui::View,
                               public platform::ui::CollectionViewDataSource,
                               public platform::ui::CollectionViewDelegateFlowLayout {
 public:
  UI_VIEW_CLASS(KVDiscoveryServiceView, platform::ui::View)
  static constexpr const char* kNibName = "KVDiscoveryServiceView";
  static constexpr const char* kCollectionId = "discovery.strip.cards";
  static constexpr const char* kTrainingCentre = "KVTrainingCenterViewController";
  static constexpr const char* kEventId = "TrainingCenterEntry";
  // Points, not design lengths.
  static constexpr double kCardInset = 12;
  static constexpr double kUnhighlightDelay = 0.1;

  // Use create(), which loads the content once.
  explicit KVDiscoveryServiceView(const platform::ui::Rect& frame) : View(frame) {}
  ~KVDiscoveryServiceView() override;
  static std::shared_ptr<KVDiscoveryServiceView> create(const platform::ui::Rect& frame = {});
  // The interface file: the horizontal collection view.
  static std::shared_ptr<platform::ui::View> buildContentView();

  // What the discovery screen hands in (always none); setting it reloads the
  // card and so reads the cached statistics again. The cards do not read it.
  const std::optional<base::json>& serviceItemArray() const { return serviceItemArray_; }
  void setServiceItemArray(std::optional<base::json> items);
  void setNavViewController(const std::shared_ptr<platform::ui::NavigationController>& navigation) {
    navViewController = navigation;
  }
  std::weak_ptr<platform::ui::NavigationController> navViewController;
  const std::shared_ptr<platform::ui::View>& contentView() const { return contentView_; }
  // Plain properties that nothing reads or sets.
  int64_t scrollViewContentCount = 0;
  double scrollViewContentWidth = 0;
  double scrollViewMargin = 0;
  std::weak_ptr<platform::ui::CollectionView> collectionView;
  // Made from its interface file on first request; nothing requests it.
  std::shared_ptr<KVDiscoveryAuthorizationViewController> discoveryAuthorizationViewController();
  // The training centre held now; trainingCenterViewController() makes one when none is held.
  const std::shared_ptr<platform::ui::ViewController>& heldTrainingCenterViewController() const {
    return trainingCentre_;
  }
  std::shared_ptr<platform::ui::ViewController> trainingCenterViewController();

  size_t collectionViewNumberOfItemsInSection(platform::ui::CollectionView& collectionView, size_t section) override;
  std::optional<size_t> numberOfSectionsInCollectionView(platform::ui::CollectionView&) override { return 1; }
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& collectionView, const platform::ui::IndexPath& path) override;
  std::optional<platform::ui::Size> collectionViewLayoutSizeForItemAtIndexPath(
      platform::ui::CollectionView& collectionView, const platform::ui::IndexPath& path) override;
  std::optional<platform::ui::EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
      platform::ui::CollectionView& collectionView, size_t section) override;
  std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
      platform::ui::CollectionView& collectionView, size_t section) override;
  void collectionViewDidHighlightItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                                 const platform::ui::IndexPath& path) override;
  void collectionViewDidUnhighlightItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                                   const platform::ui::IndexPath& path) override;
  void collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                              const platform::ui::IndexPath& path) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;

  // Where a fling that ended at `offset` settles, for cards whose first
  // visible one has `firstCard` (and is the strip's first when `isFirst`),
  // in a strip `width` wide of content `contentWidth`; none: it stays.
  static std::optional<double> snappedOffset(double offset, double width, double contentWidth,
                                             const platform::ui::Rect& firstCard, bool isFirst);

 private:
  void setupView();

  std::optional<base::json> serviceItemArray_;
  std::shared_ptr<platform::ui::View> contentView_;
  std::shared_ptr<KVDiscoveryAuthorizationViewController> authorizationPage_;
  std::shared_ptr<platform::ui::ViewController> trainingCentre_;
};
