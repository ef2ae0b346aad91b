// Share-image sizing against the encoding it is built on: a 4096 x 2048 photo
// sized as a full share image (kind 1) beside one Image::jpegData of a
// 1024 x 512 picture, both timed in the same iteration. The target: the
// sizing takes at most 6 times the one encoding (the counter "ratio"), for a
// photo a little over the 1 MB that starts the sizing. Decoding the whole
// file's entropy code is the floor of the sizing, so a grainier photo of
// 2.5 MB is measured beside it for the record, without the target.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "platform/graphics/Image.h"
#include "social/UIImageZoom.h"

namespace {

using platform::graphics::Image;
using platform::graphics::Rgba;

constexpr double kTargetRatio = 6;
constexpr int kPhotoGrain = 10;
constexpr int kGrainyPhotoGrain = 24;

// A photo-like picture: smooth gradients and soft waves, with a grain of
// the given strength.
Image photo(int width, int height, int grain) {
  Image image = Image::blank(width, height).value();
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245 + 12345;
      const int speck = static_cast<int>((noise >> 16) % grain);
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      const double wave = 30 * std::sin(u * 37) * std::cos(v * 23) + 20 * std::sin((u + v) * 61);
      auto channel = [&](double base) { return static_cast<uint8_t>(std::clamp(base + wave + speck, 0.0, 255.0)); };
      image.setPixel(x, y, Rgba{channel(60 + 140 * u), channel(80 + 120 * v), channel(150 - 60 * u * v), 255});
    }
  }
  return image;
}

template <class Work>
double secondsOf(const Work& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SizeAPhotoForSharing(benchmark::State& state) {
  const int grain = static_cast<int>(state.range(0));
  const std::string jpeg = photo(4096, 2048, grain).jpegData(0.9).value();
  const base::Bytes bytes(jpeg.begin(), jpeg.end());
  const Image picture = photo(1024, 512, grain);
  double sizing = 0, encoding = 0;
  size_t sizedBytes = 0;
  for (auto _ : state) {
    const double once = secondsOf([&] {
      auto sized = UIImageZoom::imageDataMaxBytesType(bytes, 10485760, 1);
      sizedBytes = sized ? sized->size() : 0;
    });
    sizing += once;
    encoding += secondsOf([&] { benchmark::DoNotOptimize(picture.jpegData(1.0)); });
    state.SetIterationTime(once);
  }
  const double n = static_cast<double>(state.iterations());
  const double ratio = encoding > 0 ? sizing / encoding : 0;
  state.SetLabel(grain == kPhotoGrain ? "photo" : "grainy photo, no target");
  state.counters["photo_kb"] = static_cast<double>(bytes.size()) / 1024;
  state.counters["sized_kb"] = static_cast<double>(sizedBytes) / 1024;
  state.counters["sizing_ms"] = sizing / n * 1e3;
  state.counters["jpeg_1024x512_ms"] = encoding / n * 1e3;
  state.counters["ratio"] = ratio;
  if (bytes.size() <= UIImageZoom::kImageMaxBytes || sizedBytes == 0 || sizedBytes > UIImageZoom::kImageMaxBytes) {
    state.SkipWithError("the photo was not sized into 1 MB");
  } else if (grain == kPhotoGrain && ratio > kTargetRatio) {
    state.SkipWithError("the sizing took more than 6 times one encoding");
  }
}

}  // namespace

BENCHMARK(SizeAPhotoForSharing)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Arg(kPhotoGrain)
    ->Arg(kGrainyPhotoGrain);
