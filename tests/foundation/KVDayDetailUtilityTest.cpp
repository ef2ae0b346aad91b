/*
 * Checks how texts are rewritten for storage and read back, which depends on the preferred
 * language. A test sets the language through the preferences first, then runs texts through both
 * directions. A last test turns a suggestion into a dictionary.
 */
#include "foundation/KVDayDetailUtility.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FoundationHome.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVSuggestion.h"
#include "platform/Preferences.h"

namespace {

using Utility = KVDayDetailUtility;

class KVDayDetailUtilityTest : public tarlin::test::FoundationHome {
 protected:
  void useLanguage(const std::string& language) {
    platform::Preferences::standard().setObjectForKey(base::json::array({language}), "AppleLanguages");
  }
};

TEST_F(KVDayDetailUtilityTest, EnglishKeepsApostrophesAsTheMarkerAndReadsThemBack) {
  // The ASSERT that follows makes sure the preference took effect; under Simplified Chinese the
  // cases would test nothing.
  useLanguage("en");
  ASSERT_FALSE(KVAPPLanguage::isSimplifiedChinese());
  // An apostrophe becomes a-彩蛋-b, and a text's own a-彩蛋 gains one more 蛋. So a-a-彩蛋' is stored as
  // a-a-彩蛋蛋 followed by a-彩蛋-b, and the reader can tell the two apart.
  const std::tuple<std::string, std::string> cases[] = {
      {"Don't stop", "Dona-彩蛋-bt stop"},
      {"''", "a-彩蛋-ba-彩蛋-b"},
      {"no quote", "no quote"},
      {"", ""},
      // A text's own marker is kept apart from an apostrophe.
      {"a-彩蛋-b", "a-彩蛋蛋-b"},
      {"x a-彩蛋", "x a-彩蛋蛋"},
      {"a-a-彩蛋'", "a-a-彩蛋蛋a-彩蛋-b"},
  };
  for (const auto& [text, stored] : cases) {
    EXPECT_EQ(Utility::transferredMeaningForSql(text), stored) << text;
    EXPECT_EQ(Utility::transferredMeaningFromSql(stored), text) << stored;
  }
  // Rows stored before: every marker is an apostrophe, a lone prefix stays.
  EXPECT_EQ(Utility::transferredMeaningFromSql("Ita-彩蛋-bs a-彩蛋 z"), "It's a-彩蛋 z");
}

TEST_F(KVDayDetailUtilityTest, SimplifiedChineseKeepsTextsAsTheyAre) {
  useLanguage("zh-Hans");
  ASSERT_TRUE(KVAPPLanguage::isSimplifiedChinese());
  // Under English these three texts would be rewritten; here both directions must return them
  // unchanged.
  for (const std::string text : {"早点'睡", "a-彩蛋-b", "a-彩蛋蛋-b"}) {
    EXPECT_EQ(Utility::transferredMeaningForSql(text), text);
    EXPECT_EQ(Utility::transferredMeaningFromSql(text), text);
  }
}

TEST_F(KVDayDetailUtilityTest, DictionaryNeedsTitleAndContent) {
  auto both = KVSuggestion::initWithDictionary({{"title", "t"}, {"content", "c"}});
  auto titleOnly = KVSuggestion::initWithDictionary({{"title", "t"}});
  ASSERT_TRUE(both.ok() && titleOnly.ok());
  EXPECT_EQ(Utility::transforSuggestionToDictionary(both.value()), (base::json{{"title", "t"}, {"content", "c"}}));
  EXPECT_FALSE(Utility::transforSuggestionToDictionary(titleOnly.value()));
}

}  // namespace
