#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Image.h"

namespace screens::home::detail {

// The home screen's own pictures.
inline constexpr const char* kDeviceButtonImage = "appbar_icon_device_n";
inline constexpr const char* kDeviceButtonPressedImage = "appbar_icon_device_p";
inline constexpr const char* kToastCloseImage = "status_toast_close";

// The catalog's picture of that name at the main screen's scale (its
// placeholder when the resources lack it). Main thread.
std::shared_ptr<const platform::graphics::Image> namedImage(const std::string& name);

}  // namespace screens::home::detail
