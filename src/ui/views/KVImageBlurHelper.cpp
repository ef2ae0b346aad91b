#include "ui/views/KVImageBlurHelper.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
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
  const float* row(int y) const { return px.data() + static_cast<size_t>(y) * width * 4; }
  float* row(int y) { return px.data() + static_cast<size_t>(y) * width * 4; }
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

// Along each row; edges repeat their pixel. Only the pixels within reach of
// an edge clamp, the rest read straight through.
void passAcross(const Plane& in, Plane& out, const std::vector<float>& kernel) {
  const int half = static_cast<int>(kernel.size() / 2);
  const int width = in.width;
  const float* w = kernel.data();
  for (int y = 0; y < in.height; ++y) {
    const float* src = in.row(y);
    float* dst = out.row(y);
    for (int x = 0; x < width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      if (x >= half && x + half < width) {
        const float* p = src + static_cast<size_t>(x - half) * 4;
        for (int k = 0; k <= 2 * half; ++k, p += 4) {
          for (int c = 0; c < 4; ++c) acc[c] += p[c] * w[k];
        }
      } else {
        for (int k = -half; k <= half; ++k) {
          const float* p = src + static_cast<size_t>(std::clamp(x + k, 0, width - 1)) * 4;
          for (int c = 0; c < 4; ++c) acc[c] += p[c] * w[k + half];
        }
      }
      std::copy(acc, acc + 4, dst + static_cast<size_t>(x) * 4);
    }
  }
}

// Down each column, a whole row of weighted pixels at a time.
void passDown(const Plane& in, Plane& out, const std::vector<float>& kernel) {
  const int half = static_cast<int>(kernel.size() / 2);
  const size_t floats = static_cast<size_t>(in.width) * 4;
  for (int y = 0; y < in.height; ++y) {
    float* dst = out.row(y);
    std::fill(dst, dst + floats, 0.f);
    for (int k = -half; k <= half; ++k) {
      const float* src = in.row(std::clamp(y + k, 0, in.height - 1));
      const float weight = kernel[k + half];
      for (size_t i = 0; i < floats; ++i) dst[i] += src[i] * weight;
    }
  }
}

Plane planeOf(const Image& image) {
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
  return plane;
}

// Box of 2r+1 along each row, edges repeated, by a running sum.
void boxAcross(const Plane& in, Plane& out, int r) {
  const int width = in.width;
  const float scale = 1.f / static_cast<float>(2 * r + 1);
  for (int y = 0; y < in.height; ++y) {
    const float* src = in.row(y);
    float* dst = out.row(y);
    float sum[4];
    for (int c = 0; c < 4; ++c) sum[c] = src[c] * static_cast<float>(r + 1);
    for (int i = 1; i <= r; ++i) {
      const float* p = src + static_cast<size_t>(std::min(i, width - 1)) * 4;
      for (int c = 0; c < 4; ++c) sum[c] += p[c];
    }
    for (int x = 0; x < width; ++x) {
      const float* enter = src + static_cast<size_t>(std::min(x + r + 1, width - 1)) * 4;
      const float* leave = src + static_cast<size_t>(std::max(x - r, 0)) * 4;
      float* q = dst + static_cast<size_t>(x) * 4;
      for (int c = 0; c < 4; ++c) {
        q[c] = sum[c] * scale;
        sum[c] += enter[c] - leave[c];
      }
    }
  }
}

// Box of 2r+1 down each column, a whole row at a time.
void boxDown(const Plane& in, Plane& out, int r) {
  const size_t floats = static_cast<size_t>(in.width) * 4;
  const int height = in.height;
  const float scale = 1.f / static_cast<float>(2 * r + 1);
  std::vector<float> sum(in.row(0), in.row(0) + floats);
  for (float& v : sum) v *= static_cast<float>(r + 1);
  for (int i = 1; i <= r; ++i) {
    const float* src = in.row(std::min(i, height - 1));
    for (size_t k = 0; k < floats; ++k) sum[k] += src[k];
  }
  for (int y = 0; y < height; ++y) {
    const float* enter = in.row(std::min(y + r + 1, height - 1));
    const float* leave = in.row(std::max(y - r, 0));
    float* dst = out.row(y);
    for (size_t k = 0; k < floats; ++k) {
      dst[k] = sum[k] * scale;
      sum[k] += enter[k] - leave[k];
    }
  }
}

// From this width on, boxes whose variances add up to the Gaussian's stand
// in for it: their cost does not grow with the radius (a launch blurs a
// whole series of the Me page's background, up to 30 ever wider).
constexpr double kBoxSigma = 2;

// The radii of three to six boxes, each r or r + 1, whose variances
// (a box of 2r+1 has r(r+1)/3) come nearest to sigma^2.
std::vector<int> boxRadii(double sigma) {
  const double target = sigma * sigma;
  std::vector<int> best;
  double bestError = 0;
  for (int n = 3; n <= 6; ++n) {
    // Past the r whose narrow boxes alone reach the target every mix is wider.
    for (int r = 1; r == 1 || n * (r - 1) * r / 3.0 <= target; ++r) {
      for (int wide = 0; wide <= n; ++wide) {
        const double variance = ((n - wide) * r * (r + 1) + wide * (r + 1) * (r + 2)) / 3.0;
        const double error = std::abs(variance - target);
        if (best.empty() || error < bestError - 1e-9) {
          best.assign(static_cast<size_t>(n - wide), r);
          best.insert(best.end(), static_cast<size_t>(wide), r + 1);
          bestError = error;
        }
      }
    }
  }
  return best;
}

// A Gaussian of `sigma` pixels, in place.
void blur(Plane& plane, double sigma) {
  if (sigma <= 0 || plane.px.empty()) return;
  Plane other{plane.width, plane.height, std::vector<float>(plane.px.size())};
  if (sigma < kBoxSigma) {
    const std::vector<float> kernel = gaussian(sigma);
    passAcross(plane, other, kernel);
    passDown(other, plane, kernel);
    return;
  }
  const std::vector<int> radii = boxRadii(sigma);
  for (int r : radii) {
    boxAcross(plane, other, r);
    std::swap(plane.px, other.px);
  }
  for (int r : radii) {
    boxDown(plane, other, r);
    std::swap(plane.px, other.px);
  }
}

uint8_t byte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 255), 0L, 255L)); }

Image imageOf(Plane& plane, const Image& image, const platform::graphics::Color& tint, double saturation,
              const Image* mask) {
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

}  // namespace

Image applyBlur(const Image& image, double radius, const platform::graphics::Color& tint, double saturation,
                const Image* mask) {
  Plane plane = planeOf(image);
  blur(plane, radius * image.scale());
  return imageOf(plane, image, tint, saturation, mask);
}

}  // namespace ui

namespace {

// The copies made so far, by picture and radius. Every launch asks for the
// same series of the same catalog picture, and the catalog keeps its
// pictures for the process: a copy is made once, and a later launch (or a
// test's) takes it. The key holds the picture, so its address is never reused.
class MadeCopies {
 public:
  static MadeCopies& shared() {
    static auto* made = new MadeCopies;  // never destroyed, as the helper
    return *made;
  }

  std::shared_ptr<const Image> blurred(const std::shared_ptr<const Image>& original, double radius) {
    const Key key{original, radius};
    {
      std::lock_guard lock(mutex_);
      if (auto found = copies_.find(key); found != copies_.end()) return found->second;
    }
    // Made outside the lock: two first askers may both make it, and keep the first.
    auto copy =
        std::make_shared<const Image>(ui::applyBlur(*original, radius, platform::graphics::Color::fromWhite(1, 0), 1));
    std::lock_guard lock(mutex_);
    return copies_.emplace(key, std::move(copy)).first->second;
  }

 private:
  using Key = std::pair<std::shared_ptr<const Image>, double>;
  std::mutex mutex_;  // guards copies_
  std::map<Key, std::shared_ptr<const Image>> copies_;
};

}  // namespace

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
    series.push_back(MadeCopies::shared().blurred(original, 0.2 * static_cast<double>(k)));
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
