/*
 * Shows a region of the flat map with overlays drawn on it and annotation views laid over it. The
 * rectangle in view is not stored: shownMapRect works it out from the region, the bounds and the
 * clock, and projection, layout and drawing go through it. Overlays are painted in drawRect by
 * renderers the delegate supplies, while annotations are subviews that layoutSubviews places.
 * Adding, removing and changing the region update the lists and mark the view for a new pass; the
 * delegate hears of a region change later, from the main queue.
 */
#include "platform/maps/MapView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Animation.h"

namespace platform::maps {

namespace {

const graphics::Color kGroundColor{0.94, 0.93, 0.90, 1};
const graphics::Color kGridColor{0.86, 0.85, 0.81, 1};
const graphics::Color kPinColor{0.9, 0.2, 0.2, 1};
constexpr double kPinSize = 12;

// The map's own marker for an annotation the delegate gives no view for.
class PinAnnotationView : public AnnotationView {
 public:
  UI_VIEW_CLASS(PinAnnotationView, AnnotationView)
  explicit PinAnnotationView(std::shared_ptr<Annotation> annotation) : AnnotationView(std::move(annotation), "") {
    // A pin has an empty reuse identifier, so removeAnnotation lets it go instead of keeping it
    // for reuse.
    setBackgroundColor(kPinColor);
    layer()->setCornerRadius(kPinSize / 2);
    layer()->setBorderColor(graphics::Color::white());
    layer()->setBorderWidth(2);
  }

 protected:
  // The base layout takes this size while there is no image; with a corner radius of 6 the 12 by
  // 12 square is a circle.
  graphics::Size contentSize() const override { return {kPinSize, kPinSize}; }
};

// The whole plane, before any region is set.
MapRect worldRect() { return {{0, 0}, kMapSizeWorld, kMapSizeWorld}; }

MapRecord recordOf(MapRecord::Kind kind, const void* object = nullptr) {
  MapRecord made;
  made.kind = kind;
  // A bare address that tells which object is meant; it does not keep the object alive.
  made.object = object;
  return made;
}

// Origin and size are mixed with the same t, from a at 0 to b at 1. When both have the same aspect
// the mixtures have it too, which matters because projection takes its scale from the width alone.
MapRect blend(const MapRect& a, const MapRect& b, double t) {
  auto mix = [t](double x, double y) { return x + (y - x) * t; };
  return {{mix(a.origin.x, b.origin.x), mix(a.origin.y, b.origin.y)}, mix(a.width, b.width), mix(a.height, b.height)};
}

}  // namespace

MapViewDelegate::~MapViewDelegate() = default;
// Null is a valid answer: the overlay is kept by the map but not drawn.
std::shared_ptr<OverlayRenderer> MapViewDelegate::mapViewRendererForOverlay(MapView&, const std::shared_ptr<Overlay>&) {
  return nullptr;
}
// Null here makes addAnnotation use a pin.
std::shared_ptr<AnnotationView> MapViewDelegate::mapViewViewForAnnotation(MapView&,
                                                                          const std::shared_ptr<Annotation>&) {
  return nullptr;
}
void MapViewDelegate::mapViewRegionDidChangeAnimated(MapView&, bool) {}

MapView::MapView(const graphics::Rect& frame) : View(frame) { setClipsToBounds(true); }

// --- region and projection

MapRect MapView::fittedMapRect() const {
  // Fitted afresh from the region as it was asked for, so a change of bounds does not build on an
  // earlier fit.
  return mapRectFittingSize(regionSet_ ? mapRectForRegion(region_) : worldRect(), bounds().size);
}

MapRect MapView::shownMapRect() const {
  const MapRect target = fittedMapRect();
  if (!animating_) return target;
  const double elapsed = Clock::current().monotonicSeconds() - animationStart_;
  // animating_ can still be set after the duration has passed, until the call queued by
  // regionChanged clears it; the clock decides first.
  if (elapsed >= kRegionAnimationDuration) return target;
  // The lower bound of 0 covers a start time later than now.
  const double t = ui::TimingFunction::easeInEaseOut().apply(std::max(0.0, elapsed) / kRegionAnimationDuration);
  return blend(animationFrom_, target, t);
}

// Tells what is in view, not what was set: the region widened to the view's aspect and, during an
// animation, a place on the way.
CoordinateRegion MapView::region() const { return regionForMapRect(shownMapRect()); }

CoordinateRegion MapView::regionThatFits(const CoordinateRegion& region) const {
  return regionForMapRect(mapRectFittingSize(mapRectForRegion(region), bounds().size));
}

bool MapView::isRegionAnimating() const {
  // The flag alone would say yes for too long if the queued call that clears it runs late.
  return animating_ && Clock::current().monotonicSeconds() - animationStart_ < kRegionAnimationDuration;
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
  if (!region.isValid()) {
    Console::write("MapView: a region at " + std::to_string(region.center.latitude) + ", " +
                   std::to_string(region.center.longitude) + " spanning " + std::to_string(region.span.latitudeDelta) +
                   " by " + std::to_string(region.span.longitudeDelta) + " degrees is refused");
    // A refused region leaves a record but changes nothing else: the present region and any
    // running animation go on, and the delegate is not told.
    MapRecord refused = recordOf(MapRecord::Kind::refusedRegion);
    refused.region = region;
    record(refused);
    return;
  }
  MapRecord set = recordOf(MapRecord::Kind::setRegion);
  set.region = region;
  set.animated = animated;
  record(set);
  // Must be read before the fields below change, or it would already be worked out from the new
  // region. Read here, it lets a change made during an animation start from the place then in
  // view.
  const MapRect from = shownMapRect();
  region_ = region;
  regionSet_ = true;
  animating_ = animated;
  animationFrom_ = from;
  animationStart_ = Clock::current().monotonicSeconds();
  setNeedsLayout();
  setNeedsDisplay();
  regionChanged(animated);
}

void MapView::regionChanged(bool animated) {
  // Each change takes a number so that a queued call can tell whether it is still the latest.
  const uint64_t change = ++regionChanges_;
  // Held weakly, as the map may be gone by the time the call runs.
  std::weak_ptr<MapView> weak = weakSelfAs<MapView>();
  auto tell = [weak, change, animated] {
    auto self = weak.lock();
    // Two changes made before the queue runs get numbers 1 and 2; the first call finds 2 and
    // leaves, so the delegate hears once, with the later change's flag. An outdated call must not
    // clear animating_ either, since a newer animation may be using it.
    if (!self || change != self->regionChanges_) return;
    if (animated) {
      // Ends the animation and asks for one more pass, so that the last thing shown is the target
      // itself and not a blend just short of it.
      self->animating_ = false;
      self->setNeedsLayout();
      self->setNeedsDisplay();
    }
    if (auto delegate = self->delegate()) delegate->mapViewRegionDidChangeAnimated(*self, animated);
  };
  if (animated) {
    mainQueue().after(kRegionAnimationDuration, tell);
  } else {
    mainQueue().async(tell);
  }
}

graphics::Point MapView::convertCoordinateToPoint(Coordinate2D coordinate, const ui::View* view) const {
  if (!std::isfinite(coordinate.latitude) || !std::isfinite(coordinate.longitude)) {
    // NaN marks a coordinate with no place; layoutSubviews hides the view of such an annotation.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
  }
  const MapRect shown = shownMapRect();
  const graphics::Rect box = bounds();
  const MapPoint p = mapPointForCoordinate(coordinate);
  // One scale serves both axes because the shown rectangle is fitted to the aspect of the bounds.
  // With 1000 map points across a view 200 wide it is 0.2, and a point 500 from the left edge
  // lands at 100.
  const double scale = shown.width > 0 ? box.size.width / shown.width : 0;
  const graphics::Point local{box.origin.x + (p.x - shown.origin.x) * scale,
                              box.origin.y + (p.y - shown.origin.y) * scale};
  return view == this ? local : convertPointToView(local, view);
}

Coordinate2D MapView::convertPointToCoordinate(graphics::Point point, const ui::View* view) const {
  const graphics::Point local = view == this ? point : convertPointFromView(point, view);
  const MapRect shown = shownMapRect();
  const graphics::Rect box = bounds();
  // The inverse scale. A view without width gives 0, so any point turns into the north-west corner
  // of the shown rectangle.
  const double scale = box.size.width > 0 ? shown.width / box.size.width : 0;
  return coordinateForMapPoint(
      {shown.origin.x + (local.x - box.origin.x) * scale, shown.origin.y + (local.y - box.origin.y) * scale});
}

// --- overlays

void MapView::addOverlay(const std::shared_ptr<Overlay>& overlay) {
  // An overlay is known by its address, so adding the same object again does nothing and does not
  // ask the delegate.
  if (!overlay || renderers_.count(overlay.get()) != 0) return;
  record(recordOf(MapRecord::Kind::addOverlay, overlay.get()));
  std::shared_ptr<OverlayRenderer> renderer;
  // The overlay is not in the lists yet, so during this call rendererForOverlay returns null for
  // it.
  if (auto delegate = this->delegate()) renderer = delegate->mapViewRendererForOverlay(*this, overlay);
  MapRecord request = recordOf(MapRecord::Kind::rendererRequest, overlay.get());
  request.answered = renderer != nullptr;
  record(request);
  overlays_.push_back(overlay);
  // The cast is done once here instead of in each drawing pass, and gives null for no renderer or
  // another kind. The raw pointer stays good because the same entry owns the renderer. The entry
  // must have the same index as its overlay in overlays_.
  drawers_.push_back({renderer, dynamic_cast<const OverlayPathRenderer*>(renderer.get())});
  renderers_[overlay.get()] = std::move(renderer);
  setNeedsDisplay();
}

void MapView::addOverlays(const std::vector<std::shared_ptr<Overlay>>& overlays) {
  for (const auto& overlay : overlays) addOverlay(overlay);
}

void MapView::removeOverlay(const std::shared_ptr<Overlay>& overlay) { removeOverlays({overlay}); }

void MapView::removeOverlays(const std::vector<std::shared_ptr<Overlay>>& overlays) {
  std::unordered_set<const Overlay*> leaving;
  for (const auto& overlay : overlays) {
    // Erasing doubles as the membership test, so null, unknown and repeated overlays are passed
    // over and not recorded.
    if (!overlay || renderers_.erase(overlay.get()) == 0) continue;
    leaving.insert(overlay.get());
    record(recordOf(MapRecord::Kind::removeOverlay, overlay.get()));
  }
  if (leaving.empty()) return;
  // One pass closes the gaps in both lists together, keeping the drawing order and the matching
  // indexes. Taking B out of A, B, C, D moves C to 1 and D to 2, then cuts the lists to 3.
  size_t kept = 0;
  for (size_t i = 0; i < overlays_.size(); ++i) {
    if (leaving.count(overlays_[i].get()) != 0) continue;
    overlays_[kept] = std::move(overlays_[i]);
    drawers_[kept] = std::move(drawers_[i]);
    ++kept;
  }
  overlays_.resize(kept);
  drawers_.resize(kept);
  setNeedsDisplay();
}

std::shared_ptr<OverlayRenderer> MapView::rendererForOverlay(const Overlay* overlay) const {
  auto found = renderers_.find(overlay);
  // Null stands both for an overlay not on the map and for one that has no renderer.
  return found == renderers_.end() ? nullptr : found->second;
}

// --- annotations

void MapView::addAnnotation(const std::shared_ptr<Annotation>& annotation) {
  if (!annotation || views_.count(annotation.get()) != 0) return;
  record(recordOf(MapRecord::Kind::addAnnotation, annotation.get()));
  std::shared_ptr<AnnotationView> view;
  if (auto delegate = this->delegate()) view = delegate->mapViewViewForAnnotation(*this, annotation);
  MapRecord request = recordOf(MapRecord::Kind::viewRequest, annotation.get());
  request.answered = view != nullptr;
  record(request);
  if (!view) view = std::make_shared<PinAnnotationView>(annotation);
  // Also needed for a view from the reuse store, whose annotation was cleared when it left the
  // map.
  view->setAnnotation(annotation);
  annotations_.push_back(annotation);
  views_[annotation.get()] = view;
  addSubview(view);
  // The view gets its place in the next layout pass, not here.
  setNeedsLayout();
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
  for (const auto& annotation : annotations) addAnnotation(annotation);
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& annotation) {
  if (!annotation) return;
  auto found = views_.find(annotation.get());
  if (found == views_.end()) return;
  record(recordOf(MapRecord::Kind::removeAnnotation, annotation.get()));
  // This copy keeps the view alive once its map entry is erased.
  std::shared_ptr<AnnotationView> view = found->second;
  views_.erase(found);
  std::erase(annotations_, annotation);
  std::erase(selected_, annotation);
  view->removeFromSuperview();
  view->prepareForReuse();
  // A waiting view must not hold on to the annotation it last showed.
  view->setAnnotation(nullptr);
  if (view->reuseIdentifier().empty()) return;
  auto& waiting = reusable_[view->reuseIdentifier()];
  // The store is bounded for each identifier; a view that finds it full is not kept.
  if (waiting.size() < kReusableViewsPerIdentifier) waiting.push_back(view);
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
  for (const auto& annotation : annotations) removeAnnotation(annotation);
}

std::shared_ptr<AnnotationView> MapView::viewForAnnotation(const Annotation* annotation) const {
  auto found = views_.find(annotation);
  return found == views_.end() ? nullptr : found->second;
}

std::shared_ptr<AnnotationView> MapView::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier) {
  MapRecord dequeue = recordOf(MapRecord::Kind::dequeue);
  dequeue.identifier = identifier;
  std::shared_ptr<AnnotationView> view;
  auto found = reusable_.find(identifier);
  if (found != reusable_.end() && !found->second.empty()) {
    // The view stored last is handed out first and leaves the store, so it can't be given out
    // twice.
    view = found->second.back();
    found->second.pop_back();
  }
  dequeue.answered = view != nullptr;
  record(dequeue);
  return view;
}

// At most one annotation is selected at a time. Null or an annotation not on the map just clears
// the selection.
void MapView::selectAnnotation(const std::shared_ptr<Annotation>& annotation) {
  for (const auto& previous : selected_) {
    if (auto view = viewForAnnotation(previous.get())) view->setSelected(false);
  }
  selected_.clear();
  auto view = annotation ? viewForAnnotation(annotation.get()) : nullptr;
  if (!view) return;
  selected_.push_back(annotation);
  view->setSelected(true);
  // In front of its siblings, so that other markers don't cover its callout.
  bringSubviewToFront(view);
}

// --- passes

void MapView::layoutSubviews() {
  for (const auto& annotation : annotations_) {
    const auto& view = views_.at(annotation.get());
    // The view takes its size from its image here, before it is centred. The lookup above relies
    // on each entry of annotations_ having a view in views_.
    view->layoutIfNeeded();
    const graphics::Point at = convertCoordinateToPoint(annotation->coordinate(), this);
    const bool placed = std::isfinite(at.x) && std::isfinite(at.y);
    // Set on each pass, so a view hidden for a coordinate that was not finite comes back once the
    // coordinate is.
    view->setHidden(!placed);
    if (placed) view->setCenter({at.x + view->centerOffset().x, at.y + view->centerOffset().y});
  }
  View::layoutSubviews();
}

void MapView::drawRect(graphics::GraphicsContext& context, const graphics::Rect& /*rect*/) {
  const graphics::Rect box = bounds();
  context.setFillColor(kGroundColor);
  context.fillRect(box);
  graphics::Path grid;
  // The grid belongs to the view and stays put when the region moves. It starts one spacing in and
  // stops before the far edge, so no line lies on the border.
  for (double x = box.origin.x + kGridSpacing; x < box.origin.x + box.size.width; x += kGridSpacing) {
    grid.moveTo({x, box.origin.y});
    grid.lineTo({x, box.origin.y + box.size.height});
  }
  for (double y = box.origin.y + kGridSpacing; y < box.origin.y + box.size.height; y += kGridSpacing) {
    grid.moveTo({box.origin.x, y});
    grid.lineTo({box.origin.x + box.size.width, y});
  }
  context.setStrokeColor(kGridColor);
  context.setLineWidth(1);
  context.strokePath(grid);

  // Read once for the pass: during an animation a second reading could differ, and the overlays
  // would no longer line up.
  const MapRect shown = shownMapRect();
  const double scale = shown.width > 0 ? box.size.width / shown.width : 0;
  const OverlayRenderer::Projection project = [&](MapPoint p) {
    return graphics::Point{box.origin.x + (p.x - shown.origin.x) * scale,
                           box.origin.y + (p.y - shown.origin.y) * scale};
  };
  // Opaque strokes of one style in a row go out as one path: the same
  // pixels, one stroke instead of thousands for a long track. With round
  // caps and joins, segments that meet also become one line: a round join
  // covers what two round caps would.
  graphics::Path batch;
  // Null means no batch is open. Otherwise it points to the renderer that opened the batch, whose
  // style is used for the whole stroke.
  const OverlayPathRenderer* batchStyle = nullptr;
  // A batch runs until a renderer of another kind or style; room for one
  // made ahead saves the copies of growing a path of thousands of pieces.
  auto startBatch = [&](size_t from) {
    size_t count = 0;
    for (size_t i = from; i < drawers_.size(); ++i) {
      const OverlayPathRenderer* path = drawers_[i].path;
      // Nearly the same tests as the drawing loop below, but an overlay without a renderer ends
      // the count and not the batch. The count may then fall short, which costs no more than some
      // growing of the path.
      if (!path || !path->strokesOpaqueOnly() || !path->strokesLike(*batchStyle)) break;
      count += path->elementCountHint();
    }
    batch.reserve(count);
  };
  auto flush = [&] {
    if (batchStyle && !batch.isEmpty()) {
      // The saved state keeps this batch's stroke settings from reaching what is drawn next.
      context.saveGState();
      batchStyle->applyStroke(context);
      context.strokePath(batch);
      context.restoreGState();
    }
    batch = graphics::Path();
    batchStyle = nullptr;
  };
  // Index order is the order of adding, so later overlays cover earlier ones.
  for (size_t i = 0; i < drawers_.size(); ++i) {
    const OverlayRenderer* renderer = drawers_[i].renderer.get();
    if (!renderer) continue;
    const OverlayPathRenderer* path = drawers_[i].path;
    if (path && path->strokesOpaqueOnly()) {
      // A change of style closes the open batch; flush leaves batchStyle null, so the next test
      // opens a new one with this renderer.
      if (batchStyle && !batchStyle->strokesLike(*path)) flush();
      if (!batchStyle) {
        batchStyle = path;
        startBatch(i);
      }
      // Without both round styles the segments must stay apart, since joining them would change
      // the look of their ends.
      const bool join = path->lineCap == graphics::LineCap::round && path->lineJoin == graphics::LineJoin::round;
      path->appendPath(batch, project, join);
      continue;
    }
    // What is batched so far lies below this renderer and must be painted first. Two like strokes,
    // another kind, then a like stroke give three steps: both strokes as one, the other, the last
    // stroke.
    flush();
    context.saveGState();
    renderer->drawOverlay(context, project);
    context.restoreGState();
  }
  // The last batch has no later renderer to close it.
  flush();
}

}  // namespace platform::maps
