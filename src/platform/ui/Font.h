#pragma once

#include <iosfwd>
#include <string>

namespace platform::ui {

// A font by name and size. There is no text renderer here, so a font also
// gives the simple metrics the headless layout uses: every character is half
// the point size wide and a line is 1.2 times the point size high.
struct Font {
  static constexpr const char* kSystemFontName = "System";

  std::string name = kSystemFontName;
  double pointSize = 17;
  bool operator==(const Font&) const = default;

  static Font systemFontOfSize(double pointSize) { return {kSystemFontName, pointSize}; }

  double lineHeight() const { return pointSize * 1.2; }
  double characterWidth() const { return pointSize * 0.5; }
};

std::ostream& operator<<(std::ostream& out, const Font& font);

}  // namespace platform::ui
