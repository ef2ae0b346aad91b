#pragma once

#include <memory>
#include <string>

namespace ui {

// The distance texts of the sport library and the run screens, which lie
// above this library: the composition root registers the implementation at
// start-up. Implementations are called on the main thread.
class DistanceTextProvider {
 public:
  virtual ~DistanceTextProvider() = default;
  // The distance text in the user's unit (KVSportUnitsTool::distanceStringByMeter).
  virtual std::string distanceStringByMeter(double meters) const = 0;
  // The label of the user's distance unit (KVRunUnitManager::getCurrentDistanceUnit).
  virtual std::string currentDistanceUnit() const = 0;
};

// Thread safe; nullptr removes the provider. Without one, distances show as
// whole metres with the unit "m" and a console line says so.
void registerDistanceTextProvider(std::shared_ptr<const DistanceTextProvider> provider);
std::shared_ptr<const DistanceTextProvider> registeredDistanceTextProvider();

}  // namespace ui
