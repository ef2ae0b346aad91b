#include "ui/views/KVImageBlurHelper.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "platform/Dispatch.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Screen.h"

using platform::graphics::Image;
using platform::graphics::Rgba;

namespace ui {

namespace {

// Channels as floats with the colour premultiplied, so that blurring into
// clear pixels does not darken the edge.
struct Plane {
  int width = 0, height = 0;
  std::vector<float> px;  // r, g, b, a per pixel
  float* at(int x, int y) { return &px[(static_cast<size_t>(y) * width + x) * 4]; }
};

std::vector<float> gaussian(double sigma) {
  const int half = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
  std::vector<float> kernel(2 * half + 1);
  double sum = 0;
  for (int i = -half; i <= half; ++i) {
    const double w = std::exp(-(i * i) / (2 * sigma * sigma));
    kernel[i + half] = static_cast<float>(w);
    sum += w;
  }
  for (float& w : kernel) w = static_cast<float>(w / sum);
  return kernel;
}

// One pass along x (horizontal) or y; edges repeat their pixel.
Plane pass(Plane& in, const std::vector<float>& kernel, bool horizontal) {
  Plane out{in.width, in.height, std::vector<float>(in.px.size())};
  const int half = static_cast<int>(kernel.size() / 2);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = -half; k <= half; ++k) {
        const int sx = horizontal ? std::clamp(x + k, 0, in.width - 1) : x;
        const int sy = horizontal ? y : std::clamp(y + k, 0, in.height - 1);
        const float* p = in.at(sx, sy);
        for (int c = 0; c < 4; ++c) acc[c] += p[c] * kernel[k + half];
      }
      std::copy(acc, acc + 4, out.at(x, y));
    }
  }
  return out;
}

uint8_t byte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 255), 0L, 255L)); }

}  // namespace

Image applyBlur(const Image& image, double radius, const platform::graphics::Color& tint, double saturation,
                const Image* mask) {
  Plane plane{image.pixelWidth(), image.pixelHeight(), {}};
  plane.px.resize(static_cast<size_t>(plane.width) * plane.height * 4);
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) {
      const Rgba p = image.pixel(x, y);
      const float a = p.a / 255.f;
      float* q = plane.at(x, y);
      q[0] = p.r / 255.f * a;
      q[1] = p.g / 255.f * a;
      q[2] = p.b / 255.f * a;
      q[3] = a;
    }
  }
  const double sigma = radius * image.scale();
  if (sigma > 0) {
    const std::vector<float> kernel = gaussian(sigma);
    Plane across = pass(plane, kernel, true);
    plane = pass(across, kernel, false);
  }
  Image out = image;
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) {
      const float* q = plane.at(x, y);
      double a = q[3];
      double r = a > 0 ? q[0] / a : 0, g = a > 0 ? q[1] / a : 0, b = a > 0 ? q[2] / a : 0;
      // Saturation about the luminance, as colour matrices scale it.
      const double luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
      r = luminance + saturation * (r - luminance);
      g = luminance + saturation * (g - luminance);
      b = luminance + saturation * (b - luminance);
      const double t = tint.alpha;
      r = r * (1 - t) + tint.red * t;
      g = g * (1 - t) + tint.green * t;
      b = b * (1 - t) + tint.blue * t;
      Rgba blurred{byte(r), byte(g), byte(b), byte(a)};
      if (mask && mask->pixelWidth() > 0 && mask->pixelHeight() > 0) {
        const int mx = std::min(mask->pixelWidth() - 1, x * mask->pixelWidth() / plane.width);
        const int my = std::min(mask->pixelHeight() - 1, y * mask->pixelHeight() / plane.height);
        const double m = mask->pixel(mx, my).a / 255.0;
        const Rgba original = image.pixel(x, y);
        auto mix = [m](uint8_t over, uint8_t under) {
          return static_cast<uint8_t>(std::lround(over * m + under * (1 - m)));
        };
        blurred = {mix(blurred.r, original.r), mix(blurred.g, original.g), mix(blurred.b, original.b),
                   mix(blurred.a, original.a)};
      }
      out.setPixel(x, y, blurred);
    }
  }
  return out;
}

}  // namespace ui

KVImageBlurHelper& KVImageBlurHelper::sharedInstance() {
  // Made once under the language's once-only guard; never destroyed, since a
  // series may still be computed on a background queue at exit.
  static auto* helper = base::withResetHook(new KVImageBlurHelper, [] { KVImageBlurHelper::sharedInstance().reset(); });
  return *helper;
}

void KVImageBlurHelper::blurImagesWithOriginalImageNameCount(const std::string& name, double count) {
  const double scale = platform::ui::Screen::main().scale();
  std::shared_ptr<const Image> original = platform::graphics::ImageCatalog::shared().named(name, scale);
  const double product = count * scale;
  const long n = product < 1 ? 0 : static_cast<long>(std::floor(product));
  Series series;
  series.reserve(static_cast<size_t>(n));
  for (long k = 1; k <= n && original; ++k) {
    series.push_back(std::make_shared<const Image>(
        ui::applyBlur(*original, 0.2 * static_cast<double>(k), platform::graphics::Color::fromWhite(1, 0), 1)));
  }
  {
    std::lock_guard lock(mutex_);
    blurImages_[name] = std::move(series);
  }
  platform::mainQueue().async([name] {
    base::NotificationCenter::defaultCenter().postNotificationName(kFinishedNotification, {{kImageNameKey, name}});
  });
}

std::map<std::string, KVImageBlurHelper::Series> KVImageBlurHelper::blurImages() const {
  std::lock_guard lock(mutex_);
  return blurImages_;
}

KVImageBlurHelper::Series KVImageBlurHelper::blurImagesForName(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto found = blurImages_.find(name);
  return found == blurImages_.end() ? Series{} : found->second;
}

void KVImageBlurHelper::reset() {
  std::lock_guard lock(mutex_);
  blurImages_.clear();
}
