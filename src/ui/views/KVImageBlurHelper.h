#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

namespace ui {

// The image blurred with a Gaussian of `radius` points (times the image's
// scale in pixels), then its saturation scaled by `saturation` (1 keeps it)
// and the tint laid over it at the tint's alpha. Where a mask is given, its
// alpha (stretched over the image) chooses the blurred pixels over the
// original ones. A radius of 0 or less only tints and saturates.
platform::graphics::Image applyBlur(const platform::graphics::Image& image, double radius,
                                    const platform::graphics::Color& tint, double saturation,
                                    const platform::graphics::Image* mask = nullptr);

}  // namespace ui

// Precomputes ever more blurred copies of a named background image.
// blurImagesWithOriginalImageNameCount computes on the calling queue and
// replaces the name's series in one step, so a reader on another thread sees
// the old series or the new one, never a part; then it posts
// "KVImageBlurFinishedNotification" on the main queue with the user info
// "KVImageBlurFinishedImageNameKey" = the name. Any thread.
class KVImageBlurHelper {
 public:
  using Series = std::vector<std::shared_ptr<const platform::graphics::Image>>;
  static constexpr const char* kFinishedNotification = "KVImageBlurFinishedNotification";
  static constexpr const char* kImageNameKey = "KVImageBlurFinishedImageNameKey";
  // The image the "me" page blurs at start, and its count.
  static constexpr const char* kMeBackgroundImageName = "me_appbar_img_background_appbar";
  static constexpr double kMeBackgroundCount = 10;

  static KVImageBlurHelper& sharedInstance();

  // floor(count x the main screen's scale) copies, copy k blurred with
  // radius 0.2 k, a clear tint and saturation 1; none when that product is
  // below 1. A copy of a picture at a radius is made once in the process and
  // kept: a later call, after reset() too, takes it.
  void blurImagesWithOriginalImageNameCount(const std::string& name, double count);

  // A snapshot of every series, by image name.
  std::map<std::string, Series> blurImages() const;
  // The name's series; empty when none was made.
  Series blurImagesForName(const std::string& name) const;

  void reset();

 private:
  KVImageBlurHelper() = default;

  mutable std::mutex mutex_;  // guards blurImages_
  std::map<std::string, Series> blurImages_;
};
