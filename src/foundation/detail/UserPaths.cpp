/*
 * Checks user ids meant as folder names and joins path components as plain text, without touching
 * the file system.
 */
#include "foundation/detail/UserPaths.h"

namespace foundation::detail {

bool isSafeUserId(const std::string& userId) {
  if (userId == "." || userId == "..") return false;
  // A std::string can hold a NUL, but a C path call would stop there and use a shorter name.
  return userId.find('/') == std::string::npos && userId.find('\0') == std::string::npos;
}

std::string appendPathComponent(const std::string& path, const std::string& component) {
  size_t begin = component.find_first_not_of('/');
  // An empty component, or one made of "/" alone, adds nothing.
  if (begin == std::string::npos) return path;
  size_t end = component.find_last_not_of('/');
  std::string tail = component.substr(begin, end - begin + 1);
  // Inner runs of "/" collapse, as the platform's path joining does.
  std::string clean;
  for (char c : tail) {
    if (c == '/' && !clean.empty() && clean.back() == '/') continue;
    clean.push_back(c);
  }
  if (path.empty()) return clean;
  if (path.back() == '/') return path + clean;
  // "docs" and "/a//b/" give "docs/a/b".
  return path + "/" + clean;
}

}  // namespace foundation::detail
