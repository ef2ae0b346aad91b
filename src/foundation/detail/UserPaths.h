#pragma once

#include <string>

namespace foundation::detail {

// Whether `userId` can name a folder of its own: not ".", "..", and no "/"
// or NUL. An id that cannot is treated as no user, so no path built from it
// leaves the documents folder.
bool isSafeUserId(const std::string& userId);

// `component` appended to `path` as a path component: exactly one "/" between
// them, trailing "/" of the component dropped; an empty component gives `path`.
std::string appendPathComponent(const std::string& path, const std::string& component);

}  // namespace foundation::detail
