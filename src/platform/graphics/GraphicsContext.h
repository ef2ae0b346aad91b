#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Path.h"

namespace platform::graphics {

class Image;

struct Shadow {
  Size offset;      // in the context's base space, not turned by the CTM
  double blur = 0;  // points
  Color color{0, 0, 0, 1.0 / 3.0};
  bool operator==(const Shadow&) const = default;
};

struct LineDash {
  double phase = 0;
  std::vector<double> lengths;  // empty: a solid line
  bool operator==(const LineDash&) const = default;
};

// A clip as it was set: the path in user space with the CTM of that moment.
struct ClipPath {
  Path path;
  FillRule rule = FillRule::nonZero;
  AffineTransform ctm;
  bool operator==(const ClipPath&) const = default;
};

// Everything that decides how an operation draws.
struct GraphicsState {
  AffineTransform ctm;
  Color fillColor = Color::black();
  Color strokeColor = Color::black();
  double lineWidth = 1;
  LineCap lineCap = LineCap::butt;
  LineJoin lineJoin = LineJoin::miter;
  double miterLimit = 10;
  LineDash dash;
  double alpha = 1;
  std::optional<Shadow> shadow;
  std::vector<ClipPath> clips;  // each narrows the ones before
  bool operator==(const GraphicsState&) const = default;
};

// One drawing operation with the state it was drawn in. Only the fields of
// its kind are used.
struct DrawOperation {
  enum class Kind { fillPath, strokePath, clearRect, linearGradient, radialGradient, image, text };
  Kind kind = Kind::fillPath;
  GraphicsState state;
  Path path;                          // fillPath, strokePath
  FillRule rule = FillRule::nonZero;  // fillPath
  Rect rect;                          // clearRect, image, text (the text's box)
  Gradient gradient;
  Point start, end;  // gradient axis or circle centres
  double startRadius = 0, endRadius = 0;
  bool drawsBeforeStart = false, drawsAfterEnd = false;
  std::shared_ptr<const Image> image;
  AttributedString text;
};

// Where drawing code draws: a state stack (transform, colours, line
// settings, alpha, shadow, clips) and operations that draw with the current
// state. Coordinates are points with y growing downwards. A context belongs
// to the thread that draws into it.
class GraphicsContext {
 public:
  virtual ~GraphicsContext() = default;

  // Draws one operation with its own state (how a recording is replayed).
  virtual void draw(const DrawOperation& operation) = 0;

  const GraphicsState& state() const { return state_; }
  // A restore without a matching save changes nothing.
  void saveGState();
  void restoreGState();

  // Each applies before the current transform (the new one acts first on points).
  void translateCTM(double x, double y);
  void scaleCTM(double sx, double sy);
  void rotateCTM(double radians);
  void concatCTM(const AffineTransform& t);

  void setFillColor(const Color& color) { state_.fillColor = color; }
  void setStrokeColor(const Color& color) { state_.strokeColor = color; }
  void setLineWidth(double width) { state_.lineWidth = width; }
  void setLineCap(LineCap cap) { state_.lineCap = cap; }
  void setLineJoin(LineJoin join) { state_.lineJoin = join; }
  void setMiterLimit(double limit) { state_.miterLimit = limit; }
  void setLineDash(double phase, std::vector<double> lengths) { state_.dash = {phase, std::move(lengths)}; }
  // Clamped to 0..1.
  void setAlpha(double alpha);
  // None: no shadow.
  void setShadow(std::optional<Shadow> shadow) { state_.shadow = std::move(shadow); }

  void fillPath(const Path& path, FillRule rule = FillRule::nonZero);
  void strokePath(const Path& path);
  void fillRect(const Rect& rect) { fillPath(Path::rect(rect)); }
  void strokeRect(const Rect& rect) { strokePath(Path::rect(rect)); }
  void fillEllipseInRect(const Rect& rect) { fillPath(Path::ellipseInRect(rect)); }
  // Makes the rectangle transparent.
  void clearRect(const Rect& rect);

  void clipToPath(const Path& path, FillRule rule = FillRule::nonZero);
  void clipToRect(const Rect& rect) { clipToPath(Path::rect(rect)); }
  // Clips to the area a stroke of the path with the current line settings covers.
  void clipToStrokedPath(const Path& path);

  void drawLinearGradient(const Gradient& gradient, const Point& start, const Point& end, bool drawsBeforeStart,
                          bool drawsAfterEnd);
  void drawRadialGradient(const Gradient& gradient, const Point& startCenter, double startRadius,
                          const Point& endCenter, double endRadius, bool drawsBeforeStart, bool drawsAfterEnd);
  // The image upright in the rectangle, its orientation applied.
  void drawImage(std::shared_ptr<const Image> image, const Rect& rect);
  // The text laid out in the rectangle's width (lines as the measurer
  // breaks them), from its top; lines past the bottom are drawn too.
  void drawText(const AttributedString& text, const Rect& rect);

 private:
  DrawOperation operation(DrawOperation::Kind kind) const;

  GraphicsState state_;
  std::vector<GraphicsState> saved_;
};

// Keeps every operation with its state, for tests to query and for replay
// into another context.
class RecordingContext : public GraphicsContext {
 public:
  void draw(const DrawOperation& operation) override { operations_.push_back(operation); }

  const std::vector<DrawOperation>& operations() const { return operations_; }
  std::vector<const DrawOperation*> operationsOfKind(DrawOperation::Kind kind) const;
  // Draws every operation into `target` in order.
  void replay(GraphicsContext& target) const;

 private:
  std::vector<DrawOperation> operations_;
};

}  // namespace platform::graphics
