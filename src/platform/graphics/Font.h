#pragma once

#include <iosfwd>
#include <string>

namespace platform::graphics {

// A font as the application names it, and a size in points. The name is
// kept as given ("AvenirNextCondensed-DemiBold"); FontRegistry decides which
// installed face draws it, and a TextMeasurer measures it.
struct Font {
  static constexpr const char* kSystemFontName = "System";
  static constexpr const char* kBoldSystemFontName = "System-Bold";

  std::string name = kSystemFontName;
  double pointSize = 17;
  bool operator==(const Font&) const = default;

  static Font systemFontOfSize(double pointSize) { return {kSystemFontName, pointSize}; }
  static Font boldSystemFontOfSize(double pointSize) { return {kBoldSystemFontName, pointSize}; }
  static Font fontWithNameSize(std::string name, double pointSize) { return {std::move(name), pointSize}; }
};

std::ostream& operator<<(std::ostream& out, const Font& font);

}  // namespace platform::graphics
