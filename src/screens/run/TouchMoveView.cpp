#include "screens/run/TouchMoveView.h"

#include <algorithm>

#include "screens/run/GetUserLocation.h"

using platform::ui::Color;
using platform::ui::Point;

std::shared_ptr<TouchMoveView> TouchMoveView::initWithContentView(const std::shared_ptr<platform::ui::View>& content) {
  auto made = std::make_shared<TouchMoveView>(content ? content->frame() : platform::ui::Rect{});
  if (content) made->addSubview(content);
  return made;
}

void TouchMoveView::reSetFrame(const platform::ui::Rect& frame) { setFrame(frame); }

void TouchMoveView::addSideLine() {
  if (shapeLayer) shapeLayer->removeFromSuperlayer();
  const platform::ui::Rect box = bounds();
  const double w = box.size.width, h = box.size.height;
  platform::graphics::Path outline;
  outline.moveTo({0, h});
  outline.lineTo({0, 0});
  outline.lineTo({w, 0});
  outline.lineTo({w, h});
  outline.closeSubpath();
  shapeLayer = platform::ui::ShapeLayer::create();
  shapeLayer->setFrame(box);
  shapeLayer->setPath(std::move(outline));
  shapeLayer->setStrokeColor(Color::white());
  shapeLayer->setFillColor(std::nullopt);
  shapeLayer->setLineWidth(kOutlineWidth);
  shapeLayer->setLineDashPattern({kDash, kDash});
  shapeLayer->setLineCap(platform::graphics::LineCap::round);
  layer()->addSublayer(shapeLayer);
}

void TouchMoveView::setupGetCurrentLocation(std::function<void(const std::string& place)> block) {
  block_ = std::move(block);
  std::weak_ptr<TouchMoveView> weak = weakSelfAs<TouchMoveView>();
  getUserLocation_ = GetUserLocation::initWithBlock([weak](const std::string& place) {
    auto self = weak.lock();
    if (self && self->block_) self->block_(place);
  });
  getUserLocation_->locationManagerStartUpdatingLocation();
}

void TouchMoveView::touchesBegan(const std::vector<platform::ui::Touch>& touches) {
  if (touches.empty()) return;
  if (auto listener = delegate.lock()) listener->touchViewStartTouch();
  beginpoint = touches.front().locationInView(this);
  if (auto parent = superview()) parent->bringSubviewToFront(selfAs<TouchMoveView>());
  setBackgroundColor(Color::black().withAlpha(kTouchedAlpha));
  addSideLine();
}

void TouchMoveView::touchesMoved(const std::vector<platform::ui::Touch>& touches) {
  auto parent = superview();
  if (touches.empty() || !parent) return;
  const Point now = touches.front().locationInView(this);
  // Single precision, as the steps have always been taken.
  const float dx = static_cast<float>(now.x) - static_cast<float>(beginpoint.x);
  const float dy = static_cast<float>(now.y) - static_cast<float>(beginpoint.y);
  const platform::ui::Size size = frame().size;
  const platform::ui::Size room = parent->bounds().size;
  Point centre = center();
  centre.x += dx;
  centre.y += dy;
  centre.x = dx < 0 ? std::max(centre.x, size.width / 2) : std::min(centre.x, room.width - size.width / 2);
  centre.y = dy < 0 ? std::max(centre.y, size.height / 2) : std::min(centre.y, room.height - size.height / 2);
  setCenter(centre);
}

void TouchMoveView::touchesEnded(const std::vector<platform::ui::Touch>&) { endTouch(); }

void TouchMoveView::touchesCancelled(const std::vector<platform::ui::Touch>&) { endTouch(); }

void TouchMoveView::endTouch() {
  if (auto listener = delegate.lock()) listener->touchViewEndTouch();
  if (shapeLayer) shapeLayer->setHidden(true);
  setBackgroundColor(Color::clear());
}
