/*
 * Turns bytes into a QR matrix through libqrencode and paints such a matrix into an image.
 * Encoding checks the length, runs the library and copies the module bits into a vector the QRCode
 * owns, so the library's own symbol is freed before the call returns. The static image function
 * chains encoding and painting and passes on the first error.
 */
#include "platform/graphics/QRCode.h"

#include <qrencode.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <string>

namespace platform::graphics {

namespace {

QRecLevel libraryLevel(QRErrorCorrectionLevel level) {
  switch (level) {
    case QRErrorCorrectionLevel::L:
      return QR_ECLEVEL_L;
    case QRErrorCorrectionLevel::M:
      return QR_ECLEVEL_M;
    case QRErrorCorrectionLevel::Q:
      return QR_ECLEVEL_Q;
    case QRErrorCorrectionLevel::H:
      return QR_ECLEVEL_H;
  }
  return QR_ECLEVEL_M;
}

// The table is indexed by the enumerator's value, so its order must stay that of the enum.
const char* levelName(QRErrorCorrectionLevel level) {
  static constexpr const char* kNames[] = {"L", "M", "Q", "H"};
  return kNames[static_cast<int>(level)];
}

}  // namespace

base::Result<QRCode> QRCode::encode(std::string_view text, QRErrorCorrectionLevel level) {
  if (text.empty()) return base::Error{kErrorDomain, kErrorEmpty, "a QR symbol needs at least one byte"};
  const std::string tooLong =
      "a text of " + std::to_string(text.size()) + " bytes does not fit a QR symbol at level " + levelName(level);
  // The library takes the length as an int, so a longer text has to be turned away before the cast
  // below.
  if (text.size() > static_cast<size_t>(INT_MAX)) return base::Error{kErrorDomain, kErrorTooLong, tooLong};
  // Cleared because errno is read after a failure: an ERANGE left by some earlier call would
  // otherwise be reported as a text that is too long.
  errno = 0;
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                        libraryLevel(level)),
      QRcode_free);
  if (!code) {
    if (errno == ERANGE) return base::Error{kErrorDomain, kErrorTooLong, tooLong};
    return base::Error{
        kErrorDomain, kErrorEncoding,
        "the QR encoder failed on " + std::to_string(text.size()) + " bytes (errno " + std::to_string(errno) + ")"};
  }
  const int width = code->width;
  std::vector<uint8_t> modules(static_cast<size_t>(width) * width);
  // The encoder marks a dark module in the lowest bit; the others say which
  // part of the symbol the module belongs to.
  for (size_t i = 0; i < modules.size(); ++i) modules[i] = code->data[i] & 1;
  return QRCode(code->version, width, std::move(modules));
}

base::Result<Image> QRCode::image(int side, double scale) const {
  // With at least one pixel per module no row or column is skipped.
  if (side < width_) {
    return base::Error{kErrorDomain, kErrorSide,
                       "a side of " + std::to_string(side) + " pixels is smaller than the symbol's " +
                           std::to_string(width_) + " modules"};
  }
  base::Result<Image> picture = Image::blank(side, side, scale);
  if (!picture.ok()) return picture;
  Image& out = picture.value();
  constexpr Rgba kDark{0, 0, 0, 255};
  constexpr Rgba kLight{255, 255, 255, 255};
  for (int y = 0; y < side; ++y) {
    // Scales the pixel down to a module, rounding down: at side 50 and width 21, rows 0 to 2 give
    // module 0, row 3 gives 63 / 50 = 1 and row 49 gives 1029 / 50 = 20, the last. The product is
    // taken in 64 bits so a large side cannot overflow it.
    const int row = static_cast<int>(static_cast<int64_t>(y) * width_ / side);
    for (int x = 0; x < side; ++x) {
      const int column = static_cast<int>(static_cast<int64_t>(x) * width_ / side);
      out.setPixel(x, y, isDark(column, row) ? kDark : kLight);
    }
  }
  return picture;
}

base::Result<Image> QRCode::image(std::string_view text, QRErrorCorrectionLevel level, int side, double scale) {
  base::Result<QRCode> code = encode(text, level);
  if (!code.ok()) return code.error();
  return code.value().image(side, scale);
}

}  // namespace platform::graphics
