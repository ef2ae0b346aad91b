/*
 * Checks the replaceable hooks through which the scale code gets its time, calendar, language
 * codes and weight unit. Hooks are installed as a whole Environment, and those left empty keep
 * their defaults. The environment and the app language are global to the process, so the fixture
 * resets both around each test.
 */
#include "scale/ScaleEnvironment.h"

#include <gtest/gtest.h>

#include "base/Calendar.h"
#include "base/Localization.h"
#include "platform/Clock.h"

namespace {

class ScaleEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scale::resetEnvironment();
    language_ = base::localizationLanguage();
  }
  void TearDown() override {
    base::setLocalizationLanguage(language_);
    scale::resetEnvironment();
  }
  std::string language_;
};

TEST_F(ScaleEnvironmentTest, DefaultsReadThePlatformClockAndCalendar) {
  // The platform clock runs on, so the hook's time is checked to lie between two direct readings
  // of it.
  base::Date before = platform::Clock::current().now();
  base::Date now = scale::now();
  base::Date after = platform::Clock::current().now();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);

  ASSERT_TRUE(base::Calendar::setDefaultTimeZone("Asia/Shanghai"));
  const auto& env = scale::environment();
  scale::LocalDateTime l = env.toLocal(base::Date{1772339415});
  EXPECT_EQ(l.year, 2026);
  EXPECT_EQ(l.month, 3);
  EXPECT_EQ(l.day, 1);
  EXPECT_EQ(l.hour, 12);
  EXPECT_EQ(l.minute, 30);
  EXPECT_EQ(l.second, 15);
  auto back = env.fromLocal(l);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->secondsSince1970, 1772339415);
  EXPECT_FALSE(env.fromLocal({2026, 2, 30, 0, 0, 0}));
}

TEST_F(ScaleEnvironmentTest, LanguageCodesFollowTheAppLanguageText) {
  // appLanguage gives 0 for zh-Hans, 1 for ko, 2 for English and 3 for the rest tried;
  // familyLanguageType gives 2 for zh-Hans, 1 for zh-Hant and 0 otherwise. Regional forms such as
  // zh-Hant-HK and en_US follow their base language.
  base::setLocalizationLanguage("en");
  EXPECT_EQ(scale::environment().appLanguage(), 2);
  EXPECT_EQ(scale::environment().familyLanguageType(), 0);
  base::setLocalizationLanguage("zh-Hans");
  EXPECT_EQ(scale::environment().appLanguage(), 0);
  EXPECT_EQ(scale::environment().familyLanguageType(), 2);

  scale::Environment texts;
  const std::pair<const char*, std::pair<int64_t, int64_t>> cases[] = {
      {"zh-Hant", {3, 1}}, {"zh-Hant-HK", {3, 1}}, {"ko", {1, 0}}, {"en_US", {2, 0}}, {"fr", {3, 0}},
  };
  for (const auto& [text, codes] : cases) {
    std::string t = text;
    // The installed hook outlives this loop pass, so it owns a copy of the text. Only localized is
    // replaced, which leaves the default code hooks to work from it.
    texts.localized = [t](const std::string& key, const std::string& table) {
      return key == "app_language" && table == "Localizable" ? t : key;
    };
    scale::installEnvironment(texts);
    EXPECT_EQ(scale::environment().appLanguage(), codes.first) << text;
    EXPECT_EQ(scale::environment().familyLanguageType(), codes.second) << text;
  }
}

TEST_F(ScaleEnvironmentTest, InstallingKeepsTheDefaultsOfEmptyHooks) {
  scale::Environment env;
  env.now = [] { return base::Date{100}; };
  scale::installEnvironment(env);
  EXPECT_EQ(scale::now().secondsSince1970, 100);
  EXPECT_TRUE(scale::environment().toLocal);
  EXPECT_EQ(scale::environment().userWeightUnit(), KVWeightUnit::kilogram);
  scale::resetEnvironment();
  EXPECT_NE(scale::now().secondsSince1970, 100);
}

}  // namespace
