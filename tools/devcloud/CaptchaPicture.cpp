/*
 * Turns a string of digits into a PNG picture, returned as raw bytes in a string. The code and the
 * seed are hashed into the start state of one small generator, and the changing colours, places
 * and angles are drawn from that single stream, so adding or moving a draw alters everything
 * painted after it. The ground, specks and curves go down first and the digits on top. Digit
 * shapes are kept as unit-box strokes and are sized only when their path is built.
 */
#include "devcloud/CaptchaPicture.h"

#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

namespace devcloud {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The digits as pen strokes in a box one unit wide and high, y downwards:
// polylines and (elliptic) arcs, angles as Cairo counts them (clockwise from
// the right).
struct Stroke {
  enum class Kind { line, arc } kind;
  // drawDigit reads these by position: an arc needs all six numbers, a line at least one pair.
  // Lengths are fractions of the box, angles are radians.
  std::vector<double> points;  // line: x, y pairs; arc: cx, cy, rx, ry, from, to
};

std::vector<Stroke> strokesOf(char digit) {
  using K = Stroke::Kind;
  // Arcs that cross the right-hand side end beyond a full turn, so the end angle stays larger than
  // the start.
  const double full = 2 * kPi;
  switch (digit) {
    case '0':
      return {{K::arc, {0.5, 0.5, 0.42, 0.5, 0, full}}};
    case '1':
      return {{K::line, {0.22, 0.25, 0.55, 0, 0.55, 1}}};
    case '2':
      // The arc runs from the left over the top to 0.6 past the right, ending near (0.83, 0.47),
      // which is where the line takes over.
      return {{K::arc, {0.5, 0.3, 0.4, 0.3, kPi, full + 0.6}}, {K::line, {0.82, 0.47, 0.05, 1, 0.95, 1}}};
    case '3':
      return {{K::arc, {0.5, 0.27, 0.38, 0.27, kPi + 0.3, full + kPi / 2}},
              {K::arc, {0.5, 0.76, 0.42, 0.24, -kPi / 2, kPi - 0.3}}};
    case '4':
      return {{K::line, {0.7, 1, 0.7, 0, 0.05, 0.68, 0.98, 0.68}}};
    case '5':
      return {{K::line, {0.9, 0, 0.2, 0, 0.15, 0.45}}, {K::arc, {0.5, 0.68, 0.42, 0.32, 3.85, full + 2.7}}};
    case '6':
      return {{K::line, {0.74, 0, 0.16, 0.6}}, {K::arc, {0.5, 0.68, 0.38, 0.32, 0, full}}};
    case '7':
      return {{K::line, {0.05, 0, 0.95, 0, 0.4, 1}}};
    case '8':
      return {{K::arc, {0.5, 0.25, 0.32, 0.25, 0, full}}, {K::arc, {0.5, 0.73, 0.4, 0.27, 0, full}}};
    case '9':
      return {{K::arc, {0.5, 0.32, 0.38, 0.32, 0, full}}, {K::line, {0.88, 0.36, 0.4, 1}}};
    // Any other character has no strokes: it leaves a blank cell in the picture but still uses up
    // its random values.
    default:
      return {};
  }
}

// A small deterministic generator (xorshift32).
class Noise {
 public:
  // Xorshift never leaves a zero state, so a zero seed is swapped for a fixed nonzero one.
  explicit Noise(uint32_t seed) : state_(seed != 0 ? seed : 0x9e3779b9u) {}
  double unit() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The low 24 bits over 2^24 give a value from 0 up to, but not including, 1.
    return (state_ & 0xffffff) / double(0x1000000);
  }
  double between(double low, double high) { return low + (high - low) * unit(); }

 private:
  uint32_t state_;
};

uint32_t mixed(const std::string& code, uint32_t seed) {
  uint32_t hash = 2166136261u ^ seed;  // FNV-1a over the code
  for (unsigned char c : code) hash = (hash ^ c) * 16777619u;
  return hash;
}

void drawDigit(cairo_t* c, char digit, double boxWidth, double boxHeight) {
  for (const Stroke& stroke : strokesOf(digit)) {
    const std::vector<double>& p = stroke.points;
    // Without a new sub-path, cairo_arc would draw a joining line from the end of the previous
    // stroke.
    cairo_new_sub_path(c);
    if (stroke.kind == Stroke::Kind::line) {
      cairo_move_to(c, p[0] * boxWidth, p[1] * boxHeight);
      for (size_t i = 2; i + 1 < p.size(); i += 2) cairo_line_to(c, p[i] * boxWidth, p[i + 1] * boxHeight);
      continue;
    }
    // An ellipse is a circle under a scale; the pen keeps its own width.
    cairo_save(c);
    cairo_translate(c, p[0] * boxWidth, p[1] * boxHeight);
    cairo_scale(c, p[2] * boxWidth, p[3] * boxHeight);
    cairo_arc(c, 0, 0, 1, p[4], p[5]);
    // Path points are transformed as they are added, so the ellipse keeps its shape after the
    // scale is undone.
    cairo_restore(c);
  }
}

// Cairo hands over the PNG in consecutive pieces, so each must be appended to what is there.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string captchaPicture(const std::string& code, uint32_t seed, int width, int height) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), &cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), &cairo_destroy);
  cairo_t* c = context.get();
  Noise noise(mixed(code, seed));

  // A light ground, specks and a few thin lines across it.
  cairo_set_source_rgb(c, 0.95, 0.95, 0.92);
  cairo_paint(c);
  // One speck for each 30 pixels: 120 by 40 gives 160.
  for (int i = 0; i < width * height / 30; ++i) {
    cairo_set_source_rgba(c, noise.between(0.5, 0.9), noise.between(0.5, 0.9), noise.between(0.5, 0.9), 0.6);
    cairo_arc(c, noise.between(0, width), noise.between(0, height), noise.between(0.4, 1.2), 0, 2 * kPi);
    cairo_fill(c);
  }
  cairo_set_line_width(c, 1);
  for (int i = 0; i < 4; ++i) {
    cairo_set_source_rgba(c, noise.between(0.45, 0.75), noise.between(0.45, 0.75), noise.between(0.45, 0.75), 0.7);
    cairo_move_to(c, 0, noise.between(0, height));
    cairo_curve_to(c, width / 3.0, noise.between(0, height), 2 * width / 3.0, noise.between(0, height), width,
                   noise.between(0, height));
    cairo_stroke(c);
  }

  // The digits, each in its share of the width, turned and moved a little.
  const double cell = code.empty() ? width : double(width) / double(code.size());
  const double boxHeight = height * 0.6;
  // The smaller bound wins, so many digits still fit their cells and few digits are not stretched.
  // Four digits on 120 by 40 have cells of 30 and a box height of 24, so the width is min(16.5,
  // 16.8) = 16.5.
  const double boxWidth = std::min(cell * 0.55, boxHeight * 0.7);
  cairo_set_line_width(c, std::max(2.0, height / 16.0));
  cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
  for (size_t i = 0; i < code.size(); ++i) {
    cairo_save(c);
    cairo_translate(c, cell * (double(i) + 0.5) + noise.between(-cell * 0.08, cell * 0.08),
                    height / 2.0 + noise.between(-height * 0.1, height * 0.1));
    cairo_rotate(c, noise.between(-0.35, 0.35));
    // The origin was at the digit's centre for the turn; stepping back half a box makes it the top
    // left corner drawDigit expects.
    cairo_translate(c, -boxWidth / 2, -boxHeight / 2);
    cairo_set_source_rgb(c, noise.between(0.05, 0.3), noise.between(0.05, 0.3), noise.between(0.15, 0.45));
    drawDigit(c, code[i], boxWidth, boxHeight);
    // Save and restore do not cover the path. Stroking clears it, which keeps this digit out of
    // the next one's stroke.
    cairo_stroke(c);
    cairo_restore(c);
  }

  cairo_surface_flush(surface.get());
  std::string png;
  cairo_surface_write_to_png_stream(surface.get(), &appendBytes, &png);
  return png;
}

}  // namespace devcloud
