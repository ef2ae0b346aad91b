#include "platform/graphics/CairoContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/VisiblePath.h"
#include "platform/graphics/detail/CairoImage.h"
#include "platform/graphics/detail/PangoText.h"

namespace platform::graphics {

namespace {

using detail::Cairo;
using detail::Surface;

// Far enough to stand for "unbounded" in gradient bands.
constexpr double kFar = 1e6;

void setMatrix(cairo_t* cr, const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_set_matrix(cr, &m);
}

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

void addPath(cairo_t* cr, const Path& path) {
  cairo_new_path(cr);
  for (const Path::Element& e : path.elements()) {
    switch (e.type) {
      case Path::ElementType::moveTo:
        cairo_move_to(cr, e.points[0].x, e.points[0].y);
        break;
      case Path::ElementType::lineTo:
        cairo_line_to(cr, e.points[0].x, e.points[0].y);
        break;
      case Path::ElementType::quadCurveTo: {
        double x0 = 0, y0 = 0;
        cairo_get_current_point(cr, &x0, &y0);
        const Point c = e.points[0], p = e.points[1];
        cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0), p.x + 2.0 / 3 * (c.x - p.x),
                       p.y + 2.0 / 3 * (c.y - p.y), p.x, p.y);
        break;
      }
      case Path::ElementType::curveTo:
        cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
        break;
      case Path::ElementType::closeSubpath:
        cairo_close_path(cr);
        break;
    }
  }
}

cairo_fill_rule_t fillRule(FillRule rule) {
  return rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

void applyClips(cairo_t* cr, const GraphicsState& state) {
  for (const ClipPath& clip : state.clips) {
    setMatrix(cr, clip.ctm);
    addPath(cr, clip.path);
    cairo_set_fill_rule(cr, fillRule(clip.rule));
    cairo_clip(cr);
  }
  cairo_identity_matrix(cr);
}

void addStops(cairo_pattern_t* pattern, const Gradient& gradient) {
  const std::vector<double> at = gradient.resolvedLocations();
  for (size_t i = 0; i < gradient.colors.size(); ++i) {
    const Color& c = gradient.colors[i];
    cairo_pattern_add_color_stop_rgba(pattern, at[i], c.red, c.green, c.blue, c.alpha);
  }
}

// Orientation as a map of the unit square from bitmap to display.
cairo_matrix_t orientationMatrix(Image::Orientation o) {
  cairo_matrix_t m;
  switch (o) {
    case Image::Orientation::up:
      cairo_matrix_init(&m, 1, 0, 0, 1, 0, 0);
      break;
    case Image::Orientation::down:
      cairo_matrix_init(&m, -1, 0, 0, -1, 1, 1);
      break;
    case Image::Orientation::left:
      cairo_matrix_init(&m, 0, -1, 1, 0, 0, 1);
      break;
    case Image::Orientation::right:
      cairo_matrix_init(&m, 0, 1, -1, 0, 1, 0);
      break;
    case Image::Orientation::upMirrored:
      cairo_matrix_init(&m, -1, 0, 0, 1, 1, 0);
      break;
    case Image::Orientation::downMirrored:
      cairo_matrix_init(&m, 1, 0, 0, -1, 0, 1);
      break;
    case Image::Orientation::leftMirrored:
      cairo_matrix_init(&m, 0, -1, -1, 0, 1, 1);
      break;
    case Image::Orientation::rightMirrored:
      cairo_matrix_init(&m, 0, 1, 1, 0, 0, 0);
      break;
  }
  return m;
}

void drawLinear(cairo_t* cr, const DrawOperation& op) {
  const double dx = op.end.x - op.start.x, dy = op.end.y - op.start.y;
  const double len = std::hypot(dx, dy);
  if (len == 0 || op.gradient.colors.empty()) return;
  // The band the gradient may cover: beyond an end only when asked.
  const double ux = dx / len, uy = dy / len;  // along the axis
  const double from = op.drawsBeforeStart ? -kFar : 0, to = op.drawsAfterEnd ? len + kFar : len;
  auto at = [&](double along, double across) {
    return Point{op.start.x + ux * along - uy * across, op.start.y + uy * along + ux * across};
  };
  const Point corners[] = {at(from, -kFar), at(to, -kFar), at(to, kFar), at(from, kFar)};
  cairo_new_path(cr);
  cairo_move_to(cr, corners[0].x, corners[0].y);
  for (int i = 1; i < 4; ++i) cairo_line_to(cr, corners[i].x, corners[i].y);
  cairo_close_path(cr);
  cairo_pattern_t* pattern = cairo_pattern_create_linear(op.start.x, op.start.y, op.end.x, op.end.y);
  addStops(pattern, op.gradient);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

void drawRadial(cairo_t* cr, const DrawOperation& op) {
  if (op.gradient.colors.empty()) return;
  cairo_pattern_t* pattern = cairo_pattern_create_radial(op.start.x, op.start.y, std::max(0.0, op.startRadius),
                                                         op.end.x, op.end.y, std::max(0.0, op.endRadius));
  addStops(pattern, op.gradient);
  // Outside the end circle only when drawing after the end; inside the start
  // circle only when drawing before the start.
  cairo_pattern_set_extend(pattern, op.drawsAfterEnd ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  cairo_set_source(cr, pattern);
  if (!op.drawsBeforeStart && op.startRadius > 0) {
    cairo_new_path(cr);
    cairo_rectangle(cr, -kFar, -kFar, 2 * kFar, 2 * kFar);
    cairo_new_sub_path(cr);
    cairo_arc(cr, op.start.x, op.start.y, op.startRadius, 0, 2 * M_PI);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  } else {
    cairo_paint(cr);
  }
  cairo_pattern_destroy(pattern);
}

// Scaling by zero would leave the context in an error state that silently
// drops everything drawn after it.
bool coversArea(const Rect& rect) {
  const Size size = rect.size;
  return size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height);
}

// `pixels` (a bitmap, turned by `orientation`) stretched over `rect`.
void drawPixels(cairo_t* cr, cairo_surface_t* pixels, Image::Orientation orientation, const Rect& rect) {
  if (!coversArea(rect) || cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) return;
  const int width = cairo_image_surface_get_width(pixels), height = cairo_image_surface_get_height(pixels);
  if (width <= 0 || height <= 0) return;
  cairo_translate(cr, rect.origin.x, rect.origin.y);
  cairo_scale(cr, rect.size.width, rect.size.height);
  const cairo_matrix_t turn = orientationMatrix(orientation);
  cairo_transform(cr, &turn);
  cairo_scale(cr, 1.0 / width, 1.0 / height);
  cairo_set_source_surface(cr, pixels, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
}

void drawImage(cairo_t* cr, const DrawOperation& op) {
  const Image& image = *op.image;
  if (!coversArea(op.rect) || image.pixelWidth() <= 0 || image.pixelHeight() <= 0) return;
  Surface surface = detail::ImagePixels::surfaceOf(image);
  drawPixels(cr, surface.get(), image.orientation(), op.rect);
}

// A premultiplied channel `c` of alpha `a` (above 0) taken out of
// premultiplication, rounded as Image does: unpremultiplied[a][c].
const std::vector<uint8_t>& unpremultiplied() {
  static const std::vector<uint8_t>* table = [] {
    auto* t = new std::vector<uint8_t>(256 * 256, 0);
    for (uint32_t a = 1; a < 256; ++a) {
      for (uint32_t c = 0; c < 256; ++c) {
        (*t)[a * 256 + c] = static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
      }
    }
    return t;
  }();
  return *table;
}

// The content's premultiplied pixels, each alpha multiplied by the mask's,
// rounded as through an Image: the colour out of premultiplication, the
// alpha scaled (rounded down), premultiplied again.
void multiplyAlpha(cairo_surface_t* content, cairo_surface_t* mask) {
  cairo_surface_flush(content);
  cairo_surface_flush(mask);
  const int width = cairo_image_surface_get_width(content), height = cairo_image_surface_get_height(content);
  unsigned char* data = cairo_image_surface_get_data(content);
  const unsigned char* maskData = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(content), maskStride = cairo_image_surface_get_stride(mask);
  const uint8_t* straight = unpremultiplied().data();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    const auto* maskRow = reinterpret_cast<const uint32_t*>(maskData + static_cast<size_t>(y) * maskStride);
    for (int x = 0; x < width; ++x) {
      const uint32_t word = row[x];
      const uint32_t a = word >> 24, m = maskRow[x] >> 24;
      // An opaque pixel under an opaque mask comes back as it was.
      if (a == 255 && m == 255) continue;
      const uint32_t scaled = a * m / 255;
      if (scaled == 0) {
        row[x] = 0;
        continue;
      }
      const uint8_t* channel = straight + a * 256;
      uint32_t out = scaled << 24;
      for (int shift = 0; shift < 24; shift += 8) {
        out |= ((channel[(word >> shift) & 0xFF] * scaled + 127) / 255) << shift;
      }
      row[x] = out;
    }
  }
  cairo_surface_mark_dirty(content);
}

// Where a line of a text drawn in `rect` starts, by its alignment.
double lineStart(const Rect& rect, const detail::PangoTextLayout::Line& line) {
  double x = rect.origin.x;
  const double boxWidth = rect.size.width;
  if (boxWidth > 0 && std::isfinite(boxWidth)) {
    if (line.alignment == TextAlignment::center) x += (boxWidth - line.box.width) / 2;
    if (line.alignment == TextAlignment::right) x += boxWidth - line.box.width;
  }
  return x;
}

Rect attachmentRect(const DrawOperation& op, const detail::PangoTextLayout::Line& line, double x,
                    const detail::PangoTextLayout::Placed& placed) {
  const Rect& b = placed.attachment.bounds;
  const double top = op.rect.origin.y + line.baseline - (b.origin.y + b.size.height);
  return Rect::make(x + placed.x + b.origin.x, top, b.size.width, b.size.height);
}

// The box, in user units, that a text's glyphs and attachments can touch.
Rect textInk(const DrawOperation& op) {
  const FontRegistry& registry = FontRegistry::shared();
  std::lock_guard lock(detail::textMutex());
  const std::shared_ptr<const detail::PangoTextLayout> layout =
      detail::cachedLayout(registry, op.text, op.rect.size.width);
  double left = kFar, top = kFar, right = -kFar, bottom = -kFar;
  const auto add = [&](const Rect& r) {
    left = std::min(left, r.minX());
    top = std::min(top, r.minY());
    right = std::max(right, r.maxX());
    bottom = std::max(bottom, r.maxY());
  };
  for (const auto& line : layout->lines()) {
    const double x = lineStart(op.rect, line);
    PangoRectangle ink, logical;
    pango_layout_line_get_extents(line.line, &ink, &logical);
    for (const PangoRectangle& r : {ink, logical}) {
      add(Rect::make(x + static_cast<double>(r.x) / PANGO_SCALE,
                     op.rect.origin.y + line.baseline + static_cast<double>(r.y) / PANGO_SCALE,
                     static_cast<double>(r.width) / PANGO_SCALE, static_cast<double>(r.height) / PANGO_SCALE));
    }
    for (const auto& placed : layout->attachmentsOn(line)) add(attachmentRect(op, line, x, placed));
  }
  if (right < left || bottom < top) return Rect{};
  return Rect::make(left, top, right - left, bottom - top);
}

void drawText(cairo_t* cr, const DrawOperation& op) {
  const FontRegistry& registry = FontRegistry::shared();
  std::lock_guard lock(detail::textMutex());
  const std::shared_ptr<const detail::PangoTextLayout> layout =
      detail::cachedLayout(registry, op.text, op.rect.size.width);
  for (const auto& line : layout->lines()) {
    const double x = lineStart(op.rect, line);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_move_to(cr, x, op.rect.origin.y + line.baseline);
    pango_cairo_show_layout_line(cr, line.line);
    for (const auto& placed : layout->attachmentsOn(line)) {
      if (!placed.attachment.image) continue;
      DrawOperation image;
      image.image = placed.attachment.image;
      image.rect = attachmentRect(op, line, x, placed);
      cairo_save(cr);
      drawImage(cr, image);
      cairo_restore(cr);
    }
  }
}

void setStroke(cairo_t* cr, const GraphicsState& s) {
  cairo_set_line_width(cr, s.lineWidth);
  cairo_set_line_cap(cr, s.lineCap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                         : s.lineCap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                        : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, s.lineJoin == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                          : s.lineJoin == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                          : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, s.miterLimit);
  cairo_set_dash(cr, s.dash.lengths.data(), static_cast<int>(s.dash.lengths.size()), s.dash.phase);
}

// How far a stroke's ink reaches from its path: half its width, times the
// mitre limit at a mitred join and the diagonal at a square cap.
double strokeReach(const GraphicsState& s) {
  double reach = s.lineWidth / 2 * (s.lineCap == LineCap::square ? std::sqrt(2.0) : 1.0);
  if (s.lineJoin == LineJoin::miter) reach = std::max(reach, s.lineWidth / 2 * s.miterLimit);
  return reach;
}

// How far a stroke's ink reaches from its path, from the corners it has: a
// mitred corner's tip reaches 1 / cos(turn / 2) half widths (bevelled past the
// mitre limit), a smooth join or a path of one segment no further than half
// its width, so a see-through arc's group is its neighbourhood, not the
// mitre limit's ten half widths all round.
double strokeInkReach(const Path& path, const GraphicsState& s) {
  const double half = s.lineWidth / 2;
  double reach = half * (s.lineCap == LineCap::square ? std::sqrt(2.0) : 1.0);
  if (s.lineJoin != LineJoin::miter) return reach;
  using Type = Path::ElementType;
  double worst = 1;
  std::optional<Point> current, start, firstOut, lastIn;
  const auto direction = [](Point from, std::initializer_list<Point> to) -> std::optional<Point> {
    for (Point p : to) {
      const double dx = p.x - from.x, dy = p.y - from.y, length = std::hypot(dx, dy);
      if (length > 1e-9) return Point{dx / length, dy / length};
    }
    return std::nullopt;
  };
  const auto join = [&](std::optional<Point> in, std::optional<Point> out) {
    if (!in || !out) return;
    const double turn = std::clamp(in->x * out->x + in->y * out->y, -1.0, 1.0);
    const double ratio = 1 / std::sqrt(std::max((1 + turn) / 2, 1e-12));
    // Past the limit the corner is bevelled; a hair over it counts as mitred,
    // in case the engine rounds the other way.
    if (ratio <= s.miterLimit * (1 + 1e-6)) worst = std::max(worst, ratio);
  };
  // One segment from the current point: its directions at both ends.
  const auto segment = [&](std::optional<Point> out, std::optional<Point> in, Point end) {
    if (out) {
      join(lastIn, out);
      if (!firstOut) firstOut = out;
      lastIn = in;
    }
    current = end;
  };
  for (const Path::Element& e : path.elements()) {
    // A segment with no current point starts one at its first point.
    if (!current && e.type != Type::moveTo && e.type != Type::closeSubpath) current = start = e.points[0];
    const Point from = current.value_or(e.points[0]);
    switch (e.type) {
      case Type::moveTo:
        current = start = e.points[0];
        firstOut = lastIn = std::nullopt;
        break;
      case Type::lineTo: {
        const auto d = direction(from, {e.points[0]});
        segment(d, d, e.points[0]);
        break;
      }
      case Type::quadCurveTo: {
        const Point control = e.points[0], end = e.points[1];
        auto in = direction(control, {end});
        if (!in) in = direction(from, {end});
        segment(direction(from, {control, end}), in, end);
        break;
      }
      case Type::curveTo: {
        const Point c1 = e.points[0], c2 = e.points[1], end = e.points[2];
        auto in = direction(c2, {end});
        if (!in) in = direction(c1, {end});
        if (!in) in = direction(from, {end});
        segment(direction(from, {c1, c2, end}), in, end);
        break;
      }
      case Type::closeSubpath:
        if (start) {
          segment(direction(from, {*start}), direction(from, {*start}), *start);
          join(lastIn, firstOut);
        }
        firstOut = lastIn = std::nullopt;
        break;
    }
  }
  return std::max(reach, half * worst);
}

// The path a fill or a stroke hands the engine. A long one is cut to what
// the clip can show (a chart of years scrolled to a week): the engine walks
// every segment of a path, shown or not. A dashed stroke keeps its whole
// length, its dashes counted from the start.
constexpr size_t kLongPath = 64;

const Path& drawnPath(cairo_t* cr, const DrawOperation& op, std::optional<Path>& part) {
  const bool stroke = op.kind == DrawOperation::Kind::strokePath;
  if (op.path.elements().size() < kLongPath || (stroke && !op.state.dash.lengths.empty())) return op.path;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  // Two device units and more, in user units, for the edge pixels' antialiasing.
  double ax = 2, ay = 0, bx = 0, by = 2;
  cairo_device_to_user_distance(cr, &ax, &ay);
  cairo_device_to_user_distance(cr, &bx, &by);
  const double margin = std::max(std::hypot(ax, ay), std::hypot(bx, by));
  part = visiblePart(op.path, Rect::make(x0, y0, x1 - x0, y1 - y0), margin + (stroke ? strokeReach(op.state) : 0));
  return part ? *part : op.path;
}

// Clips to the whole pixels a fill, a stroke, an image or a text can touch,
// and one more all round: a see-through drawing goes through a group of what
// is clipped, and a group of the whole surface for one small shape or one
// faded label cost most of a frame. The group's pixels outside the ink are
// clear and leave the surface as it was, so the clip changes no pixel.
// Gradients are left unclipped.
void clipToInk(cairo_t* cr, const DrawOperation& op, double scale) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // A scaled image's pixels depend on where its group starts (the engine's
  // fixed-point sampling), so an image's group keeps its start and loses only
  // what lies right of and below the image.
  const bool farSidesOnly = op.kind == DrawOperation::Kind::image;
  setMatrix(cr, op.state.ctm);
  switch (op.kind) {
    case DrawOperation::Kind::fillPath:
    case DrawOperation::Kind::strokePath: {
      addPath(cr, op.path);
      cairo_path_extents(cr, &x0, &y0, &x1, &y1);
      cairo_new_path(cr);
      if (op.kind == DrawOperation::Kind::strokePath) {
        // The engine's own stroke extents leave out the tips of sharp mitres.
        const double reach = strokeInkReach(op.path, op.state);
        x0 -= reach;
        y0 -= reach;
        x1 += reach;
        y1 += reach;
      }
      break;
    }
    case DrawOperation::Kind::image:
    case DrawOperation::Kind::text: {
      // A point more all round: glyphs reach past what their font says of them.
      const Rect box = op.kind == DrawOperation::Kind::image ? op.rect : textInk(op);
      if (box.isEmpty()) break;
      x0 = box.minX() - 1;
      y0 = box.minY() - 1;
      x1 = box.maxX() + 1;
      y1 = box.maxY() + 1;
      break;
    }
    default:
      cairo_identity_matrix(cr);
      return;
  }
  double left = kFar, top = kFar, right = -kFar, bottom = -kFar;
  for (Point corner : {Point{x0, y0}, Point{x1, y0}, Point{x0, y1}, Point{x1, y1}}) {
    cairo_user_to_device(cr, &corner.x, &corner.y);
    left = std::min(left, corner.x);
    top = std::min(top, corner.y);
    right = std::max(right, corner.x);
    bottom = std::max(bottom, corner.y);
  }
  // In pixels: the transform with no user part is points.
  cairo_identity_matrix(cr);
  cairo_scale(cr, 1 / scale, 1 / scale);
  if (right > left && bottom > top) {
    const double l = farSidesOnly ? -kFar : std::floor(left * scale) - 1;
    const double t = farSidesOnly ? -kFar : std::floor(top * scale) - 1;
    cairo_rectangle(cr, l, t, std::ceil(right * scale) + 1 - l, std::ceil(bottom * scale) + 1 - t);
  }
  cairo_clip(cr);
  cairo_identity_matrix(cr);
}

// Draws what the operation covers, without alpha, shadow or clips; an image
// operation draws `pixels` in place of its image when they are given.
void render(cairo_t* cr, const DrawOperation& op, cairo_surface_t* pixels) {
  setMatrix(cr, op.state.ctm);
  const GraphicsState& s = op.state;
  std::optional<Path> part;
  switch (op.kind) {
    case DrawOperation::Kind::fillPath:
      addPath(cr, drawnPath(cr, op, part));
      cairo_set_fill_rule(cr, fillRule(op.rule));
      setColor(cr, s.fillColor);
      cairo_fill(cr);
      break;
    case DrawOperation::Kind::strokePath:
      addPath(cr, drawnPath(cr, op, part));
      setStroke(cr, s);
      setColor(cr, s.strokeColor);
      cairo_stroke(cr);
      break;
    case DrawOperation::Kind::clearRect:
      cairo_rectangle(cr, op.rect.origin.x, op.rect.origin.y, op.rect.size.width, op.rect.size.height);
      cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
      cairo_fill(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      break;
    case DrawOperation::Kind::linearGradient:
      drawLinear(cr, op);
      break;
    case DrawOperation::Kind::radialGradient:
      drawRadial(cr, op);
      break;
    case DrawOperation::Kind::image:
      if (pixels) {
        drawPixels(cr, pixels, Image::Orientation::up, op.rect);
      } else if (op.image) {
        drawImage(cr, op);
      }
      break;
    case DrawOperation::Kind::text:
      drawText(cr, op);
      break;
  }
  cairo_identity_matrix(cr);
}

// Box passes of `radius` over rows of bytes: each value becomes the mean
// (rounded down) of the 2 * radius + 1 around it, zeros standing beyond the
// edges. `divide` holds sum / (2 * radius + 1) for every possible sum.
void boxRows(const uint8_t* in, uint8_t* out, int w, int h, int radius, const std::vector<uint8_t>& divide) {
  // Where the box reaches past neither edge the sum only slides: that middle
  // runs without a test a pixel.
  const int head = std::min(radius + 1, w), tail = std::max(head, w - radius - 1);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = in + static_cast<size_t>(y) * w;
    uint8_t* to = out + static_cast<size_t>(y) * w;
    uint32_t sum = 0;
    for (int i = 0; i <= radius && i < w; ++i) sum += row[i];
    const auto step = [&](int i) {
      to[i] = divide[sum];
      if (i - radius >= 0) sum -= row[i - radius];
      if (i + radius + 1 < w) sum += row[i + radius + 1];
    };
    int i = 0;
    for (; i < head; ++i) step(i);
    for (; i < tail; ++i) {
      to[i] = divide[sum];
      sum += row[i + radius + 1];
      sum -= row[i - radius];
    }
    for (; i < w; ++i) step(i);
  }
}

// The same down the columns, a row at a time so memory is read in order.
void boxColumns(const uint8_t* in, uint8_t* out, int w, int h, int radius, const std::vector<uint8_t>& divide,
                std::vector<uint32_t>& sums) {
  sums.assign(static_cast<size_t>(w), 0);
  for (int i = 0; i <= radius && i < h; ++i) {
    const uint8_t* row = in + static_cast<size_t>(i) * w;
    for (int x = 0; x < w; ++x) sums[x] += row[x];
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* to = out + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) to[x] = divide[sums[x]];
    if (y - radius >= 0) {
      const uint8_t* row = in + static_cast<size_t>(y - radius) * w;
      for (int x = 0; x < w; ++x) sums[x] -= row[x];
    }
    if (y + radius + 1 < h) {
      const uint8_t* row = in + static_cast<size_t>(y + radius + 1) * w;
      for (int x = 0; x < w; ++x) sums[x] += row[x];
    }
  }
}

// Three box passes over the alpha channel approximate a gaussian blur; the
// colour channels are left clear.
void blurAlpha(cairo_surface_t* surface, int radius) {
  if (radius < 1) return;
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const uint32_t span = 2 * static_cast<uint32_t>(radius) + 1;
  std::vector<uint8_t> divide(255 * span + 1);
  for (size_t sum = 0; sum < divide.size(); ++sum) divide[sum] = static_cast<uint8_t>(sum / span);
  std::vector<uint8_t> alpha(static_cast<size_t>(w) * h), tmp(alpha.size());
  std::vector<uint32_t> sums;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    uint8_t* to = alpha.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) to[x] = static_cast<uint8_t>(row[x] >> 24);
  }
  for (int k = 0; k < 3; ++k) {
    boxRows(alpha.data(), tmp.data(), w, h, radius, divide);
    boxColumns(tmp.data(), alpha.data(), w, h, radius, divide, sums);
  }
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    const uint8_t* from = alpha.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) row[x] = static_cast<uint32_t>(from[x]) << 24;
  }
  cairo_surface_mark_dirty(surface);
}

// The division by a box's span as a multiplication by the rounded-up
// reciprocal: exact for sums of boxes under 4,104 values (and of blocks of up
// to 4,104 pixels), which is every box a blur here takes.
uint64_t reciprocalOf(uint64_t span) { return ((uint64_t{1} << 32) + span - 1) / span; }
inline uint8_t divided(uint32_t sum, uint64_t reciprocal) {
  return static_cast<uint8_t>((uint64_t{sum} * reciprocal) >> 32);
}
constexpr uint64_t kExactSpans = 4104;

// A box pass of `radius` along each row of `in` (rows of `w` pixels, four
// interleaved channels): each value becomes the mean (rounded down) of the
// 2 * radius + 1 around it, the edge pixel standing beyond the edges, so a
// blurred border does not fade out.
template <bool exact>
void boxRowsRepeating(const uint8_t* __restrict in, uint8_t* __restrict out, int w, int h, int radius) {
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  const uint32_t span = 2 * static_cast<uint32_t>(radius) + 1;
  const uint64_t reciprocal = reciprocalOf(span);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = in + y * rowBytes;
    uint8_t* to = out + y * rowBytes;
    // The four sums in scalars, not an array the loop indexes: an array
    // stays in memory, and each step then waits on its last store.
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int i = -radius; i <= radius; ++i) {
      const uint8_t* p = row + static_cast<size_t>(std::clamp(i, 0, w - 1)) * 4;
      s0 += p[0];
      s1 += p[1];
      s2 += p[2];
      s3 += p[3];
    }
    // A run-time choice here would be made for every value: the division
    // is taken only for spans the multiplication cannot do.
    const auto mean = [&](uint32_t sum) {
      if constexpr (exact) return divided(sum, reciprocal);
      return static_cast<uint8_t>(sum / span);
    };
    const auto step = [&](int i, const uint8_t* enter, const uint8_t* leave) {
      uint8_t* o = to + static_cast<size_t>(i) * 4;
      o[0] = mean(s0);
      o[1] = mean(s1);
      o[2] = mean(s2);
      o[3] = mean(s3);
      s0 += enter[0];
      s1 += enter[1];
      s2 += enter[2];
      s3 += enter[3];
      s0 -= leave[0];
      s1 -= leave[1];
      s2 -= leave[2];
      s3 -= leave[3];
    };
    // Where the box reaches past neither edge nothing is clamped.
    const int head = std::min(radius, w), tail = std::max(head, w - radius - 1);
    int i = 0;
    for (; i < head; ++i) step(i, row + static_cast<size_t>(std::min(i + radius + 1, w - 1)) * 4, row);
    for (; i < tail; ++i)
      step(i, row + static_cast<size_t>(i + radius + 1) * 4, row + static_cast<size_t>(i - radius) * 4);
    for (; i < w; ++i)
      step(i, row + static_cast<size_t>(w - 1) * 4, row + static_cast<size_t>(std::max(i - radius, 0)) * 4);
  }
}

// One row of the column pass: the means of `sums` out, the sums moved a row
// on. The division is a multiplication by the rounded-up reciprocal, exact
// for sums of boxes under 4,104 values; in blocks of 16, which the compiler
// turns into vector instructions.
void slideColumns(uint8_t* __restrict to, uint32_t* __restrict sums, const uint8_t* __restrict enter,
                  const uint8_t* __restrict leave, size_t n, uint64_t reciprocal) {
  size_t x = 0;
  for (; x + 16 <= n; x += 16) {
    for (size_t k = x; k < x + 16; ++k) {
      to[k] = divided(sums[k], reciprocal);
      sums[k] += enter[k];
      sums[k] -= leave[k];
    }
  }
  for (; x < n; ++x) {
    to[x] = divided(sums[x], reciprocal);
    sums[x] += enter[x];
    sums[x] -= leave[x];
  }
}

// The same down the columns, a row at a time so memory is read in order.
void boxColumnsRepeating(const uint8_t* in, uint8_t* out, int w, int h, int radius, std::vector<uint32_t>& sums) {
  const uint64_t span = 2 * static_cast<uint64_t>(radius) + 1;
  const uint64_t reciprocal = reciprocalOf(span);
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  sums.assign(rowBytes, 0);
  for (int i = -radius; i <= radius; ++i) {
    const uint8_t* row = in + static_cast<size_t>(std::clamp(i, 0, h - 1)) * rowBytes;
    for (size_t x = 0; x < rowBytes; ++x) sums[x] += row[x];
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* to = out + y * rowBytes;
    const uint8_t* enter = in + static_cast<size_t>(std::min(y + radius + 1, h - 1)) * rowBytes;
    const uint8_t* leave = in + static_cast<size_t>(std::max(y - radius, 0)) * rowBytes;
    if (span < kExactSpans) {
      slideColumns(to, sums.data(), enter, leave, rowBytes, reciprocal);
      continue;
    }
    for (size_t x = 0; x < rowBytes; ++x) {
      to[x] = static_cast<uint8_t>(sums[x] / span);
      sums[x] += enter[x];
      sums[x] -= leave[x];
    }
  }
}

// Three box passes over every channel of a premultiplied ARGB surface, the
// channels side by side as the surface keeps them. The passes work in the
// surface's own memory (an ARGB row has no padding) and a buffer the thread
// keeps, as the backdrop blur runs every frame.
void blurPixels(cairo_surface_t* surface, int radius) {
  if (radius < 1) return;
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  thread_local std::vector<uint8_t> tmp;
  thread_local std::vector<uint32_t> sums;
  tmp.resize(rowBytes * h);
  std::vector<uint8_t> copy;
  uint8_t* pixels = data;
  if (static_cast<size_t>(stride) != rowBytes) {
    copy.resize(rowBytes * h);
    for (int y = 0; y < h; ++y)
      std::copy_n(data + static_cast<size_t>(y) * stride, rowBytes, copy.data() + y * rowBytes);
    pixels = copy.data();
  }
  for (int k = 0; k < 3; ++k) {
    if (2 * static_cast<uint64_t>(radius) + 1 < kExactSpans) {
      boxRowsRepeating<true>(pixels, tmp.data(), w, h, radius);
    } else {
      boxRowsRepeating<false>(pixels, tmp.data(), w, h, radius);
    }
    boxColumnsRepeating(tmp.data(), pixels, w, h, radius, sums);
  }
  if (pixels != data) {
    for (int y = 0; y < h; ++y) std::copy_n(pixels + y * rowBytes, rowBytes, data + static_cast<size_t>(y) * stride);
  }
  cairo_surface_mark_dirty(surface);
}

// The pixel buffers of bitmaps that went, kept for the next bitmap of the
// same size: a frame draws into a new screen-sized bitmap and offscreen
// layers, and fresh memory for each cost page faults and the heap's trims
// every frame. The bitmap clears what it takes (see clearSurface).
class PixelBuffers {
 public:
  static PixelBuffers& shared() {
    static PixelBuffers* pool = new PixelBuffers;
    return *pool;
  }

  // A buffer of `bytes`, holding whatever its last bitmap drew.
  unsigned char* take(size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->bytes != bytes) continue;
        unsigned char* data = it->data;
        keptBytes_ -= bytes;
        kept_.erase(it);
        return data;
      }
    }
    return static_cast<unsigned char*>(std::malloc(bytes));
  }

  void give(unsigned char* data, size_t bytes) {
    std::lock_guard lock(mutex_);
    kept_.push_back({data, bytes});
    keptBytes_ += bytes;
    // The oldest go first past the limit.
    while (keptBytes_ > kKeptBytes && !kept_.empty()) {
      std::free(kept_.front().data);
      keptBytes_ -= kept_.front().bytes;
      kept_.erase(kept_.begin());
    }
  }

 private:
  static constexpr size_t kKeptBytes = size_t{48} << 20;
  struct Kept {
    unsigned char* data;
    size_t bytes;
  };
  std::mutex mutex_;
  std::vector<Kept> kept_;
  size_t keptBytes_ = 0;
};

struct PooledPixels {
  unsigned char* data;
  size_t bytes;
};

const cairo_user_data_key_t kPooledPixels{};

// A transparent ARGB bitmap whose pixels come from, and go back to, the pool.
// Bitmaps of a few rows are left to Cairo.
Surface clearSurface(int width, int height) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  if (stride <= 0 || bytes < (size_t{64} << 10))
    return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  unsigned char* data = PixelBuffers::shared().take(bytes);
  if (data == nullptr) return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  Surface surface(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride));
  auto* pooled = new PooledPixels{data, bytes};
  const auto back = [](void* p) {
    auto* pixels = static_cast<PooledPixels*>(p);
    PixelBuffers::shared().give(pixels->data, pixels->bytes);
    delete pixels;
  };
  if (cairo_surface_set_user_data(surface.get(), &kPooledPixels, pooled, back) != CAIRO_STATUS_SUCCESS) {
    // An error surface: the buffer is not Cairo's to keep.
    PixelBuffers::shared().give(data, bytes);
    delete pooled;
    return surface;
  }
  // Cleared by Cairo, not by hand: Cairo then knows the bitmap is clear and
  // composites its first drawing as it does on memory it allocated itself;
  // on memory it does not know to be clear, antialiased edges can come out
  // one level of 255 apart.
  Cairo clear(cairo_create(surface.get()));
  cairo_set_operator(clear.get(), CAIRO_OPERATOR_CLEAR);
  cairo_paint(clear.get());
  return surface;
}

// An image drawn scaled or turned, kept as the pixels it left: a screen
// redraws every frame, and resampling a photo or a movie frame each time
// cost most of a frame. The pixels are those of the very drawing (same
// transform, clips and bitmap size, onto clear pixels), so painting them
// over what lies below gives the pixels drawing the image afresh would.
// The drawings kept go with the image's surface.
struct DrawnKey {
  AffineTransform ctm;
  std::vector<ClipPath> clips;
  Rect rect;
  Image::Orientation orientation = Image::Orientation::up;
  int width = 0, height = 0;  // the bitmap drawn into
  double scale = 1;
  bool operator==(const DrawnKey&) const = default;
};

struct KeptDrawing {
  DrawnKey key;
  bool made = false;
  Surface pixels;  // null when the drawing left nothing
  int x = 0, y = 0;
  size_t bytes = 0;
  uint64_t used = 0;     // when last painted
  bool painted = false;  // from its pixels, after the drawing that made them
  uint64_t madeIn = 0;   // the bitmap drawn into when made
};

std::atomic<uint64_t> nextBitmap{1};

// Every kept drawing, so what they hold stays bounded: past the bound the
// ones painted longest ago give their pixels up (and are made again if
// drawn again).
struct KeptDrawings {
  static constexpr size_t kBytes = size_t{64} << 20;
  std::mutex mutex;
  std::unordered_set<KeptDrawing*> holding;
  size_t bytes = 0;
  uint64_t clock = 0;

  static KeptDrawings& shared() {
    static KeptDrawings* all = new KeptDrawings;
    return *all;
  }

  // With the mutex held.
  void forget(KeptDrawing& kept) {
    holding.erase(&kept);
    bytes -= kept.bytes;
    kept.bytes = 0;
    kept.pixels.reset();
    kept.made = false;
    kept.painted = false;
  }

  // With the mutex held: `kept` has just been made.
  void hold(KeptDrawing& kept) {
    kept.used = ++clock;
    holding.insert(&kept);
    bytes += kept.bytes;
    while (bytes > kBytes && holding.size() > 1) {
      KeptDrawing* oldest = nullptr;
      for (KeptDrawing* k : holding) {
        if (k != &kept && (oldest == nullptr || k->used < oldest->used)) oldest = k;
      }
      forget(*oldest);
    }
  }
};

// The ways one image is drawn: a photo shown large and as thumbnails is
// drawn several ways each frame.
struct KeptImage {
  std::array<KeptDrawing, 6> ways;
  bool moves = false;  // drawn another way in a later bitmap, leaving a way made in vain
};

const cairo_user_data_key_t kKeptImage{};
constexpr double kLargePixels = 1 << 17;

// When the image's surface goes: never with the mutex held, as the surface
// drawn from is held until the mutex is let go.
void dropKeptImage(void* p) {
  auto* kept = static_cast<KeptImage*>(p);
  KeptDrawings& all = KeptDrawings::shared();
  {
    std::lock_guard lock(all.mutex);
    for (KeptDrawing& way : kept->ways) all.forget(way);
  }
  delete kept;
}

// Whether the drawing only moves the image's pixels by whole pixels: then
// there is nothing to keep.
bool copiesPixels(const DrawOperation& op, int width, int height, double scale) {
  const AffineTransform& m = op.state.ctm;
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
  return m.b == 0 && m.c == 0 && op.image->orientation() == Image::Orientation::up &&
         std::abs(m.a * op.rect.size.width * scale - width) < 1e-9 &&
         std::abs(m.d * op.rect.size.height * scale - height) < 1e-9 &&
         whole((m.a * op.rect.origin.x + m.tx) * scale) && whole((m.d * op.rect.origin.y + m.ty) * scale);
}

// The operation drawn as render() draws it, onto clear pixels the size of
// `target`, cut down to the pixels it touched.
KeptDrawing makeKeptDrawing(DrawnKey key, const DrawOperation& op, cairo_surface_t* source) {
  KeptDrawing kept;
  kept.key = std::move(key);
  kept.made = true;
  const int width = kept.key.width, height = kept.key.height;
  const double scale = kept.key.scale;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  const size_t words = static_cast<size_t>(stride / 4);
  // The bitmap is the target's size, so the image is resampled exactly as
  // there; only the pixels the drawing can reach are cleared and read. The
  // thread keeps its buffer: the rest of it is never read.
  thread_local std::vector<uint32_t> buffer;
  if (buffer.size() < words * height) buffer.resize(words * height);
  // Memory Cairo does not know to be clear, as the bitmap it stands for
  // has been drawn on: Cairo composites the same way onto both.
  Surface full(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buffer.data()), CAIRO_FORMAT_ARGB32,
                                                   width, height, stride));
  cairo_surface_set_device_scale(full.get(), scale, scale);
  Cairo cr(cairo_create(full.get()));
  applyClips(cr.get(), op.state);
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(cr.get(), &cx0, &cy0, &cx1, &cy1);
  double left = cx0, top = cy0, right = cx1, bottom = cy1;
  {
    const Rect& r = op.rect;
    double x0 = kFar, y0 = kFar, x1 = -kFar, y1 = -kFar;
    for (Point corner :
         {Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()}, Point{r.minX(), r.maxY()}, Point{r.maxX(), r.maxY()}}) {
      const Point p = op.state.ctm.apply(corner);
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    left = std::max(left, x0);
    top = std::max(top, y0);
    right = std::min(right, x1);
    bottom = std::min(bottom, y1);
  }
  // In pixels, two wider all round than the area.
  const int rx0 = std::max(0, static_cast<int>(std::floor(left * scale)) - 2);
  const int ry0 = std::max(0, static_cast<int>(std::floor(top * scale)) - 2);
  const int rx1 = std::min(width, static_cast<int>(std::ceil(right * scale)) + 2);
  const int ry1 = std::min(height, static_cast<int>(std::ceil(bottom * scale)) + 2);
  if (rx1 <= rx0 || ry1 <= ry0) return kept;
  for (int y = ry0; y < ry1; ++y) std::fill_n(buffer.data() + y * words + rx0, rx1 - rx0, 0u);
  cairo_surface_mark_dirty(full.get());
  setMatrix(cr.get(), op.state.ctm);
  drawPixels(cr.get(), source, op.image->orientation(), op.rect);
  cr.reset();
  cairo_surface_flush(full.get());
  // Pixels left clear in the area paint nothing.
  const int x0 = rx0, y0 = ry0, w = rx1 - rx0, h = ry1 - ry0;
  Surface pixels(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (cairo_surface_status(pixels.get()) != CAIRO_STATUS_SUCCESS) return kept;
  cairo_surface_flush(pixels.get());
  unsigned char* to = cairo_image_surface_get_data(pixels.get());
  const int toStride = cairo_image_surface_get_stride(pixels.get());
  for (int y = 0; y < h; ++y) {
    std::memcpy(to + static_cast<size_t>(y) * toStride, buffer.data() + (y0 + y) * words + x0,
                static_cast<size_t>(w) * 4);
  }
  cairo_surface_mark_dirty(pixels.get());
  kept.pixels = std::move(pixels);
  kept.x = x0;
  kept.y = y0;
  kept.bytes = static_cast<size_t>(toStride) * h;
  return kept;
}

// Draws the image operation from its kept drawing, making that when it is
// due; false (nothing drawn) when it is to be drawn afresh. `cr` has the operation's clips; `target` is its bitmap.
bool drawKept(cairo_t* cr, cairo_surface_t* target, uint64_t bitmap, double scale, const DrawOperation& op) {
  const Image& image = *op.image;
  if (!coversArea(op.rect) || image.pixelWidth() <= 0 || image.pixelHeight() <= 0) return false;
  Surface source = detail::ImagePixels::surfaceOf(image);
  if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS) return false;
  if (copiesPixels(op, cairo_image_surface_get_width(source.get()), cairo_image_surface_get_height(source.get()),
                   scale)) {
    return false;
  }
  DrawnKey key{op.state.ctm,
               op.state.clips,
               op.rect,
               image.orientation(),
               cairo_image_surface_get_width(target),
               cairo_image_surface_get_height(target),
               scale};
  // Resampling costs about the larger of the pixels read and those covered.
  const AffineTransform& m = op.state.ctm;
  const double covered = std::abs(m.a * m.d - m.b * m.c) * op.rect.size.width * op.rect.size.height * scale * scale;
  const bool costly = std::max(covered, static_cast<double>(image.pixelWidth()) * image.pixelHeight()) >= kLargePixels;
  Surface pixels;
  int x = 0, y = 0;
  {
    KeptDrawings& all = KeptDrawings::shared();
    std::unique_lock lock(all.mutex);
    auto* ways = static_cast<KeptImage*>(cairo_surface_get_user_data(source.get(), &kKeptImage));
    if (ways == nullptr) {
      ways = new KeptImage;
      if (cairo_surface_set_user_data(source.get(), &kKeptImage, ways, dropKeptImage) != CAIRO_STATUS_SUCCESS) {
        delete ways;
        return false;
      }
    }
    KeptDrawing* kept = nullptr;
    for (KeptDrawing& way : ways->ways) {
      if (way.key == key) kept = &way;
    }
    if (kept == nullptr) {
      // The first time it is drawn this way: noted in place of the way used
      // longest ago. A large drawing is kept from this one, so a photo or a
      // frame that arrives on a shown screen costs one slow frame; a small
      // one, whose keeping would cost about what drawing it does, is kept
      // once drawn twice. So is every way of an image that moves, which
      // would waste what is made each frame: once drawn another way in a
      // later bitmap while a way made was never painted again.
      for (const KeptDrawing& way : ways->ways) {
        if (way.made && !way.painted && way.madeIn != bitmap) ways->moves = true;
      }
      kept = &*std::min_element(ways->ways.begin(), ways->ways.end(),
                                [](const KeptDrawing& a, const KeptDrawing& b) { return a.used < b.used; });
      all.forget(*kept);
      kept->key = key;
      kept->used = ++all.clock;
      if (ways->moves || !costly) return false;
    } else if (kept->made) {
      kept->painted = true;
    }
    if (!kept->made) {
      lock.unlock();
      KeptDrawing made = makeKeptDrawing(std::move(key), op, source.get());
      made.madeIn = bitmap;
      lock.lock();
      // Another thread may have drawn it another way, or made it, meanwhile.
      if (!(kept->key == made.key)) return false;
      all.forget(*kept);
      *kept = std::move(made);
      all.hold(*kept);
    }
    kept->used = ++all.clock;
    if (!kept->pixels) return true;
    pixels.reset(cairo_surface_reference(kept->pixels.get()));
    x = kept->x;
    y = kept->y;
  }
  // The kept pixels already hold the clips' and the edges' coverage.
  cairo_save(cr);
  cairo_reset_clip(cr);
  cairo_identity_matrix(cr);
  cairo_scale(cr, 1 / scale, 1 / scale);
  cairo_set_source_surface(cr, pixels.get(), x, y);
  cairo_rectangle(cr, x, y, cairo_image_surface_get_width(pixels.get()), cairo_image_surface_get_height(pixels.get()));
  cairo_fill(cr);
  cairo_restore(cr);
  return true;
}

}  // namespace

struct CairoContext::Impl {
  Surface surface;
  Cairo cr;
  double scale = 1;
  uint64_t bitmap = nextBitmap++;  // tells one frame's bitmap from the next's

  void draw(const DrawOperation& op, cairo_surface_t* pixels);
};

CairoContext::CairoContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CairoContext::~CairoContext() = default;

base::Result<std::unique_ptr<CairoContext>> CairoContext::imageContext(const Size& size, double scale) {
  const double w = std::round(size.width * scale), h = std::round(size.height * scale);
  if (!(scale > 0) || !(w >= 1 && h >= 1 && w <= Image::kMaxSide && h <= Image::kMaxSide) ||
      w * h > static_cast<double>(Image::kMaxPixels)) {
    return base::Error{"platform.graphics", 1,
                       "no image context of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                           " points at scale " + std::to_string(scale)};
  }
  auto impl = std::make_unique<Impl>();
  impl->scale = scale;
  impl->surface = clearSurface(static_cast<int>(w), static_cast<int>(h));
  cairo_surface_set_device_scale(impl->surface.get(), scale, scale);
  impl->cr.reset(cairo_create(impl->surface.get()));
  if (cairo_status(impl->cr.get()) != CAIRO_STATUS_SUCCESS) {
    return base::Error{"platform.graphics", 3,
                       "no drawing context: " + std::string(cairo_status_to_string(cairo_status(impl->cr.get())))};
  }
  return std::unique_ptr<CairoContext>(new CairoContext(std::move(impl)));
}

void CairoContext::draw(const DrawOperation& op) { impl_->draw(op, nullptr); }

void CairoContext::drawMasked(CairoContext& content, const CairoContext& mask, const Rect& rect) {
  cairo_surface_t* pixels = content.impl_->surface.get();
  cairo_surface_t* alpha = mask.impl_->surface.get();
  if (cairo_image_surface_get_width(pixels) != cairo_image_surface_get_width(alpha) ||
      cairo_image_surface_get_height(pixels) != cairo_image_surface_get_height(alpha)) {
    return;
  }
  multiplyAlpha(pixels, alpha);
  // Drawn as a bitmap of pixels, as an image would be: without the scale the
  // content was drawn at.
  cairo_surface_set_device_scale(pixels, 1, 1);
  DrawOperation op;
  op.kind = DrawOperation::Kind::image;
  op.state = state();
  op.rect = rect;
  impl_->draw(op, pixels);
}

// A shadow's shade (its drawing's ink, blurred), kept for the same drawing
// made again up to whole pixels: a shadowed card scrolled, a toast fading
// over an animation. A kept shade is the drawing's whole shade, not what one
// clip showed, so any clip masks with it; the blur of a pixel takes only the
// ink within its reach, so the pixels are those of a shade made afresh.
struct ShadeKey {
  DrawOperation::Kind kind;
  Path path;
  FillRule rule;
  double lineWidth, miterLimit;
  LineCap lineCap;
  LineJoin lineJoin;
  LineDash dash;
  double inkAlpha;
  // The transform to pixels: its linear part, and where the origin falls
  // within its pixel.
  double a, b, c, d, fx, fy;
  int radius;
  double scale;
  bool operator==(const ShadeKey&) const = default;
};

class KeptShades {
 public:
  // The largest shade made whole and kept, in pixels.
  static constexpr double kWholePixels = 1500.0 * 1500.0;

  static KeptShades& shared() {
    static KeptShades* kept = new KeptShades;
    return *kept;
  }

  // The shade kept for `key` and its top-left pixel from the drawing's
  // whole-pixel offset, or null.
  Surface find(const ShadeKey& key, int& x, int& y) {
    std::lock_guard lock(mutex_);
    for (Kept& k : kept_) {
      if (k.key.radius != key.radius || k.key.kind != key.kind || !(k.key == key)) continue;
      k.used = ++clock_;
      x = k.x;
      y = k.y;
      return Surface(cairo_surface_reference(k.shade.get()));
    }
    return nullptr;
  }

  void keep(ShadeKey key, cairo_surface_t* shade, int x, int y) {
    const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(shade)) *
                         static_cast<size_t>(cairo_image_surface_get_height(shade));
    if (bytes > kBytes / 4) return;
    std::lock_guard lock(mutex_);
    kept_.push_back({std::move(key), Surface(cairo_surface_reference(shade)), x, y, bytes, ++clock_});
    bytes_ += bytes;
    while (bytes_ > kBytes || kept_.size() > kCount) {
      auto oldest =
          std::min_element(kept_.begin(), kept_.end(), [](const Kept& l, const Kept& r) { return l.used < r.used; });
      bytes_ -= oldest->bytes;
      kept_.erase(oldest);
    }
  }

 private:
  struct Kept {
    ShadeKey key;
    Surface shade;
    int x, y;
    size_t bytes;
    uint64_t used;
  };
  static constexpr size_t kBytes = size_t{24} << 20;
  static constexpr size_t kCount = 32;
  std::mutex mutex_;
  std::vector<Kept> kept_;
  size_t bytes_ = 0;
  uint64_t clock_ = 0;
};

// The key of a fill's or a stroke's shade, and the whole pixels its origin
// is moved by; none for other drawings.
std::optional<ShadeKey> shadeKey(const DrawOperation& op, double scale, int radius, int& shiftX, int& shiftY) {
  const bool fill = op.kind == DrawOperation::Kind::fillPath;
  if (!fill && op.kind != DrawOperation::Kind::strokePath) return std::nullopt;
  const GraphicsState& s = op.state;
  const double px = s.ctm.tx * scale, py = s.ctm.ty * scale;
  if (!std::isfinite(px) || !std::isfinite(py) || std::abs(px) > 1e7 || std::abs(py) > 1e7) return std::nullopt;
  shiftX = static_cast<int>(std::floor(px));
  shiftY = static_cast<int>(std::floor(py));
  return ShadeKey{op.kind,
                  op.path,
                  fill ? op.rule : FillRule::nonZero,
                  fill ? 0 : s.lineWidth,
                  fill ? 0 : s.miterLimit,
                  fill ? LineCap::butt : s.lineCap,
                  fill ? LineJoin::miter : s.lineJoin,
                  fill ? LineDash{} : s.dash,
                  fill ? s.fillColor.alpha : s.strokeColor.alpha,
                  s.ctm.a,
                  s.ctm.b,
                  s.ctm.c,
                  s.ctm.d,
                  px - shiftX,
                  py - shiftY,
                  radius,
                  scale};
}

void CairoContext::Impl::draw(const DrawOperation& op, cairo_surface_t* pixels) {
  cairo_t* cr = this->cr.get();
  const GraphicsState& s = op.state;
  cairo_save(cr);
  applyClips(cr, s);
  if (op.kind != DrawOperation::Kind::clearRect && s.shadow && s.shadow->color.alpha > 0) {
    // The shade is the drawing's ink blurred (three box passes of its
    // radius), needed only within the clipped area moved back by the
    // shadow's offset and widened by the blur's reach: a shade of the whole
    // surface per shadowed drawing made shadows most of a frame. Ink beyond
    // the surface's edge still shades what lies within it. A fill's or a
    // stroke's shade of modest size is made whole and kept for the same
    // drawing made again (KeptShades); any other only where it is needed.
    const int radius = static_cast<int>(std::lround(s.shadow->blur * scale / 2));
    const int reach = 3 * std::max(radius, 0) + 1;
    const double dx = s.shadow->offset.width * scale, dy = s.shadow->offset.height * scale;
    double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    // The part [x0, x1) x [y0, y1) of a shade of the ink within the given
    // pixels that is needed; false when none is.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const auto needed = [&](int inkX0, int inkY0, int inkX1, int inkY1) {
      x0 = std::max(static_cast<int>(std::floor(cx0 * scale - dx)) - reach, inkX0);
      y0 = std::max(static_cast<int>(std::floor(cy0 * scale - dy)) - reach, inkY0);
      x1 = std::min(static_cast<int>(std::ceil(cx1 * scale - dx)) + reach, inkX1);
      y1 = std::min(static_cast<int>(std::ceil(cy1 * scale - dy)) + reach, inkY1);
      return x1 > x0 && y1 > y0;
    };
    // Masks with the part of a shade (at one pixel a unit, its top-left at
    // pixel `x`, `y`) that shows: the same part, at the same place, whether
    // the shade was made whole or only there, so the engine blends it alike.
    const auto maskWith = [&](cairo_surface_t* shade, int x, int y) {
      if (!needed(x, y, x + cairo_image_surface_get_width(shade), y + cairo_image_surface_get_height(shade))) return;
      Surface part(cairo_surface_create_for_rectangle(shade, x0 - x, y0 - y, x1 - x0, y1 - y0));
      cairo_surface_set_device_scale(part.get(), scale, scale);
      const Color c = s.shadow->color;
      cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * s.alpha);
      cairo_mask_surface(cr, part.get(), x0 / scale + s.shadow->offset.width, y0 / scale + s.shadow->offset.height);
    };
    int shiftX = 0, shiftY = 0, keptX = 0, keptY = 0;
    std::optional<ShadeKey> key = pixels ? std::nullopt : shadeKey(op, scale, radius, shiftX, shiftY);
    if (Surface kept = key ? KeptShades::shared().find(*key, keptX, keptY) : nullptr) {
      maskWith(kept.get(), keptX + shiftX, keptY + shiftY);
    } else {
      // Recorded once: its ink extents (in pixels) bound the shade, and it is
      // replayed into it.
      Surface ink(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
      cairo_surface_set_device_scale(ink.get(), scale, scale);
      {
        Cairo rcr(cairo_create(ink.get()));
        render(rcr.get(), op, pixels);
      }
      double ix = 0, iy = 0, iw = 0, ih = 0;
      cairo_recording_surface_ink_extents(ink.get(), &ix, &iy, &iw, &ih);
      // The shade of the ink within [sx0, sx1) x [sy0, sy1), at one pixel a unit.
      const auto shadeOf = [&](int sx0, int sy0, int sx1, int sy1) {
        Surface shade = clearSurface(sx1 - sx0, sy1 - sy0);
        cairo_surface_set_device_scale(shade.get(), scale, scale);
        {
          Cairo scr(cairo_create(shade.get()));
          cairo_set_source_surface(scr.get(), ink.get(), -sx0 / scale, -sy0 / scale);
          cairo_paint(scr.get());
        }
        blurAlpha(shade.get(), radius);
        cairo_surface_set_device_scale(shade.get(), 1, 1);
        return shade;
      };
      const int wx0 = static_cast<int>(std::floor(ix)) - reach, wy0 = static_cast<int>(std::floor(iy)) - reach;
      const int wx1 = static_cast<int>(std::ceil(ix + iw)) + reach;
      const int wy1 = static_cast<int>(std::ceil(iy + ih)) + reach;
      if (iw <= 0 || ih <= 0) {
        // Nothing inked, nothing shaded.
      } else if (key && static_cast<double>(wx1 - wx0) * (wy1 - wy0) <= KeptShades::kWholePixels) {
        Surface shade = shadeOf(wx0, wy0, wx1, wy1);
        KeptShades::shared().keep(std::move(*key), shade.get(), wx0 - shiftX, wy0 - shiftY);
        maskWith(shade.get(), wx0, wy0);
      } else if (needed(wx0, wy0, wx1, wy1)) {
        const int sx0 = x0, sy0 = y0;
        Surface shade = shadeOf(x0, y0, x1, y1);
        maskWith(shade.get(), sx0, sy0);
      }
    }
  }
  if (s.alpha < 1 && op.kind != DrawOperation::Kind::clearRect) {
    clipToInk(cr, op, scale);
    cairo_push_group(cr);
    render(cr, op, pixels);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, s.alpha);
  } else if (op.kind != DrawOperation::Kind::image || pixels != nullptr || !op.image ||
             !drawKept(cr, surface.get(), bitmap, scale, op)) {
    render(cr, op, pixels);
  }
  cairo_restore(cr);
}

void CairoContext::blurBackdrop(const Rect& rect, double radius) {
  const GraphicsState& s = state();
  cairo_surface_t* target = impl_->surface.get();
  const double scale = impl_->scale;
  const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
  // The rectangle's box in pixels, widened by what the blur reaches.
  const double reachPoints = 1.5 * radius;
  const Rect box = s.ctm.apply(rect);
  if (!(radius > 0) || box.isEmpty()) return;
  const int x0 = std::max(0, static_cast<int>(std::floor((box.minX() - reachPoints) * scale)));
  const int y0 = std::max(0, static_cast<int>(std::floor((box.minY() - reachPoints) * scale)));
  const int x1 = std::min(width, static_cast<int>(std::ceil((box.maxX() + reachPoints) * scale)));
  const int y1 = std::min(height, static_cast<int>(std::ceil((box.maxY() + reachPoints) * scale)));
  if (x1 <= x0 || y1 <= y0) return;
  // Each box pass blurs by half the radius, as shadows do; a reduced copy
  // keeps that at about four of its pixels.
  const double radiusPixels = radius * scale / 2;
  const double step = std::clamp(std::floor(radiusPixels / 4), 1.0, 16.0);
  const int w = std::max(1, static_cast<int>(std::ceil((x1 - x0) / step)));
  const int h = std::max(1, static_cast<int>(std::ceil((y1 - y0) / step)));
  cairo_surface_flush(target);
  Surface small(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  {
    // Each reduced pixel is the mean of the block it covers, read at every
    // other pixel of a large block (the blur that follows hides the rest).
    const int stride = cairo_image_surface_get_stride(target);
    const unsigned char* data = cairo_image_surface_get_data(target);
    const int smallStride = cairo_image_surface_get_stride(small.get());
    unsigned char* out = cairo_image_surface_get_data(small.get());
    const int block = static_cast<int>(step);
    const int skip = block >= 4 ? 2 : 1;
    // The count read only changes in the last block of a row or column, so
    // its reciprocal is worked out once a block size, not divided a channel.
    const uint32_t whole = static_cast<uint32_t>((block + skip - 1) / skip);
    const auto countOf = [=](int from, int to) {
      return to - from == block ? whole : static_cast<uint32_t>((to - from + skip - 1) / skip);
    };
    for (int sy = 0; sy < h; ++sy) {
      const int top = y0 + sy * block, bottom = std::min(top + block, y1);
      const uint32_t rows = countOf(top, bottom);
      auto* row = reinterpret_cast<uint32_t*>(out + sy * smallStride);
      uint32_t lastN = 0;
      uint64_t reciprocal = 0;
      for (int sx = 0; sx < w; ++sx) {
        const int left = x0 + sx * block, right = std::min(left + block, x1);
        uint32_t sums[4] = {0, 0, 0, 0};
        for (int y = top; y < bottom; y += skip) {
          const auto* pixels = reinterpret_cast<const uint32_t*>(data + y * stride);
          for (int x = left; x < right; x += skip) {
            const uint32_t p = pixels[x];
            sums[0] += p & 0xff;
            sums[1] += (p >> 8) & 0xff;
            sums[2] += (p >> 16) & 0xff;
            sums[3] += p >> 24;
          }
        }
        const uint32_t n = rows * countOf(left, right);
        if (n != lastN) {
          lastN = n;
          reciprocal = reciprocalOf(n);
        }
        row[sx] = uint32_t{divided(sums[0], reciprocal)} | uint32_t{divided(sums[1], reciprocal)} << 8 |
                  uint32_t{divided(sums[2], reciprocal)} << 16 | uint32_t{divided(sums[3], reciprocal)} << 24;
      }
    }
    cairo_surface_mark_dirty(small.get());
  }
  blurPixels(small.get(), static_cast<int>(std::lround(radiusPixels / step)));
  cairo_t* cr = impl_->cr.get();
  cairo_save(cr);
  applyClips(cr, s);
  setMatrix(cr, s.ctm);
  addPath(cr, Path::rect(rect));
  cairo_clip(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, small.get(), 0, 0);
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, scale / step, scale / step);
  cairo_matrix_translate(&m, -x0 / scale, -y0 / scale);
  cairo_pattern_set_matrix(cairo_get_source(cr), &m);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(cr, s.alpha);
  cairo_restore(cr);
}

base::Result<Image> CairoContext::image() const {
  cairo_surface_flush(impl_->surface.get());
  return detail::ImagePixels::imageOf(impl_->surface.get(), impl_->scale);
}

base::Result<Image> CairoContext::imageOf(std::unique_ptr<CairoContext> context) {
  if (!context) return Image::blank(0, 0);
  context->impl_->cr.reset();
  return detail::ImagePixels::imageTaking(std::move(context->impl_->surface), context->impl_->scale);
}

}  // namespace platform::graphics
