#include "social/UIImageZoom.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/SharedInstance.h"
#include "platform/Console.h"
#include "platform/graphics/CairoContext.h"

namespace {

using platform::graphics::Image;
using platform::graphics::Rgba;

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

std::string_view viewOf(const base::Bytes& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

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

uint8_t premultiplied(uint8_t channel, uint8_t alpha) { return static_cast<uint8_t>((channel * alpha + 127) / 255); }

uint8_t straight(int channel, int alpha) {
  if (alpha == 0) return 0;
  return static_cast<uint8_t>(std::min(255, (channel * 255 + alpha / 2) / alpha));
}

}  // namespace

void UIImageZoom::setEncoder(Encoder encoder) {
  std::lock_guard lock(encoderSlot().mutex);
  encoderSlot().encoder = std::move(encoder);
}

std::optional<base::Bytes> UIImageZoom::imageDataMaxBytesType(const std::optional<base::Bytes>& data,
                                                              double maxBytes, uint64_t type) {
  if (!data) return std::nullopt;
  if (data->empty()) {
    platform::Console::write("UIImageZoom: no image data to size");
    return std::nullopt;
  }
  const bool image = type == kTypeImage;
  const double limit = std::min(maxBytes, image ? kImageMaxBytes : kThumbnailMaxBytes);
  if (static_cast<double>(data->size()) < limit) return data;

  const int longSide = image ? kImageLongSide : kThumbnailLongSide;
  // Decoded no larger than needed: a photo is shrunk while it is read.
  base::Result<platform::graphics::DecodedImage> decoded = platform::graphics::decodeShrinking(viewOf(*data), longSide);
  if (!decoded.ok()) {
    platform::Console::write("UIImageZoom: the share image cannot be sized: " + decoded.error().message);
    return std::nullopt;
  }
  const Image::Orientation orientation = decoded.value().image.orientation();
  double w = decoded.value().fileWidth, h = decoded.value().fileHeight;
  if (quarterTurned(orientation)) std::swap(w, h);
  const double side = longSide;
  const platform::graphics::Size size = w > h ? platform::graphics::Size{side, h * (side / w)}
                                              : platform::graphics::Size{w * (side / h), side};

  std::optional<Image> resized = drawn(std::make_shared<const Image>(std::move(decoded.value().image)), size);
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
  std::optional<Image> bitmap;
  if (image.scale() == 1 && image.orientation() == Image::Orientation::up && image.pixelWidth() == width &&
      image.pixelHeight() == height) {
    bitmap = image;  // drawing it would copy the same pixels
  } else {
    bitmap = drawn(std::make_shared<const Image>(image), {static_cast<double>(width), static_cast<double>(height)});
  }
  if (!bitmap) return std::nullopt;

  // Premultiplied ARGB, as the bitmap context holds it.
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  std::vector<uint8_t> argb(w * h * 4);
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      const Rgba p = bitmap->pixel(static_cast<int>(x), static_cast<int>(y));
      uint8_t* out = &argb[(y * w + x) * 4];
      out[0] = p.a;
      out[1] = premultiplied(p.r, p.a);
      out[2] = premultiplied(p.g, p.a);
      out[3] = premultiplied(p.b, p.a);
    }
  }
  Image sharpened = *bitmap;  // keeps the outermost ring as it is
  for (size_t y = 1; y + 1 < h; ++y) {
    for (size_t x = 1; x + 1 < w; ++x) {
      int out[4];
      for (size_t c = 0; c < 4; ++c) {
        int sum = 0;
        for (size_t dy = 0; dy < 3; ++dy) {
          const uint8_t* row = &argb[((y + dy - 1) * w + (x - 1)) * 4 + c];
          sum += row[0] + row[4] + row[8];
        }
        const int centre = argb[(y * w + x) * 4 + c];
        // -1 for all nine, plus 18 for the centre: the kernel's 17 - (-1).
        const int total = 18 * centre - sum;
        out[c] = total <= 0 ? 0 : std::min(255, (total + 4) / 9);
      }
      sharpened.setPixel(static_cast<int>(x), static_cast<int>(y),
                         Rgba{straight(std::min(out[1], out[0]), out[0]), straight(std::min(out[2], out[0]), out[0]),
                              straight(std::min(out[3], out[0]), out[0]), static_cast<uint8_t>(out[0])});
    }
  }
  return sharpened;
}
