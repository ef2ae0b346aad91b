#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Date.h"

namespace platform::media {

enum class MediaType { unknown = 0, image = 1, video = 2, audio = 3 };

// Whether the application may read the photo library. Set by the test;
// nothing asks the user here.
enum class AuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

enum class CollectionType { album = 1, smartAlbum = 2, moment = 3 };

// Collection subtypes the application names, numbered as the platform does.
inline constexpr int kCollectionSubtypeAlbumRegular = 2;
inline constexpr int kCollectionSubtypeAlbumSyncedAlbum = 5;
inline constexpr int kCollectionSubtypeSmartAlbumUserLibrary = 209;
// Matches every subtype in a fetch.
inline constexpr int kCollectionSubtypeAny = 0x7fffffff;

// One photo or video of the library: a value; a change replaces it with a
// new value of the same identifier.
struct Asset {
  std::string localIdentifier;
  MediaType mediaType = MediaType::image;
  base::Date creationDate;
  int pixelWidth = 0;
  int pixelHeight = 0;
  // Only a preview is on the phone; the full image must be downloaded.
  bool inCloudOnly = false;
  // The PNG or JPEG file the image manager draws this photo from.
  std::string imageFile;
  // How the image manager delivers it, as the test scripts it: a phone
  // photo as one image without a preview first; a cloud download that fails
  // after this many progress reports (negative: it completes).
  bool singleDelivery = false;
  int downloadFailsAfterSteps = -1;

  bool operator==(const Asset&) const = default;
};

// An album (assetIdentifiers in its own order) or a folder of collections
// (isFolder, childIdentifiers). Folders and the albums they hold are user
// collections; only those in no folder are top-level.
struct Collection {
  std::string localIdentifier;
  std::string localizedTitle;
  CollectionType type = CollectionType::album;
  int subtype = kCollectionSubtypeAlbumRegular;
  bool isFolder = false;
  std::vector<std::string> assetIdentifiers;
  std::vector<std::string> childIdentifiers;

  bool operator==(const Collection&) const = default;
};

using AssetPtr = std::shared_ptr<const Asset>;
using CollectionPtr = std::shared_ptr<const Collection>;

}  // namespace platform::media
