/*
 * Exercises a photo library whose edits are grouped in blocks, whose fetches return fixed
 * snapshots, and whose observers get a change object that compares an earlier snapshot with the
 * state after the edits. A test therefore fetches first, changes next, and runs the queues until
 * idle before it looks at what an observer heard. The last tests save pictures into the library,
 * where the authorisation status decides whether an asset is made or only a refusal is recorded.
 */
#include "platform/media/PhotoLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "support/TestSupport.h"

namespace {

using namespace platform::media;

// The pixel size is the same for all, so a test can make an edit visible by changing the width
// alone.
Asset photo(const std::string& id, double created, MediaType type = MediaType::image) {
  Asset asset;
  asset.localIdentifier = id;
  asset.mediaType = type;
  asset.creationDate = base::Date{created};
  asset.pixelWidth = 300;
  asset.pixelHeight = 400;
  return asset;
}

// The assets are named by identifier, and the library refuses an album that names an unknown one,
// so photos have to be added before the albums that hold them.
Collection album(const std::string& id, std::vector<std::string> assets, CollectionType type = CollectionType::album,
                 int subtype = kCollectionSubtypeAlbumRegular) {
  Collection c;
  c.localIdentifier = id;
  c.localizedTitle = "Title " + id;
  c.type = type;
  c.subtype = subtype;
  c.assetIdentifiers = std::move(assets);
  return c;
}

// A folder names its children in childIdentifiers and has no assets of its own.
Collection folder(const std::string& id, std::vector<std::string> children) {
  Collection c;
  c.localIdentifier = id;
  c.isFolder = true;
  c.childIdentifiers = std::move(children);
  return c;
}

// Serves assets and collections alike, since both have a localIdentifier. The order is kept, so
// comparisons check the sorting as well as the content.
template <class T>
std::vector<std::string> ids(const std::shared_ptr<const FetchResult<T>>& result) {
  std::vector<std::string> out;
  for (const auto& item : result->objects()) out.push_back(item->localIdentifier);
  return out;
}

const FetchOptions kNewestFirst{MediaType::image, FetchOptions::Sort::creationDateDescending};

// Remembers every change it hears and the queue it heard it on.
class Observer : public PhotoLibraryChangeObserver {
 public:
  void photoLibraryDidChange(const PhotoLibraryChange& change) override {
    // The call comes on the library's queue, so the two lists are filled under a lock and stay in
    // step: entry i of one belongs to entry i of the other.
    std::lock_guard lock(mutex);
    // A copy, so that the test can ask it for details after the callback has returned.
    heard.push_back(std::make_shared<PhotoLibraryChange>(change));
    queues.push_back(platform::DispatchQueue::currentLabel());
  }
  std::mutex mutex;
  std::vector<std::shared_ptr<PhotoLibraryChange>> heard;
  std::vector<std::string> queues;
};

class PhotoLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dates are out of step with the order of adding: a 100, b 300, clip 250, c 200. Order of
    // adding, oldest first and newest first thus give three different lists, and a fetch that
    // ignored its sort would show.
    ASSERT_TRUE(
        library
            .performChanges([](PhotoLibraryChangeRequest& r) {
              r.addAsset(photo("a", 100));
              r.addAsset(photo("b", 300));
              r.addAsset(photo("clip", 250, MediaType::video));
              r.addAsset(photo("c", 200));
              r.addCollection(album("trip", {"c", "a", "clip"}));
              r.addCollection(album("inner", {"b"}));
              r.addCollection(folder("folder", {"inner"}));
              r.addCollection(album("smart", {"a", "b"}, CollectionType::smartAlbum, kCollectionSubtypeAlbumRegular));
              r.addCollection(album("synced", {"b"}, CollectionType::album, kCollectionSubtypeAlbumSyncedAlbum));
            })
            .ok());
  }

  // Applies the edits and runs the observers' queue dry.
  void change(const std::function<void(PhotoLibraryChangeRequest&)>& edits, bool incremental = true) {
    ASSERT_TRUE(library.performChanges(edits, incremental).ok());
    platform::runUntilIdle();
  }

  PhotoLibrary library;
};

TEST_F(PhotoLibraryTest, FetchesFilterSortAndKeepEachCollectionsOwnOrder) {
  EXPECT_EQ(ids(library.fetchAssetsWithOptions(kNewestFirst)), (std::vector<std::string>{"b", "c", "a"}));
  // Empty options neither filter nor sort: the video is included and the order is that of adding.
  EXPECT_EQ(ids(library.fetchAssetsWithOptions({})), (std::vector<std::string>{"a", "b", "clip", "c"}));
  // The options leave the media type unset, so it is the separate argument that keeps the video
  // out.
  EXPECT_EQ(ids(library.fetchAssetsWithMediaTypeOptions(MediaType::image,
                                                        {std::nullopt, FetchOptions::Sort::creationDateAscending})),
            (std::vector<std::string>{"a", "c", "b"}));

  // The album "trip" was the first collection added, so it comes first among the top-level ones.
  CollectionPtr trip = library.fetchTopLevelUserCollectionsWithOptions({})->firstObject();
  EXPECT_EQ(ids(library.fetchAssetsInAssetCollectionOptions(*trip, {MediaType::image, FetchOptions::Sort::none})),
            (std::vector<std::string>{"c", "a"}))
      << "the album's own order, without the video";
  // Sorting gives the same list as the album's own order here, because c (200) is newer than a
  // (100).
  EXPECT_EQ(ids(library.fetchAssetsInAssetCollectionOptions(*trip, kNewestFirst)),
            (std::vector<std::string>{"c", "a"}));
  // A folder or an unknown collection gives an empty result, not a null one, so callers can ask
  // for its count directly.
  EXPECT_EQ(library.fetchAssetsInAssetCollectionOptions(folder("folder", {}), {})->count(), 0u);
  EXPECT_EQ(library.fetchAssetsInAssetCollectionOptions(album("unknown", {}), {})->count(), 0u);

  EXPECT_EQ(ids(library.fetchTopLevelUserCollectionsWithOptions({})),
            (std::vector<std::string>{"trip", "folder", "synced"}))
      << "albums inside a folder are not top-level; smart albums are no user collections";
  EXPECT_EQ(ids(library.fetchAssetCollectionsWithTypeSubtypeOptions(CollectionType::smartAlbum,
                                                                    kCollectionSubtypeAlbumRegular, {})),
            (std::vector<std::string>{"smart"}));
  EXPECT_EQ(ids(library.fetchAssetCollectionsWithTypeSubtypeOptions(CollectionType::album,
                                                                    kCollectionSubtypeAlbumSyncedAlbum, {})),
            (std::vector<std::string>{"synced"}));
  // Any subtype takes in both kinds of album, but the type still has to match, so "smart" is
  // missing. Unlike in the top-level fetch, "inner" is listed although it lies in a folder.
  EXPECT_EQ(ids(library.fetchAssetCollectionsWithTypeSubtypeOptions(CollectionType::album, kCollectionSubtypeAny, {})),
            (std::vector<std::string>{"trip", "inner", "synced"}))
      << "folders are no asset collections";

  const std::vector<std::string> log = library.fetchLog();
  ASSERT_GE(log.size(), 3u);
  // Entries follow the order of the calls, so these are the first two fetches of this test.
  // Options that are unset leave no trace in the text, and a descending sort ends in a minus sign.
  EXPECT_EQ(log[0], "assets mediaType=1 sort=creationDate-");
  EXPECT_EQ(log[1], "assets");
}

TEST_F(PhotoLibraryTest, ChangeDetailsSayWhatHappenedToEachResult) {
  // Removed indexes count in the result before the change, inserted and changed ones in the result
  // after it. When b is redated it goes from 0 to 2, so the move is {0, 2} and the changed index
  // is 2.
  struct Case {
    const char* name;
    std::function<void(PhotoLibraryChangeRequest&)> edits;
    bool incremental;
    std::vector<std::string> after;
    std::vector<size_t> removed, inserted, changed;
    std::vector<std::pair<size_t, size_t>> moves;
  };
  Asset edited = photo("c", 200);
  // Identifier and date stay the same, so the photo keeps its place and only shows up as changed.
  edited.pixelWidth = 1200;
  Asset newer = photo("b", 50);  // its date moves it to the end
  const Case cases[] = {
      {"newest removed", [](auto& r) { r.removeAsset("b"); }, true, {"c", "a"}, {0}, {}, {}, {}},
      {"photo added", [](auto& r) { r.addAsset(photo("d", 400)); }, true, {"d", "b", "c", "a"}, {}, {0}, {}, {}},
      {"photo edited", [edited](auto& r) { r.updateAsset(edited); }, true, {"b", "c", "a"}, {}, {}, {1}, {}},
      {"redated photo moves", [newer](auto& r) { r.updateAsset(newer); }, true, {"c", "a", "b"}, {}, {}, {2}, {{0, 2}}},
      {"not incremental", [](auto& r) { r.removeAsset("a"); }, false, {"b", "c"}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own library, so the edits of one can't shift the indexes of the next.
    PhotoLibrary fresh;
    ASSERT_TRUE(fresh
                    .performChanges([](PhotoLibraryChangeRequest& r) {
                      r.addAsset(photo("a", 100));
                      r.addAsset(photo("b", 300));
                      r.addAsset(photo("c", 200));
                    })
                    .ok());
    // Fetched before the edits, because the details are worked out against this snapshot.
    AssetFetchResultPtr before = fresh.fetchAssetsWithOptions(kNewestFirst);
    auto observer = std::make_shared<Observer>();
    // Registered only after the photos are in place, so the single change expected below is the
    // one the case makes.
    fresh.registerChangeObserver(observer);
    ASSERT_TRUE(fresh.performChanges(c.edits, c.incremental).ok());
    platform::runUntilIdle();
    ASSERT_EQ(observer->heard.size(), 1u);
    auto details = observer->heard[0]->changeDetailsForFetchResult(before);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->fetchResultBeforeChanges, before);
    EXPECT_EQ(ids(details->fetchResultAfterChanges), c.after);
    // Without incremental changes the new result is still delivered, but the index lists stay
    // empty, so a reader has to reload everything.
    EXPECT_EQ(details->hasIncrementalChanges, c.incremental);
    EXPECT_EQ(details->removedIndexes, c.removed);
    EXPECT_EQ(details->insertedIndexes, c.inserted);
    EXPECT_EQ(details->changedIndexes, c.changed);
    EXPECT_EQ(details->moves, c.moves);
    EXPECT_EQ(ids(before), (std::vector<std::string>{"b", "c", "a"})) << "a fetched result stays as fetched";
  }
}

TEST_F(PhotoLibraryTest, AlbumEditsReachTheAlbumsResultsAndLeaveOthersAlone) {
  CollectionPtr trip = library.fetchTopLevelUserCollectionsWithOptions({})->firstObject();
  // The filter drops the video, so this snapshot holds c and a while the album holds c, a and
  // clip.
  AssetFetchResultPtr tripPhotos = library.fetchAssetsInAssetCollectionOptions(*trip, {MediaType::image, {}});
  CollectionFetchResultPtr topLevel = library.fetchTopLevelUserCollectionsWithOptions({});
  CollectionFetchResultPtr smart =
      library.fetchAssetCollectionsWithTypeSubtypeOptions(CollectionType::smartAlbum, kCollectionSubtypeAny, {});
  auto observer = std::make_shared<Observer>();
  library.registerChangeObserver(observer);

  change([](auto& r) {
    // Edits in a block apply one after the other. The move's indexes therefore count in the album
    // as this insert left it, with the video included.
    r.insertAssetIntoCollection("b", "trip", 0);
    r.moveAssetInCollection("trip", 2, 1);  // b, c, a, clip -> b, a, c, clip
  });
  // Two edits in one block are heard as one change.
  ASSERT_EQ(observer->heard.size(), 1u);
  const PhotoLibraryChange& heard = *observer->heard[0];
  auto photos = heard.changeDetailsForFetchResult(tripPhotos);
  ASSERT_TRUE(photos);
  // Compared with the earlier c, a: b is new at index 0, and a and c have swapped places, which
  // has to be reported as a move.
  EXPECT_EQ(ids(photos->fetchResultAfterChanges), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(photos->insertedIndexes, (std::vector<size_t>{0}));
  EXPECT_TRUE(photos->hasMoves());
  auto albums = heard.changeDetailsForFetchResult(topLevel);
  ASSERT_TRUE(albums) << "the album itself changed";
  EXPECT_EQ(albums->changedIndexes, (std::vector<size_t>{0}));
  // Details are null when a change does not touch a result, which lets an observer skip it.
  EXPECT_FALSE(heard.changeDetailsForFetchResult(smart)) << "nothing happened to the smart albums";

  // A deleted photo leaves its albums too.
  change([](auto& r) { r.removeAsset("a"); });
  ASSERT_EQ(observer->heard.size(), 2u);
  // The snapshot from before the first change still serves here, since that change left the smart
  // albums as they were.
  auto smartDetails = observer->heard[1]->changeDetailsForFetchResult(smart);
  ASSERT_TRUE(smartDetails);
  EXPECT_EQ(smartDetails->fetchResultAfterChanges->firstObject()->assetIdentifiers, (std::vector<std::string>{"b"}));
}

TEST_F(PhotoLibraryTest, ObserversHearOnTheLibrarysQueueOnlyWhileRegistered) {
  auto first = std::make_shared<Observer>();
  auto second = std::make_shared<Observer>();
  library.registerChangeObserver(first);
  // Registering the same observer again has no effect, so three calls make two observers.
  library.registerChangeObserver(first);
  library.registerChangeObserver(second);
  EXPECT_EQ(library.changeObserverCount(), 2u);

  change([](auto& r) { r.addAsset(photo("d", 500)); });
  ASSERT_EQ(first->heard.size(), 1u) << "one registration, one call";
  EXPECT_EQ(first->queues[0], "media.library.changes");

  library.unregisterChangeObserver(second.get());
  // The first observer still hears this change while the second stays at one, so unregistering
  // affects just the observer named.
  change([](auto& r) { r.removeAsset("d"); });
  EXPECT_EQ(first->heard.size(), 2u);
  EXPECT_EQ(second->heard.size(), 1u);

  // Observers are held weakly.
  first.reset();
  // The second was unregistered and the first has just been destroyed, so nobody is left to count.
  // The change that follows has to succeed all the same.
  EXPECT_EQ(library.changeObserverCount(), 0u);
  change([](auto& r) { r.addAsset(photo("e", 600)); });
}

TEST_F(PhotoLibraryTest, ARefusedChangeAltersNothingAndTellsNoOne) {
  auto observer = std::make_shared<Observer>();
  library.registerChangeObserver(observer);
  AssetFetchResultPtr before = library.fetchAssetsWithOptions({});
  struct Case {
    const char* name;
    std::function<void(PhotoLibraryChangeRequest&)> edits;
    const char* reason;
  };
  // The indexes rely on "trip" holding three assets: inserting at 9 is out of range, and a move
  // may go to 2 at most, so 3 is refused. The first case puts a valid edit before the bad one, to
  // show that a block is applied as a whole or not at all.
  const Case cases[] = {
      {"second asset",
       [](auto& r) {
         r.addAsset(photo("x", 1));
         r.addAsset(photo("a", 1));
       },
       "a second asset \"a\""},
      {"unknown asset", [](auto& r) { r.removeAsset("zz"); }, "no asset \"zz\""},
      {"unknown album", [](auto& r) { r.insertAssetIntoCollection("a", "zz", 0); }, "no collection \"zz\""},
      {"index past the end", [](auto& r) { r.insertAssetIntoCollection("b", "trip", 9); }, "out of range"},
      {"move past the end", [](auto& r) { r.moveAssetInCollection("trip", 0, 3); }, "a move from 0 to 3"},
      {"album of unknown photos", [](auto& r) { r.addCollection(album("new", {"zz"})); }, "no asset \"zz\""},
      {"folder edited as an album", [](auto& r) { r.moveAssetInCollection("folder", 0, 0); }, "is a folder"},
  };
  // All cases share one library. That works because a refused block leaves it unchanged, so the
  // next case meets the same state.
  for (const Case& c : cases) {
    base::Status status = library.performChanges(c.edits);
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_NE(status.error().message.find(c.reason), std::string::npos) << c.name << ": " << status.error().message;
  }
  // Lets any queued notification arrive first; otherwise the observer's empty list would prove
  // nothing.
  platform::runUntilIdle();
  EXPECT_TRUE(observer->heard.empty());
  EXPECT_EQ(ids(library.fetchAssetsWithOptions({})), ids(before));
  EXPECT_EQ(library.assetWithIdentifier("x"), nullptr) << "the valid first edit was not kept either";
}

}  // namespace

namespace {

// Saving a picture writes an image file, so these tests run with a temporary home. The fixture
// owns the observer because the library holds it only weakly.
class SavedPhotosTest : public tarlin::test::TempHome {
 protected:
  PhotoLibrary library;
  std::shared_ptr<Observer> observer = std::make_shared<Observer>();
};

TEST_F(SavedPhotosTest, APictureSavedGoesLastIntoTheCameraRollAsAJpeg) {
  library.registerChangeObserver(observer);
  // Has to come before the saves: in any other status they are refused.
  library.setAuthorizationStatus(AuthorizationStatus::authorized);
  platform::graphics::Image turned = platform::graphics::Image::blank(64, 48).value();
  turned.fill({200, 40, 40, 255});
  // The orientation is kept beside the pixels and does not swap the sides, so the asset's width is
  // still expected to be 64.
  turned.setOrientation(platform::graphics::Image::Orientation::right);
  library.saveImageToSavedPhotosAlbum(turned);
  library.saveImageToSavedPhotosAlbum(platform::graphics::Image::blank(10, 20).value());
  platform::runUntilIdle();

  const auto rolls = library.fetchAssetCollectionsWithTypeSubtypeOptions(CollectionType::smartAlbum,
                                                                         kCollectionSubtypeSmartAlbumUserLibrary, {});
  ASSERT_EQ(rolls->count(), 1u);
  // New pictures go to the end of the camera roll, and their identifiers are numbered in the order
  // of saving.
  EXPECT_EQ(ids(library.fetchAssetsInAssetCollectionOptions(*rolls->objectAtIndex(0), {})),
            (std::vector<std::string>{"saved-1", "saved-2"}));
  const AssetPtr first = library.assetWithIdentifier("saved-1");
  EXPECT_EQ(first->pixelWidth, 64);
  // Reads the file back, to show that the orientation was written with the picture and is not just
  // remembered by the library.
  base::Result<platform::graphics::Image> written = platform::graphics::Image::readFile(first->imageFile);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written->orientation(), platform::graphics::Image::Orientation::right);
  // Each save is a change of its own, so two saves are heard twice.
  EXPECT_EQ(observer->heard.size(), 2u);

  const auto saved = library.savedImages();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].orientation, platform::graphics::Image::Orientation::right);
  EXPECT_EQ(saved[1].pixelHeight, 20);
  EXPECT_FALSE(saved[0].refused);
}

TEST_F(SavedPhotosTest, WithoutAuthorisationNothingIsSavedAndTheRefusalIsRecorded) {
  // One attempt for each status other than authorized. Each leaves a record that is marked as
  // refused and has no asset identifier, but still gives the size of the picture.
  for (AuthorizationStatus status :
       {AuthorizationStatus::notDetermined, AuthorizationStatus::denied, AuthorizationStatus::restricted}) {
    library.setAuthorizationStatus(status);
    library.saveImageToSavedPhotosAlbum(platform::graphics::Image::blank(8, 8).value());
  }
  EXPECT_EQ(library.fetchAssetsWithOptions({})->count(), 0u);
  const auto saved = library.savedImages();
  ASSERT_EQ(saved.size(), 3u);
  for (const auto& s : saved) {
    EXPECT_TRUE(s.refused);
    EXPECT_TRUE(s.assetId.empty());
    EXPECT_EQ(s.pixelWidth, 8);
  }
}

}  // namespace
