/*
 * Lists the photo albums and opens the grid of the one tapped. After the access check,
 * getAlbumsListAfterIOS8 fetches the collections and updateFetchResults turns them into albums_,
 * the non-empty albums that the table methods read by row. While the screen is shown it observes
 * the library: a change goes to the main queue, replaces the affected collection results and
 * rebuilds albums_ the same way. Thumbnails come through a callback that first checks that the
 * cell still stands for the same photo.
 */
#include "screens/common/KVPhotoLibraryViewController.h"

#include <nlohmann/json.hpp>

#include "base/Localization.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/common/KVChosePhotoViewController.h"
#include "screens/common/KVPhotoLibraryCell.h"
#include "screens/common/PhotoPickerLayout.h"
#include "ui/navigation/KVNavigationBarView.h"

namespace {

using platform::media::AuthorizationStatus;
using platform::media::CollectionPtr;
using platform::media::FetchOptions;
using platform::media::MediaType;
using platform::media::PhotoLibrary;
using platform::ui::Rect;

constexpr const char* kTable = "RunLocalizable";

std::string text(const char* key) { return base::localized(key, kTable); }

const base::json& emptyJson() {
  // Never deleted, so the reference that shareInfo() returns without a value stays valid until the
  // program ends.
  static const base::json* empty = new base::json();
  return *empty;
}

}  // namespace

KVPhotoLibraryViewController::KVPhotoLibraryViewController() = default;

const base::json& KVPhotoLibraryViewController::shareInfo() const { return shareInfo_ ? *shareInfo_ : emptyJson(); }

void KVPhotoLibraryViewController::setShareInfo(const base::json& shareInfo) {
  // Stores a copy, so later changes to the caller's value do not reach this screen. A reference
  // taken from shareInfo() before this call may no longer be valid after it.
  shareInfo_ = std::make_shared<const base::json>(shareInfo);
}

void KVPhotoLibraryViewController::loadView() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(screens::common::photopicker::backgroundColor());
  const Rect bounds = root->bounds();
  tableView =
      platform::ui::TableView::create(Rect::make(0, screens::common::photopicker::kBarHeight, bounds.size.width,
                                                 bounds.size.height - screens::common::photopicker::kBarHeight));
  tableView->setBackgroundColor(platform::ui::Color::clear());
  tableView->setAccessibilityIdentifier("tableView");
  root->addSubview(tableView);
  auto titleBar = KVNavigationBarView::titleBar(root->bounds().size.width, {}, {.bar = "titleBar"},
                                                screens::common::photopicker::kTitleBarLook);
  root->addSubview(titleBar.bar);
  auto bar = titleBar.bar;
  titleLbl = titleBar.title;
  // The controller holds the button and the button holds its action, so the action keeps only a
  // weak reference to avoid a cycle.
  auto weak = weakSelfAs<KVPhotoLibraryViewController>();
  cancleBtn = screens::common::photopicker::addBarButton(*bar, true, [weak] {
    if (auto self = weak.lock()) self->onCancelChosePhoto();
  });
  cancleBtn->setAccessibilityIdentifier("cancleBtn");
  setView(root);
}

void KVPhotoLibraryViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  setupLocalizeble();
  // The headless table adjusts no insets by itself and draws no scroll
  // indicators, so the top inset is the content inset alone.
  tableView->setContentInset({kTopInset, 0, 0, 0});
  // Minus the inset is the scrolled-to-top position, which puts the first row below the inset.
  tableView->setContentOffset({0, -kTopInset});
  auto self = selfAs<KVPhotoLibraryViewController>();
  tableView->registerCellForReuseIdentifier(KVPhotoLibraryCell::kReuseIdentifier, [](const std::string&) {
    return platform::ui::TableViewCell::make<KVPhotoLibraryCell>();
  });
  tableView->dataSource = self;
  tableView->delegate = self;
  // Access not yet decided is not asked for here: the library answers
  // what it may, and the list goes straight to reading the albums.
  if (photoAuthOpened()) getAlbumsListAfterIOS8();
}

void KVPhotoLibraryViewController::setupLocalizeble() {
  titleLbl->setText(text("run_watermark_lbl_album"));
  screens::common::photopicker::setButtonTitle(*cancleBtn, text("run_watermark_btn_cancel"));
}

void KVPhotoLibraryViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, true);
  // Set before registering, so that applyChange does not drop a change reported right afterwards.
  observing_ = true;
  PhotoLibrary::sharedPhotoLibrary().registerChangeObserver(selfAs<KVPhotoLibraryViewController>());
}

void KVPhotoLibraryViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  // Unregistering does not take back a change already waiting on the main queue; with the flag
  // off, applyChange drops it.
  observing_ = false;
  PhotoLibrary::sharedPhotoLibrary().unregisterChangeObserver(this);
}

// Gives false for restricted and denied access alone, so undecided access counts as open. The
// alert's answer is not awaited: it arrives in alertViewClickedButtonAtIndex after this has
// returned false.
bool KVPhotoLibraryViewController::photoAuthOpened() {
  const AuthorizationStatus status = PhotoLibrary::sharedPhotoLibrary().authorizationStatus();
  if (status != AuthorizationStatus::restricted && status != AuthorizationStatus::denied) return true;
  auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      "", text("run_watermark_alertMessage_canNotStart"), selfAs<KVPhotoLibraryViewController>(),
      text("run_watermark_alertBtn_cancel"), {text("run_watermark_alertBtn_settings")});
  alert->show();
  return false;
}

void KVPhotoLibraryViewController::alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) {
  alertView.dismissWithClickedButtonIndexAnimated(buttonIndex, true);
  // Index 1 stands for the settings button, the single other title given in photoAuthOpened; a
  // different index just closes the alert.
  if (buttonIndex == 1) platform::ui::Application::sharedApplication().openURL(kOpenSettingsURLString);
}

void KVPhotoLibraryViewController::getAlbumsListAfterIOS8() {
  imageManager_ = std::make_shared<platform::media::CachingImageManager>();
  PhotoLibrary& library = PhotoLibrary::sharedPhotoLibrary();
  // The order is fixed: updateFetchResults takes entry 0 as the user's collections, which may hold
  // folders, and entries 1 and 2 as smart and synced albums.
  collectionsFetchResults_ = {
      library.fetchTopLevelUserCollectionsWithOptions({}),
      library.fetchAssetCollectionsWithTypeSubtypeOptions(platform::media::CollectionType::smartAlbum,
                                                          platform::media::kCollectionSubtypeAlbumRegular, {}),
      library.fetchAssetCollectionsWithTypeSubtypeOptions(platform::media::CollectionType::album,
                                                          platform::media::kCollectionSubtypeAlbumSyncedAlbum, {}),
  };
  updateFetchResults();
}

void KVPhotoLibraryViewController::updateFetchResults() {
  PhotoLibrary& library = PhotoLibrary::sharedPhotoLibrary();
  const FetchOptions newestFirst{MediaType::image, FetchOptions::Sort::creationDateDescending};
  albums_.clear();
  platform::media::AssetFetchResultPtr all = library.fetchAssetsWithOptions(newestFirst);
  // The row of all photos comes first. The fetch asks for images alone, so without any image in
  // the library this row is left out, as is an album that holds none.
  if (all->count() > 0) albums_.push_back({all, text("run_watermark_lbl_photos")});
  // The list is empty until getAlbumsListAfterIOS8 has run, and the fixed indexes below need all
  // three entries.
  if (collectionsFetchResults_.size() == 3) {
    // User albums in their own order, folders skipped.
    for (const CollectionPtr& collection : collectionsFetchResults_[0]->objects()) {
      if (collection->isFolder) continue;
      auto assets = library.fetchAssetsInAssetCollectionOptions(*collection, {MediaType::image, {}});
      if (assets->count() > 0) albums_.push_back({assets, collection->localizedTitle});
    }
    // Newest first here also decides the thumbnail, since a row shows object 0: the newest photo
    // for these albums, the first in album order for the user's own.
    for (size_t i = 1; i < 3; ++i) {
      for (const CollectionPtr& collection : collectionsFetchResults_[i]->objects()) {
        auto assets = library.fetchAssetsInAssetCollectionOptions(*collection, newestFirst);
        if (assets->count() > 0) albums_.push_back({assets, collection->localizedTitle});
      }
    }
  }
  // The table has to ask for its rows again, because its row numbers index the rebuilt albums_.
  // There is no table before loadView.
  if (tableView) tableView->reloadData();
}

std::string KVPhotoLibraryViewController::tableCellSubtitle(size_t count) { return std::to_string(count); }

void KVPhotoLibraryViewController::onBackBtn() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVPhotoLibraryViewController::onCancelChosePhoto() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVPhotoLibraryViewController::photoLibraryDidChange(const platform::media::PhotoLibraryChange& change) {
  // The change is captured by value because the block runs after this call has returned, and the
  // weak reference lets a closed screen go without waiting for the block.
  platform::mainQueue().async([weak = weakSelfAs<KVPhotoLibraryViewController>(), change] {
    if (auto self = weak.lock()) self->applyChange(change);
  });
}

void KVPhotoLibraryViewController::applyChange(const platform::media::PhotoLibraryChange& change) {
  if (!observing_) {
    platform::Console::write("KVPhotoLibraryViewController: a library change for albums no longer shown is dropped");
    return;
  }
  for (platform::media::CollectionFetchResultPtr& result : collectionsFetchResults_) {
    // No details means that the change did not touch this result, which then stays. An updated one
    // is stored back, so the next change is compared with the current state and not with an
    // outdated one.
    if (auto details = change.changeDetailsForFetchResult(result)) result = details->fetchResultAfterChanges;
  }
  // Runs even when no collection result was replaced, because the photos inside the albums, and
  // with them the counts and thumbnails, may have changed.
  updateFetchResults();
}

size_t KVPhotoLibraryViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  return albums_.size();
}

std::shared_ptr<platform::ui::TableViewCell> KVPhotoLibraryViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  auto cell = std::static_pointer_cast<KVPhotoLibraryCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVPhotoLibraryCell::kReuseIdentifier, path));
  // A row past the end gets the cell without new content, which keeps the index below in range.
  if (!cell || path.row >= albums_.size()) return cell;
  const Album& album = albums_[path.row];
  cell->titleLbl->setText(album.title);
  cell->countLbl->setText(tableCellSubtitle(album.assets->count()));
  // A reused cell still carries another album's photo. Clearing the image and the identifier keeps
  // that photo from showing while the new one loads, and makes a late result for it fail the
  // comparison below.
  cell->imgView->setImage(nullptr);
  cell->representedAssetIdentifier.clear();
  if (album.assets->count() == 0 || !imageManager_) return cell;
  const platform::media::AssetPtr first = album.assets->objectAtIndex(0);
  // Set before the request, or a result delivered during the call itself would be turned away.
  cell->representedAssetIdentifier = first->localIdentifier;
  // The request is in pixels, so the side in points is multiplied by the screen scale: at scale 2,
  // twice the side each way.
  const double side = kAlbumThumbnailSide * platform::ui::Screen::main().scale();
  std::weak_ptr<KVPhotoLibraryCell> weakCell = cell;
  const std::string id = first->localIdentifier;
  imageManager_->requestImageForAsset(
      *first, {side, side}, platform::media::ImageContentMode::aspectFill, {},
      [weakCell, id](std::shared_ptr<const platform::graphics::Image> image, const platform::media::ImageResultInfo&) {
        // The cell may be gone or reused by the time the image arrives, and the image may be null;
        // in each case the cell's current picture is left alone.
        auto alive = weakCell.lock();
        if (alive && image && alive->representedAssetIdentifier == id) alive->imgView->setImage(image);
      });
  return cell;
}

std::optional<double> KVPhotoLibraryViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                     const platform::ui::IndexPath&) {
  return kRowHeight;
}

void KVPhotoLibraryViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                    const platform::ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  if (path.row >= albums_.size()) return;
  auto grid = std::make_shared<KVChosePhotoViewController>();
  grid->setAssetsFetchResults(albums_[path.row].assets);
  grid->setAlbumTitleStr(albums_[path.row].title);
  // Type 1 goes on without the location text; every other value is passed as 0 together with it.
  if (photoLibraryType_ == 1) {
    grid->setChosePhotoType(1);
  } else {
    grid->setChosePhotoType(0);
    grid->setLocationStr(locationStr_);
  }
  grid->setShareInfo(shareInfo());
  // Without a navigation controller the prepared grid is simply released and the list stays.
  if (auto navigation = navigationController()) navigation->pushViewController(grid, true);
}
