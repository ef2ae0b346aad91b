#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace social::detail {

// The first view below `root` (depth first, root included) whose
// accessibility identifier is `id`: how the interface files' outlets are
// connected.
std::shared_ptr<platform::ui::View> findView(const std::shared_ptr<platform::ui::View>& root, const std::string& id);

template <class T>
std::shared_ptr<T> outlet(const std::shared_ptr<platform::ui::View>& root, const std::string& id) {
  return std::dynamic_pointer_cast<T>(findView(root, id));
}

}  // namespace social::detail
