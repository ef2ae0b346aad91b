/*
 * Wraps a value tree in a versioned, class-tagged JSON envelope and unwraps it again, with file
 * reads and writes beside it. Each failure comes back as none or false, without its cause.
 */
#include "stats/detail/Archive.h"

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "platform/Files.h"

namespace stats::detail {

std::string archiveText(const char* className, const base::json& root) {
  base::json document{{"version", kArchiveVersion}, {"class", className}, {"root", root}};
  // Compact output; the replace handler swaps invalid UTF-8 for U+FFFD, where the strict default
  // would throw.
  return document.dump(-1, ' ', false, base::json::error_handler_t::replace);
}

std::optional<base::json> unarchiveText(std::string_view text, const char* className) {
  const base::json parsed = base::parseJson(text);
  const base::json* document = &parsed;
  if (!document->is_object()) return std::nullopt;
  auto version = document->find("version");
  auto kind = document->find("class");
  auto root = document->find("root");
  // The end test must come before the dereference. The type test also refuses 1.0, which would
  // compare equal to 1.
  if (version == document->end() || !version->is_number_integer() || *version != kArchiveVersion) return std::nullopt;
  if (kind == document->end() || !kind->is_string() || *kind != className) return std::nullopt;
  if (root == document->end()) return std::nullopt;
  return *root;
}

std::optional<std::string> readFile(const std::string& path) {
  base::Result<std::string> contents = platform::Files::readFile(path);
  if (!contents.ok()) return std::nullopt;
  return std::move(contents).value();
}

bool writeFileReplacing(const std::string& path, const std::string& contents) {
  return platform::Files::writeFileAtomically(path, contents).ok();
}

}  // namespace stats::detail
