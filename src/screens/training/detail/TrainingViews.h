#pragma once

#include <functional>
#include <memory>

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Screen.h"

namespace screens::training::detail {

// Runs `change` on an outlet that still exists (the outlets are weak).
template <class T>
void with(const std::weak_ptr<T>& outlet, const std::function<void(T&)>& change) {
  if (auto strong = outlet.lock()) change(*strong);
}

// A named image of the bundle for the main screen's scale.
inline std::shared_ptr<const platform::graphics::Image> namedImage(const char* name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

}  // namespace screens::training::detail
