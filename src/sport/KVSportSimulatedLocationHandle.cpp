/*
 * Feeds recorded fixes from a JSON file to a caller that asks for them one at a time. Loading
 * checks the elements and appends the good ones to a list; currentItem then walks that list with
 * an index that only moves forward. Recorded times are replaced by times counted from the handle's
 * creation.
 */
#include "sport/KVSportSimulatedLocationHandle.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/JsonParse.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Files.h"

KVSportSimulatedLocationHandle::KVSportSimulatedLocationHandle()
    : startTime_(platform::Clock::current().now().secondsSince1970) {}

void KVSportSimulatedLocationHandle::loadSimulationLocations() {
  loadSimulationLocationsFromFile(platform::Files::bundleResourceDirectory() + "/" + kReplayResource + "." +
                                  kReplayType);
}

// Appends to items_ and leaves index_ alone: a second load continues the replay after the fixes
// already held.
void KVSportSimulatedLocationHandle::loadSimulationLocationsFromFile(const std::string& path) {
  const base::Result<std::string> text = platform::Files::readFile(path);
  if (!text.ok()) {
    platform::Console::write(base::stringWithFormat("%@", text.error().toString()));
    return;
  }
  std::string problem;
  nlohmann::json list = base::parseJson(*text, &problem);
  // Tested before is_array, since a discarded value is no array either and the parser's own
  // message would be lost.
  if (list.is_discarded()) {
    platform::Console::write(base::stringWithFormat("%@", "replay file " + path + ": " + problem));
    return;
  }
  if (!list.is_array()) {
    platform::Console::write(base::stringWithFormat("%@", "replay file " + path + " holds no list of fixes"));
    return;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    // Checked before conversion, so one bad element costs only itself. It leaves no gap in time,
    // as stamps count the fixes kept.
    if (!KVSportLocationSimulationItem::isWellFormed(list[i])) {
      platform::Console::write(base::stringWithFormat(
          "replay file %@: fix %lu skipped, it lacks a number among latitude, longitude, altitude, timestamp, "
          "accuracy, speed, course or a whole sensorStep and deviceStep",
          path, static_cast<unsigned long>(i)));
      continue;
    }
    items_.push_back(KVSportLocationSimulationItem::initWithDict(list[i]));
  }
}

std::optional<KVSportLocationSimulationItem> KVSportSimulatedLocationHandle::currentItem() {
  if (index_ >= static_cast<int64_t>(items_.size())) return std::nullopt;
  KVSportLocationSimulationItem item = items_[static_cast<size_t>(index_)];
  index_ += 1;
  // Stamped after the step: the first fix gets startTime_ + 5.1, the second startTime_ + 10.2. The
  // item is a copy, so items_ keeps the recorded times.
  item.timestamp = startTime_ + static_cast<double>(index_) * kReplayInterval;
  return item;
}
