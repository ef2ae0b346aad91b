#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation::detail {

// Every byte but ASCII letters, digits and the `kept` marks as %XX
// (upper-case hex).
std::string percentEscape(std::string_view text, std::string_view kept = "-_.~");
// %XX escapes decoded; with plusAsSpace "+" first becomes a blank. Nothing
// when an escape is malformed or the result is not valid UTF-8.
std::optional<std::string> percentUnescape(std::string_view text, bool plusAsSpace);
bool isValidUtf8(std::string_view text);
int hexDigitValue(char c);  // -1 for a non-hex character

}  // namespace foundation::detail
