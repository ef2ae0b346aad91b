#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Error.h"
#include "platform/graphics/Geometry.h"
#include "platform/media/Asset.h"

namespace platform {
class DispatchQueue;
}
namespace platform::graphics {
class Image;
}

namespace platform::media {

enum class ImageContentMode { aspectFit = 0, aspectFill = 1 };
enum class ImageRequestDeliveryMode { opportunistic = 0, highQualityFormat = 1, fastFormat = 2 };

using ImageRequestID = int32_t;
inline constexpr ImageRequestID kInvalidImageRequestID = 0;
// As a target size: the photo's own pixel size.
inline constexpr graphics::Size kImageManagerMaximumSize{-1, -1};

struct ImageRequestOptions {
  ImageRequestDeliveryMode deliveryMode = ImageRequestDeliveryMode::opportunistic;
  // Whether a photo kept in the cloud may be downloaded.
  bool networkAccessAllowed = false;
  // A download's progress from 0 to 1, or -1 with the error when it failed
  // or was cancelled; on the manager's download queue. Setting `stop` cancels.
  std::function<void(double progress, const std::optional<base::Error>& error, bool& stop)> progressHandler;
};

struct ImageResultInfo {
  ImageRequestID requestId = kInvalidImageRequestID;
  bool degraded = false;  // a quick preview; a better image follows
  bool cancelled = false;
  bool inCloud = false;  // the full image is in the cloud and was not downloaded
  std::optional<base::Error> error;
};

// Fetches images of the library's photos, sized to the request. Requests
// are made on the main thread and answered on the main queue, on the clock:
// - a photo on the phone: a preview (degraded, a quarter of the size) after
//   kPreviewDelay, then the image after kFinalDelay; as one image when the
//   asset is scripted so (Asset::singleDelivery) or the request asks for high
//   quality; only the preview for the fast format;
// - a photo in the cloud with network access: kDownloadSteps progress
//   reports kDownloadStepInterval apart, then one image an interval later;
//   a scripted failure (Asset::downloadFailsAfterSteps) reports -1 with an
//   error after that many reports and answers with no image and the error;
// - a photo in the cloud without network access: the preview alone, marked
//   in the cloud;
// - a cancelled request: nothing more, except a running download, which
//   reports -1 with a cancellation error and answers with no image, cancelled.
// The image is the asset's fixture file drawn at the delivered size: the
// photo's pixel size fitted into (aspect fit) or around (aspect fill) the
// target, never larger than the photo. An unreadable fixture answers with no
// image and the error (and a console line). Every request is recorded.
class ImageManager {
 public:
  static constexpr double kPreviewDelay = 0.05;
  static constexpr double kFinalDelay = 0.2;
  static constexpr double kDownloadStepInterval = 0.1;
  static constexpr int kDownloadSteps = 4;
  static constexpr long kErrorDownloadFailed = 2;
  static constexpr long kErrorCancelled = 3;
  static constexpr long kErrorNoImage = 4;

  using ResultHandler = std::function<void(std::shared_ptr<const graphics::Image> image, const ImageResultInfo& info)>;

  // One request as the application made it.
  struct Request {
    ImageRequestID id = kInvalidImageRequestID;
    std::string assetId;
    graphics::Size targetSize;
    ImageContentMode contentMode = ImageContentMode::aspectFit;
    ImageRequestDeliveryMode deliveryMode = ImageRequestDeliveryMode::opportunistic;
    bool networkAccessAllowed = false;
    bool cancelled = false;
    bool finished = false;  // its last answer was given
  };

  // The manager shared by the application; forgotten between tests.
  static ImageManager& defaultManager();
  ImageManager();
  virtual ~ImageManager();
  ImageManager(const ImageManager&) = delete;
  ImageManager& operator=(const ImageManager&) = delete;

  ImageRequestID requestImageForAsset(const Asset& asset, const graphics::Size& targetSize,
                                      ImageContentMode contentMode, const ImageRequestOptions& options,
                                      ResultHandler resultHandler);
  // Unknown or finished requests are ignored.
  void cancelImageRequest(ImageRequestID id);

  std::vector<Request> requests() const;
  // Requests that have not given their last answer.
  std::vector<ImageRequestID> activeRequests() const;

  // The pixel size an image is delivered at.
  static graphics::Size deliveredSize(const Asset& asset, const graphics::Size& targetSize, ImageContentMode mode);

  void reset();

  struct Core;  // the requests and their queue (ImageManager.cpp)

 private:
  std::shared_ptr<Core> core_;
};

// An image manager that also prepares images ahead of use. Preparing does
// not change what a request answers here; the calls are recorded, and the
// set of photos being prepared is kept per size and mode.
class CachingImageManager : public ImageManager {
 public:
  struct CachingCall {
    enum class Kind { start, stop, stopAll };
    Kind kind = Kind::start;
    std::vector<std::string> assetIds;
    graphics::Size targetSize;
    ImageContentMode contentMode = ImageContentMode::aspectFit;
  };

  void startCachingImagesForAssets(const std::vector<AssetPtr>& assets, const graphics::Size& targetSize,
                                   ImageContentMode contentMode, const ImageRequestOptions& options);
  void stopCachingImagesForAssets(const std::vector<AssetPtr>& assets, const graphics::Size& targetSize,
                                  ImageContentMode contentMode, const ImageRequestOptions& options);
  void stopCachingImagesForAllAssets();

  std::vector<CachingCall> cachingCalls() const;
  // The photos being prepared, at any size.
  std::set<std::string> cachedAssetIds() const;

 private:
  mutable std::mutex mutex_;  // guards calls_ and cached_
  std::vector<CachingCall> calls_;
  std::map<std::string, std::set<std::string>> cached_;  // by size and mode, the photos
};

}  // namespace platform::media
