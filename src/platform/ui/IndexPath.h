#pragma once

#include <compare>
#include <cstddef>
#include <ostream>

namespace platform::ui {

// A row (or item) of a section in a list; ordered by section, then row.
struct IndexPath {
  size_t section = 0;
  size_t row = 0;
  static IndexPath forRowInSection(size_t row, size_t section) { return {section, row}; }
  size_t item() const { return row; }
  auto operator<=>(const IndexPath&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const IndexPath& path) {
  return out << "[" << path.section << "," << path.row << "]";
}

}  // namespace platform::ui
