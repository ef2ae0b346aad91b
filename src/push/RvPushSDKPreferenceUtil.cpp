/*
 * Each value is routed by its key: a credential goes to the keychain, after any plain copy has
 * been dealt with, and everything else goes to the standard preferences. The typed reads check the
 * kind of what is stored and give none on a mismatch. The list edits are built on the array read,
 * so they load the whole list, change it in memory and store it back whole.
 */
#include "push/RvPushSDKPreferenceUtil.h"

#include <nlohmann/json.hpp>

#include "platform/Keychain.h"
#include "platform/Preferences.h"

namespace {

constexpr const char* kKeychainService = "com.ravoni.rvpush";

platform::Preferences& store() { return platform::Preferences::standard(); }

// The kind is tested first because get_ref throws on a value that is not a string.
bool isText(const base::json& value) { return value.is_string() && !value.get_ref<const std::string&>().empty(); }

// A credential found in the plain preferences (written there by an earlier
// version) goes to the keychain and leaves the preferences. When the keychain
// refuses it, the plain copy stays so nothing is lost.
void migrateSecret(const std::string& key) {
  std::optional<base::json> plain = store().objectForKey(key);
  if (!plain) return;
  if (isText(*plain)) {
    // An entry the keychain can already supply wins over the plain copy, which is then dropped
    // uncopied. A plain value that is empty or not text skips this step and is just removed.
    auto existing = platform::Keychain::shared().string(kKeychainService, key, "");
    if (!existing.ok() &&
        !platform::Keychain::shared().setString(plain->get<std::string>(), kKeychainService, key, "").ok()) {
      return;
    }
  }
  store().removeObjectForKey(key);
}

}  // namespace

bool RvPushSDKPreferenceUtil::isSecretKey(const std::string& key) {
  return key == kRvPushUserSecurityKey || key == kRvPushUserTokenKey || key == kRvPushRegSecretKey;
}

void RvPushSDKPreferenceUtil::setKeyStringValue(const std::string& key, const base::json& value) {
  if (key.empty()) return;
  if (isSecretKey(key)) {
    // Migration comes before the write or removal. Otherwise a plain copy left behind could be
    // moved into the keychain by the next read and bring back a credential that was just removed.
    migrateSecret(key);
    platform::Keychain& keychain = platform::Keychain::shared();
    if (isText(value)) {
      (void)keychain.setString(value.get<std::string>(), kKeychainService, key, "");
    } else {
      (void)keychain.remove(kKeychainService, key, "");
    }
    return;
  }
  if (isText(value)) {
    store().setObjectForKey(value, key);
  } else {
    store().removeObjectForKey(key);
  }
}

std::optional<std::string> RvPushSDKPreferenceUtil::getStringWithKey(const std::string& key) {
  if (key.empty()) return std::nullopt;
  if (isSecretKey(key)) {
    migrateSecret(key);
    auto stored = platform::Keychain::shared().string(kKeychainService, key, "");
    // A failed keychain read and an empty entry both read as none.
    if (!stored.ok() || stored.value().empty()) return std::nullopt;
    return stored.value();
  }
  return store().stringForKey(key);
}

void RvPushSDKPreferenceUtil::setKeyDoubleValue(const std::string& key, double value) {
  if (key.empty()) return;
  store().setObjectForKey(value, key);
}

double RvPushSDKPreferenceUtil::getDoubleWithKey(const std::string& key) {
  if (key.empty()) return 0;
  return store().doubleForKey(key);
}

void RvPushSDKPreferenceUtil::setKeyArrayValue(const std::string& key, const base::json& value) {
  if (key.empty()) return;
  if (value.is_array() && !value.empty()) {
    store().setObjectForKey(value, key);
  } else {
    store().removeObjectForKey(key);
  }
}

std::optional<base::json> RvPushSDKPreferenceUtil::getArrayWithKey(const std::string& key) {
  if (key.empty()) return std::nullopt;
  std::optional<base::json> stored = store().objectForKey(key);
  if (!stored || !stored->is_array()) return std::nullopt;
  return stored;
}

void RvPushSDKPreferenceUtil::setKeyAppendArrayItem(const std::string& key, const base::json& item) {
  if (key.empty() || !isText(item)) return;
  // A stored value that is not a list counts as an empty one here, so the append replaces it.
  base::json list = getArrayWithKey(key).value_or(base::json::array());
  for (const auto& entry : list) {
    if (entry == item) return;
  }
  list.push_back(item);
  store().setObjectForKey(list, key);
}

void RvPushSDKPreferenceUtil::setKeyRemoveArrayItem(const std::string& key, const base::json& item) {
  if (key.empty() || !isText(item)) return;
  base::json kept = base::json::array();
  for (const auto& entry : getArrayWithKey(key).value_or(base::json::array())) {
    // Removing "a" from ["a","b","a"] leaves ["b"]. Removing "b" then stores [], which
    // getArrayWithKey returns as an empty list and not as none.
    if (entry != item) kept.push_back(entry);
  }
  store().setObjectForKey(kept, key);
}

void RvPushSDKPreferenceUtil::setKeyDictionaryValue(const std::string& key, const base::json& value) {
  if (key.empty()) return;
  // Unlike an empty list, an empty object is stored and does not remove the key.
  if (value.is_object()) {
    store().setObjectForKey(value, key);
  } else {
    store().removeObjectForKey(key);
  }
}

std::optional<base::json> RvPushSDKPreferenceUtil::getDictionaryWithKey(const std::string& key) {
  if (key.empty()) return std::nullopt;
  std::optional<base::json> stored = store().objectForKey(key);
  if (!stored || !stored->is_object()) return std::nullopt;
  return stored;
}
