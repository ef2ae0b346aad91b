#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Json.h"

namespace stats::detail {

// The statistics client's keyed-archive files: one JSON document
// {"version": 1, "class": the root's class, "root": the root's values}.
// Only this client reads them; the class name tells a file of another kind.
inline constexpr int kArchiveVersion = 1;

std::string archiveText(const char* className, const base::json& root);
// The root's values when the text is an archive of that class and version;
// none for anything else (truncated, corrupt, another class).
std::optional<base::json> unarchiveText(std::string_view text, const char* className);

// The whole file read, or none when there is none or it cannot be read.
std::optional<std::string> readFile(const std::string& path);
// Writes through a sibling file and a rename, so a reader never meets half a file.
bool writeFileReplacing(const std::string& path, const std::string& contents);

}  // namespace stats::detail
