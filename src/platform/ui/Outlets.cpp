/*
 * Finds a constraint by identifier in a view tree; a view's own constraints are tried before its
 * subviews are entered, so a match further out wins over a deeper one.
 */
#include "platform/ui/Outlets.h"

#include "platform/ui/LayoutConstraint.h"

namespace platform::ui {

std::shared_ptr<LayoutConstraint> constraintOutlet(const View& root, std::string_view identifier,
                                                   const View* firstItem) {
  for (const auto& constraint : root.constraints()) {
    if (constraint->identifier == identifier && (!firstItem || constraint->firstItem().get() == firstItem)) {
      return constraint;
    }
  }
  for (const auto& sub : root.subviews()) {
    if (auto found = constraintOutlet(*sub, identifier, firstItem)) return found;
  }
  return nullptr;
}

}  // namespace platform::ui
