#pragma once

#include <compare>
#include <cstddef>
#include <iosfwd>

namespace platform::ui {

// A row (or item) of a section in a list; ordered by section, then row.
// Collections name their items by `row` too.
struct IndexPath {
  size_t section = 0;
  size_t row = 0;
  auto operator<=>(const IndexPath&) const = default;
};

// "[section,row]".
std::ostream& operator<<(std::ostream& out, const IndexPath& path);

}  // namespace platform::ui
