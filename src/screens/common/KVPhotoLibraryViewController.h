#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Json.h"
#include "platform/media/FetchResult.h"
#include "platform/media/ImageManager.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"

// The album list of the photo picker: all photos, the user's albums and the
// regular smart and synced albums, each listed only while it holds a photo.
// A row opens the album's photo grid with the photo's purpose (0 run
// watermark, 1 avatar), the run's share information and place text. While
// on screen it observes the photo library and rebuilds its rows on every
// change. Only the library interface of system 8 and later is built here.
// Main thread only.
class KVPhotoLibraryViewController : public KVBaseViewController,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate,
                                     public KVAlertViewDelegate,
                                     public platform::media::PhotoLibraryChangeObserver {
 public:
  UI_CONTROLLER_CLASS(KVPhotoLibraryViewController, KVBaseViewController)
  static constexpr double kRowHeight = 64;
  static constexpr double kTopInset = 16;
  static constexpr double kAlbumThumbnailSide = 40;
  // The address that opens the application's page of the system settings.
  static constexpr const char* kOpenSettingsURLString = "app-settings:";

  // The photos of one row and its title.
  struct Album {
    platform::media::AssetFetchResultPtr assets;
    std::string title;
  };

  KVPhotoLibraryViewController();

  long photoLibraryType() const { return photoLibraryType_; }
  void setPhotoLibraryType(long type) { photoLibraryType_ = type; }
  const std::string& locationStr() const { return locationStr_; }
  void setLocationStr(std::string location) { locationStr_ = std::move(location); }
  const base::json& shareInfo() const;
  void setShareInfo(const base::json& shareInfo);

  // Outlets, made when the view loads.
  std::shared_ptr<platform::ui::TableView> tableView;
  std::shared_ptr<platform::ui::Label> titleLbl;
  std::shared_ptr<platform::ui::Button> cancleBtn;

  const std::shared_ptr<platform::media::CachingImageManager>& imageManager() const { return imageManager_; }
  // The top-level user collections, then the regular smart albums and the
  // synced albums; null until the albums are read.
  const std::vector<platform::media::CollectionFetchResultPtr>& collectionsFetchResults() const {
    return collectionsFetchResults_;
  }
  const std::vector<Album>& albums() const { return albums_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void setupLocalizeble();
  // Whether the library may be read; shows the settings alert when access
  // is restricted or denied.
  bool photoAuthOpened();
  void getAlbumsListAfterIOS8();
  // Rebuilds the rows from the three collection results.
  void updateFetchResults();
  static std::string tableCellSubtitle(size_t count);

  void onBackBtn();
  void onCancelChosePhoto();
  void onFinishedBtn() {}

  // Alert: the second button opens the settings.
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

  // Library changes, heard on the library's queue, handled on the main queue.
  void photoLibraryDidChange(const platform::media::PhotoLibraryChange& change) override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& path) override;

 private:
  void applyChange(const platform::media::PhotoLibraryChange& change);

  long photoLibraryType_ = 0;
  std::string locationStr_;
  std::shared_ptr<const base::json> shareInfo_;
  std::shared_ptr<platform::media::CachingImageManager> imageManager_;
  std::vector<platform::media::CollectionFetchResultPtr> collectionsFetchResults_;
  std::vector<Album> albums_;
  bool observing_ = false;
};
