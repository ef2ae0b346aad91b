/*
 * Builds the gallery entries that show the photo picker and the square crop. The picker entries
 * fill the shared photo library with fixture photos, put a screen into a navigation stack and
 * return that stack. Library and image manager are process-wide, so these entries name
 * forgetLibrary as their teardown; without it one entry's photos would still be there for the
 * next. The crop entries read a single picture file from the bundle, leave the library alone and
 * set no teardown.
 */
#include "screens/common/CommonScreens.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "platform/media/ImageManager.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/Gallery.h"
#include "screens/common/KVChosePhotoCollectionViewCell.h"
#include "screens/common/KVChosePhotoViewController.h"
#include "screens/common/KVCropPictureViewController.h"
#include "screens/common/KVPhotoLibraryViewController.h"

namespace screens::common {

namespace {

using namespace platform::media;
using platform::ui::NavigationController;
using platform::ui::ViewController;
using platform::ui::Window;
using ui::GalleryEntry;
using ui::kGalleryWallDate;
using WindowPtr = std::shared_ptr<Window>;

std::string photoFile(const std::string& name) {
  return platform::Files::bundleResourceDirectory() + "/photos/" + name + ".jpg";
}

// The fixture photos, taken a minute apart, cycling through the scenes; the
// last one kept in the cloud.
void fillLibrary(int count) {
  PhotoLibrary& library = PhotoLibrary::sharedPhotoLibrary();
  library.setAuthorizationStatus(AuthorizationStatus::authorized);
  (void)library.performChanges([count](PhotoLibraryChangeRequest& r) {
    const char* scenes[] = {"landscape", "portrait", "square", "turned"};
    std::vector<std::string> trip, favourites;
    for (int i = 0; i < count; ++i) {
      const std::string scene = scenes[i % 4];
      Asset asset;
      asset.localIdentifier = "photo-" + std::to_string(i);
      // A higher index means a newer photo: with 14 photos, photo-0 lies 14 minutes before the
      // wall date and photo-13 one minute before it.
      asset.creationDate = base::Date{kGalleryWallDate - (count - i) * 60.0};
      // Has to agree with the scene's picture: landscape and turned are 640 by 480, portrait is
      // 480 by 640, square is 480 by 480.
      asset.pixelWidth = scene == "landscape" || scene == "turned" ? 640 : 480;
      asset.pixelHeight = scene == "portrait" ? 640 : 480;
      asset.inCloudOnly = i == count - 1;
      asset.imageFile = photoFile(scene);
      r.addAsset(asset);
      // The two albums overlap on purpose of the index rules: with 14 photos, trip gets 0, 3, 6, 9
      // and 12, favourites gets 1, 6 and 11, and photo-6 is in both.
      if (i % 3 == 0) trip.push_back(asset.localIdentifier);
      if (i % 5 == 1) favourites.push_back(asset.localIdentifier);
    }
    Collection album;
    album.localIdentifier = "trip";
    album.localizedTitle = "Lake trip";
    album.assetIdentifiers = trip;
    r.addCollection(album);
    // The same variable describes the second album, so each field that differs is set again. The
    // type is set only here; the trip album keeps the default one.
    album.localIdentifier = "favourites";
    album.localizedTitle = "Favourites";
    album.type = CollectionType::smartAlbum;
    album.assetIdentifiers = favourites;
    r.addCollection(album);
  });
}

void forgetLibrary() {
  PhotoLibrary::sharedPhotoLibrary().reset();
  ImageManager::defaultManager().reset();
}

// The screen alone in a navigation stack without the platform's bar, as the
// openers show the picker.
std::shared_ptr<NavigationController> showInStack(const WindowPtr& window, std::shared_ptr<ViewController> screen) {
  auto navigation = NavigationController::withRootViewController(std::move(screen));
  navigation->setNavigationBarHidden(true);
  window->setRootViewController(navigation);
  return navigation;
}

std::shared_ptr<KVChosePhotoViewController> allPhotosGrid() {
  auto grid = std::make_shared<KVChosePhotoViewController>();
  // The fetch reads the library as it is now, so fillLibrary has to run before this.
  grid->setAssetsFetchResults(PhotoLibrary::sharedPhotoLibrary().fetchAssetsWithOptions(
      {MediaType::image, FetchOptions::Sort::creationDateDescending}));
  grid->setAlbumTitleStr("All Photos");
  return grid;
}

GalleryEntry albumsEntry() {
  GalleryEntry entry;
  entry.name = "photo-albums";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    fillLibrary(14);
    return showInStack(window, std::make_shared<KVPhotoLibraryViewController>());
  };
  entry.tearDown = forgetLibrary;
  return entry;
}

GalleryEntry gridEntry() {
  GalleryEntry entry;
  entry.name = "photo-grid";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    fillLibrary(30);
    return showInStack(window, allPhotosGrid());
  };
  entry.tearDown = forgetLibrary;
  return entry;
}

// The newest photo, kept in the cloud, chosen: its download's progress.
GalleryEntry downloadEntry() {
  GalleryEntry entry;
  entry.name = "photo-grid-downloading";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    fillLibrary(30);
    auto grid = allPhotosGrid();
    auto navigation = showInStack(window, grid);
    // view() is called before collectionView is used, and both layout passes run before the
    // selection, so the grid is in place when the photo is chosen.
    grid->view()->layoutIfNeeded();
    const size_t last = grid->collectionView->numberOfItemsInSection(0) - 1;
    grid->collectionView->layoutIfNeeded();
    // Calls the delegate method directly, since no tap takes place here to trigger it.
    grid->collectionViewDidSelectItemAtIndexPath(*grid->collectionView, {0, last});
    return navigation;
  };
  entry.instants = {0.25};
  entry.tearDown = forgetLibrary;
  return entry;
}

GalleryEntry cropEntry(const std::string& name, const std::string& scene) {
  GalleryEntry entry;
  entry.name = name;
  // scene is captured by value because the build function is kept in the entry and runs after
  // cropEntry has returned.
  entry.build = [scene](const WindowPtr& window) -> std::shared_ptr<void> {
    auto crop = std::make_shared<KVCropPictureViewController>();
    base::Result<platform::graphics::Image> photo = platform::graphics::Image::readFile(photoFile(scene));
    // A picture that cannot be read does not fail the entry: the crop screen is then shown without
    // one.
    if (photo.ok()) crop->setSquareImg(std::make_shared<const platform::graphics::Image>(std::move(photo).value()));
    crop->setCropPhotoType(1);
    return showInStack(window, crop);
  };
  return entry;
}

}  // namespace

base::Status addCommonGalleryEntries(ui::Gallery& gallery) {
  for (GalleryEntry& entry :
       std::vector<GalleryEntry>{albumsEntry(), gridEntry(), downloadEntry(), cropEntry("photo-crop", "landscape"),
                                 cropEntry("photo-crop-turned", "turned")}) {
    // Stops at the first refusal and returns it. Entries added before that stay in the gallery,
    // and the later ones are not tried.
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return base::Status{};
}

}  // namespace screens::common
