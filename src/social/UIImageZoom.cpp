#include "social/UIImageZoom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/SharedInstance.h"
#include "platform/Console.h"
#include "platform/graphics/CairoContext.h"

namespace {

using platform::graphics::Image;

struct EncoderSlot {
  std::mutex mutex;  // guards encoder
  UIImageZoom::Encoder encoder;
};

EncoderSlot& encoderSlot() {
  static auto* slot = base::withResetHook(new EncoderSlot, [] { UIImageZoom::setEncoder(nullptr); });
  return *slot;
}

std::optional<base::Bytes> encode(const Image& image, double quality) {
  UIImageZoom::Encoder encoder;
  {
    std::lock_guard lock(encoderSlot().mutex);
    encoder = encoderSlot().encoder;
  }
  base::Result<std::string> encoded = encoder ? encoder(image, quality) : image.jpegData(quality);
  if (!encoded.ok()) {
    platform::Console::write("UIImageZoom: " + encoded.error().message);
    return std::nullopt;
  }
  const std::string& bytes = encoded.value();
  return base::Bytes(bytes.begin(), bytes.end());
}

std::string_view viewOf(const base::Bytes& data) { return {reinterpret_cast<const char*>(data.data()), data.size()}; }

bool quarterTurned(Image::Orientation orientation) {
  return orientation == Image::Orientation::left || orientation == Image::Orientation::right ||
         orientation == Image::Orientation::leftMirrored || orientation == Image::Orientation::rightMirrored;
}

// The image drawn upright into a new bitmap of `size` points at scale 1.
std::optional<Image> drawn(std::shared_ptr<const Image> image, const platform::graphics::Size& size) {
  auto context = platform::graphics::CairoContext::imageContext(size, 1);
  if (!context.ok()) return std::nullopt;
  context.value()->drawImage(std::move(image), platform::graphics::Rect{{0, 0}, size});
  base::Result<Image> made = context.value()->image();
  if (!made.ok()) return std::nullopt;
  return std::move(made).value();
}

// A kernel sum over the divisor 9, rounded to the nearest, clamped to 0..255.
// For sums up to 4590, n * 7282 >> 16 equals n / 9 (the error stays below
// 1/64, less than the 1/9 a remainder of 8 leaves).
uint8_t dividedByNine(int16_t total) {
  if (total <= 0) return 0;
  const uint32_t nearest = (static_cast<uint32_t>(total) + 4) * 7282u >> 16;
  return static_cast<uint8_t>(std::min<uint32_t>(nearest, 255));
}

// The kernel over 8 channels at once, in the compiler's vector types: an
// optimised build without them leaves the loops above one value at a time.
constexpr size_t kLanes = 8;
using Shorts = int16_t __attribute__((vector_size(2 * kLanes)));
using UnsignedShorts = uint16_t __attribute__((vector_size(2 * kLanes)));
using Bytes = uint8_t __attribute__((vector_size(kLanes)));

inline Shorts widened(const uint8_t* values) {
  Bytes bytes;
  std::memcpy(&bytes, values, sizeof bytes);
  return __builtin_convertvector(bytes, Shorts);
}

inline Shorts loaded(const int16_t* values) {
  Shorts shorts;
  std::memcpy(&shorts, values, sizeof shorts);
  return shorts;
}

inline void store(int16_t* to, const Shorts& values) { std::memcpy(to, &values, sizeof values); }

// The scalar dividedByNine in every lane: 0 at or below 0, else rounded and
// held to 255. For the sums here a division by 9 is what n * 7282 >> 16 is,
// and on short lanes the compiler makes it a high multiply.
inline void storeDividedByNine(uint8_t* to, const Shorts& total) {
  const Shorts positive = total > 0;
  UnsignedShorts nearest = reinterpret_cast<const UnsignedShorts&>(total) + 4;
  nearest /= 9;
  const UnsignedShorts over = reinterpret_cast<UnsignedShorts>(nearest > 255);
  nearest = (nearest & ~over) | (255 & over);
  const Bytes bytes = __builtin_convertvector(reinterpret_cast<Shorts>(nearest) & positive, Bytes);
  std::memcpy(to, &bytes, sizeof bytes);
}

uint8_t straight(int channel, int alpha) {
  if (alpha == 0) return 0;
  return static_cast<uint8_t>(std::min(255, (channel * 255 + alpha / 2) / alpha));
}

}  // namespace

void UIImageZoom::setEncoder(Encoder encoder) {
  std::lock_guard lock(encoderSlot().mutex);
  encoderSlot().encoder = std::move(encoder);
}

std::optional<base::Bytes> UIImageZoom::imageDataMaxBytesType(const std::optional<base::Bytes>& data, double maxBytes,
                                                              uint64_t type) {
  if (!data) return std::nullopt;
  return imageDataMaxBytesType(*data, maxBytes, type);
}

std::optional<base::Bytes> UIImageZoom::imageDataMaxBytesType(const base::Bytes& data, double maxBytes, uint64_t type) {
  if (data.empty()) {
    platform::Console::write("UIImageZoom: no image data to size");
    return std::nullopt;
  }
  const bool image = type == kTypeImage;
  const double limit = std::min(maxBytes, image ? kImageMaxBytes : kThumbnailMaxBytes);
  const int longSide = image ? kImageLongSide : kThumbnailLongSide;
  // Decoded no larger than needed: a photo is shrunk while it is read. Small
  // data is decoded too, though handed on as it is: bytes that are no
  // picture must not reach a platform as one.
  base::Result<platform::graphics::DecodedImage> decoded = platform::graphics::decodeShrinking(viewOf(data), longSide);
  if (!decoded.ok()) {
    platform::Console::write("UIImageZoom: the share image cannot be sized: " + decoded.error().message);
    return std::nullopt;
  }
  if (static_cast<double>(data.size()) < limit) return data;

  const Image::Orientation orientation = decoded.value().image.orientation();
  double w = decoded.value().fileWidth, h = decoded.value().fileHeight;
  if (quarterTurned(orientation)) std::swap(w, h);
  const double side = longSide;
  const platform::graphics::Size size =
      w > h ? platform::graphics::Size{side, h * (side / w)} : platform::graphics::Size{w * (side / h), side};

  Image& picture = decoded.value().image;
  std::optional<Image> resized;
  if (picture.orientation() == Image::Orientation::up && picture.pixelWidth() == std::lround(size.width) &&
      picture.pixelHeight() == std::lround(size.height)) {
    resized = std::move(picture);  // decoded at the size already: drawing would copy the pixels
  } else {
    resized = drawn(std::make_shared<const Image>(std::move(picture)), size);
  }
  std::optional<Image> sharpened = resized ? unsharpen(*resized) : std::nullopt;
  if (!sharpened) {
    platform::Console::write("UIImageZoom: no bitmap for a share image of " + std::to_string(size.width) + " x " +
                             std::to_string(size.height) + " points");
    return std::nullopt;
  }
  double quality = 1.0;
  std::optional<base::Bytes> result = encode(*sharpened, quality);
  while (result && static_cast<double>(result->size()) > limit) {
    // From the resized picture: sharpening again would only add bytes.
    quality -= kQualityStep;
    result = encode(*resized, quality);
    if (quality < kLowestQuality) {
      platform::Console::write(kTooLargeLine);
      break;
    }
  }
  return result;
}

std::shared_ptr<const Image> UIImageZoom::imageWithImageDataMaxBytesType(const std::optional<base::Bytes>& data,
                                                                         double maxBytes, uint64_t type) {
  std::optional<base::Bytes> sized = imageDataMaxBytesType(data, maxBytes, type);
  if (!sized) return nullptr;
  base::Result<Image> image = Image::fromData(viewOf(*sized));
  if (!image.ok()) {
    platform::Console::write("UIImageZoom: " + image.error().message);
    return nullptr;
  }
  return std::make_shared<const Image>(std::move(image).value());
}

std::optional<base::Bytes> UIImageZoom::imageDataCompressionQuality(const base::Bytes& data, double quality) {
  base::Result<Image> image = Image::fromData(viewOf(data));
  if (!image.ok()) {
    platform::Console::write("UIImageZoom: " + image.error().message);
    return std::nullopt;
  }
  return encode(image.value(), quality);
}

std::optional<Image> UIImageZoom::unsharpen(const Image& image) {
  const platform::graphics::Size points = image.size();
  const int width = static_cast<int>(points.width), height = static_cast<int>(points.height);
  if (width < 1 || height < 1) return std::nullopt;
  // Drawn only when it is not a bitmap of that size already.
  std::optional<Image> drawnBitmap;
  if (image.scale() != 1 || image.orientation() != Image::Orientation::up || image.pixelWidth() != width ||
      image.pixelHeight() != height) {
    drawnBitmap =
        drawn(std::make_shared<const Image>(image), {static_cast<double>(width), static_cast<double>(height)});
    if (!drawnBitmap) return std::nullopt;
  }
  const Image& bitmap = drawnBitmap ? *drawnBitmap : image;

  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height), stride = w * 4;
  Image sharpened = bitmap;  // keeps the outermost ring as it is
  if (w < 3 || h < 3) return sharpened;
  // The kernel runs on premultiplied values, as the bitmap context holds
  // them; the channels' order does not matter to it, so they stay in place.
  // An opaque picture is premultiplied as it is; any other is premultiplied
  // three rows at a time: the row above, the row and the row below.
  const uint8_t* rgba = bitmap.rgbaBytes();
  bool opaque = true;
  for (size_t i = 3; i < stride * h && opaque; i += 4) opaque = rgba[i] == 255;
  std::vector<uint8_t> rows(opaque ? 0 : 3 * stride);
  auto premultiplied = [&](size_t y) -> const uint8_t* {
    const uint8_t* in = rgba + y * stride;
    if (opaque) return in;
    uint8_t* row = &rows[(y % 3) * stride];
    for (size_t i = 0; i < stride; i += 4) {
      const unsigned a = in[i + 3];
      for (size_t c = 0; c < 3; ++c) row[i + c] = static_cast<uint8_t>((in[i + c] * a + 127) / 255);
      row[i + 3] = static_cast<uint8_t>(a);
    }
    return row;
  };
  const uint8_t* above = premultiplied(0);
  const uint8_t* row = premultiplied(1);
  // -1 for all nine, plus 18 for the centre: the kernel's 17 - (-1). The nine
  // are summed as the three rows' column sums, then three columns of those.
  std::vector<int16_t> columns(stride);
  std::vector<uint8_t> totals(stride);
  uint8_t* out = sharpened.mutableRgbaBytes();
  for (size_t y = 1; y + 1 < h; ++y) {
    const uint8_t* below = premultiplied(y + 1);
    size_t i = 0;
    for (; i + kLanes <= stride; i += kLanes) {
      store(&columns[i], widened(above + i) + widened(row + i) + widened(below + i));
    }
    for (; i < stride; ++i) columns[i] = static_cast<int16_t>(above[i] + row[i] + below[i]);
    // Sums stay within 16 bits (-2295 to 4590), so the loop runs on short lanes.
    for (i = 4; i + kLanes + 4 <= stride; i += kLanes) {
      const Shorts total =
          18 * widened(row + i) - (loaded(&columns[i - 4]) + loaded(&columns[i]) + loaded(&columns[i + 4]));
      storeDividedByNine(&totals[i], total);
    }
    for (; i + 4 < stride; ++i) {
      const int16_t total = static_cast<int16_t>(18 * row[i] - (columns[i - 4] + columns[i] + columns[i + 4]));
      totals[i] = dividedByNine(total);
    }
    uint8_t* target = out + y * stride;
    if (opaque) {
      // Flat alpha stays 255: the values are the colours.
      std::copy(totals.begin() + 4, totals.end() - 4, target + 4);
    } else {
      for (size_t i = 4; i + 4 < stride; i += 4) {
        const uint8_t a = totals[i + 3];
        // A colour above its alpha is no premultiplied colour: held to it.
        for (size_t c = 0; c < 3; ++c) target[i + c] = straight(std::min(totals[i + c], a), a);
        target[i + 3] = a;
      }
    }
    above = row;
    row = below;
  }
  return sharpened;
}
