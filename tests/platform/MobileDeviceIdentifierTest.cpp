/*
 * Checks an identifier that is made once and kept in two places, the keychain and the preferences.
 * The tests put values into either store, drop the preferences held in memory to imitate a new
 * run, ask for the identifier and then look into both stores. They cover a lost, damaged or
 * conflicting copy, a keychain that refuses writes and several threads asking at once.
 */
#include "platform/MobileDeviceIdentifier.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Console.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace {

using platform::Keychain;
using platform::MobileDeviceIdentifier;
using platform::Preferences;

// Both values are well formed, 32 lower-case hexadecimal digits, and differ from each other, so an
// answer shows which copy it came from.
constexpr const char* kKeychainValue = "0123456789abcdef0123456789abcdef";
constexpr const char* kPreferencesValue = "fedcba9876543210fedcba9876543210";

class MobileDeviceIdentifierTest : public tarlin::test::TempHome {
 protected:
  void TearDown() override {
    // Takes away a keychain that a test installed, so the next test does not inherit it. This
    // happens before the base class ends the temporary home.
    Keychain::install(nullptr);
    TempHome::TearDown();
  }
  static std::optional<std::string> inKeychain() {
    base::Result<std::string> stored = Keychain::shared().string(MobileDeviceIdentifier::kKeychainService,
                                                                 MobileDeviceIdentifier::kKeychainAccount, "");
    // Any failed read counts as no value, not just a missing entry.
    if (!stored.ok()) return std::nullopt;
    return stored.value();
  }
  static std::optional<std::string> inPreferences() {
    return Preferences::standard().stringForKey(MobileDeviceIdentifier::kPreferencesKey);
  }
  static void putInKeychain(const std::string& value) {
    // A fatal assertion in a helper returns from the helper alone. The calling test carries on,
    // although it is marked as failed.
    ASSERT_TRUE(
        Keychain::shared()
            .setString(value, MobileDeviceIdentifier::kKeychainService, MobileDeviceIdentifier::kKeychainAccount, "")
            .ok());
  }
  static void putInPreferences(const std::string& value) {
    ASSERT_TRUE(Preferences::standard().setObjectForKey(value, MobileDeviceIdentifier::kPreferencesKey));
  }
  // What a later run reads: the preferences from their file again.
  static void restart() { Preferences::resetAll(); }
};

TEST_F(MobileDeviceIdentifierTest, IsMadeOnceAndKeptInBothCopiesAcrossRuns) {
  const std::string made = MobileDeviceIdentifier::identifier();
  EXPECT_TRUE(MobileDeviceIdentifier::isWellFormed(made)) << made;
  EXPECT_EQ(inKeychain(), made);
  EXPECT_EQ(inPreferences(), made);
  EXPECT_EQ(MobileDeviceIdentifier::identifier(), made);
  // From here the preferences copy has to come from its file, so this also shows that the value
  // was written out.
  restart();
  EXPECT_EQ(MobileDeviceIdentifier::identifier(), made);
}

TEST_F(MobileDeviceIdentifierTest, EachCopyRestoresTheOther) {
  struct Case {
    const char* name;
    // An empty optional leaves that copy absent.
    std::optional<std::string> keychain;
    std::optional<std::string> preferences;
    std::string answer;
  };
  // Upper-case digits count as damage, so the comparison is strict about case. When both copies
  // are well formed but differ, the keychain value is also written over the one in the
  // preferences.
  const Case cases[] = {
      {"keychain lost", std::nullopt, kPreferencesValue, kPreferencesValue},
      {"preferences lost", kKeychainValue, std::nullopt, kKeychainValue},
      {"keychain damaged", "0123456789ABCDEF0123456789ABCDEF", kPreferencesValue, kPreferencesValue},
      {"preferences damaged", kKeychainValue, "not an identifier", kKeychainValue},
      {"copies differ: the keychain wins", kKeychainValue, kPreferencesValue, kKeychainValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)Keychain::shared().remove(MobileDeviceIdentifier::kKeychainService, MobileDeviceIdentifier::kKeychainAccount,
                                    "");
    // The cases share one home, so both copies are cleared first; otherwise a value from the case
    // before could supply the answer.
    Preferences::standard().removeObjectForKey(MobileDeviceIdentifier::kPreferencesKey);
    if (c.keychain) putInKeychain(*c.keychain);
    if (c.preferences) putInPreferences(*c.preferences);
    // Drops the values in memory, so that the identifier is worked out from what was stored.
    restart();
    EXPECT_EQ(MobileDeviceIdentifier::identifier(), c.answer);
    // The answer alone is not enough: both stores must hold it afterwards, which shows that the
    // lost or wrong copy was repaired.
    EXPECT_EQ(inKeychain(), c.answer);
    EXPECT_EQ(inPreferences(), c.answer);
  }
}

// A keychain that keeps nothing.
class RefusingKeychain : public platform::ForwardingKeychain {
 public:
  using ForwardingKeychain::ForwardingKeychain;
  // Replaces the write alone; everything else is left to the base class and the keychain it wraps.
  base::Status setData(const base::Bytes&, const std::string&, const std::string&, const std::string&) override {
    return base::Error{kErrorDomain, kErrorStorage, "refused for the test"};
  }
};

TEST_F(MobileDeviceIdentifierTest, ACopyThatCannotBeWrittenIsToldWithoutTheValueAndTheOtherCarriesIt) {
  // Wraps a real file keychain, so reading works as usual and finds nothing, because no write gets
  // through.
  Keychain::install(std::make_shared<RefusingKeychain>(std::make_shared<platform::FileKeychain>()));
  platform::ConsoleCapture console = platform::Console::capture();
  const std::string made = MobileDeviceIdentifier::identifier();
  ASSERT_TRUE(MobileDeviceIdentifier::isWellFormed(made));
  EXPECT_EQ(inKeychain(), std::nullopt);
  EXPECT_EQ(inPreferences(), made);
  EXPECT_NE(console.text().find("the keychain copy was not kept"), std::string::npos) << console.text();
  // The message may say which copy failed but must not reveal the identifier.
  EXPECT_EQ(console.text().find(made), std::string::npos) << console.text();
  restart();
  // With no keychain copy to read, the preferences alone have to bring back the same value.
  EXPECT_EQ(MobileDeviceIdentifier::identifier(), made);
}

TEST_F(MobileDeviceIdentifierTest, ConcurrentFirstCallsGetOneIdentifier) {
  // Sized before the threads start, so the slots do not move and each thread writes to its own one
  // without a lock.
  std::vector<std::string> seen(4);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = MobileDeviceIdentifier::identifier(); });
  // Joining comes before reading the slots, since it makes the writes of the threads visible here.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 1u);
}

}  // namespace
