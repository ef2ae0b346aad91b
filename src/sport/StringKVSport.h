#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text operations of the sport engine's encodings (JSON and the trimming of
// "\r\n\t" are in DictionaryKVSport.h).

// The text without ";" at either end.
std::string kvSport_TrimEndsSemicolon(std::string_view text);
// The parts between separators; none for an empty text.
std::optional<std::vector<std::string>> kvSport_ComponentsSeparatedByString(std::string_view text,
                                                                            std::string_view separator);
std::optional<std::vector<std::string>> kvSport_ComponentsSeparatedBySemicolon(std::string_view text);
std::optional<std::vector<std::string>> kvSport_ComponentsSeparatedByComma(std::string_view text);
