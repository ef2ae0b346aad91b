#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace discovery::detail {

// The first view below `root` (depth first, root included) whose
// accessibility identifier is `id`, as T; how the pages connect their
// interface files' outlets.
std::shared_ptr<platform::ui::View> findView(const std::shared_ptr<platform::ui::View>& root, const std::string& id);

template <class T>
std::shared_ptr<T> outlet(const std::shared_ptr<platform::ui::View>& root, const std::string& id) {
  return std::dynamic_pointer_cast<T>(findView(root, id));
}

// The image named `name` for the main screen's scale.
std::shared_ptr<const platform::graphics::Image> namedImage(const std::string& name);

}  // namespace discovery::detail
