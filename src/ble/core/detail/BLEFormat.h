#pragma once

#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/Error.h"

namespace ble::detail {

// An error's text, or "(null)" for none.
std::string errorDescription(const std::optional<base::Error>& error);

}  // namespace ble::detail
