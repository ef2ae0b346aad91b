#pragma once

#include <memory>
#include <string>

#include "platform/media/Asset.h"
#include "platform/media/ImageManager.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressView.h"

namespace platform::graphics {
class Image;
}

class KVChosePhotoCollectionViewCell;

// Told when the cell has the chosen photo in full. Optional.
class KVChosePhotoCollectionViewCellDelegate {
 public:
  virtual ~KVChosePhotoCollectionViewCellDelegate() = default;
  virtual void getPhotoFromICloudFinished(std::shared_ptr<const platform::graphics::Image> /*image*/) {}
};

// One photo of the grid: its thumbnail and, while the chosen photo is
// fetched, a progress bar. Its reuse identifier is its class name.
//
// Fetching (updateImgFromICloud) asks the default image manager for the
// photo at five times the image view's size in pixels, aspect fit, from the
// cloud if need be. A progress of 1 or more, or below 0 (a failed or
// cancelled download), marks the fetch finished; an image delivered once it
// is finished goes to the delegate. So a downloaded photo is passed on with
// the image after the last progress report, and a photo on the phone with
// its second image (the first is the quick preview). Main thread only.
class KVChosePhotoCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  UI_VIEW_CLASS(KVChosePhotoCollectionViewCell, platform::ui::CollectionViewCell)
  static constexpr const char* kReuseIdentifier = "KVChosePhotoCollectionViewCell";
  static constexpr double kFetchSizeFactor = 5;

  KVChosePhotoCollectionViewCell();

  std::shared_ptr<platform::ui::ImageView> imgView;
  std::shared_ptr<platform::ui::ProgressView> progressView;
  platform::media::AssetPtr asset;
  std::weak_ptr<KVChosePhotoCollectionViewCellDelegate> delegate;
  bool finished = false;
  platform::media::ImageRequestID requestIndex = platform::media::kInvalidImageRequestID;
  // The photo whose thumbnail the cell waits for (the grid sets it).
  std::string representedAssetIdentifier;

  void updateImgFromICloud();
  // Hides and empties the progress bar and cancels the fetch.
  void cancelImageRequest();

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  void imageDelivered(std::shared_ptr<const platform::graphics::Image> image);
};
