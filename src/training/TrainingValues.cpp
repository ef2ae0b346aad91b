/*
 * Gathers the lenient readers that the training models use on reply data, and the naming of media
 * files on disk. Readers answer a missing or wrongly typed value with nothing, zero or an empty
 * text. A media path is built in steps: the identifier becomes a file name, gets its extension and
 * is placed under the media folder.
 */
#include "training/TrainingValues.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "base/Format.h"
#include "foundation/KVUserInfo.h"
#include "foundation/NSDictionaryYSKit.h"
#include "foundation/ProfileGender.h"
#include "platform/Files.h"

namespace training {

std::optional<std::string> textValue(const base::json& dict, const std::string& key) {
  if (!dict.is_object()) return std::nullopt;
  auto it = dict.find(key);
  if (it == dict.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

int64_t integerValue(const base::json& dict, const std::string& key) {
  return NSDictionaryYSKit::ys_integerForKey(dict, key);
}

int64_t integerValue(const base::json& value) {
  // Wraps the bare value in a one-key object so that it follows the same conversion rules as the
  // keyed form.
  return NSDictionaryYSKit::ys_integerForKey(base::json{{"v", value}}, "v");
}

bool flagValue(const base::json& dict, const std::string& key) { return NSDictionaryYSKit::ys_boolForKey(dict, key); }

double wholeMinutes(int64_t milliseconds) {
  if (milliseconds <= 0) return 0;
  // A started minute counts in full: 60000 gives 1, 60001 gives 2.
  return std::ceil(static_cast<double>(milliseconds) / 60000.0);
}

std::string wholeMinutesText(int64_t milliseconds) {
  return base::stringWithFormat("%.0f", wholeMinutes(milliseconds));
}

std::optional<std::string> identifierText(const base::json& id) {
  if (id.is_string()) return id.get<std::string>();
  // Tested before the signed case, since nlohmann also reports unsigned numbers as integers and
  // values above the int64 range would be lost there.
  if (id.is_number_unsigned()) return std::to_string(id.get<uint64_t>());
  if (id.is_number_integer()) return std::to_string(id.get<int64_t>());
  if (id.is_number_float()) {
    const double value = id.get<double>();
    // Accepts whole floats only: 12.0 becomes "12", 12.5 nothing. The bound stays below 2^53,
    // where doubles still hold every integer exactly, and keeps the cast in range.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e15) {
      return std::to_string(static_cast<int64_t>(value));
    }
  }
  return std::nullopt;
}

std::string describedValue(const base::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  // Whole numbers are handled first, or 1500000.0 would come out below as "1.5e+06".
  if (auto whole = identifierText(value); whole && value.is_number()) return *whole;
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (!std::isfinite(number)) return "";
    char text[32];
    // Finds the shortest text that reads back as the same double: 0.25 fails with one digit and
    // passes with two. Seventeen digits are enough for any double.
    for (int precision = 1; precision <= 17; ++precision) {
      std::snprintf(text, sizeof text, "%.*g", precision, number);
      if (std::strtod(text, nullptr) == number) break;
    }
    return text;
  }
  return "";
}

std::optional<base::json> parsedTextValue(const base::json& value) {
  if (!value.is_string()) return std::nullopt;
  return NSDictionaryYSKit::ys_dictionaryWithJSON(value.get<std::string>());
}

bool userPicksMale() { return foundation::profileGenderIsMale(KVUserInfo::defaultUserInfo()->getUserGender()); }

// Any nonzero code counts as male; a missing one reads as 0, female.
bool coachPicksMale(const base::json& item) { return integerValue(item, "coachGender") != 0; }

std::optional<base::json> genderEntry(const base::json& picked, bool male) {
  if (!picked.is_object()) return std::nullopt;
  auto it = picked.find(male ? "male" : "female");
  // An explicit null is treated like a missing entry, so callers need only one check.
  if (it == picked.end() || it->is_null()) return std::nullopt;
  return *it;
}

// Keeps a name of 1 to 64 ASCII letters, digits, "_" or "-" and replaces any other with its
// SHA-256 in hex. "a-b" stays, while "a/b" becomes 64 hex digits, so the result is a single path
// component. Equal names give equal results, so a file can be found again.
std::string safeFileName(const std::string& name) {
  bool plain = !name.empty() && name.size() <= 64;
  for (char c : name) {
    if (!plain) break;
    plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  }
  if (plain) return name;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(name.data(), name.size(), digest, &length, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0f]);
  }
  return hex;
}

std::string mediaFolderPath() { return platform::Files::documentsDirectory() + "/Resources"; }

std::string mediaFileName(const std::string& identifier, const std::string& extension) {
  // The extension is added after the check, because its dot would otherwise force the digest.
  return safeFileName(identifier) + "." + extension;
}

std::string mediaFilePath(const std::string& fileName) { return mediaFolderPath() + "/" + fileName; }

}  // namespace training
