/*
 * Runs KVKeyChainStore against the platform keychain: where items are stored, how the device
 * identifier is found and kept, what a refused write reports and what clearing removes. The
 * identifier is an ordinary item under phoneDeviceIdentifier, so the tests change it by storing or
 * removing that key. One test swaps the shared keychain for a refusing one, and the fixture takes
 * it back afterwards.
 */
#include "foundation/KVKeyChainStore.h"

#include <gtest/gtest.h>

#include "FoundationHome.h"
#include "platform/Console.h"
#include "platform/Keychain.h"

namespace {

class KVKeyChainStoreTest : public tarlin::test::FoundationHome {
 protected:
  // The installed keychain is shared by the whole process, so it is given up here, before the base
  // fixture is torn down, and does not reach the next test.
  void TearDown() override {
    platform::Keychain::install(nullptr);
    FoundationHome::TearDown();
  }
};

// Refuses every write.
class RefusingKeychain : public platform::ForwardingKeychain {
 public:
  using ForwardingKeychain::ForwardingKeychain;
  // The error names the account but not the data, which the test of failed writes relies on when
  // it searches the console.
  base::Status setData(const base::Bytes&, const std::string&, const std::string& account,
                       const std::string&) override {
    return base::Error{kErrorDomain, kErrorStorage, "cannot store " + account};
  }
};

TEST_F(KVKeyChainStoreTest, ItemsLiveUnderTheApplicationsServiceAndGroup) {
  const KVKeyChainWrapper& chain = KVKeyChainStore::shareServiceKeyChain();
  EXPECT_EQ(chain.service(), "com.korva.keychain.service1");
  const std::string& group = chain.accessGroup();
  // With fewer than 7 characters the subtraction below would wrap around and substr would throw;
  // more than 7 also means that something stands before .shared.
  ASSERT_GT(group.size(), 7u);
  EXPECT_EQ(group.substr(group.size() - 7), ".shared");
  ASSERT_TRUE(KVKeyChainStore::storeStrForKey("v1", "k"));
  // Reading through the platform keychain with this service and group shows that the store really
  // passes them on.
  EXPECT_EQ(platform::Keychain::shared().string(chain.service(), "k", chain.accessGroup()).value(), "v1");
  EXPECT_EQ(KVKeyChainStore::getStrForKey("k"), "v1");
  EXPECT_TRUE(KVKeyChainStore::removeStrForKey("k"));
  EXPECT_EQ(KVKeyChainStore::getStrForKey("k"), std::nullopt);
}

TEST_F(KVKeyChainStoreTest, DeviceIdentifierIsStableAndComesBackAfterRemoval) {
  std::optional<std::string> first = KVKeyChainStore::uniqueDeviceIdentifier();
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->size(), 36u);
  // The layout is 8-4-4-4-12, which puts the dashes at 8, 13, 18 and 23; lower-case digits fail.
  for (size_t i = 0; i < first->size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    EXPECT_EQ(dash, (*first)[i] == '-') << *first;
    if (!dash) {
      EXPECT_NE(std::string("0123456789ABCDEF").find((*first)[i]), std::string::npos) << *first;
    }
  }
  EXPECT_EQ(KVKeyChainStore::uniqueDeviceIdentifier(), first);
  EXPECT_EQ(KVKeyChainStore::getStrForKey("phoneDeviceIdentifier"), first);
  ASSERT_TRUE(KVKeyChainStore::removeStrForKey("phoneDeviceIdentifier"));
  // With the stored item gone, the same value must be found again, not a newly made one.
  EXPECT_EQ(UIDeviceTools::uniqueDeviceIdentifier(), first) << "the vendor identifier again";
}

TEST_F(KVKeyChainStoreTest, AStoredIdentifierWinsOverTheVendorIdentifier) {
  ASSERT_TRUE(KVKeyChainStore::storeStrForKey("FROM-AN-OLDER-INSTALL", "phoneDeviceIdentifier"));
  EXPECT_EQ(KVKeyChainStore::uniqueDeviceIdentifier(), "FROM-AN-OLDER-INSTALL");
  ASSERT_TRUE(KVKeyChainStore::storeStrForKey("", "phoneDeviceIdentifier"));
  EXPECT_NE(KVKeyChainStore::uniqueDeviceIdentifier(), "") << "an empty item is replaced";
}

TEST_F(KVKeyChainStoreTest, AFailedWriteAnswersNoAndReportsWithoutTheValue) {
  platform::Keychain::install(std::make_shared<RefusingKeychain>(std::make_shared<platform::FileKeychain>()));
  platform::ConsoleCapture console = platform::Console::capture();
  base::Error error;
  EXPECT_FALSE(KVKeyChainStore::storeStrForKeyError("secret-value", "token", &error));
  EXPECT_EQ(error.code, platform::Keychain::kErrorStorage);
  EXPECT_FALSE(KVKeyChainStore::storeStrForKey("secret-value", "token"));
  // Two refused writes leave two lines, one of them for the call that also hands the error to its
  // caller.
  EXPECT_EQ(console.lines().size(), 2u);
  EXPECT_EQ(console.text().find("secret-value"), std::string::npos);
}

TEST_F(KVKeyChainStoreTest, ClearAllRemovesTheApplicationsItems) {
  ASSERT_TRUE(KVKeyChainStore::uniqueDeviceIdentifier().has_value());
  ASSERT_TRUE(KVKeyChainStore::storeStrForKey("t", "TarLinSDKLoginToken"));
  KVKeyChainStore::clearAllKeyChains();
  EXPECT_EQ(KVKeyChainStore::getStrForKey("phoneDeviceIdentifier"), std::nullopt);
  EXPECT_EQ(KVKeyChainStore::getStrForKey("TarLinSDKLoginToken"), std::nullopt);
}

}  // namespace
