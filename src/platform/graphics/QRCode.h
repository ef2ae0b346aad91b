#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "platform/graphics/Image.h"

namespace platform::graphics {

// How much of a symbol may be damaged and still read: about 7, 15, 25 and 30 %.
enum class QRErrorCorrectionLevel { L, M, Q, H };

// A QR symbol of some bytes, over libqrencode: the smallest version that
// holds them at the level, in byte mode (any bytes, NUL included). The
// matrix has no quiet zone; whoever shows it leaves the margin. A value;
// any thread.
class QRCode {
 public:
  static constexpr const char* kErrorDomain = "platform.graphics.qr";
  static constexpr long kErrorEmpty = 1;
  static constexpr long kErrorTooLong = 2;  // more than version 40 holds at the level
  static constexpr long kErrorEncoding = 3;
  static constexpr long kErrorSide = 4;  // a picture side below the module count

  static base::Result<QRCode> encode(std::string_view text, QRErrorCorrectionLevel level);
  // The symbol of `text` drawn over `side` x `side` pixels at `scale`: each
  // pixel takes the module under it (no smoothing), dark modules opaque
  // black, light ones opaque white. Modules cover whole pixels, so where
  // `side` is not a multiple of the width some are a pixel wider than others.
  static base::Result<Image> image(std::string_view text, QRErrorCorrectionLevel level, int side, double scale = 1);

  int version() const { return version_; }
  // Modules a side: 17 + 4 x version.
  int width() const { return width_; }
  // (0, 0) is the top-left module; coordinates must lie inside.
  bool isDark(int x, int y) const { return modules_[static_cast<size_t>(y) * width_ + x] != 0; }
  base::Result<Image> image(int side, double scale = 1) const;

 private:
  QRCode(int version, int width, std::vector<uint8_t> modules)
      : version_(version), width_(width), modules_(std::move(modules)) {}

  int version_;
  int width_;
  std::vector<uint8_t> modules_;  // width_ x width_, 1 for dark, rows from the top
};

}  // namespace platform::graphics
