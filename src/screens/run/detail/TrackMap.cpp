#include "screens/run/detail/TrackMap.h"

#include "platform/maps/AnnotationView.h"
#include "platform/maps/OverlayRenderer.h"

namespace screens::run::detail {

std::shared_ptr<platform::maps::Annotation> TrackMapDelegate::kvSportAnnotationWithCurrentCoordinatePointStatus(
    platform::maps::Coordinate2D coordinate, KVSportPointStatus status) {
  if (status != KVSportPointStatusStart && status != KVSportPointStatusEnd) return nullptr;
  auto marker = KVTrackAnnotation::initWithCoordinate(coordinate);
  marker->setPulseScaleFactor(1);
  const bool start = status == KVSportPointStatusStart;
  marker->setTitle(runText(start ? "run_detail_annotation_startLocation" : "run_detail_annotation_endLocation"));
  marker->setAnnotationColor(start ? kStartColor : kEndColor);
  return marker;
}

void TrackMapDelegate::kvSportPolylineManagerNeedAddPloyline(KVSportPolylineManager&,
                                                             const std::shared_ptr<platform::maps::Overlay>& polyline) {
  if (auto map = trackMap()) map->addOverlay(polyline);
}

void TrackMapDelegate::kvSportPolylineManagerNeedAddOptimizedPolylinesRemoveOriginPolylines(KVSportPolylineManager&,
                                                                                            const Overlays& optimized,
                                                                                            const Overlays& origin) {
  auto map = trackMap();
  if (!map) return;
  map->removeOverlays(origin);
  map->addOverlays(optimized);
}

void TrackMapDelegate::kvSportPolylineManagerAddAnnotationRemoveAnnotation(
    KVSportPolylineManager&, const std::shared_ptr<platform::maps::Annotation>& add,
    const std::shared_ptr<platform::maps::Annotation>& remove) {
  auto map = trackMap();
  if (!map) return;
  if (remove) map->removeAnnotation(remove);
  if (add) map->addAnnotation(add);
}

std::shared_ptr<platform::maps::AnnotationView> TrackMapDelegate::mapViewViewForAnnotation(
    platform::maps::MapView& map, const std::shared_ptr<platform::maps::Annotation>& annotation) {
  auto marker = std::dynamic_pointer_cast<KVTrackAnnotation>(annotation);
  if (!marker) return nullptr;
  auto shown = std::dynamic_pointer_cast<platform::maps::PulsingAnnotationView>(
      map.dequeueReusableAnnotationViewWithIdentifier(kMarkerIdentifier));
  if (shown) {
    shown->setAnnotation(annotation);
  } else {
    shown = std::make_shared<platform::maps::PulsingAnnotationView>(annotation, kMarkerIdentifier);
  }
  shown->setCanShowCallout(true);
  // Only the running screen puts a marker with the place title on its map.
  const std::string& title = marker->title();
  if (title == runText("run_running_annotation_currentLocation")) {
    shown->setImage(image("run_ing_map_goal_icon"));
  } else if (title == runText("run_detail_annotation_endLocation")) {
    shown->setImage(image("run_map_finish_icon"));
  } else {
    shown->setImage(nullptr);
    shown->setPulseScaleFactor(marker->pulseScaleFactor());
  }
  shown->setAnnotationColor(marker->annotationColor());
  return shown;
}

std::shared_ptr<platform::maps::PolylineRenderer> TrackMapDelegate::trackLine(
    std::shared_ptr<platform::maps::Polyline> line, const platform::graphics::Color& color) {
  auto renderer = std::make_shared<platform::maps::PolylineRenderer>(std::move(line));
  renderer->strokeColor = color;
  renderer->lineWidth = 7;
  renderer->lineJoin = platform::graphics::LineJoin::round;
  renderer->lineCap = platform::graphics::LineCap::round;
  return renderer;
}

}  // namespace screens::run::detail
