#include "ble/core/detail/BLEFormat.h"


namespace blecore::detail {

std::string errorDescription(const std::optional<base::Error>& error) {
  return error ? error->toString() : std::string("(null)");
}

}  // namespace blecore::detail
