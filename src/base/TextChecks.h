#pragma once

#include <string_view>

namespace base {

// Whether a UTF-8 text holds what nobody types into a name or a password and
// means to show: a control character (NUL, a line break, an escape), an
// invisible formatting character (a right-to-left override, a zero-width
// space, a byte-order mark, a soft hyphen), a line or paragraph separator, or
// bytes that are not UTF-8. A zero-width joiner between two pictographs (an
// emoji sequence) is kept. Linear in the length; any thread.
bool hasControlOrInvisibleCharacter(std::string_view text);

}  // namespace base
