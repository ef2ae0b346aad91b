/*
 * Keeps named sets of JSON values, each in its own file, and hands out one shared object per name.
 * The registry makes suites on demand and may put a wrapper in front of them; a suite reads its
 * file at first use, then answers from memory and rewrites the whole file on a change. The typed
 * getters are built on the virtual objectForKey, so wrappers affect them too. Each suite guards
 * its state with its own mutex, and a dirty flag remembers a failed write until a later one
 * succeeds.
 */
#include "platform/Preferences.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <map>
#include <vector>
#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "base/SharedInstance.h"
#include "platform/Console.h"
#include "platform/Files.h"

namespace platform {

namespace {

constexpr int kFormatVersion = 1;

// The name becomes part of a file path, so each part between slashes must be a real name.
// "team/run" is cut into "team" and "run" and passes; "team//run" and "team/" have an empty part,
// and ".." would leave the folder. The empty name is refused because it is the registry's key for
// the standard suite.
bool validSuiteName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    size_t end = name.find('/', start);
    std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// Searches nested arrays and objects as well. JSON text has no binary type, so such a value would
// not read back as it was set.
bool holdsBytes(const base::json& value) {
  if (value.is_binary()) return true;
  if (value.is_structured()) {
    for (const auto& item : value) {
      if (holdsBytes(item)) return true;
    }
  }
  return false;
}

// Numeric text reads as its leading number, as the platform's typed getters do.
std::optional<double> numberOf(const base::json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod reports overflow through errno but does not clear it, so an old value would spoil the
    // test below. "12 km" gives 12; "km" leaves end at begin and gives nothing, as does "1e999",
    // which is out of range.
    errno = 0;
    double d = std::strtod(begin, &end);
    if (end != begin && errno == 0) return d;
  }
  return std::nullopt;
}

}  // namespace

// Owns the suites and the wrappers over them; never destroyed, so references
// handed out stay valid.
struct PreferencesRegistry {
  struct Slot {
    std::unique_ptr<FilePreferences> suite;
    std::shared_ptr<Preferences> wrapped;  // made by the wrapper, when one is installed
  };

  std::mutex mutex;                   // guards everything below
  std::map<std::string, Slot> slots;  // "" is the standard suite
  Preferences::Wrapper wrapper;
  std::vector<std::shared_ptr<Preferences>> retired;  // wrappers handed out earlier

  static PreferencesRegistry& instance() {
    static auto* registry = [] {
      auto* made = new PreferencesRegistry;
      base::registerResetHook(&Preferences::resetAll);
      return made;
    }();
    return *registry;
  }

  // The wrapper runs with the registry's mutex held, so it must not ask for a suite itself: that
  // would deadlock. The plain suite is kept beside the wrapped one, so values survive a change of
  // wrapper.
  Preferences& suite(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    Slot& slot = slots[name];
    if (!slot.suite) slot.suite = std::make_unique<FilePreferences>(name);
    if (!wrapper) return *slot.suite;
    if (!slot.wrapped) slot.wrapped = wrapper(*slot.suite);
    return *slot.wrapped;
  }

  void install(Preferences::Wrapper next) {
    std::lock_guard<std::mutex> lock(mutex);
    wrapper = std::move(next);
    for (auto& [name, slot] : slots) {
      // The move leaves the slot empty, so the next suite() call builds a wrapper with the new
      // function, or returns the plain suite when there is none.
      if (slot.wrapped) retired.push_back(std::move(slot.wrapped));
    }
  }
};

Preferences& Preferences::standard() { return PreferencesRegistry::instance().suite(""); }

base::Result<Preferences*> Preferences::suite(const std::string& name) {
  if (!validSuiteName(name)) {
    return base::Error{"platform.preferences", 1, "invalid preference suite name \"" + name + "\""};
  }
  return &PreferencesRegistry::instance().suite(name);
}

void Preferences::installWrapper(Wrapper wrapper) { PreferencesRegistry::instance().install(std::move(wrapper)); }

void Preferences::resetAll() {
  PreferencesRegistry& registry = PreferencesRegistry::instance();
  // install takes the registry's mutex itself, so it must run before the lock below.
  registry.install(nullptr);
  std::lock_guard<std::mutex> lock(registry.mutex);
  // Suites are emptied rather than destroyed, since callers may hold references. The pointer is
  // set in each slot, because suite() fills it under the same lock that adds the slot.
  for (auto& [name, slot] : registry.slots) slot.suite->unload();
}

Preferences::~Preferences() = default;

std::optional<base::json> ForwardingPreferences::objectForKey(const std::string& key) const {
  return target_.objectForKey(key);
}

base::json ForwardingPreferences::dictionaryRepresentation() const { return target_.dictionaryRepresentation(); }

bool Preferences::setObjectsForKeys(const base::json& values) {
  if (!values.is_object()) return false;
  bool all = true;
  // The setter stands left of && so that the remaining keys are still tried after one fails.
  for (const auto& [key, value] : values.items()) all = setObjectForKey(value, key) && all;
  return all;
}

FilePreferences::FilePreferences(std::string name) : name_(std::move(name)) {}
FilePreferences::~FilePreferences() = default;

// Forgets registered defaults and unsaved changes too. The next access works out the path again
// and so follows a new Files root.
void FilePreferences::unload() {
  std::lock_guard<std::mutex> lock(mutex_);
  loaded_ = false;
  writable_ = true;
  dirty_ = false;
  values_.reset();
  registered_.reset();
}

// Named suites get a folder of their own, so a suite called "standard" does not share the standard
// suite's file.
std::string FilePreferences::filePath() const {
  std::string folder = Files::libraryDirectory() + "/Preferences";
  return name_.empty() ? folder + "/standard.json" : folder + "/suites/" + name_ + ".json";
}

// The caller holds mutex_. The flag is set before reading, so a damaged file is handled once and
// not at each access; path_ then stays fixed until unload().
void FilePreferences::ensureLoaded() const {
  if (loaded_) return;
  loaded_ = true;
  writable_ = true;
  dirty_ = false;
  path_ = filePath();
  values_ = std::make_unique<base::json>(base::json::object());

  auto contents = Files::readFile(path_);
  if (!contents.ok() && contents.error().code == Files::kErrorNotFound) return;
  // Parser messages quote the file's text, which may hold tokens: report only
  // where the damage is.
  std::string problem;
  if (!contents.ok()) {
    problem = contents.error().message;
  } else {
    base::json doc = base::parseJson(contents.value());
    if (doc.is_discarded()) {
      problem = "not JSON";
    } else if (!doc.is_object() || !doc.contains("version") || !doc["version"].is_number_integer()) {
      problem = "no format version";
    } else if (doc["version"].get<long long>() != kFormatVersion) {
      problem = "unknown format version " + doc["version"].dump();
    } else if (!doc.contains("values") || !doc["values"].is_object()) {
      problem = "no values";
    } else {
      *values_ = std::move(doc["values"]);
      return;
    }
  }
  auto aside = Files::moveAside(path_);
  if (aside.ok()) {
    Console::write("Preferences: " + path_ + " is unreadable (" + problem + "); moved to " + aside.value() +
                   ", starting empty");
  } else {
    // Changes from here on live in memory alone: setters that change a value answer false and the
    // damaged file stays as it is.
    writable_ = false;
    Console::write("Preferences: " + path_ + " is unreadable (" + problem + ") and cannot be moved aside (" +
                   aside.error().message + "); not writing over it");
  }
}

// A screen sets the same values at every open; the file is written again only
// when a value changes or an earlier write failed. Told apart by their text,
// so 1 and 1.0 stay different, as they read back.
bool FilePreferences::holdsAlready(const std::string& key, const base::json& value) const {
  if (dirty_) return false;
  auto it = values_->find(key);
  return it != values_->end() && it->dump() == value.dump();
}

// The caller holds mutex_ and has already changed values_. The dirty mark goes up first and comes
// down after a successful write, so a failure leaves the new value readable in memory and makes
// the next set, even of an equal value, write again.
bool FilePreferences::writeLocked() {
  dirty_ = true;
  if (!writable_) return false;
  base::json doc = {{"version", kFormatVersion}, {"values", *values_}};
  base::Status written = Files::writeFileAtomically(path_, doc.dump(2));
  if (!written.ok()) {
    Console::write("Preferences: cannot save " + path_ + ": " + written.error().message);
    return false;
  }
  dirty_ = false;
  return true;
}

// A stored value hides a registered default for the same key.
std::optional<base::json> FilePreferences::objectForKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  ensureLoaded();
  auto it = values_->find(key);
  if (it != values_->end()) return *it;
  if (registered_) {
    auto registered = registered_->find(key);
    if (registered != registered_->end()) return *registered;
  }
  return std::nullopt;
}

std::optional<std::string> Preferences::stringForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

long long Preferences::integerForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value) return 0;
  // Integers skip the conversion to double, which cannot hold all of them exactly beyond 2^53.
  // Other values lose their fraction: "12.9" gives 12 and -2.7 gives -2.
  if (value->is_number_integer()) return value->get<long long>();
  auto number = numberOf(*value);
  // The text "nan" parses as a number, and NaN would slip past both range tests below.
  if (!number || std::isnan(*number)) return 0;
  // Out-of-range values saturate; converting them unchecked is undefined.
  constexpr double kLimit = 9.2233720368547748e18;  // 2^63
  // The largest long long is 2^63 - 1, which a double cannot hold, so 2^63 itself must already
  // saturate.
  if (*number >= kLimit) return std::numeric_limits<long long>::max();
  if (*number <= -kLimit) return std::numeric_limits<long long>::min();
  return static_cast<long long>(*number);
}

double Preferences::doubleForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value) return 0;
  return numberOf(*value).value_or(0);
}

bool Preferences::boolForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value) return false;
  if (value->is_string()) {
    const std::string& text = value->get_ref<const std::string&>();
    // Other text falls through to its leading number: "2" is true, while "0" and "no" are false.
    if (text == "YES" || text == "yes" || text == "true") return true;
  }
  return numberOf(*value).value_or(0) != 0;
}

base::json FilePreferences::dictionaryRepresentation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  ensureLoaded();
  if (!registered_) return *values_;
  base::json merged = *registered_;
  // Stored values win key by key at the top level; a stored object replaces a registered one
  // whole, without merging their contents.
  merged.update(*values_);
  return merged;
}

void FilePreferences::registerDefaults(const base::json& defaults) {
  if (!defaults.is_object() || holdsBytes(defaults)) {
    Console::write("Preferences: registered defaults must be an object without raw bytes; ignored");
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!registered_) registered_ = std::make_unique<base::json>(base::json::object());
  // Defaults stay in memory, as writeLocked saves values_ alone, so they must be registered again
  // in each run. A later default replaces an earlier one for the same key.
  registered_->update(defaults);
}

bool FilePreferences::setObjectForKey(const base::json& value, const std::string& key) {
  // Handed on before the lock is taken, because removeObjectForKey takes the same mutex.
  if (value.is_null()) return removeObjectForKey(key);
  if (holdsBytes(value)) {
    Console::write("Preferences: refused raw bytes for key \"" + key + "\"; store them as base64 text");
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ensureLoaded();
  if (holdsAlready(key, value)) return true;
  (*values_)[key] = value;
  return writeLocked();
}

bool FilePreferences::removeObjectForKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  ensureLoaded();
  // An absent key needs no write, but the answer is false while an earlier change is still
  // unsaved. A registered default for the key shows again once the stored value is gone.
  if (values_->erase(key) == 0) return !dirty_;
  return writeLocked();
}

bool FilePreferences::setObjectsForKeys(const base::json& values) {
  if (!values.is_object()) return false;
  // Checked before anything changes, so one value with raw bytes refuses the whole set.
  if (holdsBytes(values)) {
    Console::write("Preferences: refused raw bytes among " + std::to_string(values.size()) +
                   " keys; store them as base64 text");
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ensureLoaded();
  // An earlier write that failed is tried again.
  bool changes = dirty_;
  // The first pass only looks for a difference; a null counts as one if its key is stored. The
  // second applies the values, so many keys cost a single file write.
  for (const auto& [key, value] : values.items()) {
    changes = changes || (value.is_null() ? values_->contains(key) : !holdsAlready(key, value));
  }
  if (!changes) return true;
  for (const auto& [key, value] : values.items()) {
    if (value.is_null()) {
      values_->erase(key);
    } else {
      (*values_)[key] = value;
    }
  }
  return writeLocked();
}

bool FilePreferences::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  ensureLoaded();
  // Tries a failed write again; with nothing unsaved there is no file access beyond the first
  // load.
  return dirty_ ? writeLocked() : true;
}

}  // namespace platform
