#include "screens/run/detail/ShareInfo.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <vector>

#include "platform/graphics/Image.h"

namespace screens::run::detail {

namespace {

using platform::location::Location;

constexpr const char* kPng = "png";
constexpr const char* kScale = "scale";

// The location's fields by name, read back only when finite.
struct Field {
  const char* name;
  double Location::*member;
};

base::json locationJson(const Location& location) {
  return {{"latitude", location.coordinate.latitude},
          {"longitude", location.coordinate.longitude},
          {"altitude", location.altitude},
          {"horizontalAccuracy", location.horizontalAccuracy},
          {"verticalAccuracy", location.verticalAccuracy},
          {"course", location.course},
          {"speed", location.speed},
          {"timestamp", location.timestamp.timeIntervalSince1970()}};
}

std::optional<double> number(const base::json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_number()) return std::nullopt;
  const double value = found->get<double>();
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

const base::json* entry(const base::json& info, std::string_view key) {
  if (!info.is_object()) return nullptr;
  auto found = info.find(key);
  return found == info.end() ? nullptr : &*found;
}

}  // namespace

base::json shareInfoJson(const KVRunCameraInputs::ShareInfo& info) {
  base::json made = base::json::object();
  for (const KVRunCameraInputs::ShareEntry& e : info) {
    if (e.location) {
      made[e.key] = locationJson(*e.location);
    } else if (e.image) {
      base::Result<std::string> png = e.image->pngData();
      if (!png.ok()) continue;
      made[e.key] = {{kPng, base::json::binary(std::vector<uint8_t>(png.value().begin(), png.value().end()))},
                     {kScale, e.image->scale()}};
    } else {
      made[e.key] = e.text;
    }
  }
  return made;
}

std::string shareText(const base::json& info, std::string_view key) {
  const base::json* found = entry(info, key);
  return found && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<Location> shareLocation(const base::json& info) {
  const base::json* found = entry(info, kLocationKey);
  if (!found || !found->is_object()) return std::nullopt;
  const std::optional<double> latitude = number(*found, "latitude");
  const std::optional<double> longitude = number(*found, "longitude");
  if (!latitude || !longitude) return std::nullopt;
  Location location;
  location.coordinate = {*latitude, *longitude};
  for (const Field& field :
       {Field{"altitude", &Location::altitude}, Field{"horizontalAccuracy", &Location::horizontalAccuracy},
        Field{"verticalAccuracy", &Location::verticalAccuracy}, Field{"course", &Location::course},
        Field{"speed", &Location::speed}}) {
    if (std::optional<double> value = number(*found, field.name)) location.*field.member = *value;
  }
  if (std::optional<double> timestamp = number(*found, "timestamp")) {
    location.timestamp = base::Date::fromTimeIntervalSince1970(*timestamp);
  }
  return location;
}

std::shared_ptr<const platform::graphics::Image> shareImage(const base::json& info, std::string_view key) {
  const base::json* found = entry(info, key);
  if (!found || !found->is_object()) return nullptr;
  auto png = found->find(kPng);
  if (png == found->end() || !png->is_binary()) return nullptr;
  const std::optional<double> scale = number(*found, kScale);
  const std::vector<uint8_t>& bytes = png->get_binary();
  base::Result<platform::graphics::Image> image = platform::graphics::Image::fromPngData(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), scale && *scale > 0 ? *scale : 1);
  if (!image.ok()) return nullptr;
  return std::make_shared<const platform::graphics::Image>(std::move(image).value());
}

std::optional<Location> shareLocation(const KVRunCameraInputs::ShareInfo& info) {
  for (const KVRunCameraInputs::ShareEntry& e : info) {
    if (e.key == kLocationKey) return e.location;
  }
  return std::nullopt;
}

}  // namespace screens::run::detail
