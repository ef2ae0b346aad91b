/*
 * Keeps a bitmap in up to two forms, straight RGBA bytes and a Cairo surface of premultiplied
 * words, and converts between them when one is needed. While onlySurface_ is set the surface is
 * the sole form; pixels() then makes the bytes once, under a mutex shared by all images, and
 * clears the flag. Code that changes the bytes of an existing image calls pixelsChanged() first,
 * which makes them and drops the outdated surface. Sizes are checked before buffers are allocated,
 * and failures come back as errors in a Result or Status.
 */
#include "platform/graphics/Image.h"

#include <png.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>

#include "platform/Files.h"
#include "platform/graphics/detail/CairoImage.h"

namespace platform::graphics {

namespace {

constexpr const char* kErrorDomain = Image::kErrorDomain;
constexpr long kErrorInvalidSize = Image::kErrorInvalidSize;
constexpr long kErrorUndecodable = Image::kErrorUndecodable;

using detail::Surface;
using Context = detail::Cairo;

base::Error error(long code, std::string message) { return {kErrorDomain, code, std::move(message)}; }

// The sides are bounded before the product is taken, and it is taken in 64 bits, so a huge size
// cannot wrap round to a small one.
bool validSize(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= Image::kMaxSide && height <= Image::kMaxSide &&
         width * height <= Image::kMaxPixels;
}

std::string limitsText() {
  return "sides from 1 to " + std::to_string(Image::kMaxSide) + " pixels, at most " +
         std::to_string(Image::kMaxPixels) + " pixels";
}

std::string sizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// Goes through uint8_t first because char may be signed and a byte from 0x80 up would spread ones
// into the higher bits. The bytes 00 00 01 00 give 256. The caller makes sure that offset + 3 is
// inside the data.
uint32_t readBigEndian32(std::string_view bytes, size_t offset) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + 3]));
}

// The limits for sizes read from encoded data. A PNG must pass these and then also those of
// validSize(), through blank().
bool validDecodedSize(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= Image::kMaxDecodedSide && height <= Image::kMaxDecodedSide &&
         width * height <= Image::kMaxDecodedPixels;
}

// The signature and the header chunk, checked before anything is allocated.
base::Status checkPngHeader(std::string_view bytes) {
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  // 24 bytes hold the signature (8), the chunk length (4), its type (4), the width (4) and the
  // height (4), so the reads at 16 and 20 stay inside.
  if (bytes.size() < 24 || bytes.substr(0, 8) != kSignature || bytes.substr(12, 4) != "IHDR") {
    return error(kErrorUndecodable, "not a PNG image (" + std::to_string(bytes.size()) + " bytes)");
  }
  uint32_t width = readBigEndian32(bytes, 16);
  uint32_t height = readBigEndian32(bytes, 20);
  // The unsigned values widen to 64 bits, so a width of 2^31 or more stays a large positive number
  // and does not turn negative.
  if (!validDecodedSize(width, height)) {
    return error(kErrorInvalidSize, "a PNG image of " + std::to_string(width) + " x " + std::to_string(height) +
                                        " pixels is refused (sides up to " + std::to_string(Image::kMaxDecodedSide) +
                                        " pixels, at most " + std::to_string(Image::kMaxDecodedPixels) +
                                        " pixels decoded)");
  }
  return {};
}

// Ancillary chunks (text, colour profiles) are small; a compressed one may
// not inflate past this.
constexpr png_alloc_size_t kMaxPngChunkBytes = 256 * 1024;

// Handed to libpng both as the read state and as the error state. The message is a plain array so
// that the error handler can fill it without allocating before its jump.
struct PngSource {
  std::string_view bytes;
  size_t offset = 0;
  char message[200] = {};
};

void readPngBytes(png_structp png, png_bytep out, size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // Written as a subtraction because offset never passes the size, while offset + length could
  // overflow.
  if (source->bytes.size() - source->offset < length) png_error(png, "the data ends early");
  std::memcpy(out, source->bytes.data() + source->offset, length);
  source->offset += length;
}

// libpng requires that an error handler does not return; this one jumps to the setjmp in
// decodePng. The message is copied first, cut to 199 characters if longer.
[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

// Without a handler of its own, libpng would print warnings to stderr.
void onPngWarning(png_structp, png_const_charp) {}

// Decodes into `rgba`, width * height * 4 bytes laid out as Image keeps them
// (8-bit RGBA, not premultiplied): the one buffer of the decode. Empty on
// success, else libpng's reason. libpng reports errors by longjmp, so every
// object with a destructor is made before setjmp.
std::string decodePng(std::string_view bytes, uint8_t* rgba, int width, int height) {
  PngSource source{bytes};
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  // The row pointers lead straight into the caller's buffer, so decoded rows need no further copy.
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = rgba + y * static_cast<size_t>(width) * 4;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onPngError, onPngWarning);
  if (png == nullptr) return "libpng could not start";
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return "libpng could not start";
  }
  // The first pass returns 0 and goes on; a png_error from any call below comes back here with 1,
  // and both structs are freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return source.message;
  }
  png_set_user_limits(png, Image::kMaxDecodedSide, Image::kMaxDecodedSide);
  png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
  png_set_read_fn(png, &source, readPngBytes);
  png_read_info(png, info);
  // The buffer was sized from fixed offsets in the data. If libpng took its size from elsewhere,
  // its rows could run past the end of that buffer.
  if (png_get_image_width(png, info) != static_cast<png_uint_32>(width) ||
      png_get_image_height(png, info) != static_cast<png_uint_32>(height)) {
    png_error(png, "the header chunk is not the first");
  }
  png_set_expand(png);  // palette and low depths to 8 bits, transparency to alpha
  // Keeps the high byte of a 16-bit channel: 0x12FF becomes 0x12.
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Confirms that the conversions above ended at four bytes per pixel, which is what the row
  // pointers are spaced for.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected row layout");
  png_read_image(png, rows.data());
  // Reads on to the closing chunk, so data cut off after the last row is refused too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return {};
}

// Cairo reports failure through an error surface, not a null pointer, so callers test
// cairo_surface_status().
Surface newSurface(int width, int height) {
  return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rgba& pixel) {
  return out << "rgba(" << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b) << ", " << int(pixel.a) << ")";
}

// Starts with clear pixels. Converting the width first makes the whole product size_t, not int.
Image::Image(int width, int height, double scale)
    : width_(width), height_(height), scale_(scale), rgba_(static_cast<size_t>(width) * height * 4, 0) {}

// rgba_ stays empty until pixels() is called; the surface must not be null, since it is the sole
// holder of the picture.
Image::Image(int width, int height, double scale, std::shared_ptr<detail::PixelSurface> surface)
    : width_(width), height_(height), scale_(scale), surface_(std::move(surface)), onlySurface_(true) {}

namespace {

// Guards every image's kept surface: two threads may draw one image at once.
std::mutex& surfaceMutex() {
  // Never destroyed, so images still in use while the process exits can lock it.
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// Takes a reference so that the pointer itself is read under the lock; surfaceOf() may be setting
// it on another thread.
std::shared_ptr<detail::PixelSurface> keptSurface(const std::shared_ptr<detail::PixelSurface>& surface) {
  std::lock_guard lock(surfaceMutex());
  return surface;
}

}  // namespace

// Copies share the kept surface by pointer. Changing one later resets only its own pointer, so the
// other still has a surface that matches its pixels.
Image::Image(const Image& other)
    : width_(other.width_),
      height_(other.height_),
      scale_(other.scale_),
      name_(other.name_),
      orientation_(other.orientation_),
      renderingMode_(other.renderingMode_),
      placeholder_(other.placeholder_),
      surface_(keptSurface(other.surface_)) {
  // A copy of an image that only has its surface shares that surface; the
  // surface stays while another thread makes the original's pixels.
  if (other.onlySurface_.load(std::memory_order_acquire)) {
    onlySurface_.store(true, std::memory_order_relaxed);
  } else {
    // The acquire load above pairs with the release store in pixels(): a flag seen as false means
    // that the bytes are complete.
    rgba_ = other.rgba_;
  }
}

Image::Image(Image&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      scale_(other.scale_),
      rgba_(std::move(other.rgba_)),
      name_(std::move(other.name_)),
      orientation_(other.orientation_),
      renderingMode_(other.renderingMode_),
      placeholder_(other.placeholder_),
      surface_(std::move(other.surface_)),
      onlySurface_(other.onlySurface_.load(std::memory_order_relaxed)) {
  // The source has lost its surface, and with the flag still set pixels() would follow a null
  // pointer. It keeps its width and height but has no bytes, so it needs a new value before its
  // pixels are used.
  other.onlySurface_.store(false, std::memory_order_relaxed);
}

// Copies first and then moves, so a copy that throws leaves this image as it was.
Image& Image::operator=(const Image& other) {
  if (this == &other) return *this;
  Image copy(other);
  return *this = std::move(copy);
}

Image& Image::operator=(Image&& other) noexcept {
  // Moving an image onto itself would otherwise clear its flag while the surface might be its sole
  // form.
  if (this == &other) return *this;
  width_ = other.width_;
  height_ = other.height_;
  scale_ = other.scale_;
  rgba_ = std::move(other.rgba_);
  name_ = std::move(other.name_);
  orientation_ = other.orientation_;
  renderingMode_ = other.renderingMode_;
  placeholder_ = other.placeholder_;
  surface_ = std::move(other.surface_);
  onlySurface_.store(other.onlySurface_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  other.onlySurface_.store(false, std::memory_order_relaxed);
  return *this;
}

Image::~Image() = default;

// A change is never made while another thread reads the image, so the kept
// surface needs no lock here.
void Image::pixelsChanged() {
  // Must run before the reset: the surface may be the one place the picture is stored.
  pixels();
  surface_.reset();
}

base::Result<Image> Image::blank(int pixelWidth, int pixelHeight, double scale) {
  // The negated comparison also refuses a NaN scale, for which scale <= 0 would be false.
  if (!validSize(pixelWidth, pixelHeight) || !(scale > 0) || !std::isfinite(scale)) {
    return error(kErrorInvalidSize, "no image of " + sizeText(pixelWidth, pixelHeight) + " pixels at scale " +
                                        std::to_string(scale) + " (" + limitsText() + ", a positive scale)");
  }
  return Image(pixelWidth, pixelHeight, scale);
}

namespace {

// A fuzzing build's comparison callbacks on every pixel made a picture's copy
// cost more than its drawing; these loops hold no branch worth a fuzzer's eye.
#if defined(__clang__)
#define TARLIN_PIXEL_LOOP __attribute__((no_sanitize("coverage")))
#else
#define TARLIN_PIXEL_LOOP
#endif

// Cairo keeps premultiplied native-endian ARGB words.
TARLIN_PIXEL_LOOP void rgbaOfSurfaceRow(const uint32_t* row, int width, uint8_t* out) {
  for (int x = 0; x < width; ++x, out += 4) {
    const uint32_t word = row[x];
    const uint32_t a = word >> 24;
    // Clear and opaque pixels, most of a picture, need no division.
    if (a == 0) {
      out[0] = out[1] = out[2] = out[3] = 0;
      continue;
    }
    if (a == 255) {
      out[0] = static_cast<uint8_t>(word >> 16);
      out[1] = static_cast<uint8_t>(word >> 8);
      out[2] = static_cast<uint8_t>(word);
      out[3] = 255;
      continue;
    }
    // The shift runs 16, 8, 0 for red, green and blue.
    for (int c = 0; c < 3; ++c) {
      const uint32_t premultiplied = (word >> (16 - 8 * c)) & 0xFF;
      // Divides the alpha out, rounding to nearest: 64 at alpha 128 gives (16320 + 64) / 128 =
      // 128. The cap covers a word whose colour exceeds its alpha, such as 120 at alpha 100, which
      // would give 306.
      out[c] = static_cast<uint8_t>(std::min<uint32_t>(255, (premultiplied * 255 + a / 2) / a));
    }
    out[3] = static_cast<uint8_t>(a);
  }
}

// The stride counts bytes and may exceed width * 4, so the offset is added before the cast to
// words. Callers flush the surface first.
const uint32_t* surfaceRow(cairo_surface_t* surface, int y) {
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
}

// The vector must already hold width * height * 4 bytes. The flush completes pending drawing
// before the memory is read.
void copyFromSurface(cairo_surface_t* surface, std::vector<uint8_t>& rgba, int width, int height) {
  cairo_surface_flush(surface);
  for (int y = 0; y < height; ++y) {
    rgbaOfSurfaceRow(surfaceRow(surface, y), width, &rgba[static_cast<size_t>(y) * width * 4]);
  }
}

TARLIN_PIXEL_LOOP void copyToSurface(const std::vector<uint8_t>& rgba, int width, int height,
                                     cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    const uint8_t* in = &rgba[static_cast<size_t>(y) * width * 4];
    for (int x = 0; x < width; ++x, in += 4) {
      const uint32_t a = in[3];
      if (a == 255) {
        row[x] = 0xFF000000U | (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
        continue;
      }
      uint32_t word = a << 24;
      // Premultiplies, rounding to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100. The
      // result never exceeds the alpha, as Cairo's format requires.
      for (int c = 0; c < 3; ++c) word |= ((in[c] * a + 127) / 255) << (16 - 8 * c);
      row[x] = word;
    }
  }
  // Tells Cairo that the memory was changed behind its back, so that it does not go on using
  // cached contents.
  cairo_surface_mark_dirty(surface);
}

}  // namespace

// Two threads may read one image at once: the first makes the pixels.
const std::vector<uint8_t>& Image::pixels() const {
  if (onlySurface_.load(std::memory_order_acquire)) {
    std::lock_guard lock(surfaceMutex());
    // Asked again under the lock, since another thread may have made the pixels while this one
    // waited.
    if (onlySurface_.load(std::memory_order_relaxed)) {
      rgba_.resize(static_cast<size_t>(width_) * height_ * 4);
      copyFromSurface(surface_->surface.get(), rgba_, width_, height_);
      // Stored last, with release order, so a thread that skips the lock sees finished bytes. The
      // surface stays for later drawing.
      onlySurface_.store(false, std::memory_order_release);
    }
  }
  return rgba_;
}

base::Result<Image> Image::fromPngData(std::string_view bytes, double scale) {
  if (base::Status header = checkPngHeader(bytes); !header.ok()) return header.error();
  const int width = static_cast<int>(readBigEndian32(bytes, 16));
  const int height = static_cast<int>(readBigEndian32(bytes, 20));
  base::Result<Image> image = blank(width, height, scale);
  if (!image.ok()) return image;
  // Writes rgba_ directly: a fresh blank image has no surface that could go out of date.
  std::string problem = decodePng(bytes, image.value().rgba_.data(), width, height);
  if (!problem.empty()) return error(kErrorUndecodable, "the PNG image cannot be decoded: " + problem);
  return image;
}

namespace {

// The file decoded by `decode` at the scale its name gives; errors name it.
base::Result<Image> readImageFile(const std::string& path,
                                  base::Result<Image> (*decode)(std::string_view bytes, double scale)) {
  base::Result<std::string> bytes = Files::readFile(path);
  if (!bytes.ok()) return bytes.error();
  base::Result<Image> image = decode(bytes.value(), Image::scaleOfFileName(path));
  if (!image.ok()) {
    base::Error e = image.error();
    // Only the message changes; the domain and code stay those of the decoder.
    e.message = path + ": " + e.message;
    return e;
  }
  return image;
}

}  // namespace

base::Result<Image> Image::readPngFile(const std::string& path) { return readImageFile(path, &fromPngData); }

double Image::scaleOfFileName(const std::string& path) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole path.
  std::string name = path.substr(path.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  // More than three characters are asked for, so a file named just @2x.png has scale 1.
  if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) return 2;
  if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0) return 3;
  return 1;
}

// Chooses by content, not by file name: JPEG data begins FF D8 FF. Anything else goes to the PNG
// decoder, whose error then also serves unknown formats.
base::Result<Image> Image::fromData(std::string_view bytes, double scale) {
  if (bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xD8 &&
      static_cast<uint8_t>(bytes[2]) == 0xFF) {
    return fromJpegData(bytes, scale);
  }
  return fromPngData(bytes, scale);
}

base::Result<Image> Image::readFile(const std::string& path) { return readImageFile(path, &fromData); }

namespace {

// The writing counterpart of PngSource: libpng gets it both for output and for errors, and the
// fixed array again lets the handler run without allocating.
struct PngSink {
  std::string bytes;
  char message[200] = {};
};

void writePngBytes(png_structp png, png_bytep data, size_t length) {
  static_cast<PngSink*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<const char*>(data), length);
}

// Has to exist: given no flush function, libpng uses its default one, which treats the output
// pointer as a FILE.
void flushPngBytes(png_structp) {}

// Jumps to the setjmp in encodePng, after keeping the reason in the sink.
[[noreturn]] void onPngWriteError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

// The row as it comes back from a premultiplied bitmap: a translucent colour
// premultiplied and taken out again (the rounding a drawing of the image
// gives), a clear pixel all zero; opaque rows are written as RGB.
TARLIN_PIXEL_LOOP void pngRow(const uint8_t* in, int width, bool opaque, uint8_t* out) {
  if (opaque) {
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
    return;
  }
  for (int x = 0; x < width; ++x, in += 4, out += 4) {
    const uint32_t a = in[3];
    if (a == 255) {
      std::memcpy(out, in, 4);
      continue;
    }
    if (a == 0) {
      out[0] = out[1] = out[2] = out[3] = 0;
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      const uint32_t premultiplied = (in[c] * a + 127) / 255;
      // 200 at alpha 128 premultiplies to 100 and comes back as (25500 + 64) / 128 = 199. No cap
      // is needed here because the premultiplied value is at most the alpha.
      out[c] = static_cast<uint8_t>((premultiplied * 255 + a / 2) / a);
    }
    out[3] = static_cast<uint8_t>(a);
  }
}

// The AND of the alpha bytes stays 255 only if none of them has a bit missing; index 3 is the
// first pixel's alpha.
TARLIN_PIXEL_LOOP bool allOpaque(const std::vector<uint8_t>& rgba) {
  uint8_t all = 255;
  for (size_t i = 3; i < rgba.size(); i += 4) all &= rgba[i];
  return all == 255;
}

// The same test on whole words, looking at the top byte, where the alpha is. The surface must be
// flushed beforehand.
TARLIN_PIXEL_LOOP bool allOpaque(cairo_surface_t* surface, int width, int height) {
  uint32_t all = 0xFF000000U;
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = surfaceRow(surface, y);
    for (int x = 0; x < width; ++x) all &= row[x];
  }
  return (all & 0xFF000000U) == 0xFF000000U;
}

// Where the encoder takes its rows from: an image's RGBA pixels, or the
// surface of one that has no RGBA pixels yet, a row at a time, so that a
// picture encoded once never makes a whole RGBA copy of itself.
struct PngRows {
  // One of the two pointers is set. Neither is owned, so the pixels or the surface must outlive
  // the encoding.
  const std::vector<uint8_t>* rgba = nullptr;
  cairo_surface_t* surface = nullptr;
};

// libpng reports errors by longjmp: every object with a destructor is made
// before setjmp. Empty on success, else libpng's reason.
std::string encodePng(PngRows rows, int width, int height, PngSink& sink) {
  if (rows.surface) cairo_surface_flush(rows.surface);
  const bool opaque = rows.surface ? allOpaque(rows.surface, width, height) : allOpaque(*rows.rgba);
  // Four bytes per pixel are enough for both layouts; an opaque row uses three of them.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  // Room for one converted row, needed only when reading from a surface.
  std::vector<uint8_t> surfaceRgba(rows.surface ? static_cast<size_t>(width) * 4 : 0);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onPngWriteError, onPngWarning);
  if (png == nullptr) return "libpng could not start";
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return "libpng could not start";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return sink.message;
  }
  png_set_write_fn(png, &sink, writePngBytes, flushPngBytes);
  // Rows as they are and a light deflate: on drawn pictures the filters'
  // trials and a thorough deflate take three quarters of the encoding.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 2);
  // The colour type must agree with what pngRow() writes, three bytes per pixel for RGB and four
  // with alpha, or libpng would misread the row.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint8_t* rgba = surfaceRgba.data();
    if (rows.surface) {
      rgbaOfSurfaceRow(surfaceRow(rows.surface, y), width, surfaceRgba.data());
    } else {
      rgba = &(*rows.rgba)[static_cast<size_t>(y) * width * 4];
    }
    pngRow(rgba, width, opaque, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return {};
}

// Cairo passes the PNG in pieces; the closure is the string that collects them.
cairo_status_t writePngChunk(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// The compact form goes through a fresh surface and Cairo's own PNG writer, any other through
// encodePng(). The latter reads the kept surface directly when there are no RGBA bytes yet, and
// otherwise the bytes.
base::Result<std::string> Image::pngData(PngEncoding encoding) const {
  if (encoding == PngEncoding::compact) {
    Surface surface = newSurface(width_, height_);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
      return error(kErrorDrawing, "no bitmap of " + sizeText(width_, height_) + " pixels");
    }
    copyToSurface(pixels(), width_, height_, surface.get());
    std::string png;
    cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), writePngChunk, &png);
    if (status != CAIRO_STATUS_SUCCESS) {
      return error(kErrorDrawing, std::string("the image cannot be encoded as PNG: ") + cairo_status_to_string(status));
    }
    return png;
  }
  PngSink sink;
  PngRows rows;
  // The kept surface stays alive while another thread makes the pixels.
  std::shared_ptr<detail::PixelSurface> surface;
  if (onlySurface_.load(std::memory_order_acquire)) surface = keptSurface(surface_);
  // Tests the held pointer and not the flag a second time, because another thread may clear the
  // flag in between.
  if (surface) {
    rows.surface = surface->surface.get();
  } else {
    rows.rgba = &pixels();
  }
  std::string problem = encodePng(rows, width_, height_, sink);
  if (!problem.empty()) return error(kErrorDrawing, "the image cannot be encoded as PNG: " + problem);
  return std::move(sink.bytes);
}

// The encoding is finished before anything is written, so a failed one does not touch the file.
base::Status Image::writePngFile(const std::string& path) const {
  base::Result<std::string> png = pngData();
  if (!png.ok()) return png.error();
  return Files::writeFileAtomically(path, png.value());
}

// The bounds are a precondition, checked by assert and therefore not in builds with NDEBUG. In an
// image 10 pixels wide, (3, 2) is at byte (2 * 10 + 3) * 4 = 92.
Rgba Image::pixel(int x, int y) const {
  assert(x >= 0 && x < width_ && y >= 0 && y < height_);
  const uint8_t* p = &pixels()[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int y, const Rgba& pixel) {
  assert(x >= 0 && x < width_ && y >= 0 && y < height_);
  // Comes before the pointer is taken, since making the pixels may resize rgba_ and move its
  // storage.
  pixelsChanged();
  uint8_t* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = pixel.r;
  p[1] = pixel.g;
  p[2] = pixel.b;
  p[3] = pixel.a;
}

void Image::fill(const Rgba& pixel) {
  // Also gives rgba_ its full size when the image had only a surface; otherwise the loop would
  // have nothing to fill.
  pixelsChanged();
  for (size_t i = 0; i < rgba_.size(); i += 4) {
    rgba_[i] = pixel.r;
    rgba_[i + 1] = pixel.g;
    rgba_[i + 2] = pixel.b;
    rgba_[i + 3] = pixel.a;
  }
}

// Stretches the stored pixels over the whole target, as they lie and without applying the
// orientation. The result starts from blank(), so the name, orientation and rendering mode are not
// carried over.
base::Result<Image> Image::drawnInto(int pixelWidth, int pixelHeight, double scale) const {
  base::Result<Image> target = blank(pixelWidth, pixelHeight, scale);
  if (!target.ok()) return target;
  Surface source = newSurface(width_, height_);
  Surface destination = newSurface(pixelWidth, pixelHeight);
  if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(destination.get()) != CAIRO_STATUS_SUCCESS) {
    return error(kErrorDrawing, "no bitmaps for drawing " + sizeText(width_, height_) + " pixels into " +
                                    sizeText(pixelWidth, pixelHeight));
  }
  copyToSurface(pixels(), width_, height_, source.get());
  Context cr(cairo_create(destination.get()));
  // Each axis has its own factor, so the proportions may change: 100 x 50 into 50 x 50 scales by
  // 0.5 and 1.
  cairo_scale(cr.get(), static_cast<double>(pixelWidth) / width_, static_cast<double>(pixelHeight) / height_);
  cairo_set_source_surface(cr.get(), source.get(), 0, 0);
  // The pattern belongs to the context and must not be destroyed here.
  cairo_pattern_t* pattern = cairo_get_source(cr.get());
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  // Repeats the edge pixels outwards, so that filtering at the border does not blend in
  // transparency from outside the picture.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  // Replaces the target pixels, alpha included, with no blending.
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr.get());
  // A Cairo context keeps its first error, so this one check covers the calls above.
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    return error(kErrorDrawing, std::string("drawing failed: ") + cairo_status_to_string(cairo_status(cr.get())));
  }
  copyFromSurface(destination.get(), target.value().rgba_, pixelWidth, pixelHeight);
  return target;
}

// The four sideways orientations swap the sides: 100 x 40 pixels at scale 2 measure 50 x 20 points
// upright and 20 x 50 turned right.
Size Image::size() const {
  const Size pixels{width_ / scale_, height_ / scale_};
  switch (orientation_) {
    case Orientation::left:
    case Orientation::right:
    case Orientation::leftMirrored:
    case Orientation::rightMirrored:
      return {pixels.height, pixels.width};
    default:
      return pixels;
  }
}

base::Result<Image> Image::filled(const Color& color, const Size& size, double scale) {
  // At least one pixel per side, so a size of 0.2 points at scale 1 still gives an image.
  const double w = std::max(1.0, std::round(size.width * scale));
  const double h = std::max(1.0, std::round(size.height * scale));
  // Checked while still double, because converting a value beyond the range of int is undefined. A
  // bad scale that gets past this is refused by blank().
  if (!(w <= kMaxSide && h <= kMaxSide)) {
    return error(kErrorInvalidSize, "no image of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                                        " points at scale " + std::to_string(scale));
  }
  base::Result<Image> image = blank(static_cast<int>(w), static_cast<int>(h), scale);
  if (!image.ok()) return image;
  // Clamps and then rounds, so 0.5 becomes 128.
  auto channel = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  image.value().fill({channel(color.red), channel(color.green), channel(color.blue), channel(color.alpha)});
  return image;
}

Image Image::withRenderingMode(RenderingMode mode) const {
  Image copy = *this;
  copy.renderingMode_ = mode;
  return copy;
}

// Uses the image as a stencil: the tint replaces the colour of every pixel, and the alpha is the
// old one times that of the tint, so 128 under a tint alpha of 0.5 becomes 64.
Image Image::tinted(const Color& tint) const {
  Image out = *this;
  auto channel = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  const uint8_t r = channel(tint.red), g = channel(tint.green), b = channel(tint.blue);
  const double alpha = std::clamp(tint.alpha, 0.0, 1.0);
  // Detaches the copy from the surface it shares with this image, which keeps its own.
  out.pixelsChanged();
  for (size_t i = 0; i < out.rgba_.size(); i += 4) {
    out.rgba_[i] = r;
    out.rgba_[i + 1] = g;
    out.rgba_[i + 2] = b;
    out.rgba_[i + 3] = static_cast<uint8_t>(std::lround(out.rgba_[i + 3] * alpha));
  }
  return out;
}

namespace detail {

// The whole conversion runs under the lock, so two threads drawing one image build a single
// surface.
Surface ImagePixels::surfaceOf(const Image& image) {
  std::lock_guard lock(surfaceMutex());
  if (!image.surface_) {
    Surface surface = newSurface(image.width_, image.height_);
    // The failed surface is returned but not kept, so the caller must check its status and a later
    // call tries again.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return surface;
    // Reads rgba_ directly because pixels() could lock the same non-recursive mutex. The bytes are
    // there: an image with only a surface never gets this far.
    copyToSurface(image.rgba_, image.width_, image.height_, surface.get());
    image.surface_ = std::make_shared<PixelSurface>(PixelSurface{std::move(surface)});
  }
  // Hands out a reference of its own, so the surface outlives a pixelsChanged() on the image.
  return Surface(cairo_surface_reference(image.surface_->surface.get()));
}

// Copies the surface, so the caller may go on drawing into it without changing the image. The rows
// are copied as 4-byte pixels.
base::Result<Image> ImagePixels::imageOf(cairo_surface_t* surface, double scale) {
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  // blank() applies the same tests, so here it serves to make the error.
  if (!validSize(width, height) || !(scale > 0) || !std::isfinite(scale)) return Image::blank(width, height, scale);
  Surface copy = newSurface(width, height);
  if (cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) {
    return error(Image::kErrorDrawing, "no bitmap of " + sizeText(width, height) + " pixels");
  }
  cairo_surface_flush(surface);
  cairo_surface_flush(copy.get());
  const unsigned char* from = cairo_image_surface_get_data(surface);
  unsigned char* to = cairo_image_surface_get_data(copy.get());
  const int fromStride = cairo_image_surface_get_stride(surface);
  const int toStride = cairo_image_surface_get_stride(copy.get());
  // Row by row, since the two strides may differ.
  for (int y = 0; y < height; ++y) {
    std::memcpy(to + static_cast<size_t>(y) * toStride, from + static_cast<size_t>(y) * fromStride,
                static_cast<size_t>(width) * 4);
  }
  cairo_surface_mark_dirty(copy.get());
  return imageTaking(std::move(copy), scale);
}

// Takes over the surface without copying; nobody may draw into it afterwards, or the image would
// change under its readers. RGBA bytes are not made until pixels() is asked for them.
base::Result<Image> ImagePixels::imageTaking(Surface surface, double scale) {
  const int width = cairo_image_surface_get_width(surface.get());
  const int height = cairo_image_surface_get_height(surface.get());
  if (!validSize(width, height) || !(scale > 0) || !std::isfinite(scale)) return Image::blank(width, height, scale);
  cairo_surface_flush(surface.get());
  // Drawn from, it is sized by its pixels, as the surfaces made from RGBA are.
  cairo_surface_set_device_scale(surface.get(), 1, 1);
  return Image(width, height, scale, std::make_shared<PixelSurface>(PixelSurface{std::move(surface)}));
}

}  // namespace detail

}  // namespace platform::graphics
