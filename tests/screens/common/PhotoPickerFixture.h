/*
 * Builds photo assets and albums as plain values for tests to hand to the library in a change
 * request. Nothing here touches the library itself: an album names its assets by identifier, so
 * those assets have to be added separately. Pixel sizes follow from the photo's file name.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/media/PhotoLibrary.h"

namespace tarlin::test {

// Library contents for the picker's tests, drawn from the fixture photos in
// resources/photos.
inline std::string fixturePhoto(const std::string& name) {
  return platform::Files::bundleResourceDirectory() + "/photos/" + name + ".jpg";
}

// A photo created `created` seconds into 2026, of the fixture's size.
inline platform::media::Asset fixtureAsset(const std::string& id, double created, const std::string& file = "landscape",
                                           bool inCloud = false) {
  platform::media::Asset asset;
  asset.localIdentifier = id;
  asset.creationDate = base::Date{1767225600 + created};
  // "landscape" and "turned" give 640 x 480 and "portrait" 480 x 640; another name, such as
  // "square", gives 480 x 480.
  asset.pixelWidth = file == "landscape" || file == "turned" ? 640 : 480;
  asset.pixelHeight = file == "portrait" ? 640 : 480;
  asset.inCloudOnly = inCloud;
  asset.imageFile = fixturePhoto(file);
  return asset;
}

inline platform::media::Collection fixtureAlbum(
    const std::string& id, const std::string& title, std::vector<std::string> assets,
    platform::media::CollectionType type = platform::media::CollectionType::album,
    int subtype = platform::media::kCollectionSubtypeAlbumRegular) {
  platform::media::Collection album;
  album.localIdentifier = id;
  album.localizedTitle = title;
  album.type = type;
  album.subtype = subtype;
  album.assetIdentifiers = std::move(assets);
  return album;
}

}  // namespace tarlin::test
