/*
 * Keeps an in-memory photo library as an immutable snapshot that changes replace instead of
 * editing. Fetches run a query over the current snapshot and store that query in the result, so
 * PhotoLibraryChange can run it again on a later snapshot and report the differences.
 * performChanges collects edits in a request, applies them to a copy, publishes it only when all
 * succeed, then notifies the observers on the library's queue. One mutex guards the snapshot
 * pointer, authorization status, observers, fetch log and saved-image records; queries, edit
 * callbacks, file writes and observer calls run outside it. Saving an image goes through the same
 * change path.
 */
#include "platform/media/PhotoLibrary.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/media/detail/LibraryState.h"

namespace platform::media {

namespace {

using detail::LibraryState;

constexpr const char* kChangeQueueLabel = "media.library.changes";
constexpr long kErrorRefusedChange = 1;

base::Error refused(const std::string& why) {
  return {PhotoLibrary::kErrorDomain, kErrorRefusedChange, "the library change is refused: " + why};
}

// The sort is stable, so assets with equal dates keep the order they came in, in both directions,
// and repeated fetches agree.
std::vector<AssetPtr> filtered(std::vector<AssetPtr> assets, const FetchOptions& options) {
  if (options.mediaType) {
    std::erase_if(assets, [type = *options.mediaType](const AssetPtr& a) { return a->mediaType != type; });
  }
  if (options.sort != FetchOptions::Sort::none) {
    const bool ascending = options.sort == FetchOptions::Sort::creationDateAscending;
    std::stable_sort(assets.begin(), assets.end(), [ascending](const AssetPtr& a, const AssetPtr& b) {
      return ascending ? a->creationDate < b->creationDate : b->creationDate < a->creationDate;
    });
  }
  return assets;
}

// Each part starts with a space so that it can be appended to a log entry, as in "assets
// mediaType=1 sort=creationDate+". Default options give an empty text.
std::string describe(const FetchOptions& options) {
  std::string text;
  if (options.mediaType) text += " mediaType=" + std::to_string(static_cast<int>(*options.mediaType));
  if (options.sort == FetchOptions::Sort::creationDateAscending) text += " sort=creationDate+";
  if (options.sort == FetchOptions::Sort::creationDateDescending) text += " sort=creationDate-";
  return text;
}

// The indexes of a longest increasing run of `positions`: the objects that
// kept their relative order; the others moved.
std::set<size_t> keptInOrder(const std::vector<size_t>& positions) {
  // length[i] is the longest increasing run ending at i, and previous[i] the index before it in
  // that run, or n for none. The double loop makes the cost grow with the square of the object
  // count.
  const size_t n = positions.size();
  std::vector<size_t> length(n, 1), previous(n, n);
  size_t best = n;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (positions[j] < positions[i] && length[j] + 1 > length[i]) {
        length[i] = length[j] + 1;
        previous[i] = j;
      }
    }
    // The strict comparison keeps the earliest of equally long runs. For empty input best stays n,
    // and the result is empty.
    if (best == n || length[i] > length[best]) best = i;
  }
  std::set<size_t> kept;
  // Walks the run backwards until the n marker. For positions 0, 2, 1, 3 the run is 0, 2, 3, so
  // indexes 0, 1 and 3 are kept and index 2 counts as moved.
  for (size_t i = best; i < n; i = previous[i]) kept.insert(i);
  return kept;
}

template <class T>
std::map<std::string, size_t> indexById(const std::vector<std::shared_ptr<const T>>& items) {
  // emplace keeps the first index should an identifier occur twice.
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < items.size(); ++i) index.emplace(items[i]->localIdentifier, i);
  return index;
}

}  // namespace

// Details -------------------------------------------------------------------

template <class T>
std::optional<FetchResultChangeDetails<T>> PhotoLibraryChange::details(
    const std::shared_ptr<const FetchResult<T>>& result) const {
  // Compares what `result` holds with its own query run on the state after the change. An older
  // result therefore gets all the differences since it was fetched, not just this change's.
  if (!result) return std::nullopt;
  const std::vector<std::shared_ptr<const T>>& before = result->objects();
  std::vector<std::shared_ptr<const T>> after = result->refetch(*after_);
  const auto beforeIndex = indexById(before);
  const auto afterIndex = indexById(after);

  FetchResultChangeDetails<T> details;
  details.fetchResultBeforeChanges = result;
  // Removed indexes refer to the list before the change; inserted and changed indexes refer to the
  // list after it.
  for (size_t i = 0; i < before.size(); ++i) {
    if (!afterIndex.count(before[i]->localIdentifier)) details.removedIndexes.push_back(i);
  }
  std::vector<size_t> commonBeforePositions;  // for the objects in both, in the order after
  std::vector<size_t> commonAfterIndexes;
  for (size_t j = 0; j < after.size(); ++j) {
    auto found = beforeIndex.find(after[j]->localIdentifier);
    if (found == beforeIndex.end()) {
      details.insertedIndexes.push_back(j);
      continue;
    }
    // Identifiers match at this point, so this compares the contents. An object can be both
    // changed and moved.
    if (!(*before[found->second] == *after[j])) details.changedIndexes.push_back(j);
    commonBeforePositions.push_back(found->second);
    commonAfterIndexes.push_back(j);
  }
  // Going from A B C to C A B gives positions 2, 0, 1. A and B kept their order, so a single move
  // (2, 0) is reported for C.
  const std::set<size_t> kept = keptInOrder(commonBeforePositions);
  for (size_t k = 0; k < commonBeforePositions.size(); ++k) {
    if (!kept.count(k)) details.moves.emplace_back(commonBeforePositions[k], commonAfterIndexes[k]);
  }
  // Tested before the lists are cleared below, so a change without incremental details still gives
  // nullopt for a result it did not touch.
  if (details.removedIndexes.empty() && details.insertedIndexes.empty() && details.changedIndexes.empty() &&
      details.moves.empty()) {
    return std::nullopt;
  }
  // The new result carries the same query, so it can be compared again at the next change.
  details.fetchResultAfterChanges = std::make_shared<const FetchResult<T>>(std::move(after), result->query());
  details.hasIncrementalChanges = incremental_;
  // Details are still returned, but with empty lists: the caller has to take the new result as a
  // whole.
  if (!incremental_) {
    details.removedIndexes.clear();
    details.insertedIndexes.clear();
    details.changedIndexes.clear();
    details.moves.clear();
  }
  return details;
}

std::optional<FetchResultChangeDetails<Asset>> PhotoLibraryChange::changeDetailsForFetchResult(
    const AssetFetchResultPtr& result) const {
  return details(result);
}

std::optional<FetchResultChangeDetails<Collection>> PhotoLibraryChange::changeDetailsForFetchResult(
    const CollectionFetchResultPtr& result) const {
  return details(result);
}

// Change requests -----------------------------------------------------------

void PhotoLibraryChangeRequest::addAsset(Asset asset) {
  // Requests only queue edits, in call order. Nothing is checked until performChanges applies
  // them, so an edit may rely on an earlier one in the same request.
  edits_.push_back({Edit::Kind::addAsset, std::move(asset), {}, {}});
}
void PhotoLibraryChangeRequest::removeAsset(const std::string& assetId) {
  edits_.push_back({Edit::Kind::removeAsset, {}, {}, assetId});
}
void PhotoLibraryChangeRequest::updateAsset(Asset asset) {
  edits_.push_back({Edit::Kind::updateAsset, std::move(asset), {}, {}});
}
void PhotoLibraryChangeRequest::addCollection(Collection collection) {
  edits_.push_back({Edit::Kind::addCollection, {}, std::move(collection), {}});
}
void PhotoLibraryChangeRequest::removeCollection(const std::string& collectionId) {
  edits_.push_back({Edit::Kind::removeCollection, {}, {}, collectionId});
}
void PhotoLibraryChangeRequest::insertAssetIntoCollection(const std::string& assetId, const std::string& collectionId,
                                                          size_t index) {
  // `identifier` names the collection here; the asset travels as the localIdentifier of an
  // otherwise empty `asset`.
  Edit edit{Edit::Kind::insertIntoCollection, {}, {}, collectionId};
  edit.asset.localIdentifier = assetId;
  edit.to = index;
  edits_.push_back(std::move(edit));
}
void PhotoLibraryChangeRequest::moveAssetInCollection(const std::string& collectionId, size_t from, size_t to) {
  Edit edit{Edit::Kind::moveInCollection, {}, {}, collectionId};
  edit.from = from;
  edit.to = to;
  edits_.push_back(std::move(edit));
}

// The library ---------------------------------------------------------------

PhotoLibrary& PhotoLibrary::sharedPhotoLibrary() {
  // The hook calls sharedPhotoLibrary() again, so it must not run before this initialisation has
  // finished.
  static PhotoLibrary* library = base::withResetHook(new PhotoLibrary, [] { sharedPhotoLibrary().reset(); });
  return *library;
}

// Starting from an empty state rather than a null pointer lets every reader use state_ without a
// check.
PhotoLibrary::PhotoLibrary()
    : state_(std::make_shared<const LibraryState>()), queue_(DispatchQueue::create(kChangeQueueLabel)) {}

PhotoLibrary::~PhotoLibrary() = default;

// saveImageToSavedPhotosAlbum refuses unless the status is authorized; fetches and changes here do
// not consult it.
AuthorizationStatus PhotoLibrary::authorizationStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void PhotoLibrary::setAuthorizationStatus(AuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

// Observers are held weakly, so registering does not keep one alive. Null and repeated
// registrations are ignored, so an observer hears of a change once; expired entries are dropped on
// the way.
void PhotoLibrary::registerChangeObserver(const std::shared_ptr<PhotoLibraryChangeObserver>& observer) {
  if (!observer) return;
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : observers_) {
    if (weak.lock() == observer) return;
  }
  observers_.push_back(observer);
}

// Takes a plain pointer so that an observer can call it from its destructor. Its weak pointer has
// expired by then, and the entry goes through the `!alive` test.
void PhotoLibrary::unregisterChangeObserver(const PhotoLibraryChangeObserver* observer) {
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [observer](const auto& weak) {
    auto alive = weak.lock();
    return !alive || alive.get() == observer;
  });
}

size_t PhotoLibrary::changeObserverCount() const {
  std::lock_guard lock(mutex_);
  // Expired entries may linger until the next registration or removal, so they are left out of the
  // count.
  return static_cast<size_t>(
      std::count_if(observers_.begin(), observers_.end(), [](const auto& weak) { return !weak.expired(); }));
}

template <class T>
std::shared_ptr<const FetchResult<T>> PhotoLibrary::fetch(typename FetchResult<T>::Query query, std::string record) {
  // The snapshot is taken under the lock but queried after it is released. This works because a
  // published state is not edited again: a change publishes a new one, and the pointer keeps the
  // old one alive.
  std::shared_ptr<const LibraryState> state;
  {
    std::lock_guard lock(mutex_);
    state = state_;
    fetchLog_.push_back(std::move(record));
  }
  // The query has to run before it is moved into the result. It outlives this call there, so the
  // queries below capture their arguments by value.
  std::vector<std::shared_ptr<const T>> items = query(*state);
  return std::make_shared<const FetchResult<T>>(std::move(items), std::move(query));
}

AssetFetchResultPtr PhotoLibrary::fetchAssetsWithOptions(const FetchOptions& options) {
  return fetch<Asset>([options](const LibraryState& state) { return filtered(state.assets, options); },
                      "assets" + describe(options));
}

AssetFetchResultPtr PhotoLibrary::fetchAssetsWithMediaTypeOptions(MediaType type, const FetchOptions& options) {
  FetchOptions typed = options;
  // The explicit type replaces any media type in the options, also in the log entry.
  typed.mediaType = type;
  return fetch<Asset>([typed](const LibraryState& state) { return filtered(state.assets, typed); },
                      "assets" + describe(typed));
}

AssetFetchResultPtr PhotoLibrary::fetchAssetsInAssetCollectionOptions(const Collection& collection,
                                                                      const FetchOptions& options) {
  // Only the identifier is captured, so a refetch sees the album's members at that time, not those
  // of the `collection` passed in.
  const std::string id = collection.localIdentifier;
  return fetch<Asset>(
      [id, options](const LibraryState& state) {
        std::vector<AssetPtr> assets;
        CollectionPtr current = state.collection(id);
        // An album deleted since, or a folder, gives an empty list, which a change then reports as
        // all photos removed.
        if (!current || current->isFolder) return assets;
        for (const std::string& assetId : current->assetIdentifiers) {
          if (AssetPtr asset = state.asset(assetId)) assets.push_back(asset);
        }
        // Without a sort option the photos keep the album's own order.
        return filtered(std::move(assets), options);
      },
      "assets in " + id + describe(options));
}

CollectionFetchResultPtr PhotoLibrary::fetchAssetCollectionsWithTypeSubtypeOptions(CollectionType type, int subtype,
                                                                                   const FetchOptions& /*options*/) {
  CollectionFetchResult::Query query = [type, subtype](const LibraryState& state) {
    std::vector<CollectionPtr> found;
    for (const CollectionPtr& c : state.collections) {
      // Folders are left out even when type and subtype match. kCollectionSubtypeAny turns the
      // subtype test off.
      if (!c->isFolder && c->type == type && (subtype == kCollectionSubtypeAny || c->subtype == subtype)) {
        found.push_back(c);
      }
    }
    return found;
  };
  return fetch<Collection>(std::move(query), "collections type=" + std::to_string(static_cast<int>(type)) +
                                                 " subtype=" + std::to_string(subtype));
}

CollectionFetchResultPtr PhotoLibrary::fetchTopLevelUserCollectionsWithOptions(const FetchOptions& /*options*/) {
  CollectionFetchResult::Query query = [](const LibraryState& state) {
    // The child identifiers are gathered in a pass of their own, since a folder may come after its
    // children in the list. Folders of type album that lie in no other folder are returned too.
    std::set<std::string> inFolders;
    for (const CollectionPtr& c : state.collections) {
      if (c->isFolder) inFolders.insert(c->childIdentifiers.begin(), c->childIdentifiers.end());
    }
    std::vector<CollectionPtr> found;
    for (const CollectionPtr& c : state.collections) {
      if (c->type == CollectionType::album && !inFolders.count(c->localIdentifier)) found.push_back(c);
    }
    return found;
  };
  return fetch<Collection>(std::move(query), "top-level");
}

std::vector<std::string> PhotoLibrary::fetchLog() const {
  std::lock_guard lock(mutex_);
  return fetchLog_;
}

// Looks in the current state and, unlike the fetches, leaves no log entry.
AssetPtr PhotoLibrary::assetWithIdentifier(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return state_->asset(id);
}

namespace {

// Replaces the collection of that identifier with an edited copy.
std::optional<std::string> editCollection(LibraryState& state, const std::string& id,
                                          const std::function<std::optional<std::string>(Collection&)>& edit) {
  // Collections are shared with older states and fetch results, so one is never edited in place.
  // The edited copy replaces the pointer in this state only, and not at all when `edit` reports a
  // problem.
  for (CollectionPtr& c : state.collections) {
    if (c->localIdentifier != id) continue;
    if (c->isFolder) return "\"" + id + "\" is a folder";
    Collection copy = *c;
    if (std::optional<std::string> problem = edit(copy)) return problem;
    c = std::make_shared<const Collection>(std::move(copy));
    return std::nullopt;
  }
  return "no collection \"" + id + "\"";
}

// Declared ahead for performChanges; the definition below is in the same unnamed namespace.
std::optional<std::string> applyEdit(LibraryState& state, const PhotoLibraryChangeRequest::Edit& edit);

}  // namespace

base::Status PhotoLibrary::performChanges(const std::function<void(PhotoLibraryChangeRequest&)>& edits,
                                          bool incremental) {
  PhotoLibraryChangeRequest request;
  // Runs before the lock is taken, so the callback may call the library, as
  // saveImageToSavedPhotosAlbum does with assetCountIn.
  edits(request);
  std::shared_ptr<const LibraryState> published;
  std::vector<std::weak_ptr<PhotoLibraryChangeObserver>> observers;
  {
    std::lock_guard lock(mutex_);
    // A shallow copy: the assets and collections themselves are shared with the old state, so
    // applyEdit has to swap pointers instead of writing through them.
    auto next = std::make_shared<LibraryState>(*state_);
    for (const PhotoLibraryChangeRequest::Edit& edit : request.edits_) {
      // All or nothing: the first refused edit drops the copy, and state_ and the observers see
      // nothing of the earlier ones.
      if (std::optional<std::string> problem = applyEdit(*next, edit)) return refused(*problem);
    }
    state_ = published = std::move(next);
    // Copied together with the publishing, so an observer registered later is not told of this
    // change.
    observers = observers_;
  }
  // Made even for an empty request; observers then find no details for a result that was up to
  // date.
  auto change = std::make_shared<const PhotoLibraryChange>(published, incremental);
  for (const auto& weak : observers) {
    // The observer is captured weakly, so a waiting notification does not keep it alive. The
    // change is shared by all of them and keeps its state alive until the last one has run.
    queue_->async([this, weak, change] {
      std::shared_ptr<PhotoLibraryChangeObserver> observer = weak.lock();
      if (!observer) return;
      {
        // One that stopped observing after the change hears nothing of it.
        std::lock_guard lock(mutex_);
        bool registered =
            std::any_of(observers_.begin(), observers_.end(), [&](const auto& w) { return w.lock() == observer; });
        if (!registered) return;
      }
      // Called after the lock is released, so the observer may fetch, change the library or
      // unregister from here.
      observer->photoLibraryDidChange(*change);
    });
  }
  return {};
}

namespace {

// Applies one edit to a state not yet published. Returns nullopt on success, otherwise the reason,
// which performChanges puts into its error.
std::optional<std::string> applyEdit(LibraryState& state, const PhotoLibraryChangeRequest::Edit& edit) {
  using Kind = PhotoLibraryChangeRequest::Edit::Kind;
  switch (edit.kind) {
    case Kind::addAsset:
      if (edit.asset.localIdentifier.empty()) return std::string("an asset without an identifier");
      // Identifiers must stay unique: lookups and the change details match objects by them.
      if (state.asset(edit.asset.localIdentifier)) return "a second asset \"" + edit.asset.localIdentifier + "\"";
      state.assets.push_back(std::make_shared<const Asset>(edit.asset));
      return std::nullopt;
    case Kind::removeAsset: {
      auto found = std::find_if(state.assets.begin(), state.assets.end(),
                                [&](const AssetPtr& a) { return a->localIdentifier == edit.identifier; });
      if (found == state.assets.end()) return "no asset \"" + edit.identifier + "\"";
      state.assets.erase(found);
      // A deleted photo leaves every album it was in.
      for (CollectionPtr& c : state.collections) {
        if (std::find(c->assetIdentifiers.begin(), c->assetIdentifiers.end(), edit.identifier) ==
            c->assetIdentifiers.end()) {
          continue;
        }
        // Only albums that held the photo are copied; the others stay shared with the old state.
        Collection copy = *c;
        std::erase(copy.assetIdentifiers, edit.identifier);
        c = std::make_shared<const Collection>(std::move(copy));
      }
      return std::nullopt;
    }
    case Kind::updateAsset:
      for (AssetPtr& a : state.assets) {
        if (a->localIdentifier == edit.asset.localIdentifier) {
          // Replaced in its place, so the library order stays the same. Albums refer to assets by
          // identifier and need no edit.
          a = std::make_shared<const Asset>(edit.asset);
          return std::nullopt;
        }
      }
      return "no asset \"" + edit.asset.localIdentifier + "\"";
    case Kind::addCollection:
      if (edit.collection.localIdentifier.empty()) return std::string("a collection without an identifier");
      if (state.collection(edit.collection.localIdentifier)) {
        return "a second collection \"" + edit.collection.localIdentifier + "\"";
      }
      // Every listed asset must exist already, so a request that adds both has to add the assets
      // first.
      for (const std::string& id : edit.collection.assetIdentifiers) {
        if (!state.asset(id)) return "no asset \"" + id + "\" for \"" + edit.collection.localIdentifier + "\"";
      }
      state.collections.push_back(std::make_shared<const Collection>(edit.collection));
      return std::nullopt;
    case Kind::removeCollection: {
      auto found = std::find_if(state.collections.begin(), state.collections.end(),
                                [&](const CollectionPtr& c) { return c->localIdentifier == edit.identifier; });
      if (found == state.collections.end()) return "no collection \"" + edit.identifier + "\"";
      // Only the collection goes; its photos stay in the library.
      state.collections.erase(found);
      return std::nullopt;
    }
    case Kind::insertIntoCollection: {
      const std::string assetId = edit.asset.localIdentifier;
      if (!state.asset(assetId)) return "no asset \"" + assetId + "\"";
      return editCollection(state, edit.identifier, [&](Collection& c) -> std::optional<std::string> {
        // An index equal to the size appends: with 3 assets, 3 is accepted and 4 refused.
        if (edit.to > c.assetIdentifiers.size()) return "index " + std::to_string(edit.to) + " is out of range";
        if (std::find(c.assetIdentifiers.begin(), c.assetIdentifiers.end(), assetId) != c.assetIdentifiers.end()) {
          return "\"" + assetId + "\" is in \"" + c.localIdentifier + "\" already";
        }
        c.assetIdentifiers.insert(c.assetIdentifiers.begin() + static_cast<long>(edit.to), assetId);
        return std::nullopt;
      });
    }
    case Kind::moveInCollection:
      return editCollection(state, edit.identifier, [&](Collection& c) -> std::optional<std::string> {
        const size_t n = c.assetIdentifiers.size();
        // `to` is the index the asset ends up at, so it must be below n, unlike an insertion.
        // Moving 0 to 2 in A B C D first leaves B C D, then gives B C A D.
        if (edit.from >= n || edit.to >= n) {
          return "a move from " + std::to_string(edit.from) + " to " + std::to_string(edit.to) + " in " +
                 std::to_string(n) + " assets";
        }
        // Copied out first, because the erase destroys the element.
        std::string moved = c.assetIdentifiers[edit.from];
        c.assetIdentifiers.erase(c.assetIdentifiers.begin() + static_cast<long>(edit.from));
        c.assetIdentifiers.insert(c.assetIdentifiers.begin() + static_cast<long>(edit.to), moved);
        return std::nullopt;
      });
  }
  // Reached only by a kind value outside the cases above.
  return std::string("an unknown edit");
}

}  // namespace

void PhotoLibrary::reset() {
  std::lock_guard lock(mutex_);
  // Fetch results already handed out keep the old state's objects. Notifications still waiting on
  // the queue find no registered observer and are dropped.
  state_ = std::make_shared<const LibraryState>();
  status_ = AuthorizationStatus::notDetermined;
  observers_.clear();
  fetchLog_.clear();
  saved_.clear();
  // Numbering starts again, so the next saved image is "saved-1".
  saveSerial_ = 0;
}

// Every call leaves one record in saved_: refused, failed with a message, or successful with an
// asset identifier. The lock is released in between because writing the file is slow and
// performChanges takes the lock itself.
void PhotoLibrary::saveImageToSavedPhotosAlbum(const graphics::Image& image) {
  SavedImage saved;
  saved.pixelWidth = image.pixelWidth();
  saved.pixelHeight = image.pixelHeight();
  saved.orientation = image.orientation();
  std::string rollId;
  {
    std::lock_guard lock(mutex_);
    saved.refused = status_ != AuthorizationStatus::authorized;
    for (const CollectionPtr& c : state_->collections) {
      // The first matching smart album serves as the roll; rollId stays empty when the library has
      // none yet.
      if (c->type == CollectionType::smartAlbum && c->subtype == kCollectionSubtypeSmartAlbumUserLibrary) {
        rollId = c->localIdentifier;
        break;
      }
    }
    if (saved.refused) {
      saved_.push_back(saved);
      return;
    }
    // The number is taken under the lock, so two saves at once get different identifiers and
    // files. A failed save uses up its number.
    saved.assetId = "saved-" + std::to_string(++saveSerial_);
  }
  const std::string file = Files::libraryDirectory() + "/PhotoLibrary/" + saved.assetId + ".jpg";
  base::Result<std::string> jpeg = image.jpegData(0.9);
  // A failed encoding is carried on as the status, so one check below covers encoding, writing and
  // the library change.
  base::Status written = jpeg.ok() ? Files::writeFileAtomically(file, *jpeg) : base::Status(jpeg.error());
  if (written.ok()) {
    Asset asset;
    asset.localIdentifier = saved.assetId;
    asset.creationDate = Clock::current().now();
    asset.pixelWidth = image.pixelWidth();
    asset.pixelHeight = image.pixelHeight();
    asset.imageFile = file;
    asset.singleDelivery = true;
    written = performChanges([&](PhotoLibraryChangeRequest& r) {
      // The asset comes first, as both branches below refer to it and applyEdit refuses
      // identifiers it does not know.
      r.addAsset(asset);
      if (rollId.empty()) {
        Collection roll;
        roll.localIdentifier = kCameraRollIdentifier;
        roll.localizedTitle = "Camera Roll";
        roll.type = CollectionType::smartAlbum;
        roll.subtype = kCollectionSubtypeSmartAlbumUserLibrary;
        roll.assetIdentifiers = {asset.localIdentifier};
        r.addCollection(roll);
      } else {
        // Inserting at the current count puts the photo at the end of the roll.
        r.insertAssetIntoCollection(asset.localIdentifier, rollId, assetCountIn(rollId));
      }
    });
  }
  if (!written.ok()) {
    saved.failure = written.error().message;
    // Cleared so that a record with an asset identifier always stands for an image that reached
    // the library.
    saved.assetId.clear();
  }
  std::lock_guard lock(mutex_);
  saved_.push_back(saved);
}

std::vector<PhotoLibrary::SavedImage> PhotoLibrary::savedImages() const {
  std::lock_guard lock(mutex_);
  return saved_;
}

// An unknown collection counts as 0, the same as an empty one.
size_t PhotoLibrary::assetCountIn(const std::string& collectionId) const {
  std::lock_guard lock(mutex_);
  const CollectionPtr c = state_->collection(collectionId);
  return c ? c->assetIdentifiers.size() : 0;
}

}  // namespace platform::media
