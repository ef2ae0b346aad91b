#pragma once

#include <memory>
#include <vector>

#include "foundation/KVUnitTypes.h"
#include "ui/Gallery.h"

namespace platform::ui {
class ViewController;
class Window;
}  // namespace platform::ui

namespace screens::weight::gallery {

// The user's weight unit for one gallery entry, put back afterwards.
struct UnitScope {
  explicit UnitScope(KVWeightUnit unit);
  ~UnitScope();
  UnitScope(const UnitScope&) = delete;
  UnitScope& operator=(const UnitScope&) = delete;
};

// A plain white screen as the window's root.
std::shared_ptr<platform::ui::ViewController> whiteRoot(const std::shared_ptr<platform::ui::Window>& window);

// The weighing's gallery entries: the measuring pop-up, the notices, the
// member picker, the family list and the weight screen.
std::vector<ui::GalleryEntry> weighingGalleryEntries();

}  // namespace screens::weight::gallery
