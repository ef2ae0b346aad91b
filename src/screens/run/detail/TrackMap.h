#pragma once

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/maps/MapView.h"
#include "screens/run/detail/RunLook.h"
#include "screens/run/track/KVSportPolylineManager.h"
#include "screens/run/track/KVTrackAnnotation.h"

namespace platform::maps {
class PolylineRenderer;
}

namespace screens::run::detail {

inline constexpr const char* kMarkerIdentifier = "KVTrackAnnotationView";
inline constexpr platform::graphics::Color kTrackColor = rgb(250, 93, 37);
inline constexpr platform::graphics::Color kStartColor = rgb(35, 117, 252);
inline constexpr platform::graphics::Color kEndColor = rgb(249, 97, 47);

// What the running screen and the run detail answer alike to the track
// drawer and to their map: the start and finish markers (a pause or a resume
// is not marked), the drawer's segments and markers put on the map while
// there is one, and the markers' views. The segments and how their line is
// drawn stay with each screen.
class TrackMapDelegate : public KVSportPolylineManagerDataSource,
                         public KVSportPolylineManagerDelegate,
                         public platform::maps::MapViewDelegate {
 public:
  // Called on the drawer's queue for a stored track: a plain object, no view touched.
  std::shared_ptr<platform::maps::Annotation> kvSportAnnotationWithCurrentCoordinatePointStatus(
      platform::maps::Coordinate2D coordinate, KVSportPointStatus status) override;
  void kvSportPolylineManagerNeedAddPloyline(KVSportPolylineManager& manager,
                                             const std::shared_ptr<platform::maps::Overlay>& polyline) override;
  void kvSportPolylineManagerNeedAddOptimizedPolylinesRemoveOriginPolylines(KVSportPolylineManager& manager,
                                                                            const Overlays& optimized,
                                                                            const Overlays& origin) override;
  void kvSportPolylineManagerAddAnnotationRemoveAnnotation(
      KVSportPolylineManager& manager, const std::shared_ptr<platform::maps::Annotation>& add,
      const std::shared_ptr<platform::maps::Annotation>& remove) override;

  // A track marker's view, from the map's pool when it holds one: the finish
  // flag or the running screen's place pin by the marker's title, else the
  // pulsing dot at the marker's scale. None for any other annotation.
  std::shared_ptr<platform::maps::AnnotationView> mapViewViewForAnnotation(
      platform::maps::MapView& map, const std::shared_ptr<platform::maps::Annotation>& annotation) override;

 protected:
  // The map drawn on; none once it has gone.
  virtual std::shared_ptr<platform::maps::MapView> trackMap() const = 0;
  // The track's line in `color`: 7 points wide, round at joins and ends.
  static std::shared_ptr<platform::maps::PolylineRenderer> trackLine(std::shared_ptr<platform::maps::Polyline> line,
                                                                     const platform::graphics::Color& color);
};

}  // namespace screens::run::detail
