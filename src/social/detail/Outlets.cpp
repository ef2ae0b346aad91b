/*
 * Searches a view tree recursively and stops at the first match, so a parent wins over its
 * descendants, and an earlier sibling's subtree over a later one.
 */
#include "social/detail/Outlets.h"

namespace social::detail {

std::shared_ptr<platform::ui::View> findView(const std::shared_ptr<platform::ui::View>& root, const std::string& id) {
  if (!root) return nullptr;
  if (root->accessibilityIdentifier() == id) return root;
  for (const auto& sub : root->subviews()) {
    if (auto found = findView(sub, id)) return found;
  }
  return nullptr;
}

}  // namespace social::detail
