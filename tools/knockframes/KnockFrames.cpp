#include "knockframes/KnockFrames.h"

#include <algorithm>
#include <cmath>

#include "base/Format.h"
#include "platform/graphics/CairoContext.h"
#include "platform/graphics/Path.h"

namespace knockframes {

namespace {

using platform::graphics::Color;
using platform::graphics::Path;
using platform::graphics::Rect;

constexpr double kTapAt = 0.35;  // fraction of the loop at which the finger touches
constexpr Color kBandColor{0.17, 0.17, 0.19, 1};
constexpr Color kScreenColor{0.35, 0.36, 0.4, 1};
constexpr Color kFingerColor{0.98, 0.8, 0.68, 1};
constexpr Color kNailColor{1, 0.93, 0.88, 1};
constexpr Color kRingColor{1, 0.37, 0, 1};

// Height of the finger's tip above the band: down to the tap, a short rest, then up.
double fingerLift(double t) {
  if (t < kTapAt) return 50 * (1 - t / kTapAt);
  if (t < kTapAt + 0.08) return 0;
  return std::min(50.0, 50 * (t - kTapAt - 0.08) / 0.3);
}

}  // namespace

base::Result<platform::graphics::Image> drawFrame(long index) {
  if (index < kFirstFrame || index > kLastFrame) {
    return base::Error{"knockframes", 1, base::stringWithFormat("no frame %ld", index)};
  }
  auto made = platform::graphics::CairoContext::imageContext({double(kSide), double(kSide)}, 1);
  if (!made.ok()) return made.error();
  auto& c = *made.value();
  const double t = double(index - kFirstFrame) / double(kLastFrame - kFirstFrame + 1);

  // The band lying across the picture, its display in the middle.
  const Rect band = Rect::make(20, 110, 160, 44);
  c.setFillColor(kBandColor);
  c.fillPath(Path::roundedRect(band, 22));
  c.setFillColor(kScreenColor);
  c.fillPath(Path::roundedRect(Rect::make(72, 118, 56, 28), 8));

  // Rings from the tap, spreading and fading.
  if (t >= kTapAt) {
    const double since = (t - kTapAt) / (1 - kTapAt);
    for (int ring = 0; ring < 2; ++ring) {
      const double grow = since - ring * 0.25;
      if (grow <= 0) continue;
      const double r = 18 + 60 * grow;
      c.setStrokeColor(kRingColor.withAlpha(std::max(0.0, 0.8 * (1 - grow))));
      c.setLineWidth(3);
      c.strokePath(Path::ellipseInRect(Rect::make(100 - r, 132 - r, 2 * r, 2 * r)));
    }
  }

  // The finger, coming from the top.
  const double tip = 118 - fingerLift(t);
  c.setFillColor(kFingerColor);
  c.fillPath(Path::roundedRect(Rect::make(86, tip - 110, 28, 110), 14));
  c.setFillColor(kNailColor);
  c.fillPath(Path::roundedRect(Rect::make(91, tip - 26, 18, 20), 8));
  return c.image();
}

base::Status writeFrames(const std::string& folder) {
  for (long index = kFirstFrame; index <= kLastFrame; ++index) {
    auto frame = drawFrame(index);
    if (!frame.ok()) return frame.error();
    const std::string path = folder + "/" + base::stringWithFormat("敲击手环序列_%05ld.png", index);
    if (base::Status written = frame.value().writePngFile(path); !written.ok()) return written;
  }
  return {};
}

}  // namespace knockframes
