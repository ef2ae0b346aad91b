/*
 * Draws a small landscape with a human figure and returns it as PNG bytes. A hash of the seed
 * picks the hue, the sun's side, the shape of the hills and the pose, so the same seed and size
 * give the same scene. Painting runs from back to front, sky, sun, far hill, near hill, then
 * figure, since later shapes cover earlier ones. Sizes are fractions of the picture, which lets
 * one drawing fit different dimensions.
 */
#include "devcloud/Illustration.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace devcloud {

namespace {

constexpr double kIllustrationPi = 3.14159265358979323846;

struct Point {
  double x, y;
};

// A figure's joints in a box one unit high, feet at y = 1, x from the middle.
struct Pose {
  Point head, neck, hip;
  Point elbows[2], hands[2], knees[2], feet[2];
};

// Coordinates are scaled by limb() and offset to the figure's place. A y below 0, as in the last
// pose's raised hand, just reaches above the box.
const Pose kPoses[] = {
    // running
    {{0.04, 0.09},
     {0.02, 0.2},
     {-0.04, 0.52},
     {{0.16, 0.3}, {-0.14, 0.36}},
     {{0.2, 0.18}, {-0.22, 0.44}},
     {{0.14, 0.68}, {-0.14, 0.74}},
     {{0.08, 0.96}, {-0.32, 0.88}}},
    // squatting, arms ahead
    {{0.0, 0.3},
     {0.0, 0.41},
     {-0.1, 0.7},
     {{0.16, 0.45}, {0.14, 0.5}},
     {{0.34, 0.44}, {0.32, 0.49}},
     {{0.14, 0.78}, {0.1, 0.8}},
     {{0.08, 1.0}, {0.02, 1.0}}},
    // reaching up, legs apart
    {{0.0, 0.1},
     {0.0, 0.21},
     {0.0, 0.55},
     {{-0.14, 0.12}, {0.14, 0.12}},
     {{-0.2, 0.0}, {0.2, 0.0}},
     {{-0.12, 0.77}, {0.12, 0.77}},
     {{-0.2, 1.0}, {0.2, 1.0}}},
    // lunging, hands on the hips
    {{0.0, 0.16},
     {0.0, 0.27},
     {0.0, 0.6},
     {{-0.13, 0.42}, {0.13, 0.42}},
     {{-0.05, 0.58}, {0.05, 0.58}},
     {{0.24, 0.74}, {-0.14, 0.86}},
     {{0.26, 1.0}, {-0.36, 0.98}}},
    // side stretch
    {{0.03, 0.12},
     {0.0, 0.23},
     {0.02, 0.56},
     {{-0.14, 0.1}, {0.14, 0.4}},
     {{-0.04, -0.03}, {0.1, 0.56}},
     {{-0.06, 0.78}, {0.12, 0.78}},
     {{-0.14, 1.0}, {0.2, 1.0}}},
};

uint32_t hashOf(const std::string& seed) {
  uint32_t hash = 2166136261u;  // FNV-1a
  // Reading bytes as unsigned keeps non-ASCII seeds from hashing differently where char is signed.
  // The multiplication wraps at 32 bits, as the hash intends.
  for (unsigned char c : seed) hash = (hash ^ c) * 16777619u;
  return hash;
}

// A colour of the hue (0 to 1 round the wheel) near the given lightness:
// the pure hue's channels pulled towards that grey.
void hueColour(double hue, double light, double& r, double& g, double& b) {
  const double h = std::fmod(hue, 1.0) * 6;
  const double x = 1 - std::fabs(std::fmod(h, 2.0) - 1);
  const int order[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}};
  const int sector = static_cast<int>(h) % 6;
  double pure[3] = {0, 0, 0};
  pure[order[sector][0]] = 1;
  pure[order[sector][1]] = x;
  // Contrast shrinks as light nears 1: at 0.5 a full channel becomes 0.7 and an empty one 0.3,
  // while at 0.92 they become 0.952 and 0.888.
  const auto channel = [light](double v) { return std::clamp(light + (v - 0.5) * (1 - light) * 0.8, 0.0, 1.0); };
  r = channel(pure[0]);
  g = channel(pure[1]);
  b = channel(pure[2]);
}

// Fills the area from a wavy crest down to the bottom edge. The crest stays between base and base
// - rise, as the sine is mapped to 0 to 1, and runs through 1.3 waves across the width. A
// different phase shifts the wave.
void hill(cairo_t* c, double width, double height, double base, double rise, double phase) {
  cairo_move_to(c, 0, height);
  cairo_line_to(c, 0, base);
  const int steps = 48;
  for (int i = 0; i <= steps; ++i) {
    const double x = width * i / steps;
    cairo_line_to(c, x, base - rise * (0.5 + 0.5 * std::sin(2 * kIllustrationPi * (double(i) / steps) * 1.3 + phase)));
  }
  cairo_line_to(c, width, height);
  cairo_close_path(c);
  cairo_fill(c);
}

void limb(cairo_t* c, Point from, Point to, double scale, Point at) {
  cairo_move_to(c, at.x + from.x * scale, at.y + from.y * scale);
  cairo_line_to(c, at.x + to.x * scale, at.y + to.y * scale);
}

// Cairo may deliver the PNG in several pieces, so each is appended to the string behind closure.
cairo_status_t appendPngBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string illustration(const std::string& seed, int width, int height) {
  // Zero or negative sizes become 1, so the surface has at least one pixel.
  width = std::max(width, 1);
  height = std::max(height, 1);
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), &cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), &cairo_destroy);
  cairo_t* c = context.get();
  const uint32_t hash = hashOf(seed);
  // Different bits drive different choices. A hash of 0x00310000 gives hue 0 and phase 0, puts the
  // sun on the left as bit 16 is set, and picks pose 3, the lunge.
  const double hue = (hash & 0xffff) / 65536.0;
  const double w = width, h = height;
  double r, g, b;

  // The sky, light at the horizon.
  std::unique_ptr<cairo_pattern_t, decltype(&cairo_pattern_destroy)> sky(cairo_pattern_create_linear(0, 0, 0, h * 0.7),
                                                                         &cairo_pattern_destroy);
  hueColour(hue, 0.62, r, g, b);
  cairo_pattern_add_color_stop_rgb(sky.get(), 0, r, g, b);
  hueColour(hue, 0.92, r, g, b);
  cairo_pattern_add_color_stop_rgb(sky.get(), 1, r, g, b);
  cairo_set_source(c, sky.get());
  cairo_paint(c);

  // The sun, left or right as the seed has it.
  const bool sunLeft = (hash >> 16) & 1;
  cairo_set_source_rgb(c, 1.0, 0.93, 0.7);
  cairo_arc(c, sunLeft ? w * 0.18 : w * 0.82, h * 0.24, std::min(w, h) * 0.1, 0, 2 * kIllustrationPi);
  cairo_fill(c);

  // Two hills and the ground the figure stands on.
  const double phase = ((hash >> 8) & 0xff) / 255.0 * 2 * kIllustrationPi;
  // Adding to the hue may pass 1; hueColour() wraps it round.
  hueColour(hue + 0.33, 0.7, r, g, b);
  cairo_set_source_rgb(c, r, g, b);
  hill(c, w, h, h * 0.66, h * 0.18, phase);
  hueColour(hue + 0.36, 0.45, r, g, b);
  cairo_set_source_rgb(c, r, g, b);
  hill(c, w, h, h * 0.8, h * 0.08, phase + 2);

  // The person: a dark figure in the middle, feet on the near hill.
  const Pose& pose = kPoses[(hash >> 20) % (sizeof kPoses / sizeof kPoses[0])];
  // As tall as most of the picture, but narrow enough for a square thumbnail.
  const double scale = std::min(h * 0.62, w / 2.6);
  // The box's top sits one scale above 0.88 of the height, so joints at y = 1 land on that line at
  // any size.
  const Point at{w / 2, h * 0.88 - scale};
  cairo_set_source_rgb(c, 0.16, 0.16, 0.2);
  cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(c, std::max(2.0, scale * 0.075));
  limb(c, pose.neck, pose.hip, scale, at);
  for (int side = 0; side < 2; ++side) {
    limb(c, pose.neck, pose.elbows[side], scale, at);
    // Continues from the elbow that limb() ended on, so upper and lower arm form one line with a
    // round join. The legs work the same way.
    cairo_line_to(c, at.x + pose.hands[side].x * scale, at.y + pose.hands[side].y * scale);
    limb(c, pose.hip, pose.knees[side], scale, at);
    cairo_line_to(c, at.x + pose.feet[side].x * scale, at.y + pose.feet[side].y * scale);
  }
  // Strokes torso, arms and legs together and clears the path, so the head's circle below starts
  // fresh without a line leading to it.
  cairo_stroke(c);
  cairo_arc(c, at.x + pose.head.x * scale, at.y + pose.head.y * scale, scale * 0.075, 0, 2 * kIllustrationPi);
  cairo_fill(c);

  // Pending drawing must reach the pixels before they are encoded.
  cairo_surface_flush(surface.get());
  std::string png;
  cairo_surface_write_to_png_stream(surface.get(), &appendPngBytes, &png);
  return png;
}

}  // namespace devcloud
