#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/maps/MapGeometry.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class View;
}

namespace screens::run::detail {

// Whether a position is one the sport engine counts as a fix
// (KVSportActivityDataItem::isValid): finite and on the globe.
bool isValidCoordinate(platform::maps::Coordinate2D coordinate);

// The view drawn into a bitmap of its bounds at `scale`, transparent where it
// draws nothing; none when it has no area.
std::shared_ptr<const platform::graphics::Image> capture(platform::ui::View& view, double scale);

}  // namespace screens::run::detail
