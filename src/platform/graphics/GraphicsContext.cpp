/*
 * Turns drawing calls into self-contained DrawOperation values. The setters and CTM methods change
 * only the current state; a drawing call copies that state through operation(), fills in the
 * fields of its kind and passes the result to the virtual draw(). Because the transform and the
 * clips travel inside the operation, RecordingContext can store operations and replay them later
 * without repeating the calls that built the state.
 */
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>

namespace platform::graphics {

void GraphicsContext::saveGState() { saved_.push_back(state_); }

// Clips are otherwise only added to, so restoring an earlier state is the way to widen the clip
// again.
void GraphicsContext::restoreGState() {
  if (saved_.empty()) return;
  state_ = std::move(saved_.back());
  saved_.pop_back();
}

void GraphicsContext::translateCTM(double x, double y) { concatCTM(AffineTransform::translation(x, y)); }
void GraphicsContext::scaleCTM(double sx, double sy) { concatCTM(AffineTransform::scaling(sx, sy)); }
void GraphicsContext::rotateCTM(double radians) { concatCTM(AffineTransform::rotation(radians)); }
// The new transform goes on the left so that it acts first on points: after scaleCTM(2, 2),
// translateCTM(10, 0) moves drawing by 20 in base space.
void GraphicsContext::concatCTM(const AffineTransform& t) { state_.ctm = t.concatenating(state_.ctm); }

void GraphicsContext::setAlpha(double alpha) { state_.alpha = std::clamp(alpha, 0.0, 1.0); }

// Copies the whole state, so later setter calls do not alter an operation already made.
DrawOperation GraphicsContext::operation(DrawOperation::Kind kind) const {
  DrawOperation op;
  op.kind = kind;
  op.state = state_;
  return op;
}

void GraphicsContext::fillPath(const Path& path, FillRule rule) {
  DrawOperation op = operation(DrawOperation::Kind::fillPath);
  op.path = path;
  op.rule = rule;
  draw(op);
}

void GraphicsContext::strokePath(const Path& path) {
  DrawOperation op = operation(DrawOperation::Kind::strokePath);
  op.path = path;
  draw(op);
}

void GraphicsContext::clearRect(const Rect& rect) {
  DrawOperation op = operation(DrawOperation::Kind::clearRect);
  op.rect = rect;
  draw(op);
}

// The CTM is kept beside the path so that later transforms do not move a clip already set.
void GraphicsContext::clipToPath(const Path& path, FillRule rule) { state_.clips.push_back({path, rule, state_.ctm}); }

// The outline is worked out now, so later changes of line width, cap or join leave the clip as it
// is.
void GraphicsContext::clipToStrokedPath(const Path& path) {
  state_.clips.push_back(
      {path.strokedOutline(state_.lineWidth, state_.lineCap, state_.lineJoin), FillRule::nonZero, state_.ctm});
}

void GraphicsContext::drawLinearGradient(const Gradient& gradient, const Point& start, const Point& end,
                                         bool drawsBeforeStart, bool drawsAfterEnd) {
  DrawOperation op = operation(DrawOperation::Kind::linearGradient);
  op.gradient = gradient;
  op.start = start;
  op.end = end;
  op.drawsBeforeStart = drawsBeforeStart;
  op.drawsAfterEnd = drawsAfterEnd;
  draw(op);
}

void GraphicsContext::drawRadialGradient(const Gradient& gradient, const Point& startCenter, double startRadius,
                                         const Point& endCenter, double endRadius, bool drawsBeforeStart,
                                         bool drawsAfterEnd) {
  DrawOperation op = operation(DrawOperation::Kind::radialGradient);
  op.gradient = gradient;
  op.start = startCenter;
  op.end = endCenter;
  op.startRadius = startRadius;
  op.endRadius = endRadius;
  op.drawsBeforeStart = drawsBeforeStart;
  op.drawsAfterEnd = drawsAfterEnd;
  draw(op);
}

void GraphicsContext::drawImage(std::shared_ptr<const Image> image, const Rect& rect) {
  // A null image draws nothing and reaches no draw().
  if (!image) return;
  DrawOperation op = operation(DrawOperation::Kind::image);
  op.image = std::move(image);
  op.rect = rect;
  draw(op);
}

void GraphicsContext::drawText(const AttributedString& text, const Rect& rect) {
  DrawOperation op = operation(DrawOperation::Kind::text);
  op.text = text;
  op.rect = rect;
  draw(op);
}

// The pointers lead into operations_ and are good only until the next draw(), which may reallocate
// the vector.
std::vector<const DrawOperation*> RecordingContext::operationsOfKind(DrawOperation::Kind kind) const {
  std::vector<const DrawOperation*> out;
  for (const DrawOperation& op : operations_) {
    if (op.kind == kind) out.push_back(&op);
  }
  return out;
}

// The target must be another context: a recording replayed into itself would grow the vector while
// it is being walked.
void RecordingContext::replay(GraphicsContext& target) const {
  for (const DrawOperation& op : operations_) target.draw(op);
}

}  // namespace platform::graphics
