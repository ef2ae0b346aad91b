#pragma once

#include <memory>
#include <string>

namespace platform::graphics {
class Image;
}

namespace screens::devices::detail {

// The named image for the main screen's scale.
std::shared_ptr<const platform::graphics::Image> imageNamed(const std::string& name);
// A layout length scaled to the screen width (KVDeviceHelper::deviceFloatWithFloat).
double scaled(double length);

}  // namespace screens::devices::detail
