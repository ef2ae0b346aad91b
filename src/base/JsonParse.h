#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace base {

// Arrays and objects nested deeper than this are refused. Every reply, file and
// stored value of ours nests a handful of levels; the bound keeps dumping,
// copying and masking walks (all recursive) far from the end of the stack.
inline constexpr std::size_t kMaxJsonDepth = 128;

// The one parser for JSON that comes from outside the process (network, files,
// keychain, stored archives). Returns a discarded value when `text` is not JSON
// or nests deeper than kMaxJsonDepth; then `problem`, when given, says why.
// The depth is checked before any value is built.
nlohmann::json parseJson(std::string_view text, std::string* problem = nullptr);

}  // namespace base
