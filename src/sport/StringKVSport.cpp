/*
 * Trims and splits delimited text; the semicolon and comma splitters both rely on the general one
 * and share its edge cases.
 */
#include "sport/StringKVSport.h"

// Inner semicolons stay: ";a;b;;" becomes "a;b". Text of semicolons alone becomes empty.
std::string kvSport_TrimEndsSemicolon(std::string_view text) {
  size_t begin = text.find_first_not_of(';');
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(';');
  return std::string(text.substr(begin, end - begin + 1));
}

std::optional<std::vector<std::string>> kvSport_ComponentsSeparatedByString(std::string_view text,
                                                                            std::string_view separator) {
  if (text.empty()) return std::nullopt;
  std::vector<std::string> parts;
  // An empty separator would match at start without moving it forward, so the loop below would
  // never end.
  if (separator.empty()) {
    parts.emplace_back(text);
    return parts;
  }
  size_t start = 0;
  while (true) {
    size_t found = text.find(separator, start);
    if (found == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    // Empty parts are kept: "a,,b" gives three parts and "a," gives two.
    parts.emplace_back(text.substr(start, found - start));
    start = found + separator.size();
  }
}

std::optional<std::vector<std::string>> kvSport_ComponentsSeparatedBySemicolon(std::string_view text) {
  return kvSport_ComponentsSeparatedByString(text, ";");
}

std::optional<std::vector<std::string>> kvSport_ComponentsSeparatedByComma(std::string_view text) {
  return kvSport_ComponentsSeparatedByString(text, ",");
}
