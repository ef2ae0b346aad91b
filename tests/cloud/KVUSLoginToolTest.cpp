/*
 * Checks the helpers behind the e-mail login screens. Some are plain functions of their input:
 * validation, encoding, styled texts and error messages. The others share state in the preferences
 * and the keychain: the remembered address, the login source and, under a key made from the
 * address, the date of the last confirmation check. shouldReCheckEmail combines all three, so its
 * test builds them up one after another. Every test starts in a temporary home.
 */
#include "cloud/email/KVUSLoginTool.h"

#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "support/TestSupport.h"
#include "base/Calendar.h"
#include "foundation/KVKeyChainStore.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"

namespace {

using tarlin::test::TempHome;

// Gives each test its own home directory, so that an absent key really means that nothing was
// stored.
class KVUSLoginToolTest : public TempHome {
 protected:
  static platform::Preferences& defaults() { return platform::Preferences::standard(); }
  // 2026-03-02 in the pinned zone at the given hour and minute.
  static base::Date at(int day, int hour, int minute) {
    return *base::Calendar::dateFromComponents({2026, 3, day, hour, minute, 0, 0, 0});
  }
};

// The whole text must match, so a leading blank or a trailing newline is refused and not trimmed.
TEST_F(KVUSLoginToolTest, AddressesMustMatchThePatternWholeWithATopLevelDomainOfTwoToFourLetters) {
  struct Case {
    std::string email;
    bool valid;
  };
  // The length limit is 254 characters: "@example.com" has 12, so 242 letters before it pass and
  // 243 fail. The last case is over ten million letters long and must simply yield false, however
  // the pattern is matched.
  for (const Case& c : {
           Case{"ann@mail.example.com", true},
           Case{"a.b_c%d+e-f@x-y.io", true},
           Case{"ANN@EXAMPLE.INFO", true},
           Case{"ann@example.c", false},
           Case{"ann@example.museum", false},
           Case{"ann@example.c0m", false},
           Case{"", false},
           Case{"ann.example.com", false},
           Case{"ann@@example.com", false},
           Case{" ann@example.com", false},
           Case{"ann@example.com\n", false},
           Case{"änn@example.com", false},
           Case{std::string(242, 'a') + "@example.com", true},
           Case{std::string(243, 'a') + "@example.com", false},
           Case{std::string(10 << 20, 'a') + "@example.com", false},
       }) {
    // Cut to 40 characters because a failure would otherwise print the ten-million-letter address.
    EXPECT_EQ(KVUSLoginTool::isValidateEmail(c.email), c.valid) << c.email.substr(0, 40);
  }
}

// Passwords take 8 to 60 units and nicknames 1 to 30. Counting UTF-16 units and not bytes or
// visible signs decides the emoji cases: four emoji are 8 units and pass as a password, three and
// a letter are 7 and do not.
TEST_F(KVUSLoginToolTest, PasswordAndNickNameLengthsCountUtf16Units) {
  struct Case {
    std::string text;
    bool password;
    bool nickName;
  };
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  // Nicknames also refuse a NUL, a newline, a direction override and a zero-width space, while
  // passwords allow them. The zero-width joiner stays allowed because family emoji are built with
  // it: that name has 4 + 6 + 2 = 12 units. The NUL case passes its length of 9, or the string
  // would end after "nick".
  for (const Case& c : {
           Case{"", false, false},
           Case{"a", false, true},
           Case{std::string(7, 'a'), false, true},
           Case{std::string(8, 'a'), true, true},
           Case{std::string(30, 'a'), true, true},
           Case{std::string(31, 'a'), true, false},
           Case{std::string(60, 'a'), true, false},
           Case{std::string(61, 'a'), false, false},
           Case{emoji + emoji + emoji + emoji, true, true},
           Case{emoji + emoji + emoji + "a", false, true},
           Case{"密码密码密码密码", true, true},
           Case{"Zo\u00eb \U0001F468\u200D\U0001F469\u200D\U0001F467", true, true},
           Case{std::string("nick\0name", 9), true, false},
           Case{"nick\u202Eeman", true, false},
           Case{"nick\u200Bname", true, false},
           Case{"nick\nname", true, false},
       }) {
    EXPECT_EQ(KVUSLoginTool::isValidatePassword(c.text), c.password) << c.text;
    EXPECT_EQ(KVUSLoginTool::isValidateNickName(c.text), c.nickName) << c.text;
  }
}

// Escapes what would end or split a path segment, such as the slash, question mark, hash and
// percent sign, and also "@". A plus stays as it is. Text outside ASCII is escaped byte by byte in
// UTF-8, so one letter can become two escapes.
TEST_F(KVUSLoginToolTest, UrlEncodeKeepsTheHostCharacters) {
  EXPECT_EQ(KVUSLoginTool::urlEncode("ann+fit@mail.example.com"), "ann+fit%40mail.example.com");
  EXPECT_EQ(KVUSLoginTool::urlEncode("a/b?c#d%e f"), "a%2Fb%3Fc%23d%25e%20f");
  EXPECT_EQ(KVUSLoginTool::urlEncode("!$&'()*,-.:;=[]_~"), "!$&'()*,-.:;=[]_~");
  EXPECT_EQ(KVUSLoginTool::urlEncode("ä"), "%C3%A4");
}

// Empty text behaves differently in the two directions: encoding it gives no value, decoding it
// gives empty text. Callers must therefore not treat the two results alike.
TEST_F(KVUSLoginToolTest, Base64RoundTripsTextAndRefusesWhatIsNotBase64OrText) {
  EXPECT_EQ(KVUSLoginTool::base64EncodeString(""), std::nullopt);
  EXPECT_EQ(KVUSLoginTool::base64EncodeString("ann@b.example"), "YW5uQGIuZXhhbXBsZQ==");
  EXPECT_EQ(KVUSLoginTool::base64DecodeString("YW5uQGIuZXhhbXBsZQ=="), "ann@b.example");
  EXPECT_EQ(KVUSLoginTool::base64DecodeString("5Lit5paH"), "中文");
  EXPECT_EQ(KVUSLoginTool::base64DecodeString(""), "");
  // Decoding is strict: a foreign character or missing padding refuses the whole text, and no
  // partial result is returned.
  for (const char* bad : {"YW5u!", "YW5", "Y===", "YW5uQGIuZXhhbXBsZQ", "//79"}) {
    EXPECT_EQ(KVUSLoginTool::base64DecodeString(bad), std::nullopt) << bad;
  }
}

TEST_F(KVUSLoginToolTest, StyledTextsCarryTheirFontsColoursAndSpacing) {
  cloud::StyledText tip = KVUSLoginTool::errorTipAttributeStringWithString("Email invalid");
  EXPECT_EQ(tip.lineSpacing, 1.5);
  ASSERT_EQ(tip.runs.size(), 1u);
  // Colour parts are fractions of 255. The expected values use the same division, so the
  // comparison of doubles can be exact.
  EXPECT_EQ(tip.runs[0],
            (cloud::StyledText::Run{"Email invalid", 13, false, {231 / 255.0, 31 / 255.0, 19 / 255.0, 1}}));

  const cloud::TextColor soft{0, 0, 0, 0.87};
  const cloud::TextColor black{0, 0, 0, 1};
  // Only the first occurrence becomes bold. The second address stays inside the last run, in the
  // soft colour like the rest.
  cloud::StyledText mail = KVUSLoginTool::attributeStringWithStringBoldString("Sent to a@b.io and a@b.io", "a@b.io");
  EXPECT_EQ(mail.lineSpacing, 4);
  EXPECT_EQ(mail.runs,
            (std::vector<cloud::StyledText::Run>{
                {"Sent to ", 14, false, soft}, {"a@b.io", 14, true, black}, {" and a@b.io", 14, false, soft}}));
  // No bold text, one that does not occur and an empty one all give a single plain run. An empty
  // search text needs its own case, because it would be found at position 0.
  for (const std::optional<std::string>& bold :
       {std::optional<std::string>(), std::optional<std::string>("zzz"), std::optional<std::string>("")}) {
    cloud::StyledText plain = KVUSLoginTool::attributeStringWithStringBoldString("Hello", bold);
    EXPECT_EQ(plain.runs, (std::vector<cloud::StyledText::Run>{{"Hello", 14, false, soft}}));
  }
  // When the bold part is the whole text there is nothing before or after it; the joined runs must
  // still give exactly the input.
  EXPECT_EQ(KVUSLoginTool::attributeStringWithStringBoldString("a@b.io", "a@b.io").string(), "a@b.io");
}

// The same code means different things in different functions, so callers have to pick the one for
// their request: 401 is a wrong login, a wrong old password, or, on a reset, an unknown error.
TEST_F(KVUSLoginToolTest, ErrorTextsByInputTypeAndServiceCode) {
  const std::string passwordRule =
      "Password must contain 8-60 characters of letter, number, puctuation mark or any combination of them.";
  const std::string nameRule = "Nick name must be no longer than 30 characters.";
  struct Case {
    std::string text;
    std::string expected;
  };
  // Service codes without a text of their own fall back to the unknown error with the number in
  // brackets, so 7 gives "Unkown error(7)"; an unknown input type gives no number. Some codes
  // share a text, such as 408 with -1009 and 413 with 500.
  for (const Case& c : {
           Case{KVUSLoginTool::errorMessageWithType(0), "Email invalid"},
           Case{KVUSLoginTool::errorMessageWithType(1), passwordRule},
           Case{KVUSLoginTool::errorMessageWithType(2), nameRule},
           Case{KVUSLoginTool::errorMessageWithType(3), "Enter correct email address or password"},
           Case{KVUSLoginTool::errorMessageWithType(4), "Unkown error"},
           Case{KVUSLoginTool::errorMessageWithLoginCode(401), "Enter correct Email address or Password"},
           Case{KVUSLoginTool::errorMessageWithLoginCode(400), "\"token\" neither \"access\" nor \"refresh\""},
           Case{KVUSLoginTool::errorMessageWithLoginCode(429), "Too Many attempts"},
           Case{KVUSLoginTool::errorMessageWithSignupCode(1), "The email has already be taken"},
           Case{KVUSLoginTool::errorMessageWithSignupCode(2), passwordRule},
           Case{KVUSLoginTool::errorMessageWithSignupCode(3), nameRule},
           Case{KVUSLoginTool::errorMessageWithSignupCode(4), "Invalid subscriptions excluding blank"},
           Case{KVUSLoginTool::errorMessageWithSignupCode(5), "Invalid region"},
           Case{KVUSLoginTool::errorMessageWithSignupCode(6), "Unavailable email address"},
           Case{KVUSLoginTool::errorMessageWithSignupCode(7), "Unkown error(7)"},
           Case{KVUSLoginTool::errorMessageWithChangePWDCode(401), "Old password is incorrect"},
           Case{KVUSLoginTool::errorMessageWithChangePWDCode(400), passwordRule},
           Case{KVUSLoginTool::errorMessageWithChangePWDCode(404), "Unkown error(404)"},
           Case{KVUSLoginTool::errorMessageWithResetPWDCode(404), "The account does not exist"},
           Case{KVUSLoginTool::errorMessageWithResetPWDCode(401), "Unkown error(401)"},
           Case{KVUSLoginTool::errorMessageWithGeneralCode(408), "Request timed out"},
           Case{KVUSLoginTool::errorMessageWithGeneralCode(-1009), "Request timed out"},
           Case{KVUSLoginTool::errorMessageWithGeneralCode(413), "Internal Server Error"},
           Case{KVUSLoginTool::errorMessageWithGeneralCode(500), "Internal Server Error"},
           Case{KVUSLoginTool::errorMessageWithGeneralCode(429), "Too Many attempts"},
           Case{KVUSLoginTool::errorMessageWithGeneralCode(451), "Unavailable email address"},
           Case{KVUSLoginTool::errorMessageWithGeneralCode(503), "Unkown error(503)"},
           Case{KVUSLoginTool::errorMessageWithGeneralCode(-1001), "Unkown error(-1001)"},
       }) {
    EXPECT_EQ(c.text, c.expected);
  }
}

// The address is written to two places and read from the keychain first, so the preferences serve
// only when the keychain has no entry.
TEST_F(KVUSLoginToolTest, TheAddressIsRememberedInTheKeychainFirstAndThePreferencesSecond) {
  EXPECT_EQ(KVUSLoginTool::accountFromLocal(), std::nullopt);
  // Missing and empty addresses are ignored on saving, so they cannot replace a remembered one or
  // create an empty entry.
  KVUSLoginTool::saveAccount(std::nullopt);
  KVUSLoginTool::saveAccount("");
  EXPECT_EQ(KVUSLoginTool::accountFromLocal(), std::nullopt);
  EXPECT_FALSE(defaults().objectForKey("KVUSEmailAccount"));

  KVUSLoginTool::saveAccount("ann@mail.example.com");
  EXPECT_EQ(KVKeyChainStore::getStrForKey("KVUSEmailAccount"), "ann@mail.example.com");
  EXPECT_EQ(defaults().stringForKey("KVUSEmailAccount"), "ann@mail.example.com");
  // Written through: a fresh read of the file sees it.
  platform::Preferences::resetAll();
  EXPECT_EQ(defaults().stringForKey("KVUSEmailAccount"), "ann@mail.example.com");

  // Makes the two places disagree on purpose: Ann's address still wins until the keychain entry is
  // removed, and only then does Bob's appear.
  defaults().setObjectForKey("bob@mail.example.com", "KVUSEmailAccount");
  EXPECT_EQ(KVUSLoginTool::accountFromLocal(), "ann@mail.example.com");
  ASSERT_TRUE(KVKeyChainStore::removeStrForKey("KVUSEmailAccount"));
  EXPECT_EQ(KVUSLoginTool::accountFromLocal(), "bob@mail.example.com");
}

// Only the exact word "email" counts as an e-mail login. No stored word and any other source shown
// here give false.
TEST_F(KVUSLoginToolTest, TheLoginSourceIsAWordInThePreferences) {
  EXPECT_FALSE(KVUSLoginTool::isEmailLoginFromLocal());
  KVUSLoginTool::saveLoginSource("wechat");
  EXPECT_FALSE(KVUSLoginTool::isEmailLoginFromLocal());
  KVUSLoginTool::saveLoginSource("email");
  EXPECT_TRUE(KVUSLoginTool::isEmailLoginFromLocal());
  KVUSLoginTool::removeLoginSource();
  EXPECT_FALSE(defaults().objectForKey("KVLoginSource"));
  // Removing the source again must be harmless, since a sign-out may happen when none is stored.
  KVUSLoginTool::removeLoginSource();
  EXPECT_FALSE(KVUSLoginTool::isEmailLoginFromLocal());
}

// The key is the address followed by the suffix, so two accounts on one phone do not share a check
// date.
TEST_F(KVUSLoginToolTest, TheLastCheckDateIsKeptPerAddress) {
  EXPECT_EQ(KVUSLoginTool::usKeyWithAccountContentKey(std::nullopt, "_LASTUPDATE"), std::nullopt);
  EXPECT_EQ(KVUSLoginTool::usKeyWithAccountContentKey("a@b.io", "_LASTUPDATE"), "a@b.io_LASTUPDATE");

  // Without a remembered address there is no key, so nothing may be written at all, not even under
  // the bare suffix.
  KVUSLoginTool::saveLastCheckEmailDate(base::Date{1000});
  EXPECT_TRUE(defaults().dictionaryRepresentation().empty());

  KVUSLoginTool::saveAccount("a@b.io");
  KVUSLoginTool::saveLastCheckEmailDate(base::Date{1000});
  EXPECT_EQ(defaults().doubleForKey("a@b.io_LASTUPDATE"), 1000);
  // Saving no date deletes the entry, which makes the address count as never checked.
  KVUSLoginTool::saveLastCheckEmailDate(std::nullopt);
  EXPECT_FALSE(defaults().objectForKey("a@b.io_LASTUPDATE"));
}

// The login source is asked first: without "email" the answer is false whatever else is stored.
// After that, anything missing, whether address or date, means that a check is due.
TEST_F(KVUSLoginToolTest, TheConfirmationIsCheckedAgainOnEveryNewCalendarDay) {
  EXPECT_FALSE(KVUSLoginTool::shouldReCheckEmail()) << "not an e-mail login";
  KVUSLoginTool::saveLoginSource("email");
  EXPECT_TRUE(KVUSLoginTool::shouldReCheckEmail()) << "no remembered address";
  KVUSLoginTool::saveAccount("a@b.io");
  EXPECT_TRUE(KVUSLoginTool::shouldReCheckEmail()) << "never checked";

  auto& clock = tarlin::test::virtualClock();
  // The stored date is from one minute before midnight, so the next check is due two minutes
  // later. A check made just after midnight, in contrast, lasts until 23:59 of that day.
  clock.setNow(at(2, 23, 59));
  KVUSLoginTool::saveLastCheckEmailDate(clock.now());
  EXPECT_FALSE(KVUSLoginTool::shouldReCheckEmail());
  clock.setNow(at(3, 0, 1));
  EXPECT_TRUE(KVUSLoginTool::shouldReCheckEmail());
  KVUSLoginTool::saveLastCheckEmailDate(clock.now());
  clock.setNow(at(3, 23, 59));
  EXPECT_FALSE(KVUSLoginTool::shouldReCheckEmail());
  // A date from a later day (the clock set back) is another day too.
  clock.setNow(at(2, 12, 0));
  EXPECT_TRUE(KVUSLoginTool::shouldReCheckEmail());

  // The address and an outdated check date are still stored; changing the source alone turns the
  // answer to false.
  KVUSLoginTool::saveLoginSource("qq");
  EXPECT_FALSE(KVUSLoginTool::shouldReCheckEmail());
}

}  // namespace
