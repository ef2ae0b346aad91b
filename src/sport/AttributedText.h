#pragma once

#include <string>
#include <vector>

namespace sport {

// A colour with components in 0..1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  bool operator==(const Color&) const = default;
};

// A text made of runs, each with its font and colour; an empty font name is
// the system font.
struct AttributedText {
  struct Run {
    std::string text;
    std::string fontName;
    double fontSize = 0;
    Color color;

    bool operator==(const Run&) const = default;
  };
  std::vector<Run> runs;

  std::string string() const {
    std::string all;
    for (const Run& run : runs) all += run.text;
    return all;
  }
};

}  // namespace sport
