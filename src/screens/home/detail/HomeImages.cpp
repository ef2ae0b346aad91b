/*
 * Looks up a picture by name in the shared image catalog, passing the main screen's scale with
 * each request.
 */
#include "screens/home/detail/HomeImages.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Screen.h"

namespace screens::home::detail {

std::shared_ptr<const platform::graphics::Image> namedImage(const std::string& name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

}  // namespace screens::home::detail
