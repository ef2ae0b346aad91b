#include "screens/run/detail/PlaceText.h"

#include "base/Format.h"

namespace screens::run::detail {

namespace {

bool filled(const std::optional<std::string>& part) { return part && !part->empty(); }

}  // namespace

std::optional<std::string> placeText(const platform::location::Placemark& placemark, std::string_view format) {
  const std::optional<std::string>& admin = placemark.administrativeArea;
  const std::optional<std::string>& locality = placemark.locality;
  std::optional<std::string> area;
  if (filled(admin) && locality && locality->find(*admin) != std::string::npos) {
    area = admin;
  } else if (filled(locality)) {
    area = locality;
  } else if (filled(admin)) {
    area = admin;
  } else {
    area = locality;
  }
  // Absence is told before formatting: the platform's formatter writes an
  // absent part as "(null)", and a real name holding those letters stays.
  if (!area || !placemark.subLocality) return std::nullopt;
  return base::stringWithFormat(format, *area, *placemark.subLocality);
}

}  // namespace screens::run::detail
