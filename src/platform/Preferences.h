#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Json.h"
#include "base/Result.h"

namespace platform {

// Key-value settings: the standard suite and named suites, each a JSON file
// under <root>/Library/Preferences ("standard.json", "suites/<name>.json").
//
// Values are JSON (text, numbers, booleans, arrays, objects); raw bytes are
// refused (store them as base64 text). A missing key and an empty value ("",
// [] or {}) stay different; setting null removes the key.
//
// Every change is written through to the file at once (temporary file, then
// rename); a failed write is reported on the console and kept in memory, and
// synchronize() writes it again and answers whether the file now holds every
// value. A file that cannot be read or parsed is moved aside to
// "<file>.corrupt-<n>" (kept, never deleted), reported on the console, and the
// suite starts empty; if it cannot be moved, the suite refuses to write so the
// damaged file is not overwritten.
//
// All members may be called from any thread. Suites are loaded on first use from
// the Files root current at that moment.
class Preferences {
 public:
  static Preferences& standard();
  // The suite of that name; the same name always gives the same object, which
  // lives for the process. Names may contain "/" (as "%@/%@" names do) but may
  // not be empty, absolute, or have an empty, "." or ".." component.
  [[nodiscard]] static base::Result<Preferences*> suite(const std::string& name);
  // Tests: forgets every suite's values without writing them, so the next use
  // reads the files under the current Files root.
  static void resetAll();

  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // "" for the standard suite.
  const std::string& name() const { return name_; }

  std::optional<base::json> objectForKey(const std::string& key) const;
  // Typed reads convert as the platform does: text only for stringForKey;
  // numbers, booleans and numeric text for the others; 0 / false otherwise.
  std::optional<std::string> stringForKey(const std::string& key) const;
  long long integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;
  // Every key and value, as a JSON object.
  base::json dictionaryRepresentation() const;

  void setObjectForKey(const base::json& value, const std::string& key);
  void removeObjectForKey(const std::string& key);
  // True when the file holds every value set so far.
  bool synchronize();

 private:
  friend struct PreferencesRegistry;
  friend struct std::default_delete<Preferences>;
  explicit Preferences(std::string name);
  ~Preferences();

  std::string filePath() const;
  void ensureLoaded() const;   // mutex_ held
  bool writeLocked();          // mutex_ held
  void unload();

  const std::string name_;
  mutable std::mutex mutex_;   // guards everything below and the suite's file
  mutable bool loaded_ = false;
  mutable bool writable_ = true;
  mutable bool dirty_ = false;
  mutable std::string path_;
  mutable std::unique_ptr<base::json> values_;  // a JSON object once loaded
};

}  // namespace platform
