/*
 * Checks the account store that keeps strings in the keychain under one service name and an access
 * group taken from the bundle information. Each test runs in a temporary home and works through
 * the store, then compares with what the shared keychain holds or replaces that keychain
 * altogether. The store keeps a list of its keys as an item of its own, and several tests depend
 * on that list being read anew at each operation.
 */
#include "cloud/account/KVIDKeyChainStore.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/BundleInfo.h"
#include "platform/Keychain.h"
#include "support/TestSupport.h"

namespace {

// 8-4-4-4-12 upper-case hexadecimal digits, version 4.
bool isUpperCaseUuid(const std::string& text) {
  // The length is checked first so that reading index 14 stays in range. That index is the first
  // digit of the third group (8+1+4+1), which holds the version.
  if (text.size() != 36 || text[14] != '4') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    char c = text[i];
    if (hyphen ? c != '-' : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

class KVIDKeyChainStoreTest : public tarlin::test::TempHome {};

TEST_F(KVIDKeyChainStoreTest, TheDeviceIdentifierIsAnUpperCaseUuidKeptForEveryLaterCall) {
  KVIDKeyChainStore store;
  std::string first = store.uniqueDeviceIdentifier();
  EXPECT_TRUE(isUpperCaseUuid(first)) << first;
  // A second store object has no memory of the first, so an equal result means the identifier was
  // kept in the keychain, as the direct read below confirms.
  EXPECT_EQ(KVIDKeyChainStore().uniqueDeviceIdentifier(), first);
  auto stored = platform::Keychain::shared().string(KVIDKeyChainStore::kServiceName, "phoneDeviceIdentifier",
                                                    store.accessGroup());
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored.value(), first);
}

TEST_F(KVIDKeyChainStoreTest, TheAccessGroupIsTheTeamFollowedBySharedAndAbsentWithoutATeam) {
  EXPECT_EQ(KVIDKeyChainStore().accessGroup(), "K0RVA7TARL.shared");
  // A copy of the original information, so every case replaces just the SDK's entry and nothing
  // carries over from the case before.
  const base::json shipped = platform::BundleInfo::infoDictionary();
  // The SDK's entry as a bundle may carry it, and the group it gives.
  const std::vector<std::pair<base::json, std::string>> cases = {
      {{{"TeamID", "T2"}}, "T2.shared"},
      {{{"TeamID", ""}}, ".shared"},
      {{{"ThirdName", {{"RV", "rv"}}}}, ""},
      {{{"TeamID", 7}}, ""},
      {{{"TeamID", nullptr}}, ""},
      {base::json::array({"TeamID"}), ""},
      {"K0RVA7TARL", ""},
  };
  // An empty team is still a team and gives ".shared". A missing team, one that is not a string,
  // or an entry that is no object gives an empty group instead of an error.
  for (const auto& [sdk, group] : cases) {
    base::json info = shipped;
    info["KVAccountSDK"] = sdk;
    platform::BundleInfo::setInfoDictionary(info);
    EXPECT_EQ(KVIDKeyChainStore().accessGroup(), group) << sdk.dump();
  }
  base::json info = shipped;
  info.erase("KVAccountSDK");
  platform::BundleInfo::setInfoDictionary(info);
  EXPECT_EQ(KVIDKeyChainStore().accessGroup(), "");
}

TEST_F(KVIDKeyChainStoreTest, ItemsAreListedAndRemovedTogether) {
  KVIDKeyChainStore store;
  ASSERT_TRUE(store.setStringForKey("1", "b").ok());
  ASSERT_TRUE(store.setStringForKey("2", "a").ok());
  ASSERT_TRUE(store.setStringForKey("3", "a").ok());
  // The pairs are key then value, although the setter takes the value first. They come sorted by
  // key, and the second write to "a" replaced the first without listing it twice.
  EXPECT_EQ(store.allItems(), (std::vector<std::pair<std::string, std::string>>{{"a", "3"}, {"b", "1"}}));

  EXPECT_TRUE(store.removeItemForKey("b"));
  // Removing a key that was never set counts as success. Reading a missing key is a successful
  // result holding no value, which callers must tell apart from a failed read.
  EXPECT_TRUE(store.removeItemForKey("never-set"));
  auto missing = store.stringForKey("b");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing.value());

  EXPECT_TRUE(store.removeAllItems());
  EXPECT_TRUE(store.allItems().empty());
}

// The list is read from the keychain at each operation, not trusted from
// the last one: another writer, or another keychain, is seen at once.
TEST_F(KVIDKeyChainStoreTest, TheListFollowsTheKeychainWhenSomethingElseChangesIt) {
  KVIDKeyChainStore store;
  ASSERT_TRUE(store.setStringForKey("1", "a").ok());
  ASSERT_TRUE(store.setStringForKey("2", "b").ok());
  platform::Keychain& keychain = platform::Keychain::shared();
  // Writes past the store: an item "c" first, then a key list that names "b" and "c" but not "a".
  // The store must now list "c" and leave out "a", until "a" is set again through it.
  ASSERT_TRUE(keychain.setString("3", KVIDKeyChainStore::kServiceName, "c", store.accessGroup()).ok());
  ASSERT_TRUE(
      keychain.setString(R"(["b","c"])", KVIDKeyChainStore::kServiceName, "KVIDKeyChainStore.keys", store.accessGroup())
          .ok());
  EXPECT_EQ(store.allItems(), (std::vector<std::pair<std::string, std::string>>{{"b", "2"}, {"c", "3"}}));
  ASSERT_TRUE(store.setStringForKey("4", "a").ok());
  EXPECT_EQ(store.allItems(), (std::vector<std::pair<std::string, std::string>>{{"a", "4"}, {"b", "2"}, {"c", "3"}}));

  // The same store object now meets an empty keychain. Keys remembered from the old one would show
  // up here or be written into the new list.
  platform::Keychain::install(std::make_shared<platform::FileKeychain>(home() + "/other.keychain"));
  EXPECT_TRUE(store.allItems().empty());
  ASSERT_TRUE(store.setStringForKey("5", "d").ok());
  EXPECT_EQ(store.allItems(), (std::vector<std::pair<std::string, std::string>>{{"d", "5"}}));
}

TEST_F(KVIDKeyChainStoreTest, AKeychainFailureIsAnErrorNotAMissingValue) {
  // Only reading data fails; the other operations are passed on to the wrapped keychain.
  struct Broken : platform::ForwardingKeychain {
    using ForwardingKeychain::ForwardingKeychain;
    base::Result<base::Bytes> data(const std::string&, const std::string&, const std::string&) override {
      return base::Error{platform::Keychain::kErrorDomain, platform::Keychain::kErrorStorage, "disk"};
    }
  };
  platform::Keychain::install(std::make_shared<Broken>(std::make_shared<platform::FileKeychain>()));
  auto value = KVIDKeyChainStore().stringForKey("x");
  EXPECT_FALSE(value.ok());
}

}  // namespace
