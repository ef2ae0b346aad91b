#include "screens/devices/detail/Looks.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Screen.h"
#include "ui/style/KVDeviceHelper.h"

namespace screens::devices::detail {

std::shared_ptr<const platform::graphics::Image> imageNamed(const std::string& name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

double scaled(double length) { return KVDeviceHelper::deviceFloatWithFloat(length); }

}  // namespace screens::devices::detail
