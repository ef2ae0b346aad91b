#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform::web::detail {

// How a page's text meets the pinned fonts and the line breaker.

// The name of the pinned face (FontRegistry's own names) that draws a CSS
// font-family list at a weight (100 to 900) and style: the first family of
// the list that maps onto a pinned face, generic families included (serif,
// sans-serif, monospace), else the sans face. Bold from weight 600.
std::string pinnedFontName(std::string_view families, int weight, bool italic);

// Splits a text node into the words and blanks lines break between: a blank
// is each space, tab or line end on its own; a word is a run of other
// characters, except that every CJK character is a word of its own (a line
// may break around it), closing punctuation staying with the character
// before it and opening punctuation with the one after it.
void splitWords(std::string_view text, const std::function<void(std::string_view word)>& onWord,
                const std::function<void(std::string_view blank)>& onBlank);

}  // namespace platform::web::detail
