/*
 * Answers text lookups from JSON string tables, reading each table on first use and caching it. A
 * lookup goes through tableFor, which finds or loads the table under the state's mutex and returns
 * it by shared pointer, so the key itself is searched without the lock. Choosing a different
 * language or setting the root empties the cache, and later lookups read from the new place.
 */
#include "base/Localization.h"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/JsonParse.h"
#include "base/SharedInstance.h"

namespace base {
namespace {

using Table = std::map<std::string, std::string>;

struct State {
  std::mutex mutex;  // guards every field below
  std::string language = "en";
  std::string root = TARLIN_RESOURCE_DIR;
  std::map<std::string, std::shared_ptr<const Table>> tables;  // by "<bundle>|<language>/<table>"
};

State& state() {
  static auto* s = withResetHook(new State, [] { setLocalizationLanguage("en"); });
  return *s;
}

// A table that cannot be read or parsed is kept as an empty one, so every
// lookup answers its key and the file is not read again on each call.
std::shared_ptr<const Table> load(const std::string& path) {
  auto table = std::make_shared<Table>();
  std::ifstream in(path, std::ios::binary);
  if (!in) return table;
  std::stringstream buffer;
  buffer << in.rdbuf();
  nlohmann::json doc = parseJson(buffer.str());
  // Text that does not parse comes back as a discarded value, which is no object either, so this
  // one test covers both cases.
  if (!doc.is_object()) return table;
  for (const auto& [key, value] : doc.items()) {
    if (value.is_string()) (*table)[key] = value.get<std::string>();
  }
  return table;
}

}  // namespace

void setLocalizationLanguage(const std::string& language) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Setting the current language again keeps the cached tables.
  if (s.language == language) return;
  s.language = language;
  s.tables.clear();
}

std::string localizationLanguage() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.language;
}

void setLocalizationRoot(const std::string& resourceRoot) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.root = resourceRoot;
  s.tables.clear();
}

std::string localizationRoot() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.root;
}

namespace {

std::shared_ptr<const Table> tableFor(const std::string& table, const std::string& bundle) {
  State& s = state();
  // Held through the file read, so threads asking for the same new table load it once.
  std::lock_guard lock(s.mutex);
  // With "en", "Localizable" and no bundle, the cache key is "|en/Localizable" and the file is
  // strings/en/Localizable.json under the root.
  const std::string id = s.language + "/" + table;
  auto it = s.tables.find(bundle + "|" + id);
  if (it != s.tables.end()) return it->second;
  // A name with a path in it never leaves the strings folder.
  auto plain = [](const std::string& name) {
    return name.find('/') == std::string::npos && name.find("..") == std::string::npos;
  };
  const bool safe = plain(table) && plain(s.language) && plain(bundle);
  const std::string folder = bundle.empty() ? s.root : s.root + "/" + bundle + ".bundle";
  // A refused name is cached as an empty table too, so its lookups give the default without
  // touching the disk.
  auto t = safe ? load(folder + "/strings/" + id + ".json") : std::make_shared<const Table>();
  s.tables.emplace(bundle + "|" + id, t);
  return t;
}

}  // namespace

std::string localized(const std::string& key, const std::string& table, const std::string& bundle) {
  return localizedWithDefault(key, table, key, bundle);
}

std::string localizedWithDefault(const std::string& key, const std::string& table, const std::string& defaultValue,
                                 const std::string& bundle) {
  std::shared_ptr<const Table> t = tableFor(table, bundle);
  auto found = t->find(key);
  return found == t->end() ? defaultValue : found->second;
}

}  // namespace base
