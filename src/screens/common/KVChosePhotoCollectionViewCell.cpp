/*
 * Fetches the chosen photo in full for one grid cell and works out which delivered image is the
 * final one. updateImgFromICloud clears the finished flag and starts a request; progress reports
 * and delivered images can both set the flag, and imageDelivered hands on only what arrives once
 * it is set. The flag, the bar and requestIndex hold the state of one request at a time.
 */
#include "screens/common/KVChosePhotoCollectionViewCell.h"

#include <algorithm>

#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"

namespace {

using platform::ui::Color;
using platform::ui::Rect;

constexpr double kProgressHeight = 4;
constexpr double kProgressMargin = 6;

}  // namespace

KVChosePhotoCollectionViewCell::KVChosePhotoCollectionViewCell() : CollectionViewCell(kReuseIdentifier) {}

void KVChosePhotoCollectionViewCell::build() {
  CollectionViewCell::build();
  imgView = platform::ui::ImageView::create();
  imgView->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  imgView->setClipsToBounds(true);
  imgView->setBackgroundColor(Color::fromWhite(0.2));
  progressView = platform::ui::ProgressView::create();
  progressView->progressTintColor = Color::white();
  progressView->trackTintColor = Color::fromWhite(0, 0.4);
  progressView->setHidden(true);
  contentView()->addSubview(imgView);
  contentView()->addSubview(progressView);
}

void KVChosePhotoCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const Rect bounds = contentView()->bounds();
  imgView->setFrame(bounds);
  // In a cell 90 points square the bar lies at x 6, y 80 and is 78 wide; the max keeps the width
  // from going negative in a cell narrower than 12.
  progressView->setFrame(Rect::make(kProgressMargin, bounds.size.height - kProgressMargin - kProgressHeight,
                                    std::max(0.0, bounds.size.width - 2 * kProgressMargin), kProgressHeight));
}

void KVChosePhotoCollectionViewCell::updateImgFromICloud() {
  if (!asset) return;
  finished = false;
  progressView->setHidden(false);
  // Points to pixels, then enlarged: an image view 90 points wide on a 3x screen asks for 90 * 15
  // = 1350 pixels.
  const double factor = kFetchSizeFactor * platform::ui::Screen::main().scale();
  const platform::ui::Size shown = imgView->bounds().size;
  platform::media::ImageRequestOptions options;
  options.networkAccessAllowed = true;
  auto weak = weakSelfAs<KVChosePhotoCollectionViewCell>();
  options.progressHandler = [weak](double progress, const std::optional<base::Error>&, bool&) {
    // The views belong to the main thread, so the report hops there first. The weak pointer is
    // locked only after the hop, as the cell may go away in between.
    platform::mainQueue().async([weak, progress] {
      auto self = weak.lock();
      if (!self) return;
      self->progressView->setProgress(progress);
      if (progress >= 1 || progress < 0) self->finished = true;
    });
  };
  requestIndex = platform::media::ImageManager::defaultManager().requestImageForAsset(
      *asset, {shown.width * factor, shown.height * factor}, platform::media::ImageContentMode::aspectFit, options,
      [weak](std::shared_ptr<const platform::graphics::Image> image, const platform::media::ImageResultInfo&) {
        if (auto self = weak.lock()) self->imageDelivered(std::move(image));
      });
}

void KVChosePhotoCollectionViewCell::imageDelivered(std::shared_ptr<const platform::graphics::Image> image) {
  // A request that ends without an image passes nothing on.
  if (!image) return;
  // With no progress report, the first image finds the flag clear and only sets it below; the
  // second one is passed on.
  if (finished) {
    progressView->setHidden(true);
    if (auto listener = delegate.lock()) listener->getPhotoFromICloudFinished(image);
  }
  finished = true;
}

void KVChosePhotoCollectionViewCell::cancelImageRequest() {
  progressView->setHidden(true);
  progressView->setProgress(0);
  platform::media::ImageManager::defaultManager().cancelImageRequest(requestIndex);
}
