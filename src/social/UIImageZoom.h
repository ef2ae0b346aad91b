#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/Result.h"
#include "platform/graphics/Image.h"

// Share-image sizing for the platforms' libraries, which refuse images above
// fixed byte sizes. Small data passes through untouched; otherwise the
// picture is scaled (up as well as down) so that its long side has a fixed
// length, sharpened and encoded as JPEG, the quality lowered in steps of 0.2
// until it fits. Kind 1 is the full image (at most 1 MB, long side 1024);
// any other kind the thumbnail (at most 32 KB, long side 180).
//
// Data that cannot be sized (undecodable, empty, cut short, larger than the
// decoder takes) gives no bytes and a console line, small data included: it
// is decoded before it passes through, so no platform is handed bytes that
// are no picture. Any thread; the encoder seam is process-wide.
class UIImageZoom {
 public:
  using Image = platform::graphics::Image;

  static constexpr double kImageMaxBytes = 1048576;
  static constexpr double kThumbnailMaxBytes = 32768;
  static constexpr int kImageLongSide = 1024;
  static constexpr int kThumbnailLongSide = 180;
  static constexpr uint64_t kTypeImage = 1;
  static constexpr double kQualityStep = 0.2;
  // Below this quality the lowering stops (after the 0.4 step).
  static constexpr double kLowestQuality = 0.6;
  static constexpr const char* kTooLargeLine = "图片太大无法完成分享，缩略图不应超过32k 原始图不应超过1M";

  // The sized bytes: `data` itself when it decodes and is shorter than the
  // effective limit (the smaller of `maxBytes` and the kind's cap), else the JPEG of the sharpened
  // picture at 1.0, then of the resized one at 0.8, 0.6 and 0.4 while longer
  // than the limit. The 0.4 step ends it with kTooLargeLine, fitting or not.
  // None for none, and for data that cannot be sized.
  static std::optional<base::Bytes> imageDataMaxBytesType(const base::Bytes& data, double maxBytes, uint64_t type);
  static std::optional<base::Bytes> imageDataMaxBytesType(const std::optional<base::Bytes>& data, double maxBytes,
                                                          uint64_t type);
  // The image decoded from those bytes; null when there are none.
  static std::shared_ptr<const Image> imageWithImageDataMaxBytesType(const std::optional<base::Bytes>& data,
                                                                     double maxBytes, uint64_t type);
  // The decoded picture encoded again at `quality`; none when undecodable.
  static std::optional<base::Bytes> imageDataCompressionQuality(const base::Bytes& data, double quality);
  // The picture drawn into a bitmap of its size in whole points, then
  // convolved on premultiplied ARGB with the 3 x 3 kernel -1 -1 -1 / -1 17 -1
  // / -1 -1 -1 over 9 (flat areas keep their value), alpha included, each
  // result clamped to 0..255; the outermost ring of pixels is copied
  // unchanged. None when no bitmap can be made.
  static std::optional<Image> unsharpen(const Image& image);

  // Every JPEG encoding of the sizing goes through the encoder, by default
  // Image::jpegData; a test installs one that records the qualities. Null
  // puts the default back; so does the reset between tests.
  using Encoder = std::function<base::Result<std::string>(const Image& image, double quality)>;
  static void setEncoder(Encoder encoder);
};
