/*
 * Masks only an "r=" that directly follows '?' or '&', so a key merely ending in r, such as
 * "user=", keeps its value.
 */
#include "sport/detail/Masking.h"

namespace sport::detail {

std::string maskDeviceIdentifier(const std::string& text) {
  std::string out = text;
  size_t position = 0;
  while ((position = out.find("r=", position)) != std::string::npos) {
    bool parameter = position > 0 && (out[position - 1] == '?' || out[position - 1] == '&');
    position += 2;
    if (!parameter) continue;
    size_t end = out.find_first_of("& \n\"", position);
    if (end == std::string::npos) end = out.size();
    out.replace(position, end - position, "***");
    // The search resumes behind the three inserted asterisks.
    position += 3;
  }
  return out;
}

}  // namespace sport::detail
