/*
 * Holds the digest, Base64 and per-user preference helpers to fixed expected values. The digest
 * and Base64 tests are tables of independent calls. The preference tests write through
 * RPQNPreferenceUtil and check the outcome both with its getters and by reading the raw object
 * under the key, so the stored shape is fixed along with the answers. They all work on the one
 * standard Preferences object, and the steps inside a test build on what the earlier steps left
 * there.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Preferences.h"
#include "social/RPQNEnDecryptUtil.h"
#include "social/RPQNPreferenceUtil.h"
#include "support/TestSupport.h"

namespace {

using namespace std::string_literals;

TEST(RPQNEnDecryptUtilTest, DigestsMatchTheStandardVectors) {
  struct Case {
    std::string text;
    // An unset optional demands no answer at all, which is not the same as an empty string.
    std::optional<std::string> md5, sha1, sha1Base64;
  };
  const Case cases[] = {
      {"abc", "900150983CD24FB0D6963F7D28E17F72", "a9993e364706816aba3e25717850c26c9cd0d89d",
       "qZk+NkcGgWq6PiVxeFDCbJzQ2J0="},
      {"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6",
       "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12", "L9ThxnotKPzthJ7hu3bnORuT6xI="},
      // UTF-8 bytes, and only up to the first NUL.
      {"\xe4\xbd\xa0\xe5\xa5\xbd", "7ECA689F0D3389D9DEA66AE112E5CFD7", "440ee0853ad1e99f962b63e459ef992d7c211722",
       "RA7ghTrR6Z+WK2PkWe+ZLXwhFyI="},
      {"abc\0def"s, "900150983CD24FB0D6963F7D28E17F72", "a9993e364706816aba3e25717850c26c9cd0d89d",
       "qZk+NkcGgWq6PiVxeFDCbJzQ2J0="},
      {"", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // MD5 is expected in upper-case hex and SHA-1 in lower case, so a change of letter case in
    // either one fails.
    EXPECT_EQ(RPQNEnDecryptUtil::md5String(c.text), c.md5) << c.text;
    EXPECT_EQ(RPQNEnDecryptUtil::SHA1ForString(c.text), c.sha1) << c.text;
    // The Base64 is taken over the 20 raw digest bytes, not over their hex text: the bytes a9 99
    // 3e become "qZk+".
    EXPECT_EQ(RPQNEnDecryptUtil::buildSHA1AndBase64(c.text), c.sha1Base64) << c.text;
  }
  // Byte blocks are hashed whole, NULs included; no block, no digest.
  EXPECT_EQ(RPQNEnDecryptUtil::SHA1For(base::Bytes{'a', 'b', 'c'}), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // An empty block still has a digest, that of zero bytes, whereas the empty string in the table
  // has none.
  EXPECT_EQ(RPQNEnDecryptUtil::SHA1For(base::Bytes{}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_NE(RPQNEnDecryptUtil::SHA1For(base::Bytes{'a', 'b', 'c', 0, 'd'}),
            RPQNEnDecryptUtil::SHA1For(base::Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(RPQNEnDecryptUtil::SHA1For(std::nullopt), std::nullopt);
}

TEST(RPQNEnDecryptUtilTest, Base64PadsTheLastGroupAndRepeatsTheSeparator) {
  struct Case {
    std::string bytes;
    std::string separator;
    std::string written;
  };
  // The separator follows each character written, padding included, so "fo" gives "Z|m|8|=|" with
  // a trailing bar. The NUL in the binary case is data: ff fe 00 splits into the values 63, 63, 56
  // and 0, which are "//4A".
  const Case cases[] = {
      {"", "", ""},
      {"f", "", "Zg=="},
      {"fo", "", "Zm8="},
      {"foo", "", "Zm9v"},
      {"foob", "", "Zm9vYg=="},
      {"\xff\xfe\x00"s, "", "//4A"},
      {"fo", "|", "Z|m|8|=|"},
      {"", "|", ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    RPQNEnDecryptUtil::base64EncodeToStream(c.bytes, out, c.separator);
    EXPECT_EQ(out.str(), c.written) << c.bytes;
  }
  // A SHA-1 digest always gives 28 characters ending in one "=".
  for (const char* text : {"a", "nonce=0&S", "GET&/user/profile&clientId=C&token=T&S"}) {
    std::string signature = RPQNEnDecryptUtil::buildSHA1AndBase64(text).value_or("");
    // 20 bytes make six full groups of three and two bytes over: 24 characters, then three more
    // and one "=".
    EXPECT_EQ(signature.size(), 28u) << text;
    EXPECT_EQ(signature.back(), '=');
    EXPECT_NE(signature[26], '=');
  }
}

class RPQNPreferenceUtilTest : public tarlin::test::TempHome {
 protected:
  // Reads past the utility. A key that was never written comes back as JSON null, which differs
  // from an empty object, so the two states can be told apart.
  static base::json stored(const std::string& key) {
    return platform::Preferences::standard().objectForKey(key).value_or(base::json());
  }
};

TEST_F(RPQNPreferenceUtilTest, KeepsOneEntryPerUserUnderAKey) {
  RPQNPreferenceUtil::setKeyValueUserIdSyncWrite("K", base::json("v"), "u1", true);
  RPQNPreferenceUtil::setKeyValueUserIdSyncWrite("K", base::json("w"), "u2", false);
  EXPECT_EQ(stored("K"), (base::json{{"u1", "v"}, {"u2", "w"}}));
  EXPECT_EQ(RPQNPreferenceUtil::getKeyUserId("K", "u1"), base::json("v"));
  EXPECT_EQ(RPQNPreferenceUtil::getKeyUserId("K", "u3"), std::nullopt);

  // Writing no value removes this user's entry alone; u2 keeps its own.
  RPQNPreferenceUtil::setKeyValueUserIdSyncWrite("K", std::nullopt, "u1", true);
  EXPECT_EQ(stored("K"), (base::json{{"u2", "w"}}));
  RPQNPreferenceUtil::setKeyValueUserIdSyncWrite("K", std::nullopt, "u2", true);
  EXPECT_EQ(stored("K"), base::json::object()) << "the emptied object stays";
  RPQNPreferenceUtil::setKeyValueUserIdSyncWrite("K", base::json("x"), "u3", true);
  EXPECT_EQ(stored("K"), (base::json{{"u3", "x"}}));
}

TEST_F(RPQNPreferenceUtilTest, AnEmptyKeyOrUserNeitherStoresNorReads) {
  RPQNPreferenceUtil::setKeyValueUserIdSyncWrite("", base::json("v"), "u1", true);
  RPQNPreferenceUtil::setKeyValueUserIdSyncWrite("K", base::json("v"), "", true);
  RPQNPreferenceUtil::setLongLongKeyValueUserIdSyncWrite("N", 5, "", true);
  EXPECT_EQ(platform::Preferences::standard().dictionaryRepresentation(), base::json::object());
  // Plants an entry under the empty user id directly, so the getter has something to find and must
  // refuse the id itself.
  platform::Preferences::standard().setObjectForKey({{"", "hidden"}}, "K");
  EXPECT_EQ(RPQNPreferenceUtil::getKeyUserId("K", ""), std::nullopt);
  EXPECT_EQ(RPQNPreferenceUtil::getKeyUserId("", "u1"), std::nullopt);
}

TEST_F(RPQNPreferenceUtilTest, ReadsWholeNumbersOfAnyStoredForm) {
  struct Case {
    base::json value;
    int64_t read;
  };
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it survives only if integers are
  // read without passing through one. Fractions are cut toward zero, text is read up to the first
  // character that does not belong to the number, and booleans and arrays count as 0.
  const Case cases[] = {
      {base::json(int64_t{9007199254740993}), 9007199254740993},
      {base::json(-7), -7},
      {base::json(12.9), 12},
      {base::json("42abc"), 42},
      {base::json(" -3"), -3},
      {base::json("abc"), 0},
      {base::json(true), 0},
      {base::json::array({1}), 0},
  };
  for (const Case& c : cases) {
    RPQNPreferenceUtil::setKeyValueUserIdSyncWrite("N", c.value, "u1", true);
    EXPECT_EQ(RPQNPreferenceUtil::getLongLongKeyUserId("N", "u1"), c.read) << c.value.dump();
  }
  RPQNPreferenceUtil::setLongLongKeyValueUserIdSyncWrite("N", INT64_MIN, "u1", true);
  EXPECT_EQ(RPQNPreferenceUtil::getLongLongKeyUserId("N", "u1"), INT64_MIN);
  // A missing user or key reads as 0, so this getter cannot tell an absent number from a stored
  // zero.
  EXPECT_EQ(RPQNPreferenceUtil::getLongLongKeyUserId("N", "nobody"), 0);
  EXPECT_EQ(RPQNPreferenceUtil::getLongLongKeyUserId("missing", "u1"), 0);
}

}  // namespace
