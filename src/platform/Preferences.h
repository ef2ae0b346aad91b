#pragma once

#include <functional>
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
// Every change is written through to the file at once (Files::
// writeFileAtomically, so a failed write leaves the previous file whole). A
// failed write is reported to the caller (false) and on the console, and is
// kept in memory; synchronize() writes it again and answers whether the file
// now holds every value. A file that cannot be read or parsed is moved aside
// to "<file>.corrupt-<n>" (kept, never deleted), reported on the console, and
// the suite starts empty; if it cannot be moved, the suite refuses to write so
// the damaged file is not overwritten.
//
// Preferences is the interface of one suite; the suites handed out live for
// the process. All members may be called from any thread. Suites are loaded
// on first use from the Files root current at that moment.
class Preferences {
 public:
  // Wraps a suite when it is handed out: a test installs one to inject faults
  // (see ForwardingPreferences).
  using Wrapper = std::function<std::shared_ptr<Preferences>(Preferences& suite)>;

  static Preferences& standard();
  // The suite of that name; the same name always gives the same object. Names
  // may contain "/" (as "%@/%@" names do) but may not be empty, absolute, or
  // have an empty, "." or ".." component.
  [[nodiscard]] static base::Result<Preferences*> suite(const std::string& name);
  // Tests: from now on standard() and suite() hand out `wrapper`'s object over
  // each suite (made once per suite, under the registry's lock: it must not
  // ask for suites); nullptr hands out the suites themselves. Objects handed
  // out earlier stay alive but are not wrapped.
  static void installWrapper(Wrapper wrapper);
  // Tests: removes the wrapper and forgets every suite's values without
  // writing them, so the next use reads the files under the current Files root.
  static void resetAll();

  virtual ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // "" for the standard suite.
  virtual const std::string& name() const = 0;

  virtual std::optional<base::json> objectForKey(const std::string& key) const = 0;
  // Every key and value, as a JSON object.
  virtual base::json dictionaryRepresentation() const = 0;
  // Both answer whether the file now holds every value set so far (false for
  // refused bytes too).
  virtual bool setObjectForKey(const base::json& value, const std::string& key) = 0;
  virtual bool removeObjectForKey(const std::string& key) = 0;
  // Sets each key of `values` (a JSON object; a null value removes its key) as
  // one change: one write of the file however many keys change. Answers as
  // setObjectForKey; anything but an object, or raw bytes, is refused whole.
  // This base sets them one by one.
  virtual bool setObjectsForKeys(const base::json& values);
  // True when the file holds every value set so far.
  virtual bool synchronize() = 0;
  // Values read for keys the suite does not hold (a JSON object; later calls
  // add to and replace earlier ones; anything else is refused with a console
  // line). They are never written to the file and dictionaryRepresentation
  // shows them under the stored values; they last until the process ends
  // (or resetAll, between tests).
  virtual void registerDefaults(const base::json& defaults) = 0;

  // Typed reads convert as the platform does: text only for stringForKey;
  // numbers, booleans and numeric text for the others; 0 / false otherwise.
  std::optional<std::string> stringForKey(const std::string& key) const;
  long long integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;

 protected:
  Preferences() = default;
};

// Passes every call to another suite: a test overrides one call to fail the
// n-th write or report a full disk.
class ForwardingPreferences : public Preferences {
 public:
  explicit ForwardingPreferences(Preferences& target) : target_(target) {}

  const std::string& name() const override { return target_.name(); }
  std::optional<base::json> objectForKey(const std::string& key) const override;
  base::json dictionaryRepresentation() const override;
  bool setObjectForKey(const base::json& value, const std::string& key) override {
    return target_.setObjectForKey(value, key);
  }
  bool removeObjectForKey(const std::string& key) override { return target_.removeObjectForKey(key); }
  bool setObjectsForKeys(const base::json& values) override { return target_.setObjectsForKeys(values); }
  bool synchronize() override { return target_.synchronize(); }
  void registerDefaults(const base::json& defaults) override { target_.registerDefaults(defaults); }

  Preferences& target() const { return target_; }

 private:
  Preferences& target_;
};

// The suite here: one JSON file, as described above.
class FilePreferences final : public Preferences {
 public:
  explicit FilePreferences(std::string name);
  ~FilePreferences() override;

  const std::string& name() const override { return name_; }
  std::optional<base::json> objectForKey(const std::string& key) const override;
  base::json dictionaryRepresentation() const override;
  bool setObjectForKey(const base::json& value, const std::string& key) override;
  bool removeObjectForKey(const std::string& key) override;
  bool setObjectsForKeys(const base::json& values) override;
  bool synchronize() override;
  void registerDefaults(const base::json& defaults) override;

  // Forgets the values (registered defaults included) without writing them;
  // the next use reads the file.
  void unload();

 private:
  std::string filePath() const;
  void ensureLoaded() const;  // mutex_ held
  bool writeLocked();         // mutex_ held
  // Whether the key holds the value as it would be written (mutex_ held).
  bool holdsAlready(const std::string& key, const base::json& value) const;

  const std::string name_;
  mutable std::mutex mutex_;  // guards everything below and the suite's file
  mutable bool loaded_ = false;
  mutable bool writable_ = true;
  mutable bool dirty_ = false;
  mutable std::string path_;
  mutable std::unique_ptr<base::json> values_;  // a JSON object once loaded
  std::unique_ptr<base::json> registered_;      // a JSON object once defaults are registered
};

}  // namespace platform
