/*
 * Paints a synthetic camera picture pixel by pixel into a bitmap stored in the requested
 * orientation. For each stored pixel, cameraScene() asks shownAt() where that pixel will appear
 * once the orientation is applied, then colours it from the front or back scene at that upright
 * position. The scene functions therefore know nothing of rotation, and work in a unit square with
 * y growing downwards.
 */
#include "platform/media/detail/CameraScene.h"

#include <algorithm>
#include <cmath>

namespace platform::media::detail {

namespace {

using graphics::Image;
using graphics::Rgba;

bool quarterTurned(Image::Orientation o) {
  return o == Image::Orientation::left || o == Image::Orientation::right || o == Image::Orientation::leftMirrored ||
         o == Image::Orientation::rightMirrored;
}

// Where a stored point (unit square) shows, as the drawing of an oriented
// bitmap places it.
void shownAt(Image::Orientation o, double u, double v, double& x, double& y) {
  // For example, the stored top left corner (0, 0) shows at the bottom left (0, 1) for left, and
  // at the top right (1, 0) for right.
  switch (o) {
    case Image::Orientation::up:
      x = u, y = v;
      break;
    case Image::Orientation::down:
      x = 1 - u, y = 1 - v;
      break;
    case Image::Orientation::left:
      x = v, y = 1 - u;
      break;
    case Image::Orientation::right:
      x = 1 - v, y = u;
      break;
    case Image::Orientation::upMirrored:
      x = 1 - u, y = v;
      break;
    case Image::Orientation::downMirrored:
      x = u, y = 1 - v;
      break;
    case Image::Orientation::leftMirrored:
      x = 1 - v, y = 1 - u;
      break;
    case Image::Orientation::rightMirrored:
      x = v, y = u;
      break;
  }
}

Rgba mix(Rgba a, Rgba b, double t) {
  auto m = [t](uint8_t x, uint8_t y) {
    // The bytes widen to int before subtracting, so a falling channel works: 200 to 100 at t = 0.5
    // gives 150.
    return static_cast<uint8_t>(std::lround(x + (y - x) * std::clamp(t, 0.0, 1.0)));
  };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

// The scene at (x, y) of the upright picture, `aspect` its width over height.
Rgba backScene(double x, double y, double aspect) {
  // Scaling by the aspect measures x in picture heights, which keeps the sun round in a wide or
  // tall picture.
  const double sunX = (x - 0.72) * aspect, sunY = y - 0.22;
  if (sunX * sunX + sunY * sunY < 0.07 * 0.07) return {255, 214, 90, 255};
  if (y < 0.58) return mix({88, 150, 226, 255}, {196, 224, 250, 255}, y / 0.58);
  // The path widens towards the viewer: its half width is 0.03 at the horizon and about 0.22 at
  // the bottom edge.
  const double pathHalfWidth = 0.03 + (y - 0.58) * 0.45;
  if (std::abs(x - 0.5 - (y - 0.58) * 0.2) < pathHalfWidth) return {204, 176, 128, 255};
  return mix({112, 170, 82, 255}, {64, 120, 52, 255}, (y - 0.58) / 0.42);
}

Rgba frontScene(double x, double y, double aspect) {
  const double fx = (x - 0.5) * aspect, fy = y - 0.46;
  // The first match wins, so details come before what they lie on: eyes and mouth, then face,
  // hair, clothes and wall.
  for (const double eye : {-0.07, 0.07}) {
    const double ex = fx - eye, ey = fy + 0.05;
    if (ex * ex + ey * ey < 0.022 * 0.022) return {60, 44, 36, 255};
  }
  const double mouth = std::hypot(fx, (fy - 0.02) * 1.6);
  if (fy > 0.06 && mouth > 0.09 && mouth < 0.11) return {170, 80, 70, 255};
  if (fx * fx + fy * fy * 0.7 < 0.2 * 0.2) return {240, 200, 165, 255};
  if (fy < -0.1 && fx * fx + fy * fy * 0.7 < 0.23 * 0.23) return {92, 62, 40, 255};
  if (y > 0.72 && std::abs(fx) < 0.32) return {70, 110, 170, 255};
  return mix({238, 214, 180, 255}, {214, 170, 130, 255}, y);
}

}  // namespace

base::Result<Image> cameraScene(CaptureDevicePosition position, const StillFormat& format) {
  base::Result<Image> made = Image::blank(format.pixelWidth, format.pixelHeight);
  if (!made.ok()) return made.error();
  Image& image = made.value();
  const bool turned = quarterTurned(format.orientation);
  // A quarter turn swaps the sides: 400 by 300 stored shows as 300 by 400, an aspect of 0.75.
  const double shownWidth = turned ? format.pixelHeight : format.pixelWidth;
  const double shownHeight = turned ? format.pixelWidth : format.pixelHeight;
  const double aspect = shownWidth / shownHeight;
  uint8_t* pixels = image.mutableRgbaBytes();
  for (int row = 0; row < format.pixelHeight; ++row) {
    for (int column = 0; column < format.pixelWidth; ++column) {
      double x = 0, y = 0;
      // The added half samples the pixel's centre, which keeps mirrored and turned pictures
      // symmetrical.
      shownAt(format.orientation, (column + 0.5) / format.pixelWidth, (row + 0.5) / format.pixelHeight, x, y);
      const Rgba c = position == CaptureDevicePosition::front ? frontScene(x, y, aspect) : backScene(x, y, aspect);
      uint8_t* p = pixels + (static_cast<size_t>(row) * format.pixelWidth + column) * 4;
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  }
  image.setOrientation(format.orientation);
  return made;
}

}  // namespace platform::media::detail
