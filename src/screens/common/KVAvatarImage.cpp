/*
 * Turns a picture's pixels upright and stores a picture as a JPEG under a numeric id. The two jobs
 * are separate: writeIconFile never calls fixOrientation, it only carries the orientation along. A
 * write checks the id, builds the path, shrinks the picture if needed, encodes it and writes the
 * file last, so a failure in an earlier step leaves an existing file as it was.
 */
#include "screens/common/KVAvatarImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Files.h"
#include "platform/graphics/Image.h"

using platform::graphics::Image;

namespace {

constexpr size_t kMaxIdDigits = 20;

// The bitmap pixel that the upright pixel (x, y) of a w x h bitmap shows
// (w and h the bitmap's own sides), as the renderer turns and mirrors it.
struct Source {
  int x;
  int y;
};
// Maps backwards, from target to source, so each upright pixel is filled exactly once. With a
// quarter turn, x runs below h and y below w, which keeps the result inside the bitmap. For a 4 x
// 3 bitmap turned right, the upright picture is 3 x 4 and its corner (0, 0) reads bitmap pixel (0,
// 2).
Source sourceOf(Image::Orientation orientation, int x, int y, int w, int h) {
  switch (orientation) {
    case Image::Orientation::up:
      return {x, y};
    case Image::Orientation::down:
      return {w - 1 - x, h - 1 - y};
    case Image::Orientation::left:
      return {w - 1 - y, x};
    case Image::Orientation::right:
      return {y, h - 1 - x};
    case Image::Orientation::upMirrored:
      return {w - 1 - x, y};
    case Image::Orientation::downMirrored:
      return {x, h - 1 - y};
    case Image::Orientation::leftMirrored:
      return {w - 1 - y, h - 1 - x};
    case Image::Orientation::rightMirrored:
      return {y, x};
  }
  return {x, y};
}

bool quarterTurned(Image::Orientation orientation) {
  return orientation == Image::Orientation::left || orientation == Image::Orientation::right ||
         orientation == Image::Orientation::leftMirrored || orientation == Image::Orientation::rightMirrored;
}

// The picture within what Image::fromJpegData reads back.
base::Result<Image> fittedForDecoding(const Image& image) {
  const double w = image.pixelWidth(), h = image.pixelHeight();
  double factor = std::min(1.0, double(Image::kMaxDecodedSide) / std::max(w, h));
  // The pixel limit bounds an area, hence the square root: four times the allowed pixels gives a
  // factor of 0.5 per side.
  factor = std::min(factor, std::sqrt(double(Image::kMaxDecodedPixels) / (w * h)));
  if (factor >= 1) return image;
  // Rounding down keeps both limits; the floor of 1 stops a very thin picture from losing a side.
  const int fittedW = std::max(1, static_cast<int>(std::floor(w * factor)));
  const int fittedH = std::max(1, static_cast<int>(std::floor(h * factor)));
  base::Result<Image> fitted = image.drawnInto(fittedW, fittedH, image.scale());
  if (!fitted.ok()) return fitted;
  Image made = std::move(fitted).value();
  made.setOrientation(image.orientation());
  return made;
}

}  // namespace

std::shared_ptr<const Image> KVAvatarImage::fixOrientation(const std::shared_ptr<const Image>& image) {
  // Null comes back as null, and an upright image as the same pointer without a copy.
  if (!image || image->orientation() == Image::Orientation::up) return image;
  const Image::Orientation orientation = image->orientation();
  const int w = image->pixelWidth(), h = image->pixelHeight();
  const bool turned = quarterTurned(orientation);
  base::Result<Image> blank = Image::blank(turned ? h : w, turned ? w : h, image->scale());
  // Without memory for the copy the caller gets the unturned original, so a result need not have
  // the orientation up.
  if (!blank.ok()) return image;
  Image upright = std::move(blank).value();
  const uint8_t* from = image->rgbaBytes();
  uint8_t* to = upright.mutableRgbaBytes();
  const int uprightW = upright.pixelWidth(), uprightH = upright.pixelHeight();
  for (int y = 0; y < uprightH; ++y) {
    for (int x = 0; x < uprightW; ++x) {
      const Source s = sourceOf(orientation, x, y, w, h);
      // Rows are read as tightly packed, 4 bytes a pixel: with w = 4, pixel (1, 2) starts at byte
      // 36.
      const uint8_t* pixel = from + (static_cast<size_t>(s.y) * w + s.x) * 4;
      std::copy(pixel, pixel + 4, to + (static_cast<size_t>(y) * uprightW + x) * 4);
    }
  }
  return std::make_shared<const Image>(std::move(upright));
}

bool KVAvatarImage::isPlainNumericId(const std::string& id) {
  // The empty check is needed because all_of is true for an empty range.
  if (id.empty() || id.size() > kMaxIdDigits) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

base::Result<std::string> KVAvatarImage::iconFilePath(const std::string& id) {
  if (!isPlainNumericId(id)) {
    return base::Error{kErrorDomain, kErrorBadId, "no picture folder for the id \"" + id + "\": not a plain number"};
  }
  return platform::Files::documentsDirectory() + "/" + id + "/" + kIconFileName;
}

base::Result<std::string> KVAvatarImage::writeIconFile(const std::string& id, const Image& image) {
  base::Result<std::string> path = iconFilePath(id);
  if (!path.ok()) return path;
  base::Result<Image> fitted = fittedForDecoding(image);
  if (!fitted.ok()) return fitted.error();
  base::Result<std::string> jpeg = fitted.value().jpegData(kJpegQuality);
  if (!jpeg.ok()) return jpeg.error();
  if (base::Status written = platform::Files::writeFileAtomically(path.value(), jpeg.value()); !written.ok()) {
    return written.error();
  }
  return path;
}
