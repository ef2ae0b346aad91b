/*
 * Finds views by walking the tree recursively and fetches images at the main screen's scale; a
 * null root or a tree without a match gives null, which outlet() passes on as a null pointer.
 */
#include "discovery/detail/Outlets.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Screen.h"

namespace discovery::detail {

std::shared_ptr<platform::ui::View> findView(const std::shared_ptr<platform::ui::View>& root, const std::string& id) {
  if (!root) return nullptr;
  if (root->accessibilityIdentifier() == id) return root;
  for (const auto& subview : root->subviews()) {
    if (auto found = findView(subview, id)) return found;
  }
  return nullptr;
}

std::shared_ptr<const platform::graphics::Image> namedImage(const std::string& name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

}  // namespace discovery::detail
