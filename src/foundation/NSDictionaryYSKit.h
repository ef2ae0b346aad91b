#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Json.h"
#include "base/Result.h"

// Typed access to dictionaries (JSON objects) and their JSON texts.
class NSDictionaryYSKit {
 public:
  // The value under `key` read as the type: numbers and booleans directly,
  // texts by their leading number ("12abc" -> 12; "YES", "true", "1" -> true);
  // 0 or false when the key is absent or the value is neither.
  static bool ys_boolForKey(const base::json& dict, const std::string& key);
  static float ys_floatForKey(const base::json& dict, const std::string& key);
  static int64_t ys_integerForKey(const base::json& dict, const std::string& key);
  static double ys_doubleForKey(const base::json& dict, const std::string& key);

  // Compact JSON text; nothing on failure (invalid UTF-8 in a text), with a
  // line on the console.
  static std::optional<std::string> ys_JSONString(const base::json& dict);
  // The parsed value, whatever it is at the top; nothing on failure, with a
  // line on the console.
  static std::optional<base::json> ys_dictionaryWithJSON(const std::string& text);
  // The data parsed as a JSON document that must be an object.
  static base::Result<base::json> ys_dictionaryWithContentsOfDataError(const base::Bytes& data);
  // A "file://" URL or a path read, then as above.
  static base::Result<base::json> ys_dictionaryWithContentsOfURLError(const std::string& url);
  static base::Result<base::json> ys_dictionaryWithContentsOfFileError(const std::string& path);
};

class NSMutableDictionaryYSKit {
 public:
  // Copies each listed key that `other` holds; answers how many were copied.
  static size_t ys_addEntriesFromDictionaryWithSpecifiedKeys(base::json& dict, const base::json& other,
                                                             const std::vector<std::string>& keys);
  static void ys_setBoolForKey(base::json& dict, bool value, const std::string& key);
  static void ys_setFloatForKey(base::json& dict, float value, const std::string& key);
  static void ys_setIntegerForKey(base::json& dict, int64_t value, const std::string& key);
  static void ys_setDoubleForKey(base::json& dict, double value, const std::string& key);
};
