#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace discovery::detail {

// The image named `name` for the main screen's scale.
std::shared_ptr<const platform::graphics::Image> namedImage(const std::string& name);

}  // namespace discovery::detail
