/*
 * Holds one process-wide dictionary of application properties, filled with built-in values and
 * open to replacement at run time. Readers and writers take the same mutex, and results are
 * copies, so a caller can use them without the lock. The dictionary is kept an object throughout,
 * which the key lookups and writes rely on. Resetting swaps the contents back and leaves the
 * holder and its mutex in place.
 */
#include "platform/BundleInfo.h"

#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"

namespace platform {

namespace {

// Deployment values of this build. The provider names are the ID service's
// ("facebook" has a sign-in path of its own there); the ID service knows this
// application as "tarlin".
base::json shippedInfo() {
  // nlohmann reads a braced list as an object when every element is a pair that starts with a
  // string. json::array marks the values that must stay lists.
  return base::json{
      {"CFBundleIdentifier", "com.korva.tarlin"},
      {"CFBundleExecutable", "tarlin"},
      {"CFBundleURLTypes",
       base::json::array({
           {{"CFBundleURLName", "KVAccount"}, {"CFBundleURLSchemes", base::json::array({"tarlin"})}},
       })},
      {"KVAccountSDK",
       {{"TeamID", "K0RVA7TARL"},
        {"ThirdName",
         {{"RV", "rv"},
          {"WeChat", "wechat"},
          {"Tencent", "qq"},
          {"Sina", "weibo"},
          {"Facebook", "facebook"},
          {"Email", "email"}}}}},
  };
}

struct Holder {
  std::mutex mutex;  // guards info
  base::json info = shippedInfo();
};

Holder& holder() {
  // Made on first use, under the language's thread-safe initialisation of statics; later calls
  // return the same holder.
  static Holder* h = base::withResetHook(new Holder, &BundleInfo::reset);
  return *h;
}

}  // namespace

base::json BundleInfo::infoDictionary() {
  std::lock_guard<std::mutex> lock(holder().mutex);
  return holder().info;
}

void BundleInfo::setInfoDictionary(const base::json& info) {
  std::lock_guard<std::mutex> lock(holder().mutex);
  // Anything but an object is stored as an empty one, since find and the keyed writes need an
  // object.
  holder().info = info.is_object() ? info : base::json::object();
}

void BundleInfo::setValueForKey(const std::string& key, const base::json& value) {
  std::lock_guard<std::mutex> lock(holder().mutex);
  // Null removes the key, so it then reads as missing; erasing an absent key does nothing.
  if (value.is_null()) {
    holder().info.erase(key);
  } else {
    holder().info[key] = value;
  }
}

// setInfoDictionary takes the mutex, which is not recursive, so this must not be called with it
// held.
void BundleInfo::reset() { setInfoDictionary(shippedInfo()); }

base::json BundleInfo::valueForKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(holder().mutex);
  auto it = holder().info.find(key);
  // A missing key gives a JSON null, the same answer as a stored null.
  return it == holder().info.end() ? base::json() : *it;
}

std::optional<std::string> BundleInfo::stringForKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(holder().mutex);
  auto it = holder().info.find(key);
  if (it == holder().info.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> BundleInfo::stringForKeyMember(const std::string& key, const std::string& member) {
  std::lock_guard<std::mutex> lock(holder().mutex);
  auto it = holder().info.find(key);
  // The outer value must be an object before its member is looked up. "KVAccountSDK" with "TeamID"
  // gives a text; with "ThirdName", itself an object, it gives nothing.
  if (it == holder().info.end() || !it->is_object()) return std::nullopt;
  auto inner = it->find(member);
  if (inner == it->end() || !inner->is_string()) return std::nullopt;
  return inner->get<std::string>();
}

}  // namespace platform
