#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"

// What every guided-training part reads the same way: reply values as the
// records take them, whole minutes of a duration, identifiers as path and
// file-name text, the user's and the coach's gender picks. Pure; any thread.
namespace training {

// Reply values: a text only from a JSON text (anything else, null and a
// missing key included, reads as nothing); an integer from a number
// (fractions dropped, held to the 64-bit range) or from the leading number of
// a text ("9345" -> 9345), else 0; a flag as the integer's truth or a text
// such as "YES" and "true".
std::optional<std::string> textValue(const base::json& dict, const std::string& key);
int64_t integerValue(const base::json& dict, const std::string& key);
int64_t integerValue(const base::json& value);
bool flagValue(const base::json& dict, const std::string& key);

// Whole minutes of a duration in milliseconds, taking the ceiling: 0 -> 0,
// 60,000 -> 1, 60,001 -> 2. Negative durations give 0.
double wholeMinutes(int64_t milliseconds);
// wholeMinutes written with "%.0f".
std::string wholeMinutesText(int64_t milliseconds);

// An identifier as the screens and the server hold it (a number or a text)
// written as one text: a whole number in decimal (42 and "42" both give
// "42"), a text as it is; nothing for any other value.
std::optional<std::string> identifierText(const base::json& id);

// How %@ shows a reply value: a text as it is, a whole number in decimal, a
// fraction as the shortest decimal that reads back, true and false as 1 and
// 0; null, a missing value, arrays and objects show as the empty text.
std::string describedValue(const base::json& value);

// The JSON value a text field holds ("{\"male\": ...}"); nothing (with the
// console line of the JSON reader) when the field is not a text of JSON.
std::optional<base::json> parsedTextValue(const base::json& value);

// Whether the signed-in user's profile picks the "male" entries (the
// profile codes a man 0: see foundation/ProfileGender.h).
bool userPicksMale();
// Whether an item's coach gender (1 male, 0 female in the catalogue) picks
// the "male" entries: any value but 0.
bool coachPicksMale(const base::json& item);
// The "male" or "female" entry of an object; nothing when it is missing or
// null or `picked` is not an object.
std::optional<base::json> genderEntry(const base::json& picked, bool male);

// A name safe for one file of a training folder: the name itself when it is
// 1 to 64 characters of A-Z, a-z, 0-9, "_" and "-", else the SHA-256 of its
// UTF-8 bytes in lower-case hexadecimal. So no identifier from the server
// ("../x", "a/b", 100 digits) reaches outside its folder or past a name's
// length.
std::string safeFileName(const std::string& name);

// The training media folder, "Documents/Resources" of the home folder; the
// file of a media identifier there (safeFileName of the identifier, then "."
// and the extension: "a1.mp3"); and the full path of a file name.
std::string mediaFolderPath();
std::string mediaFileName(const std::string& identifier, const std::string& extension);
std::string mediaFilePath(const std::string& fileName);

}  // namespace training
