#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/View.h"

class ZRShareActivityViewItem;

class ZRShareActivityViewDelegate {
 public:
  virtual ~ZRShareActivityViewDelegate() = default;
  // The chosen target's type, once the sheet has slid out.
  virtual void shareActivityViewShareItemPressWithType(uint64_t type) = 0;
};

// The share sheet: a grid of target icons, three a row, with a cancel button
// under them on a panel that slides up from the bottom over a dimmed
// background. A usable target, once chosen, slides the sheet out and then
// tells the delegate (still there) its type; a greyed one shows the
// please-install toast and the sheet stays. Cancel and a tap on the
// background slide it out and tell nobody.
//
// Geometry (W x H the screen): the panel at (8, H - 236), W - 16 by 228,
// corner radius 5; the grid 178 high with items of a third of the panel's
// width (whole points) by 77 and 24 above the first row; a 0.5 line over the
// grid's bottom; the 50-point cancel button under the grid. Slides take 0.25 s.
//
// The sheet lives in its superview from showInView until it has slid out;
// it keeps its delegate weakly. Main thread only.
class ZRShareActivityView : public platform::ui::View,
                            public platform::ui::CollectionViewDataSource,
                            public platform::ui::CollectionViewDelegateFlowLayout {
 public:
  UI_VIEW_CLASS(ZRShareActivityView, View)
  static constexpr double kSlideDuration = 0.25;
  static constexpr double kMargin = 8;
  static constexpr double kPanelHeight = 228;
  static constexpr double kCancelHeight = 50;
  static constexpr double kItemHeight = 77;
  static constexpr double kGridTopInset = 24;

  // A sheet with the main screen's bounds, built.
  static std::shared_ptr<ZRShareActivityView> initWithActivityViewItemDelegate(
      std::shared_ptr<ZRShareActivityViewItem> activityViewItem, std::weak_ptr<ZRShareActivityViewDelegate> delegate);

  // Use the initialiser above, which builds the sheet once it is shared.
  ZRShareActivityView(const platform::ui::Rect& frame, std::shared_ptr<ZRShareActivityViewItem> activityViewItem);
  ~ZRShareActivityView() override;

  void showInView(const std::shared_ptr<platform::ui::View>& view);
  // Slides out (at once when not animated), then runs `completion` with the
  // finished flag and leaves the superview.
  void dismissViewControllerAnimatedCompletion(bool animated, std::function<void(bool finished)> completion);
  void backgroundTapped();
  void cancelButtonAction();

  const std::shared_ptr<platform::ui::View>& backgroundView() const { return backgroundView_; }
  const std::shared_ptr<platform::ui::View>& contentView() const { return contentView_; }
  const std::shared_ptr<platform::ui::CollectionView>& myCollectionView() const { return myCollectionView_; }
  const std::shared_ptr<platform::ui::Button>& cancelButton() const { return cancelButton_; }
  const std::shared_ptr<ZRShareActivityViewItem>& activityViewItem() const { return activityViewItem_; }
  std::weak_ptr<ZRShareActivityViewDelegate> delegate;

  size_t collectionViewNumberOfItemsInSection(platform::ui::CollectionView& collectionView, size_t section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& collectionView, const platform::ui::IndexPath& path) override;
  void collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                              const platform::ui::IndexPath& path) override;

 private:
  void build();
  void connect();

  std::shared_ptr<platform::ui::View> backgroundView_;
  std::shared_ptr<platform::ui::View> contentView_;
  std::shared_ptr<platform::ui::CollectionView> myCollectionView_;
  std::shared_ptr<platform::ui::Button> cancelButton_;
  std::shared_ptr<ZRShareActivityViewItem> activityViewItem_;
};
