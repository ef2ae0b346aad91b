/*
 * Checks the lookup of texts in JSON tables, stored per language under a process-wide root, with
 * the key itself as the answer when nothing fits. The fixture saves root and language, writes a
 * small tree of its own into the temporary directory and points the root there, then restores
 * both. Tables are cached until the root is set again, so files changed in between go unnoticed.
 * The final test leaves the fixture out and reads the tables under the root already in force.
 */
#include "base/Localization.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRoot_ = base::localizationRoot();
    savedLanguage_ = base::localizationLanguage();
    // The test name in the path keeps tests of this fixture apart when they run in separate
    // processes.
    root_ = fs::temp_directory_path() /
            ("tarlin-l10n-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left; a missing directory is not an error.
    fs::remove_all(root_);
    // The odd entries feed the fallback test: a number instead of a text, a key only English has,
    // a file cut short, and a table that is an array.
    write("en", "Table", R"({"hello": "Hello", "number": 5, "both": "en both"})");
    write("zh-Hans", "Table", R"({"hello": "你好"})");
    write("en", "Broken", R"({"hello": )");
    write("en", "List", R"(["hello"])");
    base::setLocalizationRoot(root_.string());
    base::setLocalizationLanguage("en");
  }
  void TearDown() override {
    base::setLocalizationRoot(savedRoot_);
    base::setLocalizationLanguage(savedLanguage_);
    fs::remove_all(root_);
  }
  // Replaces a table that already exists. The stream is a temporary, so the file is closed by the
  // end of the statement and the next lookup can read it whole.
  void write(const std::string& lang, const std::string& table, const std::string& text) {
    fs::create_directories(root_ / "strings" / lang);
    std::ofstream(root_ / "strings" / lang / (table + ".json")) << text;
  }

  fs::path root_;

 private:
  std::string savedRoot_;
  std::string savedLanguage_;
};

TEST_F(LocalizationTest, AnswersTheTextOfTheCurrentLanguage) {
  EXPECT_EQ(base::localized("hello", "Table"), "Hello");
  base::setLocalizationLanguage("zh-Hans");
  EXPECT_EQ(base::localized("hello", "Table"), "你好");
}

TEST_F(LocalizationTest, FallsBackToTheKey) {
  struct Case {
    const char* language;
    const char* key;
    const char* table;
  };
  // The path row would reach a real table holding "Hello" if the name were simply joined to the
  // directory, so getting the key back shows that it was refused. Likewise "both" must not come
  // back as "en both".
  const Case cases[] = {
      {"en", "missing", "Table"},      // no such key
      {"en", "number", "Table"},       // not a text
      {"en", "hello", "Nowhere"},      // no such table
      {"en", "hello", "Broken"},       // unreadable JSON
      {"en", "hello", "List"},         // not an object
      {"en", "hello", "../en/Table"},  // a path is never followed
      {"ko", "hello", "Table"},        // no such language
      {"zh-Hans", "both", "Table"},    // no fallback to another language
  };
  for (const auto& c : cases) {
    base::setLocalizationLanguage(c.language);
    EXPECT_EQ(base::localized(c.key, c.table), c.key) << c.language << "/" << c.table << "/" << c.key;
  }
}

TEST_F(LocalizationTest, ABundleHasTablesOfItsOwn) {
  // A bundle name leads to a directory with the suffix .bundle under the root, which has its own
  // strings tree.
  fs::create_directories(root_ / "Module.bundle" / "strings" / "en");
  std::ofstream(root_ / "Module.bundle" / "strings" / "en" / "Table.json") << R"({"hello": "Hello from the module"})";
  EXPECT_EQ(base::localized("hello", "Table", "Module"), "Hello from the module");
  EXPECT_EQ(base::localized("hello", "Table"), "Hello") << "the main table of the same name stays apart";
  // An unknown bundle gives the key, not the "Hello" of the main table.
  EXPECT_EQ(base::localized("hello", "Table", "Other"), "hello");
  EXPECT_EQ(base::localized("hello", "Table", "../Module"), "hello") << "a path is never followed";
}

TEST_F(LocalizationTest, ChangingTheRootRereadsTables) {
  EXPECT_EQ(base::localized("hello", "Table"), "Hello");
  write("en", "Table", R"({"hello": "Hi"})");
  EXPECT_EQ(base::localized("hello", "Table"), "Hello");  // cached
  // The path is the same as before; setting it again is enough to drop the cached tables.
  base::setLocalizationRoot(root_.string());
  EXPECT_EQ(base::localized("hello", "Table"), "Hi");
}

TEST_F(LocalizationTest, ConcurrentLookupsWhileTheLanguageChanges) {
  // Both languages have this key, so a lookup during a switch must give one of the two texts in
  // full; falling back to "hello" would be an error.
  std::thread switcher([] {
    for (int i = 0; i < 200; ++i) base::setLocalizationLanguage(i % 2 ? "zh-Hans" : "en");
  });
  for (int i = 0; i < 200; ++i) {
    std::string text = base::localized("hello", "Table");
    EXPECT_TRUE(text == "Hello" || text == "你好") << text;
  }
  // The thread must end before TearDown restores the language, or it could overwrite it. The loop
  // uses EXPECT, so a failure still gets here, and destroying an unjoined thread would end the
  // process.
  switcher.join();
}

TEST(LocalizationResources, ShippedTablesNameTheirLanguage) {
  const std::string saved = base::localizationLanguage();
  base::setLocalizationLanguage("en");
  // Each shipped table stores its own language code under this key, so the answer shows which
  // table was read.
  EXPECT_EQ(base::localized("app_language", "Localizable"), "en");
  base::setLocalizationLanguage("zh-Hans");
  EXPECT_EQ(base::localized("app_language", "Localizable"), "zh-Hans");
  EXPECT_EQ(base::localized("am", "Localizable"), "上午");
  // There is no fixture to restore the language; the checks above are EXPECTs so that this line is
  // reached even after a failure.
  base::setLocalizationLanguage(saved);
}

}  // namespace
