#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Json.h"
#include "platform/location/Location.h"
#include "screenapi/KVRunCameraInputs.h"

namespace platform::graphics {
class Image;
}

// The run share info as it travels through the photo picker, which carries
// it as a JSON object: texts as strings, the place as an object of the
// location's fields, pictures as PNG bytes with their scale.
namespace screens::run::detail {

inline constexpr const char* kDistanceKey = "kDistance";
inline constexpr const char* kRunPaceKey = "kRunPace";
inline constexpr const char* kRunDateKey = "kRunDate";
inline constexpr const char* kSpentTimeKey = "kSpentTime";
inline constexpr const char* kLocationKey = "kLocation";
inline constexpr const char* kTrackImageKey = "kTrackImage";
inline constexpr const char* kBlackTrackImageKey = "kBlackTrackImage";

// Each entry under its key; a picture that cannot be encoded is left out.
base::json shareInfoJson(const KVRunCameraInputs::ShareInfo& info);

// Readers: a missing entry or one of another type gives "", none or null.
std::string shareText(const base::json& info, std::string_view key);
std::optional<platform::location::Location> shareLocation(const base::json& info);
std::shared_ptr<const platform::graphics::Image> shareImage(const base::json& info, std::string_view key);

// The place of the entries given to the camera.
std::optional<platform::location::Location> shareLocation(const KVRunCameraInputs::ShareInfo& info);

}  // namespace screens::run::detail
