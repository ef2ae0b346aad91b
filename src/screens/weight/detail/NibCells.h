#pragma once

#include <cstddef>
#include <memory>

#include "platform/ui/View.h"

namespace screens::weight::detail {

// Cell `which` of an interface file that holds several cells side by side
// (`holder` is the file's loaded view), taken out of the holder; null when
// the holder has no such cell or it is not a `Cell`. Main thread.
template <class Cell>
std::shared_ptr<Cell> takeCell(const platform::ui::View& holder, size_t which) {
  const auto& cells = holder.subviews();
  if (cells.size() <= which) return nullptr;
  auto cell = std::dynamic_pointer_cast<Cell>(cells[which]);
  if (cell) cell->removeFromSuperview();
  return cell;
}

}  // namespace screens::weight::detail
