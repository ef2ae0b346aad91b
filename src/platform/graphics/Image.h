#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {

namespace detail {
struct ImagePixels;
struct PixelSurface;
}  // namespace detail

// One pixel: 8 bits per channel, not premultiplied.
struct Rgba {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& pixel);

// A bitmap: its size in pixels, its scale (pixels per point) and its pixels
// in rows from the top. A value: copies are deep. Any thread; one image is
// not to be changed from two threads at once.
//
// The first drawing of an image keeps its pixels as Cairo draws them, so that
// an image shown every frame is turned into a Cairo surface once; copies
// share that surface, and any change to the pixels drops it. An image drawn
// by a CairoContext starts from such a surface alone: its RGBA pixels are
// made the first time something reads or changes them, so a bitmap that is
// only drawn again (a tile, a layer's contents) is never converted.
//
// PNG files are decoded with libpng straight into the image's pixels and
// written with Cairo or (fast) libpng; JPEG files are read and written with libjpeg-turbo
// (JpegCodec.cpp); all three stay behind this header. Cairo keeps colours
// premultiplied, so a semi-transparent pixel may come back one step off after
// writing or drawing; opaque and clear ones do not.
// Sides are limited to kMaxSide pixels and the area to kMaxPixels. A decoded
// PNG or JPEG is held to what the application shows, a screen-sized picture or an
// avatar: sides of at most kMaxDecodedSide and at most kMaxDecodedPixels
// (16 MB of pixels), checked before any pixel is allocated, so a few
// kilobytes of hostile file cannot claim hundreds of megabytes.
class Image {
 public:
  static constexpr int kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = int64_t{1} << 25;
  static constexpr int kMaxDecodedSide = 4096;
  static constexpr int64_t kMaxDecodedPixels = int64_t{2048} * 2048;
  // A still from the phone's own camera may be larger: up to 16 MP.
  static constexpr int kMaxCameraStillSide = 4096;
  static constexpr int64_t kMaxCameraStillPixels = int64_t{4096} * 4096;
  // Errors: domain and codes.
  static constexpr const char* kErrorDomain = "platform.graphics";
  static constexpr long kErrorInvalidSize = 1;
  static constexpr long kErrorUndecodable = 2;
  static constexpr long kErrorDrawing = 3;

  Image(const Image& other);
  Image& operator=(const Image& other);
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  ~Image();

  // How the bitmap is shown: turned a quarter (left, right) or half (down)
  // and mirrored, as a camera stores it. Drawing applies it; size() follows it.
  enum class Orientation { up, down, left, right, upMirrored, downMirrored, leftMirrored, rightMirrored };
  // A template image is drawn as a shape: its alpha in the tint colour.
  enum class RenderingMode { automatic, alwaysOriginal, alwaysTemplate };

  // A transparent image; a side below 1 or above the limits, or a scale
  // that is not positive, is an error.
  static base::Result<Image> blank(int pixelWidth, int pixelHeight, double scale = 1);
  // Decodes a PNG (any colour type and depth; 16-bit channels keep their high
  // byte) within the decoded limits.
  static base::Result<Image> fromPngData(std::string_view bytes, double scale = 1);
  // Reads a PNG file. As the platform does, a name ending in "@2x" or "@3x"
  // before the extension gives that scale; any other name scale 1.
  static base::Result<Image> readPngFile(const std::string& path);
  // The scale a file's name gives: 2 or 3 for a stem ending in "@2x" or
  // "@3x", else 1.
  static double scaleOfFileName(const std::string& path);
  // Decodes a baseline or progressive JPEG (grey, colour or CMYK) within the
  // decoded limits; its EXIF orientation becomes the image's orientation.
  // Data that libjpeg finds corrupt or cut short is an error, not a grey
  // remainder.
  static base::Result<Image> fromJpegData(std::string_view bytes, double scale = 1);
  // A JPEG still as the phone's camera hands it over, within the camera-still
  // limits rather than the decoded ones (an 8 MP still is refused there).
  static base::Result<Image> fromCameraStillData(std::string_view bytes, double scale = 1);
  // A PNG or a JPEG, told apart by its first bytes: what a server or the
  // photo library hands over.
  static base::Result<Image> fromData(std::string_view bytes, double scale = 1);
  // Reads a PNG or JPEG file; its scale by the name, as readPngFile.
  static base::Result<Image> readFile(const std::string& path);
  // One colour over `size` points at `scale`; the pixel size is rounded and
  // at least 1 a side (an error past the limits).
  static base::Result<Image> filled(const Color& color, const Size& size, double scale = 1);

  // How a PNG is written: compact for a file that is kept; fast for a
  // picture handed on at once (a share), a quarter of the time for about a
  // quarter more bytes. Both decode to the same pixels.
  enum class PngEncoding { compact, fast };
  base::Result<std::string> pngData(PngEncoding encoding = PngEncoding::compact) const;
  // Written atomically (see Files::writeFileAtomically).
  base::Status writePngFile(const std::string& path) const;
  // A JPEG at `quality` from 0 (smallest) to 1 (best). JPEG has no alpha: a
  // pixel is written as it shows over black. An orientation other than up
  // is written as EXIF, so fromJpegData gives it back.
  base::Result<std::string> jpegData(double quality) const;

  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  double scale() const { return scale_; }
  // The size in points: pixels divided by the scale, width and height
  // swapped for a quarter-turned orientation.
  Size size() const;

  // The name it was loaded by (ImageCatalog), "" for others.
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  Orientation orientation() const { return orientation_; }
  void setOrientation(Orientation orientation) { orientation_ = orientation; }
  RenderingMode renderingMode() const { return renderingMode_; }
  // The same pixels in another mode.
  Image withRenderingMode(RenderingMode mode) const;
  // Whether it stands in for a missing asset (ImageCatalog).
  bool isPlaceholder() const { return placeholder_; }
  void setPlaceholder(bool placeholder) { placeholder_ = placeholder; }
  // The image as a template shows it: every pixel the tint colour, with
  // alpha = the pixel's alpha times the tint's.
  Image tinted(const Color& tint) const;

  // (0, 0) is the top-left pixel; coordinates must lie inside the image.
  Rgba pixel(int x, int y) const;
  void setPixel(int x, int y, const Rgba& pixel);
  void fill(const Rgba& pixel);
  // Every pixel at once, for filters that touch them all: rows from the top,
  // 4 bytes a pixel (red, green, blue, alpha, not premultiplied), no padding.
  // Writes through the pointer are seen by drawings made after the call: ask
  // again after drawing the image.
  const uint8_t* rgbaBytes() const { return pixels().data(); }
  uint8_t* mutableRgbaBytes() {
    pixelsChanged();
    return rgba_.data();
  }

  // This image drawn stretched over the whole of a new bitmap of the given
  // pixel size (smooth filtering, which may round a channel one step off;
  // the edges keep their colour rather than fading out), at the given scale.
  base::Result<Image> drawnInto(int pixelWidth, int pixelHeight, double scale = 1) const;

 private:
  friend struct detail::ImagePixels;
  Image(int width, int height, double scale);
  // Pixels held by `surface` alone.
  Image(int width, int height, double scale, std::shared_ptr<detail::PixelSurface> surface);
  // The RGBA pixels, made from the kept surface if only it holds them.
  const std::vector<uint8_t>& pixels() const;
  // Makes the RGBA pixels if need be and drops the kept surface.
  void pixelsChanged();

  int width_;
  int height_;
  double scale_;
  // width_ * height_ * 4 bytes; empty while the kept surface alone holds them.
  mutable std::vector<uint8_t> rgba_;
  std::string name_;
  Orientation orientation_ = Orientation::up;
  RenderingMode renderingMode_ = RenderingMode::automatic;
  bool placeholder_ = false;
  // The pixels as a Cairo surface, made at the first drawing (see above).
  mutable std::shared_ptr<detail::PixelSurface> surface_;
  // The kept surface holds the pixels and rgba_ does not yet.
  mutable std::atomic<bool> onlySurface_{false};
};

// A decoded picture and the pixel size its file declares.
struct DecodedImage {
  Image image;
  int fileWidth = 0;
  int fileHeight = 0;
};

// Decodes a PNG or a JPEG as Image::fromData does (scale 1), except that a
// JPEG is shrunk while it is decoded, by 1/2, 1/4 or 1/8, the most that keeps
// its long side at least `minimumLongSide` pixels: for a picture that is about
// to be drawn smaller, which saves most of the decoding and lets a photo whose
// whole pixels exceed kMaxDecodedPixels through. The sides in the file are
// still held to kMaxDecodedSide, and the decoded pixels to kMaxDecodedPixels.
base::Result<DecodedImage> decodeShrinking(std::string_view bytes, int minimumLongSide);

}  // namespace platform::graphics
