#include "ble/core/detail/BLEFormat.h"


namespace ble::detail {

std::string errorDescription(const std::optional<base::Error>& error) {
  return error ? error->toString() : std::string("(null)");
}

}  // namespace ble::detail
