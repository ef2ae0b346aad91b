#include "SplashArt.h"

#include <cmath>

#include "platform/Files.h"
#include "platform/graphics/CairoContext.h"
#include "platform/graphics/Path.h"

namespace splashart {

namespace {

using platform::graphics::Color;
using platform::graphics::Gradient;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;

Color rgb(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

// A ridge across the picture: a wave of `amplitude` around `baseline`, closed
// along the bottom edge.
Path ridge(double width, double height, double baseline, double amplitude, double phase) {
  Path path;
  path.moveTo({0, height});
  path.lineTo({0, baseline + amplitude * std::sin(phase)});
  const int steps = 48;
  for (int i = 1; i <= steps; ++i) {
    const double x = width * i / steps;
    path.lineTo({x, baseline + amplitude * std::sin(phase + 2.4 * M_PI * i / steps)});
  }
  path.lineTo({width, height});
  path.closeSubpath();
  return path;
}

// Dusk over hills with a low sun and a running path: dark at the top where
// the greeting sits, light enough at the bottom for the white label.
bool draw(const SplashPicture& picture, const std::string& folder) {
  const double w = picture.width;
  const double h = picture.height;
  auto made = platform::graphics::CairoContext::imageContext({w, h}, picture.scale);
  if (!made) return false;
  auto& cg = **made;
  cg.drawLinearGradient(
      Gradient{{rgb(27, 31, 68), rgb(92, 54, 112), rgb(238, 104, 62), rgb(250, 170, 96)}, {0, 0.42, 0.72, 1}}, {0, 0},
      {0, h}, true, true);
  const Point sun{w * 0.68, h * 0.66};
  cg.drawRadialGradient(Gradient{{rgb(255, 236, 170), rgb(255, 200, 120, 0.55), rgb(255, 160, 90, 0)}, {0, 0.35, 1}},
                        sun, 0, sun, w * 0.55, false, false);
  cg.setFillColor(rgb(255, 240, 196));
  cg.fillEllipseInRect(Rect::make(sun.x - w * 0.09, sun.y - w * 0.09, w * 0.18, w * 0.18));
  cg.setFillColor(rgb(122, 52, 74));
  cg.fillPath(ridge(w, h, h * 0.74, h * 0.025, 0.3));
  cg.setFillColor(rgb(74, 34, 62));
  cg.fillPath(ridge(w, h, h * 0.82, h * 0.03, 2.1));
  cg.setFillColor(rgb(40, 22, 46));
  cg.fillPath(ridge(w, h, h * 0.9, h * 0.018, 4.0));
  // The path winding up the near hill towards the sun. It keeps above the
  // lowest sixth, where the sign-in panels set their sentences and links.
  Path track;
  track.moveTo({0, h * 0.83});
  track.curveTo({w * 0.2, h * 0.8}, {w * 0.7, h * 0.82}, {w * 0.56, h * 0.77});
  cg.setStrokeColor(rgb(255, 214, 150, 0.8));
  cg.setLineWidth(3);
  cg.setLineDash(0, {10, 8});
  cg.strokePath(track);
  auto image = cg.image();
  if (!image) return false;
  auto png = image->pngData();
  return png && platform::Files::writeFileAtomically(folder + "/" + picture.fileName, *png).ok();
}

}  // namespace

const std::vector<SplashPicture>& splashPictures() {
  static const std::vector<SplashPicture> pictures{
      {"splash_image_3_5@2x.png", 320, 480, 2},
      {"splash_image_4_0@2x.png", 320, 568, 2},
      {"splash_image_4_7@2x.png", 375, 667, 2},
      {"splash_image_5_5@3x.png", 414, 736, 3},
  };
  return pictures;
}

bool writeSplashPictures(const std::string& folder) {
  for (const auto& picture : splashPictures()) {
    if (!draw(picture, folder)) return false;
  }
  return true;
}

}  // namespace splashart
