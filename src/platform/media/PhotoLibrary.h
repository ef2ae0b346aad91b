#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "platform/graphics/Image.h"
#include "platform/media/Asset.h"
#include "platform/media/FetchResult.h"

namespace platform {
class DispatchQueue;
}

namespace platform::media {

namespace detail {
struct LibraryState;
}

// What one change did to one fetch result. Removed indexes count in the
// result before, inserted and changed ones in the result after; a move goes
// from an index before to an index after. Without incremental changes only
// the result after is meaningful.
template <class T>
struct FetchResultChangeDetails {
  std::shared_ptr<const FetchResult<T>> fetchResultBeforeChanges;
  std::shared_ptr<const FetchResult<T>> fetchResultAfterChanges;
  bool hasIncrementalChanges = true;
  std::vector<size_t> removedIndexes;
  std::vector<size_t> insertedIndexes;
  std::vector<size_t> changedIndexes;
  std::vector<std::pair<size_t, size_t>> moves;
  bool hasMoves() const { return !moves.empty(); }
};

// One change of the library as observers hear it: the library as it stood
// right after the change, which the details of any fetch result are worked
// out against. An object whose value differs (a replaced photo, an album
// whose photos changed) counts as changed.
class PhotoLibraryChange {
 public:
  PhotoLibraryChange(std::shared_ptr<const detail::LibraryState> after, bool incremental)
      : after_(std::move(after)), incremental_(incremental) {}

  // None when the change leaves the result's objects as they were.
  std::optional<FetchResultChangeDetails<Asset>> changeDetailsForFetchResult(const AssetFetchResultPtr& result) const;
  std::optional<FetchResultChangeDetails<Collection>> changeDetailsForFetchResult(
      const CollectionFetchResultPtr& result) const;

 private:
  template <class T>
  std::optional<FetchResultChangeDetails<T>> details(const std::shared_ptr<const FetchResult<T>>& result) const;

  std::shared_ptr<const detail::LibraryState> after_;
  bool incremental_;
};

// Hears the library's changes on the library's own serial queue
// ("media.library.changes"), never on the main thread.
class PhotoLibraryChangeObserver {
 public:
  virtual ~PhotoLibraryChangeObserver() = default;
  virtual void photoLibraryDidChange(const PhotoLibraryChange& change) = 0;
};

// The edits of one change, collected by PhotoLibrary::performChanges.
// Unknown identifiers, duplicate ones and indexes out of range make the whole
// change refused.
class PhotoLibraryChangeRequest {
 public:
  void addAsset(Asset asset);
  void removeAsset(const std::string& assetId);
  // Replaces the asset of the same identifier (a changed photo).
  void updateAsset(Asset asset);
  void addCollection(Collection collection);
  void removeCollection(const std::string& collectionId);
  // Puts an asset into an album's own order at `index`.
  void insertAssetIntoCollection(const std::string& assetId, const std::string& collectionId, size_t index);
  // Moves the album's asset at `from` to `to`.
  void moveAssetInCollection(const std::string& collectionId, size_t from, size_t to);

  // One edit as collected.
  struct Edit {
    enum class Kind {
      addAsset,
      removeAsset,
      updateAsset,
      addCollection,
      removeCollection,
      insertIntoCollection,
      moveInCollection
    };
    Kind kind;
    Asset asset;
    Collection collection;
    std::string identifier;  // the asset or collection it names
    size_t from = 0;
    size_t to = 0;
  };

 private:
  friend class PhotoLibrary;
  std::vector<Edit> edits_;
};

// The phone's photo library: assets, albums, smart albums and folders,
// fetched as frozen results; observers hear each change with its details.
// The test sets the authorisation and feeds changes; what the application
// asked (fetches, observers) is recorded. Fetches and registration from any
// thread; observers hear changes on the library's queue.
class PhotoLibrary {
 public:
  static constexpr const char* kErrorDomain = "platform.media";

  static PhotoLibrary& sharedPhotoLibrary();
  PhotoLibrary();
  ~PhotoLibrary();

  AuthorizationStatus authorizationStatus() const;
  void setAuthorizationStatus(AuthorizationStatus status);

  // Kept weakly; a second registration of one observer is ignored.
  void registerChangeObserver(const std::shared_ptr<PhotoLibraryChangeObserver>& observer);
  void unregisterChangeObserver(const PhotoLibraryChangeObserver* observer);
  size_t changeObserverCount() const;

  AssetFetchResultPtr fetchAssetsWithOptions(const FetchOptions& options);
  AssetFetchResultPtr fetchAssetsWithMediaTypeOptions(MediaType type, const FetchOptions& options);
  // The collection's assets in its own order unless sorted; an unknown
  // collection or a folder gives an empty result.
  AssetFetchResultPtr fetchAssetsInAssetCollectionOptions(const Collection& collection, const FetchOptions& options);
  CollectionFetchResultPtr fetchAssetCollectionsWithTypeSubtypeOptions(CollectionType type, int subtype,
                                                                       const FetchOptions& options);
  // User albums and folders that lie in no folder, in the library's order.
  CollectionFetchResultPtr fetchTopLevelUserCollectionsWithOptions(const FetchOptions& options);
  // One line per fetch the application made, e.g. "assets mediaType=1
  // sort=creationDate-", "collections type=2 subtype=2", "top-level".
  std::vector<std::string> fetchLog() const;

  // Applies the edits as one change and tells every observer on the
  // library's queue. `incremental` false: the details say the result must be
  // reloaded. A refused change alters nothing and tells no one.
  base::Status performChanges(const std::function<void(PhotoLibraryChangeRequest&)>& edits, bool incremental = true);

  // The library's current asset of that identifier; null when none.
  AssetPtr assetWithIdentifier(const std::string& id) const;

  // One picture given to saveImageToSavedPhotosAlbum and what became of it.
  struct SavedImage {
    std::string assetId;  // empty when nothing was saved
    int pixelWidth = 0;
    int pixelHeight = 0;
    graphics::Image::Orientation orientation = graphics::Image::Orientation::up;
    bool refused = false;  // the library was not authorised
    std::string failure;   // why a save that was allowed failed
  };
  static constexpr const char* kCameraRollIdentifier = "camera-roll";
  // The picture saved to the camera roll, as the platform's function given no
  // completion: written as a JPEG (its orientation kept) in the library
  // folder of the files, added as a new photo and put last in the camera
  // roll (the user-library smart album, made when missing). Without
  // authorisation nothing is saved and the refusal is recorded. Any thread.
  void saveImageToSavedPhotosAlbum(const graphics::Image& image);
  std::vector<SavedImage> savedImages() const;

  // Forgets every asset, collection, observer, saved picture and record;
  // authorisation back to not determined.
  void reset();

 private:
  // Runs the query over the current state and records the fetch.
  template <class T>
  std::shared_ptr<const FetchResult<T>> fetch(typename FetchResult<T>::Query query, std::string record);
  size_t assetCountIn(const std::string& collectionId) const;

  mutable std::mutex mutex_;  // guards the members below
  std::shared_ptr<const detail::LibraryState> state_;
  AuthorizationStatus status_ = AuthorizationStatus::notDetermined;
  std::vector<std::weak_ptr<PhotoLibraryChangeObserver>> observers_;
  std::vector<std::string> fetchLog_;
  std::vector<SavedImage> saved_;
  uint64_t saveSerial_ = 0;
  std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace platform::media
