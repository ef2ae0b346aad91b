/*
 * Answers image requests for library assets with pictures drawn from their files, and records
 * requests and caching calls. requestImageForAsset stores a pending request and queues timed work:
 * previews and final pictures on the main queue, the steps of cloud downloads on a download queue
 * that hands the result to the main queue. Queued work holds the shared Core weakly and checks
 * under its mutex whether the request may still answer. Handlers run outside that mutex, so they
 * may call the manager again. The caching part draws nothing and only tracks identifiers by size
 * and mode.
 */
#include "platform/media/ImageManager.h"

#include <algorithm>
#include <cmath>

#include "base/SharedInstance.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/media/PhotoLibrary.h"

namespace platform::media {

namespace {

constexpr const char* kDownloadQueueLabel = "media.image.download";

base::Error mediaError(long code, std::string message) {
  return {PhotoLibrary::kErrorDomain, code, std::move(message)};
}

// The size is written with six decimals, as in "100.000000x100.000000/" plus the mode's number, so
// a stop finds what a start cached only if size and mode agree.
std::string sizeKey(const graphics::Size& size, ImageContentMode mode) {
  return std::to_string(size.width) + "x" + std::to_string(size.height) + "/" + std::to_string(static_cast<int>(mode));
}

}  // namespace

struct ImageManager::Core {
  struct Pending {
    Request record;
    Asset asset;
    ImageRequestOptions options;
    ResultHandler handler;
    // Settles who ends a download: the failing or last step, a stop or a cancel clears it under
    // the mutex, and steps that run later see it cleared and return.
    bool downloading = false;
  };

  std::mutex mutex;  // guards the members below
  ImageRequestID nextId = 1;
  std::vector<Request> records;
  std::map<ImageRequestID, std::shared_ptr<Pending>> pending;
  const std::shared_ptr<DispatchQueue> downloads = DispatchQueue::create(kDownloadQueueLabel);

  // Whether the request may still answer; marks it finished when `last`.
  bool live(const std::shared_ptr<Pending>& request, bool last) {
    std::lock_guard lock(mutex);
    if (request->record.cancelled || request->record.finished) return false;
    if (last) finish(request, false);
    return true;
  }
  // Ends the request and copies its state over its entry in the history, which outlives the
  // pending one. An earlier cancellation is kept even when the caller passes false.
  void finish(const std::shared_ptr<Pending>& request, bool cancelled) {  // under the mutex
    request->record.finished = true;
    request->record.cancelled = request->record.cancelled || cancelled;
    request->downloading = false;
    pending.erase(request->record.id);
    for (Request& r : records) {
      if (r.id == request->record.id) r = request->record;
    }
  }
  // Leaves the request pending and unfinished: a cancelled download still owes its answer, and
  // answerWithout finishes it when that is given.
  void cancelRecord(const std::shared_ptr<Pending>& request) {  // under the mutex
    request->record.cancelled = true;
    for (Request& r : records) {
      if (r.id == request->record.id) r.cancelled = true;
    }
  }
};

using Core = ImageManager::Core;

ImageManager& ImageManager::defaultManager() {
  static ImageManager* manager = base::withResetHook(new ImageManager, [] { defaultManager().reset(); });
  return *manager;
}

ImageManager::ImageManager() : core_(std::make_shared<Core>()) {}

ImageManager::~ImageManager() = default;

// Fits the photo to the target without cropping or enlarging. For 4000 by 3000 pixels and a target
// of 200 by 200 the factors are 0.05 across and 0.067 down: fitting takes the smaller and gives
// 200 by 150, filling takes the larger and gives 267 by 200, wider than the target.
graphics::Size ImageManager::deliveredSize(const Asset& asset, const graphics::Size& targetSize,
                                           ImageContentMode mode) {
  const double w = std::max(1, asset.pixelWidth);
  const double h = std::max(1, asset.pixelHeight);
  // The negated test lets NaN, like zero and negative sizes, mean the full size.
  if (!(targetSize.width > 0) || !(targetSize.height > 0)) return {w, h};
  const double across = targetSize.width / w;
  const double down = targetSize.height / h;
  const double scale =
      std::min(1.0, mode == ImageContentMode::aspectFill ? std::max(across, down) : std::min(across, down));
  return {std::max(1.0, std::round(w * scale)), std::max(1.0, std::round(h * scale))};
}

namespace {

// The asset's fixture drawn at the delivered size (a quarter for a preview).
base::Result<std::shared_ptr<const graphics::Image>> draw(const Asset& asset, const graphics::Size& targetSize,
                                                          ImageContentMode mode, bool preview) {
  base::Result<graphics::Image> fixture = graphics::Image::readFile(asset.imageFile);
  if (!fixture.ok()) return fixture.error();
  graphics::Size size = ImageManager::deliveredSize(asset, targetSize, mode);
  if (preview) size = {std::max(1.0, std::round(size.width / 4)), std::max(1.0, std::round(size.height / 4))};
  base::Result<graphics::Image> drawn =
      fixture->drawnInto(static_cast<int>(size.width), static_cast<int>(size.height), 1);
  if (!drawn.ok()) return drawn.error();
  drawn.value().setOrientation(fixture.value().orientation());
  return std::make_shared<const graphics::Image>(std::move(drawn).value());
}

// Runs on the main queue: draws and answers, unless the request ended.
void deliver(const std::weak_ptr<Core>& weakCore, const std::shared_ptr<Core::Pending>& request, bool preview,
             bool last, bool inCloud) {
  std::shared_ptr<Core> core = weakCore.lock();
  // For the last answer this check also finishes the request, before the handler runs, so a cancel
  // from inside the handler finds nothing to do.
  if (!core || !core->live(request, last)) return;
  ImageResultInfo info;
  info.requestId = request->record.id;
  info.degraded = preview;
  info.inCloud = inCloud;
  base::Result<std::shared_ptr<const graphics::Image>> image =
      draw(request->asset, request->record.targetSize, request->record.contentMode, preview);
  if (!image.ok()) {
    Console::write("ImageManager: no image for " + request->asset.localIdentifier + ": " + image.error().message);
    info.error = mediaError(ImageManager::kErrorNoImage, image.error().message);
    info.degraded = false;
    if (!last) (void)core->live(request, true);  // an unreadable photo answers once
    if (request->handler) request->handler(nullptr, info);
    return;
  }
  if (request->handler) request->handler(image.value(), info);
}

// Runs on the main queue: answers a failed or cancelled download.
void answerWithout(const std::weak_ptr<Core>& weakCore, const std::shared_ptr<Core::Pending>& request,
                   const base::Error& error, bool cancelled) {
  std::shared_ptr<Core> core = weakCore.lock();
  if (!core) return;
  {
    std::lock_guard lock(core->mutex);
    // Tests finished and not cancelled: a stopped or cancelled download is already marked
    // cancelled and would be turned away by live(), yet its handler is still owed an answer.
    if (request->record.finished) return;
    core->finish(request, cancelled);
  }
  ImageResultInfo info;
  info.requestId = request->record.id;
  info.cancelled = cancelled;
  info.inCloud = true;
  info.error = error;
  if (request->handler) request->handler(nullptr, info);
}

// Runs on the download queue: tells the progress handler, then the result
// handler on the main queue.
void endDownload(const std::weak_ptr<Core>& weakCore, const std::shared_ptr<Core::Pending>& request,
                 const base::Error& error, bool cancelled) {
  bool stop = false;
  if (request->options.progressHandler) request->options.progressHandler(-1, error, stop);
  mainQueue().async([weakCore, request, error, cancelled] { answerWithout(weakCore, request, error, cancelled); });
}

void reportProgress(const std::weak_ptr<Core>& weakCore, const std::shared_ptr<Core::Pending>& request, int step) {
  std::shared_ptr<Core> core = weakCore.lock();
  if (!core) return;
  const Asset& asset = request->asset;
  // With downloadFailsAfterSteps at 2, steps 1 and 2 report progress and step 3 fails; 0 fails the
  // first step. A negative value, or one not below kDownloadSteps, lets the download complete.
  const bool fails = asset.downloadFailsAfterSteps >= 0 && step == asset.downloadFailsAfterSteps + 1;
  {
    // A download that failed, was stopped or cancelled reports nothing more.
    std::lock_guard lock(core->mutex);
    if (!request->downloading) return;
    // Once the last step has cleared this, a cancel is no longer handled as that of a download: it
    // finishes the request at once and the queued picture is dropped unanswered.
    if (fails || step == ImageManager::kDownloadSteps) request->downloading = false;
  }
  if (fails) {
    endDownload(weakCore, request,
                mediaError(ImageManager::kErrorDownloadFailed, "the download of " + asset.localIdentifier + " failed"),
                false);
    return;
  }
  bool stop = false;
  if (request->options.progressHandler) {
    request->options.progressHandler(static_cast<double>(step) / ImageManager::kDownloadSteps, std::nullopt, stop);
  }
  if (stop) {
    {
      std::lock_guard lock(core->mutex);
      core->cancelRecord(request);
      request->downloading = false;
    }
    endDownload(weakCore, request, mediaError(ImageManager::kErrorCancelled, "the download was stopped"), true);
    return;
  }
  if (step == ImageManager::kDownloadSteps) {
    mainQueue().after(ImageManager::kDownloadStepInterval,
                      [weakCore, request] { deliver(weakCore, request, false, true, false); });
  }
}

}  // namespace

ImageRequestID ImageManager::requestImageForAsset(const Asset& asset, const graphics::Size& targetSize,
                                                  ImageContentMode contentMode, const ImageRequestOptions& options,
                                                  ResultHandler resultHandler) {
  auto request = std::make_shared<Core::Pending>();
  request->asset = asset;
  request->options = options;
  request->handler = std::move(resultHandler);
  Request& record = request->record;
  record.assetId = asset.localIdentifier;
  record.targetSize = targetSize;
  record.contentMode = contentMode;
  record.deliveryMode = options.deliveryMode;
  record.networkAccessAllowed = options.networkAccessAllowed;
  const bool download = asset.inCloudOnly && options.networkAccessAllowed;
  // Set before the request enters pending, where another thread could find and cancel it.
  request->downloading = download;
  {
    std::lock_guard lock(core_->mutex);
    record.id = core_->nextId++;
    core_->records.push_back(record);
    core_->pending.emplace(record.id, request);
  }
  // The queued blocks share the request but not the Core: once the manager is gone they find no
  // Core and do nothing.
  std::weak_ptr<Core> weak = core_;
  if (download) {
    // All steps are queued now, step 3 at three intervals; nothing needs removing when the
    // download ends early, as the remaining steps return at the downloading test.
    for (int step = 1; step <= kDownloadSteps; ++step) {
      core_->downloads->after(step * kDownloadStepInterval,
                              [weak, request, step] { reportProgress(weak, request, step); });
    }
  } else if (asset.inCloudOnly || options.deliveryMode == ImageRequestDeliveryMode::fastFormat) {
    // The preview is the only answer here and ends the request. For a cloud photo without network
    // access, inCloud tells the handler why nothing better comes.
    const bool inCloud = asset.inCloudOnly;
    mainQueue().after(kPreviewDelay, [weak, request, inCloud] { deliver(weak, request, true, true, inCloud); });
  } else if (asset.singleDelivery || options.deliveryMode == ImageRequestDeliveryMode::highQualityFormat) {
    mainQueue().after(kFinalDelay, [weak, request] { deliver(weak, request, false, true, false); });
  } else {
    // The preview is not the last answer, so the request stays pending and a cancel between the
    // two still stops the final picture.
    mainQueue().after(kPreviewDelay, [weak, request] { deliver(weak, request, true, false, false); });
    mainQueue().after(kFinalDelay, [weak, request] { deliver(weak, request, false, true, false); });
  }
  return record.id;
}

// A request that is not downloading ends here silently, its handler not called. A downloading one
// is answered with the cancelled error and stays listed by activeRequests until then. An id that
// is unknown, finished or already cancelled is ignored.
void ImageManager::cancelImageRequest(ImageRequestID id) {
  std::shared_ptr<Core::Pending> request;
  bool downloading = false;
  {
    std::lock_guard lock(core_->mutex);
    auto found = core_->pending.find(id);
    if (found == core_->pending.end() || found->second->record.cancelled) return;
    request = found->second;
    core_->cancelRecord(request);
    downloading = request->downloading;
    request->downloading = false;
    if (!downloading) core_->finish(request, true);
  }
  if (!downloading) return;
  std::weak_ptr<Core> weak = core_;
  // Sent through the download queue so the closing -1 comes from the same queue as the progress
  // before it; the result then follows on the main queue.
  core_->downloads->async(
      [weak, request] { endDownload(weak, request, mediaError(kErrorCancelled, "the download was cancelled"), true); });
}

std::vector<ImageManager::Request> ImageManager::requests() const {
  std::lock_guard lock(core_->mutex);
  return core_->records;
}

std::vector<ImageRequestID> ImageManager::activeRequests() const {
  std::lock_guard lock(core_->mutex);
  std::vector<ImageRequestID> ids;
  for (const auto& [id, request] : core_->pending) ids.push_back(id);
  return ids;
}

// Drops the requests without a result: queued blocks keep their own pointers to them, so they are
// marked ended for those blocks to see. nextId goes on counting, so an id from before the reset
// cannot name a later request.
void ImageManager::reset() {
  std::lock_guard lock(core_->mutex);
  for (auto& [id, request] : core_->pending) request->record.cancelled = request->record.finished = true;
  core_->pending.clear();
  core_->records.clear();
}

// Caching ---------------------------------------------------------------------

void CachingImageManager::startCachingImagesForAssets(const std::vector<AssetPtr>& assets,
                                                      const graphics::Size& targetSize, ImageContentMode contentMode,
                                                      const ImageRequestOptions& /*options*/) {
  CachingCall call{CachingCall::Kind::start, {}, targetSize, contentMode};
  std::lock_guard lock(mutex_);
  std::set<std::string>& cached = cached_[sizeKey(targetSize, contentMode)];
  for (const AssetPtr& asset : assets) {
    // Null assets are skipped. One listed twice appears twice in the recorded call but once in the
    // cached set.
    if (!asset) continue;
    call.assetIds.push_back(asset->localIdentifier);
    cached.insert(asset->localIdentifier);
  }
  calls_.push_back(std::move(call));
}

void CachingImageManager::stopCachingImagesForAssets(const std::vector<AssetPtr>& assets,
                                                     const graphics::Size& targetSize, ImageContentMode contentMode,
                                                     const ImageRequestOptions& /*options*/) {
  CachingCall call{CachingCall::Kind::stop, {}, targetSize, contentMode};
  std::lock_guard lock(mutex_);
  std::set<std::string>& cached = cached_[sizeKey(targetSize, contentMode)];
  for (const AssetPtr& asset : assets) {
    if (!asset) continue;
    call.assetIds.push_back(asset->localIdentifier);
    cached.erase(asset->localIdentifier);
  }
  calls_.push_back(std::move(call));
}

void CachingImageManager::stopCachingImagesForAllAssets() {
  std::lock_guard lock(mutex_);
  calls_.push_back({CachingCall::Kind::stopAll, {}, {}, ImageContentMode::aspectFit});
  cached_.clear();
}

std::vector<CachingImageManager::CachingCall> CachingImageManager::cachingCalls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::set<std::string> CachingImageManager::cachedAssetIds() const {
  std::lock_guard lock(mutex_);
  // An asset cached at two sizes is listed once, and stays listed until it is stopped at both.
  std::set<std::string> all;
  for (const auto& [key, ids] : cached_) all.insert(ids.begin(), ids.end());
  return all;
}

}  // namespace platform::media
