/*
 * Shows an album's photos in a grid and leads from a tapped photo to the crop screen. The view is
 * built first, then the item size is set, and the thumbnail size is derived from it. Scrolling
 * moves a preheated window whose photos are cached at that size, and cells request their
 * thumbnails through the same manager. A tap starts the cell's own fetch, which comes back through
 * getPhotoFromICloudFinished. Library changes are queued to the main thread, replace the fetch
 * result and reset the preheated window, since grid positions may then stand for other photos.
 */
#include "screens/common/KVChosePhotoViewController.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/Localization.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/common/KVCropPictureViewController.h"
#include "screens/common/PhotoPickerLayout.h"
#include "ui/navigation/KVNavigationBarView.h"

namespace {

using platform::media::AssetPtr;
using platform::media::ImageContentMode;
using platform::media::PhotoLibrary;
using platform::ui::IndexPath;
using platform::ui::Rect;

constexpr const char* kTable = "RunLocalizable";

// Allocated once and never freed, so the reference shareInfo() returns stays valid even while
// statics are being destroyed at exit.
const base::json& emptyJson() {
  static const base::json* empty = new base::json();
  return *empty;
}

// Overlapping with a positive area.
bool intersects(const Rect& a, const Rect& b) {
  // The strict comparison means that rectangles sharing just an edge do not overlap, and neither
  // does an empty one. The empty rectangle left by resetCachedAssets therefore makes the next
  // preheat window count as wholly new.
  return std::max(a.minX(), b.minX()) < std::min(a.maxX(), b.maxX()) &&
         std::max(a.minY(), b.minY()) < std::min(a.maxY(), b.maxY());
}

}  // namespace

KVChosePhotoViewController::KVChosePhotoViewController() = default;

const base::json& KVChosePhotoViewController::shareInfo() const { return shareInfo_ ? *shareInfo_ : emptyJson(); }

void KVChosePhotoViewController::setShareInfo(const base::json& shareInfo) {
  // Stores a copy, so later changes to the caller's object do not show here. A reference obtained
  // earlier from shareInfo() ends with the object replaced here.
  shareInfo_ = std::make_shared<const base::json>(shareInfo);
}

// Of 10 photos, index 0 goes to item 9 and index 9 to item 0. The index must be below the count,
// or the unsigned subtraction wraps round.
IndexPath KVChosePhotoViewController::indexPathOfIndex(size_t index, size_t count) { return {0, count - 1 - index}; }

AssetPtr KVChosePhotoViewController::assetAtIndexPath(const IndexPath& path) const {
  // This bound also protects the subtraction below: with 10 photos, row 9 gives index 0, and row
  // 10 would wrap.
  if (!assetsFetchResults_ || path.row >= assetsFetchResults_->count()) return nullptr;
  return assetsFetchResults_->objectAtIndex(assetsFetchResults_->count() - 1 - path.row);
}

platform::ui::Size KVChosePhotoViewController::itemSize() const {
  // The 25 is five gaps of kSpacing: three between the four columns and one inset at each side. A
  // grid 375 wide gives (375 - 25) / 4 = 87.5. It has to change along with kSpacing or kColumns.
  const double side = (collectionView->bounds().size.width - 25) / kColumns;
  return {side, side};
}

void KVChosePhotoViewController::loadView() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(screens::common::photopicker::backgroundColor());
  const Rect bounds = root->bounds();
  auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  layout->minimumInteritemSpacing = kSpacing;
  layout->minimumLineSpacing = kSpacing;
  layout->sectionInset = {kSpacing, kSpacing, kSpacing, kSpacing};
  collectionView =
      platform::ui::CollectionView::create(Rect::make(0, screens::common::photopicker::kBarHeight, bounds.size.width,
                                                      bounds.size.height - screens::common::photopicker::kBarHeight),
                                           layout);
  collectionView->setBackgroundColor(platform::ui::Color::clear());
  collectionView->setAccessibilityIdentifier("collectionView");
  root->addSubview(collectionView);
  auto titleBar = KVNavigationBarView::titleBar(root->bounds().size.width, {}, {.bar = "titleBar"},
                                                screens::common::photopicker::kTitleBarLook);
  root->addSubview(titleBar.bar);
  auto bar = titleBar.bar;
  titleLbl = titleBar.title;
  // The button handlers share this weak access: the controller owns the buttons, so a strong
  // pointer in a handler would form a cycle and keep both alive.
  auto grid = [weak = weakSelfAs<KVChosePhotoViewController>()] { return weak.lock(); };
  backBtn = screens::common::photopicker::addBarButton(*bar, false, [grid] {
    if (auto self = grid()) self->onBackBtn();
  });
  backBtn->setAccessibilityIdentifier("backBtn");
  screens::common::photopicker::setButtonTitle(*backBtn, "<");
  cancelBtn = screens::common::photopicker::addBarButton(*bar, true, [grid] {
    if (auto self = grid()) self->onCancelChosePhoto();
  });
  cancelBtn->setAccessibilityIdentifier("cancelBtn");
  setView(root);
}

void KVChosePhotoViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  screens::common::photopicker::setButtonTitle(*cancelBtn, base::localized("run_watermark_btn_cancel", kTable));
  collectionView->alwaysBounceVertical = true;
  // Must come before getPhotosAfterIOS8, which reads the item size back from the layout to fix the
  // thumbnail size.
  collectionView->collectionViewLayout()->itemSize = itemSize();
  collectionView->registerCellForReuseIdentifier(
      KVChosePhotoCollectionViewCell::kReuseIdentifier,
      [](const std::string&) { return platform::ui::CollectionViewCell::make<KVChosePhotoCollectionViewCell>(); });
  auto self = selfAs<KVChosePhotoViewController>();
  collectionView->dataSource = self;
  collectionView->delegate = self;
  getPhotosAfterIOS8();
}

void KVChosePhotoViewController::getPhotosAfterIOS8() {
  imageManager_ = std::make_shared<platform::media::CachingImageManager>();
  resetCachedAssets();
  const double scale = platform::ui::Screen::main().scale();
  const platform::ui::Size item = collectionView->collectionViewLayout()->itemSize;
  // Items of 87.5 points on a 2x screen give thumbnails of 175 pixels. Cell requests and
  // preheating both use this value.
  thumbnailSize_ = {item.width * scale, item.height * scale};
}

void KVChosePhotoViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, true);
  if (!albumTitleStr_.empty()) titleLbl->setText(albumTitleStr_);
  // Set before registering, so that a change reported straight away is not dropped by applyChange.
  observing_ = true;
  PhotoLibrary::sharedPhotoLibrary().registerChangeObserver(selfAs<KVChosePhotoViewController>());
}

void KVChosePhotoViewController::viewDidAppear(bool animated) {
  KVBaseViewController::viewDidAppear(animated);
  // Preheating needs the view to be in a window, which holds once it has appeared.
  updateCachedAssets();
}

void KVChosePhotoViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  // Unregistering does not recall a change already queued to the main thread; the flag makes
  // applyChange ignore it.
  observing_ = false;
  PhotoLibrary::sharedPhotoLibrary().unregisterChangeObserver(this);
}

void KVChosePhotoViewController::viewDidLayoutSubviews() {
  KVBaseViewController::viewDidLayoutSubviews();
  const size_t count = assetsFetchResults_ ? assetsFetchResults_->count() : 0;
  if (count == 0) return;
  // The items need their final positions before the grid can scroll to the last one. This runs
  // after each layout pass, so a fresh layout brings the grid back to the bottom.
  collectionView->layoutIfNeeded();
  collectionView->scrollToItemAtIndexPath({0, count - 1}, platform::ui::CollectionViewScrollPosition::bottom, false);
}

// Preheating ------------------------------------------------------------------

void KVChosePhotoViewController::resetCachedAssets() {
  // Dropping the cached images and the remembered rectangle together keeps the two in step; the
  // next update then starts from nothing instead of working out a difference from a stale window.
  if (imageManager_) imageManager_->stopCachingImagesForAllAssets();
  previousPreheatRect_ = Rect{};
}

void KVChosePhotoViewController::computeDifferenceBetweenRectAndRect(const Rect& oldRect, const Rect& newRect,
                                                                     const std::function<void(const Rect&)>& removed,
                                                                     const std::function<void(const Rect&)>& added) {
  if (!intersects(oldRect, newRect)) {
    added(newRect);
    removed(oldRect);
    return;
  }
  // Only vertical edges are compared, which suits a grid that scrolls up and down at a constant
  // width. Going from y 0-1000 to y 300-1300 adds the strip 1000-1300 and removes 0-300.
  auto strip = [&](double top, double bottom) {
    return Rect::make(newRect.minX(), top, newRect.size.width, bottom - top);
  };
  if (newRect.maxY() > oldRect.maxY()) added(strip(oldRect.maxY(), newRect.maxY()));
  if (oldRect.minY() > newRect.minY()) added(strip(newRect.minY(), oldRect.minY()));
  if (newRect.maxY() < oldRect.maxY()) removed(strip(newRect.maxY(), oldRect.maxY()));
  if (oldRect.minY() < newRect.minY()) removed(strip(oldRect.minY(), newRect.minY()));
}

std::vector<AssetPtr> KVChosePhotoViewController::assetsAtIndexPaths(const std::vector<IndexPath>& paths) const {
  std::vector<AssetPtr> assets;
  for (const IndexPath& path : paths) {
    // Positions past the end of the result yield null and are left out, so the result can be
    // shorter than the list of positions.
    if (AssetPtr asset = assetAtIndexPath(path)) assets.push_back(asset);
  }
  return assets;
}

std::vector<AssetPtr> KVChosePhotoViewController::assetsInRect(const Rect& rect) const {
  std::vector<IndexPath> paths;
  // The layout turns the area into positions and the current fetch result turns those into photos,
  // so the answer holds only until either changes.
  for (const auto& attributes : collectionView->collectionViewLayout()->layoutAttributesForElementsInRect(rect)) {
    paths.push_back(attributes.indexPath);
  }
  return assetsAtIndexPaths(paths);
}

void KVChosePhotoViewController::updateCachedAssets() {
  if (!isViewLoaded() || !view()->window() || !imageManager_) return;
  const Rect visible = collectionView->bounds();
  const double height = visible.size.height;
  // Half a screen is added above and below. With 600 points visible from y 1200, the window runs
  // from 900 to 2100, and its middle, 1500, is also the middle of the visible part.
  const Rect preheat = Rect::make(visible.minX(), visible.minY() - height / 2, visible.size.width, height * 2);
  // Small scrolls are skipped: at a height of 600 the middle has to move by more than 200. After a
  // reset the old middle is 0, and a grid at its top has its middle at 300, so the first update
  // still passes.
  if (!(std::abs(preheat.midY() - previousPreheatRect_.midY()) > height / 3)) return;
  std::vector<AssetPtr> added, removed;
  computeDifferenceBetweenRectAndRect(
      previousPreheatRect_, preheat,
      [&](const Rect& rect) {
        for (AssetPtr& asset : assetsInRect(rect)) removed.push_back(std::move(asset));
      },
      [&](const Rect& rect) {
        for (AssetPtr& asset : assetsInRect(rect)) added.push_back(std::move(asset));
      });
  if (!added.empty()) {
    // Size, content mode and options match those of the cells' requests; with other values the
    // cached images would not serve them.
    imageManager_->startCachingImagesForAssets(added, thumbnailSize_, ImageContentMode::aspectFill, {});
  }
  if (!removed.empty()) {
    imageManager_->stopCachingImagesForAssets(removed, thumbnailSize_, ImageContentMode::aspectFill, {});
  }
  // Stored only when the caches were updated, so that small scrolls add up until they pass the
  // threshold.
  previousPreheatRect_ = preheat;
}

void KVChosePhotoViewController::scrollViewDidScroll(platform::ui::ScrollView&) { updateCachedAssets(); }

// Items -----------------------------------------------------------------------

size_t KVChosePhotoViewController::collectionViewNumberOfItemsInSection(platform::ui::CollectionView&, size_t) {
  return assetsFetchResults_ ? assetsFetchResults_->count() : 0;
}

std::shared_ptr<platform::ui::CollectionViewCell> KVChosePhotoViewController::collectionViewCellForItemAtIndexPath(
    platform::ui::CollectionView& grid, const IndexPath& path) {
  auto cell = std::static_pointer_cast<KVChosePhotoCollectionViewCell>(
      grid.dequeueReusableCellWithReuseIdentifierForIndexPath(KVChosePhotoCollectionViewCell::kReuseIdentifier, path));
  AssetPtr asset = assetAtIndexPath(path);
  if (!cell || !asset) return cell;
  cell->delegate = selfAs<KVChosePhotoViewController>();
  // A reused cell still holds its former photo, which would otherwise show until the new thumbnail
  // arrives.
  cell->imgView->setImage(nullptr);
  cell->representedAssetIdentifier = asset->localIdentifier;
  if (!imageManager_) return cell;
  std::weak_ptr<KVChosePhotoCollectionViewCell> weakCell = cell;
  const std::string id = asset->localIdentifier;
  imageManager_->requestImageForAsset(
      *asset, thumbnailSize_, ImageContentMode::aspectFill, {},
      [weakCell, id](std::shared_ptr<const platform::graphics::Image> image, const platform::media::ImageResultInfo&) {
        auto alive = weakCell.lock();
        // By the time a thumbnail arrives, the cell may have been reused for another photo.
        // Comparing the identifier captured at the request with the cell's present one drops the
        // late image.
        if (alive && image && alive->representedAssetIdentifier == id) alive->imgView->setImage(image);
      });
  return cell;
}

std::optional<platform::ui::Size> KVChosePhotoViewController::collectionViewLayoutSizeForItemAtIndexPath(
    platform::ui::CollectionView&, const IndexPath&) {
  // Computed from the current width at each call, while thumbnailSize_ keeps the value from
  // loading.
  return itemSize();
}

void KVChosePhotoViewController::collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView& grid,
                                                                        const IndexPath& path) {
  // The photo being fetched is asked for again: nothing new to do.
  if (lastIndexPath_ == path) return;
  if (lastIndexPath_) {
    auto previous =
        std::static_pointer_cast<KVChosePhotoCollectionViewCell>(grid.cellForItemAtIndexPath(*lastIndexPath_));
    if (previous) previous->cancelImageRequest();
  }
  auto cell = std::static_pointer_cast<KVChosePhotoCollectionViewCell>(grid.cellForItemAtIndexPath(path));
  if (cell) {
    // The asset has to be set first, as updateImgFromICloud returns at once without one.
    cell->asset = assetAtIndexPath(path);
    cell->updateImgFromICloud();
  }
  lastIndexPath_ = path;
}

void KVChosePhotoViewController::getPhotoFromICloudFinished(std::shared_ptr<const platform::graphics::Image> image) {
  auto crop = std::make_shared<KVCropPictureViewController>();
  crop->setSquareImg(std::move(image));
  crop->setShareInfo(shareInfo());
  // Type 1 is passed on as it is; all other values become 0, the case in which the crop screen
  // opens the watermark editor and needs the location.
  if (chosePhotoType_ == 1) {
    crop->setCropPhotoType(1);
  } else {
    crop->setCropPhotoType(0);
    crop->setLocationStr(locationStr_);
  }
  if (auto navigation = navigationController()) navigation->pushViewController(crop, true);
  // Without this, tapping the same photo after coming back from the crop would count as a repeat
  // and be ignored.
  lastIndexPath_.reset();
}

// Navigation ------------------------------------------------------------------

void KVChosePhotoViewController::onBackBtn() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVChosePhotoViewController::onCancelChosePhoto() {
  auto navigation = navigationController();
  if (!navigation) return;
  const auto& stack = navigation->viewControllers();
  if (stack.size() >= 3) {
    // With the stack opener, album list, grid, the size is 3 and the target is entry 0.
    navigation->popToViewController(stack[stack.size() - 3], true);
  } else {
    // Opened without the album list (or alone): the opener is the root.
    navigation->popToRootViewControllerAnimated(true);
  }
}

// Library changes ---------------------------------------------------------------

void KVChosePhotoViewController::photoLibraryDidChange(const platform::media::PhotoLibraryChange& change) {
  // The library may report from another thread, so the change is copied into the block and applied
  // on the main one. The weak pointer lets the controller go away meanwhile.
  platform::mainQueue().async([weak = weakSelfAs<KVChosePhotoViewController>(), change] {
    if (auto self = weak.lock()) self->applyChange(change);
  });
}

void KVChosePhotoViewController::applyChange(const platform::media::PhotoLibraryChange& change) {
  if (!observing_) {
    platform::Console::write("KVChosePhotoViewController: a library change for a grid no longer shown is dropped");
    return;
  }
  auto details = change.changeDetailsForFetchResult(assetsFetchResults_);
  if (!details) return;
  // The old result is kept because removed and changed items are named by their old positions. The
  // new one is put in place before the grid updates, since the data source answers from it.
  const platform::media::AssetFetchResultPtr before = assetsFetchResults_;
  assetsFetchResults_ = details->fetchResultAfterChanges;
  const size_t countBefore = before ? before->count() : 0;
  const size_t countAfter = assetsFetchResults_->count();
  // The batch below handles only removals, insertions and reloads, so moves, or a change without
  // index details, take a full reload.
  if (!details->hasIncrementalChanges || details->hasMoves()) {
    collectionView->reloadData();
  } else {
    std::vector<IndexPath> removed, inserted, changed;
    // Each index is mirrored with the count of the result it refers to. When a photo is inserted
    // at index 0 of an album of 10, the new count 11 puts it at item 10.
    for (size_t index : details->removedIndexes) removed.push_back(indexPathOfIndex(index, countBefore));
    for (size_t index : details->insertedIndexes) inserted.push_back(indexPathOfIndex(index, countAfter));
    // Reloads name items as they were before the batch.
    for (size_t index : details->changedIndexes) {
      // Changed indexes refer to the new result, so the photo is looked up by identifier in the
      // old one. After one insertion at the front, new index 4 was old index 3, which is item 6 of
      // 10.
      const auto was = before->indexOfObject(assetsFetchResults_->objectAtIndex(index)->localIdentifier);
      if (was) changed.push_back(indexPathOfIndex(*was, countBefore));
    }
    std::weak_ptr<platform::ui::CollectionView> grid = collectionView;
    // The updates block uses the local lists by reference and so must run during this call. The
    // completion can run later and therefore captures nothing but a weak pointer to the grid.
    collectionView->performBatchUpdates(
        [&] {
          if (!removed.empty()) collectionView->deleteItemsAtIndexPaths(removed);
          if (!inserted.empty()) collectionView->insertItemsAtIndexPaths(inserted);
          if (!changed.empty()) collectionView->reloadItemsAtIndexPaths(changed);
        },
        [grid](bool finished) {
          // A batch the grid refused leaves it showing the old photos.
          if (auto alive = grid.lock(); alive && !finished) alive->reloadData();
        });
  }
  // The remembered window was filled through the old result. Preheating starts again at the next
  // scroll or appearance.
  resetCachedAssets();
}
