#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/maps/AnnotationView.h"
#include "platform/maps/MapGeometry.h"
#include "platform/maps/Overlay.h"
#include "platform/maps/OverlayRenderer.h"
#include "platform/ui/View.h"

// The phone's map view without tiles: a plain grid under the overlays and the
// annotation views, projected with Web Mercator.
namespace platform::maps {

class MapView;

// Held weakly by the map; called on the main thread.
class MapViewDelegate {
 public:
  virtual ~MapViewDelegate();
  // The renderer of an overlay being added; none: the overlay is not drawn.
  virtual std::shared_ptr<OverlayRenderer> mapViewRendererForOverlay(MapView& map,
                                                                     const std::shared_ptr<Overlay>& overlay);
  // The view of an annotation being added; none: the map's own marker.
  virtual std::shared_ptr<AnnotationView> mapViewViewForAnnotation(MapView& map,
                                                                   const std::shared_ptr<Annotation>& annotation);
  // After each region change: on the next turn of the main queue, or at the
  // end of an animated change (only the last of overlapping changes).
  virtual void mapViewRegionDidChangeAnimated(MapView& map, bool animated);
};

// One thing the application asked of a map, in order.
struct MapRecord {
  enum class Kind {
    setRegion,         // region, animated
    refusedRegion,     // region (not finite, centre off the globe, negative span)
    addOverlay,        // object: the overlay
    removeOverlay,     // object: the overlay
    rendererRequest,   // object: the overlay; answered: a renderer came back
    addAnnotation,     // object: the annotation
    removeAnnotation,  // object: the annotation
    viewRequest,       // object: the annotation; answered: a view came back
    dequeue,           // identifier; answered: a waiting view came back
  };
  Kind kind = Kind::setRegion;
  const void* object = nullptr;
  CoordinateRegion region;
  bool animated = false;
  bool answered = false;
  std::string identifier;
};

// The region it shows is the one set widened on one axis to the view's
// aspect (region() answers it); until one is set, the whole plane. Setting a
// region with animation moves what is shown over kRegionAnimationDuration of
// clock time. Coordinates project through the region shown now, into the
// view's bounds, with or without a window. Overlays are drawn in the order
// they were added, each by the renderer the delegate gave when it was added;
// annotation views sit over them as subviews, in the order added. Every add,
// remove, region and request to the delegate is recorded. Main thread only.
class MapView : public ui::View {
 public:
  UI_VIEW_CLASS(MapView, View)
  static constexpr double kRegionAnimationDuration = 0.3;
  static constexpr double kGridSpacing = 32;
  static constexpr size_t kReusableViewsPerIdentifier = 16;

  explicit MapView(const graphics::Rect& frame = {});
  static std::shared_ptr<MapView> create(const graphics::Rect& frame = {}) { return std::make_shared<MapView>(frame); }

  void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }

  CoordinateRegion region() const;
  // A region that is not valid is refused with a console line (and recorded).
  void setRegion(const CoordinateRegion& region, bool animated = false);
  // The region as this view would show it now.
  CoordinateRegion regionThatFits(const CoordinateRegion& region) const;
  bool isRegionAnimating() const;

  bool isRotateEnabled() const { return rotateEnabled_; }
  void setRotateEnabled(bool enabled) { rotateEnabled_ = enabled; }
  bool showsUserLocation() const { return showsUserLocation_; }
  void setShowsUserLocation(bool shows) { showsUserLocation_ = shows; }

  // Into `view`'s coordinates (null: this view's own). A coordinate that is
  // not finite gives a point that is not finite.
  graphics::Point convertCoordinateToPoint(Coordinate2D coordinate, const ui::View* view) const;
  Coordinate2D convertPointToCoordinate(graphics::Point point, const ui::View* view) const;

  // An overlay already on the map is not added again.
  void addOverlay(const std::shared_ptr<Overlay>& overlay);
  void addOverlays(const std::vector<std::shared_ptr<Overlay>>& overlays);
  void removeOverlay(const std::shared_ptr<Overlay>& overlay);
  void removeOverlays(const std::vector<std::shared_ptr<Overlay>>& overlays);
  const std::vector<std::shared_ptr<Overlay>>& overlays() const { return overlays_; }
  std::shared_ptr<OverlayRenderer> rendererForOverlay(const Overlay* overlay) const;

  void addAnnotation(const std::shared_ptr<Annotation>& annotation);
  void addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
  void removeAnnotation(const std::shared_ptr<Annotation>& annotation);
  void removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
  const std::vector<std::shared_ptr<Annotation>>& annotations() const { return annotations_; }
  std::shared_ptr<AnnotationView> viewForAnnotation(const Annotation* annotation) const;
  // A view that left the map with this identifier, ready for another
  // annotation; none when none waits.
  std::shared_ptr<AnnotationView> dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier);
  // Selects one annotation's view (the others are deselected); none clears.
  void selectAnnotation(const std::shared_ptr<Annotation>& annotation);
  const std::vector<std::shared_ptr<Annotation>>& selectedAnnotations() const { return selected_; }

  const std::vector<MapRecord>& records() const { return records_; }

 protected:
  void layoutSubviews() override;
  void drawRect(graphics::GraphicsContext& context, const graphics::Rect& rect) override;

 private:
  MapRect shownMapRect() const;
  MapRect fittedMapRect() const;
  void record(MapRecord record) { records_.push_back(std::move(record)); }
  void regionChanged(bool animated);

  std::weak_ptr<MapViewDelegate> delegate_;
  CoordinateRegion region_;
  bool regionSet_ = false;
  MapRect animationFrom_;
  double animationStart_ = 0;
  bool animating_ = false;
  uint64_t regionChanges_ = 0;
  bool rotateEnabled_ = true;
  bool showsUserLocation_ = false;
  std::vector<std::shared_ptr<Overlay>> overlays_;
  // Each overlay's renderer, in the overlays' order (none: not drawn), and
  // the same as a path renderer when it is one.
  struct Drawer {
    std::shared_ptr<OverlayRenderer> renderer;
    const OverlayPathRenderer* path = nullptr;
  };
  std::vector<Drawer> drawers_;
  std::unordered_map<const Overlay*, std::shared_ptr<OverlayRenderer>> renderers_;
  std::vector<std::shared_ptr<Annotation>> annotations_;
  std::unordered_map<const Annotation*, std::shared_ptr<AnnotationView>> views_;
  std::map<std::string, std::vector<std::shared_ptr<AnnotationView>>> reusable_;
  std::vector<std::shared_ptr<Annotation>> selected_;
  std::vector<MapRecord> records_;
};

}  // namespace platform::maps
