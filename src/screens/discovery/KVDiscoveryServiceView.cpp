/*
 * Drives a horizontal collection view that shows one card and brings it to rest after a fling.
 * Setup loads the content, registers the card type and makes this view both data source and
 * delegate, so the rest runs as callbacks from the collection view. Each reload builds the card
 * again from the statistics held by KVTrainingDataManager. A tap drops the held training centre
 * before asking for another, so the getter's caching never hands a pushed page out twice.
 */
#include "screens/discovery/KVDiscoveryServiceView.h"

#include <algorithm>

#include "discovery/KVDiscoveryAuthorizationViewController.h"
#include "platform/Dispatch.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "screens/discovery/KVDiscoveryThirdPartCollectionViewCell.h"
#include "screens/discovery/detail/DiscoveryLook.h"
#include "social/ZRStat.h"
#include "training/KVTrainingDataManager.h"

using platform::ui::IndexPath;
using platform::ui::Rect;
namespace look = screens::discovery::detail;

std::shared_ptr<KVDiscoveryServiceView> KVDiscoveryServiceView::create(const Rect& frame) {
  // Setup passes out shared pointers to the view, which exist only once make_shared has returned,
  // so the constructor cannot do this work.
  auto view = std::make_shared<KVDiscoveryServiceView>(frame);
  view->setupView();
  return view;
}

KVDiscoveryServiceView::~KVDiscoveryServiceView() {
  // Someone else may still hold the collection view when this view goes, so its references back to
  // here are cleared first.
  if (auto cards = collectionView.lock()) {
    cards->dataSource.reset();
    cards->delegate.reset();
  }
}

std::shared_ptr<platform::ui::View> KVDiscoveryServiceView::buildContentView() {
  auto content = platform::ui::View::create();
  auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  layout->scrollDirection = platform::ui::CollectionViewScrollDirection::horizontal;
  auto cards = platform::ui::CollectionView::create({}, layout);
  cards->setAccessibilityIdentifier(kCollectionId);
  content->addSubview(cards);
  platform::ui::constraints::pinEdges(content, cards);
  return content;
}

void KVDiscoveryServiceView::setupView() {
  const auto self = selfAs<KVDiscoveryServiceView>();
  contentView_ = look::loadContentView(self, kNibName, &buildContentView);
  auto cards = platform::ui::outlet<platform::ui::CollectionView>(contentView_, kCollectionId);
  // The member is weak: the content view's hierarchy keeps the collection view alive, and every
  // later use has to lock it and cope with none.
  collectionView = cards;
  if (!cards) return;
  cards->setBackgroundColor(platform::ui::Color::white());
  cards->showsHorizontalScrollIndicator = false;
  cards->showsVerticalScrollIndicator = false;
  // Registered before the data source is set, because the cell callback dequeues by this
  // identifier and needs a maker for it.
  cards->registerCellForReuseIdentifier(KVDiscoveryThirdPartCollectionViewCell::kReuseIdentifier,
                                        [](const std::string&) {
                                          return std::static_pointer_cast<platform::ui::CollectionViewCell>(
                                              KVDiscoveryThirdPartCollectionViewCell::fromNib());
                                        });
  cards->dataSource = self;
  cards->delegate = std::static_pointer_cast<platform::ui::CollectionViewDelegateFlowLayout>(self);
}

void KVDiscoveryServiceView::setServiceItemArray(std::optional<base::json> items) {
  serviceItemArray_ = std::move(items);
  // The reload happens even when the new value equals the old one; that is what makes the card
  // fetch its statistics again.
  if (auto cards = collectionView.lock()) cards->reloadData();
}

std::shared_ptr<KVDiscoveryAuthorizationViewController> KVDiscoveryServiceView::discoveryAuthorizationViewController() {
  if (!authorizationPage_) authorizationPage_ = std::make_shared<KVDiscoveryAuthorizationViewController>();
  return authorizationPage_;
}

std::shared_ptr<platform::ui::ViewController> KVDiscoveryServiceView::trainingCenterViewController() {
  if (!trainingCentre_) {
    // A failed load stores nothing, so the caller gets null and the next call tries again.
    auto made = platform::ui::NibRegistry::shared().instantiateInitialViewController(kTrainingCentre);
    if (made.ok()) trainingCentre_ = made.value();
  }
  return trainingCentre_;
}

// The count is fixed and does not depend on serviceItemArray_.
size_t KVDiscoveryServiceView::collectionViewNumberOfItemsInSection(platform::ui::CollectionView&, size_t) { return 1; }

std::shared_ptr<platform::ui::CollectionViewCell> KVDiscoveryServiceView::collectionViewCellForItemAtIndexPath(
    platform::ui::CollectionView& cards, const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<KVDiscoveryThirdPartCollectionViewCell>(
      cards.dequeueReusableCellWithReuseIdentifierForIndexPath(KVDiscoveryThirdPartCollectionViewCell::kReuseIdentifier,
                                                               path));
  if (!cell) return cell;
  cell->setIndex(static_cast<int64_t>(path.row));
  // Fetched on every call instead of being kept here, so a reloaded card shows what the manager
  // holds at that moment.
  cell->setStatisticsModel(KVTrainingDataManager::shareInstance()->getTrainingDataKey<KVTrainingStatisticsModel>(
      KVTrainingDataManager::kStatisticsKey));
  return cell;
}

std::optional<platform::ui::Size> KVDiscoveryServiceView::collectionViewLayoutSizeForItemAtIndexPath(
    platform::ui::CollectionView&, const IndexPath&) {
  // Leaves one inset on either side: a strip 375 wide gives a card of 351. The clamp keeps the
  // width from going negative while the view is narrower than 24, for instance before its first
  // layout.
  return platform::ui::Size{std::max(0.0, bounds().size.width - 2 * kCardInset), bounds().size.height};
}

std::optional<platform::ui::EdgeInsets> KVDiscoveryServiceView::collectionViewLayoutInsetForSectionAtIndex(
    platform::ui::CollectionView&, size_t) {
  return platform::ui::EdgeInsets{0, kCardInset, 0, kCardInset};
}

std::optional<double> KVDiscoveryServiceView::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
    platform::ui::CollectionView&, size_t) {
  // The gap between cards equals the side inset, and snappedOffset relies on this when it returns
  // a card's right edge as the resting place of the next one.
  return kCardInset;
}

void KVDiscoveryServiceView::collectionViewDidHighlightItemAtIndexPath(platform::ui::CollectionView& cards,
                                                                       const IndexPath& path) {
  if (auto card =
          std::dynamic_pointer_cast<KVDiscoveryThirdPartCollectionViewCell>(cards.cellForItemAtIndexPath(path))) {
    card->setShowAlphaView(true);
  }
}

void KVDiscoveryServiceView::collectionViewDidUnhighlightItemAtIndexPath(platform::ui::CollectionView& cards,
                                                                         const IndexPath& path) {
  // Held weakly so that the delayed block does not prolong the card's life; if no card is at the
  // path, the block finds nothing and does nothing.
  std::weak_ptr<KVDiscoveryThirdPartCollectionViewCell> weak =
      std::dynamic_pointer_cast<KVDiscoveryThirdPartCollectionViewCell>(cards.cellForItemAtIndexPath(path));
  platform::mainQueue().after(kUnhighlightDelay, [weak] {
    if (auto card = weak.lock()) card->setShowAlphaView(false);
  });
}

void KVDiscoveryServiceView::collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView&, const IndexPath&) {
  // Counted before the checks below, so a tap is recorded even when no page can be pushed.
  ZRStat::logCountEventID(kEventId);
  // Every tap opens a training centre of its own.
  trainingCentre_.reset();
  auto centre = trainingCenterViewController();
  auto navigation = navViewController.lock();
  if (!centre || !navigation) return;
  // Has to be set before the push, which is when the navigation controller reads it.
  centre->hidesBottomBarWhenPushed = true;
  navigation->pushViewController(centre, true);
}

std::optional<double> KVDiscoveryServiceView::snappedOffset(double offset, double width, double contentWidth,
                                                            const Rect& firstCard, bool isFirst) {
  // Within one inset of the end, the strip settles flush with it. With width 375 and one card the
  // content is 12 + 351 + 12 = 375, so offset -5 gives 370 >= 363 and returns 0, while offset 10
  // is already past the end and gets no target.
  if (offset + width >= contentWidth - kCardInset) {
    if (offset + width <= contentWidth) return contentWidth - width;
    return std::nullopt;
  }
  // The card's middle is still in view, so it stays the resting card. With two cards (content 738,
  // first card from 12 to 363), offset 100 is left of the middle at 187.5 and returns 0; a later
  // card would return to one inset before its left edge.
  if (firstCard.midX() > offset) {
    if (!isFirst) return firstCard.minX() - kCardInset;
    if (offset < 0) return std::nullopt;
    return 0.0;
  }
  // More than half of the card has gone, so the next one takes over. Offset 200 returns 363, which
  // is one inset before the second card's left edge at 375.
  return firstCard.maxX();
}

void KVDiscoveryServiceView::scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) {
  auto cards = collectionView.lock();
  if (!cards || &scrollView != cards.get()) return;
  auto visible = cards->indexPathsForVisibleItems();
  if (visible.empty()) return;
  // The leftmost visible card is the smallest index path; taking the minimum avoids depending on
  // the order of the list.
  const IndexPath first = *std::min_element(visible.begin(), visible.end());
  auto attributes = cards->collectionViewLayout()->layoutAttributesForItemAtIndexPath(first);
  if (!attributes) return;
  const auto target = snappedOffset(cards->contentOffset().x, bounds().size.width, cards->contentSize().width,
                                    attributes->frame, first == IndexPath{0, 0});
  // Only the horizontal offset changes, and the move is animated. Without a target the strip is
  // left where it stopped.
  if (target) cards->setContentOffset({*target, cards->contentOffset().y}, true);
}
