#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/View.h"

namespace platform::ui {

class LayoutConstraint;

// How code connects the outlets of a layout built from an interface file: by
// the views' accessibility identifiers and the constraints' identifiers.
// Searches go depth first, `root` first, then its subviews back to front.
// Main thread only.

// The first view at or below `root` whose identifier is `identifier` and
// which is a T; null when there is none (or `root` is null).
template <class T>
std::shared_ptr<T> outlet(const std::shared_ptr<View>& root, std::string_view identifier) {
  if (!root) return nullptr;
  if (root->accessibilityIdentifier() == identifier) {
    if (auto found = std::dynamic_pointer_cast<T>(root)) return found;
  }
  for (const auto& sub : root->subviews()) {
    if (auto found = outlet<T>(sub, identifier)) return found;
  }
  return nullptr;
}

// The first constraint held by `root` or a view below it whose identifier is
// `identifier` and, when `firstItem` is given, whose first item it is.
std::shared_ptr<LayoutConstraint> constraintOutlet(const View& root, std::string_view identifier,
                                                   const View* firstItem = nullptr);

}  // namespace platform::ui
