#include "screens/run/detail/TrackDrawing.h"

#include "platform/graphics/Image.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"
#include "sport/KVSportActivityDataItem.h"

namespace screens::run::detail {

bool isValidCoordinate(platform::maps::Coordinate2D coordinate) {
  KVSportActivityDataItem item;
  item.setLatitude(coordinate.latitude);
  item.setLongitude(coordinate.longitude);
  return item.isValid();
}

std::shared_ptr<const platform::graphics::Image> capture(platform::ui::View& view, double scale) {
  base::Result<platform::graphics::Image> image =
      platform::ui::Renderer::imageOfView(view, scale, platform::ui::currentMediaTime());
  if (!image.ok()) return nullptr;
  return std::make_shared<const platform::graphics::Image>(std::move(image).value());
}

}  // namespace screens::run::detail
