#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "platform/media/FetchResult.h"
#include "platform/media/ImageManager.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "ui/navigation/KVBaseViewController.h"
#include "screens/common/KVChosePhotoCollectionViewCell.h"

// The photo grid of one album, four photos a row. Grid item i shows the
// photo at count - 1 - i of the album's result: albums fetched newest first
// show the newest photo last, where the grid opens (scrolled to the bottom);
// every use of a grid position goes through that mapping. Choosing a photo
// fetches it in full (one fetch at a time; choosing another cancels the
// previous one while its cell is on screen) and pushes the square crop.
// Thumbnails come from a caching image manager that preheats a window of
// twice the visible height. While on screen it observes the photo library
// and updates the grid in one batch, or reloads it. Main thread only.
class KVChosePhotoViewController : public KVBaseViewController,
                                   public platform::ui::CollectionViewDataSource,
                                   public platform::ui::CollectionViewDelegateFlowLayout,
                                   public KVChosePhotoCollectionViewCellDelegate,
                                   public platform::media::PhotoLibraryChangeObserver {
 public:
  UI_CONTROLLER_CLASS(KVChosePhotoViewController, KVBaseViewController)
  static constexpr double kSpacing = 5;
  static constexpr int kColumns = 4;

  KVChosePhotoViewController();

  // Inputs, before the view loads.
  const platform::media::AssetFetchResultPtr& assetsFetchResults() const { return assetsFetchResults_; }
  void setAssetsFetchResults(platform::media::AssetFetchResultPtr result) { assetsFetchResults_ = std::move(result); }
  const std::string& albumTitleStr() const { return albumTitleStr_; }
  void setAlbumTitleStr(std::string title) { albumTitleStr_ = std::move(title); }
  long chosePhotoType() const { return chosePhotoType_; }
  void setChosePhotoType(long type) { chosePhotoType_ = type; }
  const std::string& locationStr() const { return locationStr_; }
  void setLocationStr(std::string location) { locationStr_ = std::move(location); }
  const base::json& shareInfo() const;
  void setShareInfo(const base::json& shareInfo);

  // Outlets, made when the view loads.
  std::shared_ptr<platform::ui::CollectionView> collectionView;
  std::shared_ptr<platform::ui::Label> titleLbl;
  std::shared_ptr<platform::ui::Button> cancelBtn;
  std::shared_ptr<platform::ui::Button> backBtn;

  const std::shared_ptr<platform::media::CachingImageManager>& imageManager() const { return imageManager_; }
  const platform::ui::Rect& previousPreheatRect() const { return previousPreheatRect_; }
  const std::optional<platform::ui::IndexPath>& lastIndexPath() const { return lastIndexPath_; }
  // Item size times the screen scale, fixed when the grid loads.
  const platform::ui::Size& thumbnailSize() const { return thumbnailSize_; }

  // The photo a grid position shows; null past the end.
  platform::media::AssetPtr assetAtIndexPath(const platform::ui::IndexPath& path) const;
  // The grid position of the result's index `index` in a result of `count`.
  static platform::ui::IndexPath indexPathOfIndex(size_t index, size_t count);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void getPhotosAfterIOS8();
  void resetCachedAssets();
  void updateCachedAssets();
  // Strips of `newRect` not in `oldRect` go to `added`, strips of `oldRect`
  // not in `newRect` to `removed` (all as wide and as far left as the new
  // one); rectangles that do not overlap are added and removed whole.
  static void computeDifferenceBetweenRectAndRect(const platform::ui::Rect& oldRect, const platform::ui::Rect& newRect,
                                                  const std::function<void(const platform::ui::Rect&)>& removed,
                                                  const std::function<void(const platform::ui::Rect&)>& added);
  // The photos at the positions; none for no positions.
  std::vector<platform::media::AssetPtr> assetsAtIndexPaths(const std::vector<platform::ui::IndexPath>& paths) const;

  void onBackBtn();
  // Back to the opener beneath the album list: the controller third from
  // the top; the root when the stack is shorter.
  void onCancelChosePhoto();

  void getPhotoFromICloudFinished(std::shared_ptr<const platform::graphics::Image> image) override;
  void photoLibraryDidChange(const platform::media::PhotoLibraryChange& change) override;

  size_t collectionViewNumberOfItemsInSection(platform::ui::CollectionView& collectionView, size_t section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& collectionView, const platform::ui::IndexPath& path) override;
  void collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                              const platform::ui::IndexPath& path) override;
  std::optional<platform::ui::Size> collectionViewLayoutSizeForItemAtIndexPath(
      platform::ui::CollectionView& collectionView, const platform::ui::IndexPath& path) override;
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

 private:
  void applyChange(const platform::media::PhotoLibraryChange& change);
  std::vector<platform::media::AssetPtr> assetsInRect(const platform::ui::Rect& rect) const;
  platform::ui::Size itemSize() const;

  platform::media::AssetFetchResultPtr assetsFetchResults_;
  std::string albumTitleStr_;
  long chosePhotoType_ = 0;
  std::string locationStr_;
  std::shared_ptr<const base::json> shareInfo_;
  std::shared_ptr<platform::media::CachingImageManager> imageManager_;
  platform::ui::Rect previousPreheatRect_;
  std::optional<platform::ui::IndexPath> lastIndexPath_;
  platform::ui::Size thumbnailSize_;
  bool observing_ = false;
};
