/*
 * Wraps the shared percent coding; decoding passes true to turn "+" into a blank, whereas
 * NSStringYSKit::ys_URLDecodedString passes false.
 */
#include "foundation/NSStringURLCoder.h"

#include "foundation/detail/TextCoding.h"

std::string NSStringURLCoder::encodeToPercentEscapeString(const std::string& text) {
  return foundation::detail::percentEscape(text);
}

std::optional<std::string> NSStringURLCoder::decodeFromPercentEscapeString(const std::string& text) {
  return foundation::detail::percentUnescape(text, true);
}
