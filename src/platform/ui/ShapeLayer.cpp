/*
 * Stores the stroke and fill values of a shape and opens them to access by key path. The setters
 * here share one order: check the thread, return if the value is the same, call willChange with
 * the key, then store. willChange thus runs while the layer still holds the old value. Writes by
 * key path go through the same setters, so they follow these steps too.
 */
#include "platform/ui/ShapeLayer.h"

namespace platform::ui {

void ShapeLayer::setFillColor(std::optional<Color> color) {
  assertUiThread("ShapeLayer::setFillColor");
  if (color == fillColor_) return;
  // Announced only from one colour to another; going to or from none is just stored.
  if (color && fillColor_) willChange("fillColor");
  fillColor_ = color;
}

void ShapeLayer::setStrokeColor(std::optional<Color> color) {
  assertUiThread("ShapeLayer::setStrokeColor");
  if (color == strokeColor_) return;
  if (color && strokeColor_) willChange("strokeColor");
  strokeColor_ = color;
}

void ShapeLayer::setLineWidth(double width) {
  assertUiThread("ShapeLayer::setLineWidth");
  if (width == lineWidth_) return;
  willChange("lineWidth");
  lineWidth_ = width;
}

void ShapeLayer::setStrokeStart(double start) {
  assertUiThread("ShapeLayer::setStrokeStart");
  if (start == strokeStart_) return;
  willChange("strokeStart");
  strokeStart_ = start;
}

void ShapeLayer::setStrokeEnd(double end) {
  assertUiThread("ShapeLayer::setStrokeEnd");
  if (end == strokeEnd_) return;
  willChange("strokeEnd");
  strokeEnd_ = end;
}

void ShapeLayer::setLineDashPhase(double phase) {
  assertUiThread("ShapeLayer::setLineDashPhase");
  if (phase == lineDashPhase_) return;
  willChange("lineDashPhase");
  lineDashPhase_ = phase;
}

std::optional<LayerValue> ShapeLayer::valueForKeyPath(std::string_view k) const {
  if (k == "path") return path_;
  if (k == "strokeStart") return strokeStart_;
  if (k == "strokeEnd") return strokeEnd_;
  if (k == "lineWidth") return lineWidth_;
  if (k == "lineDashPhase") return lineDashPhase_;
  // None reads as clear, so the caller gets a colour either way. Writing that value back sets a
  // clear colour, not none.
  if (k == "strokeColor") return strokeColor_.value_or(Color::clear());
  if (k == "fillColor") return fillColor_.value_or(Color::clear());
  return Layer::valueForKeyPath(k);
}

bool ShapeLayer::setValueForKeyPath(std::string_view k, const LayerValue& v) {
  // The value's type is checked along with the key: a colour given for "lineWidth" matches nothing
  // here and goes on to Layer. A match returns true even when the setter finds the value
  // unchanged.
  if (const double* d = std::get_if<double>(&v)) {
    if (k == "strokeStart") return setStrokeStart(*d), true;
    if (k == "strokeEnd") return setStrokeEnd(*d), true;
    if (k == "lineWidth") return setLineWidth(*d), true;
    if (k == "lineDashPhase") return setLineDashPhase(*d), true;
  }
  if (const Path* p = std::get_if<Path>(&v)) {
    if (k == "path") return setPath(*p), true;
  }
  if (const Color* c = std::get_if<Color>(&v)) {
    if (k == "strokeColor") return setStrokeColor(*c), true;
    if (k == "fillColor") return setFillColor(*c), true;
  }
  return Layer::setValueForKeyPath(k, v);
}

}  // namespace platform::ui
