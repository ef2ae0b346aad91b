#pragma once

#include <string>
#include <vector>

namespace scale::detail {

// The parts of a text between separators; one part for a text without any.
inline std::vector<std::string> splitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

}  // namespace scale::detail
