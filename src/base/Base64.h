#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Bytes.h"

namespace base {

// Standard alphabet, padded with "=", no line breaks.
std::string base64Encode(std::string_view bytes);
std::string base64Encode(const Bytes& bytes);
// Nothing unless the text is padded standard base64 (no blanks, no line
// breaks, "=" only as the last one or two characters).
std::optional<Bytes> base64Decode(std::string_view text);
// Whether `text` is exactly what base64Encode writes for some bytes: it
// decodes, and the unused low bits of its last group are zero. Such a text can
// stand for its bytes wherever their encoding is needed, without a round trip.
bool isCanonicalBase64(std::string_view text);
// The push and statistics services' reading: blanks (tab, line feed, form
// feed, carriage return, space) and "=" are skipped wherever they stand;
// nothing for any other character outside the alphabet, or for a group's
// single character followed by one "=" alone.
std::optional<std::string> base64DecodeSkippingBlanks(std::string_view text);

}  // namespace base
