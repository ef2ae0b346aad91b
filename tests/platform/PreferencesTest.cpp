/*
 * Checks a key-value store that keeps each named set of values in its own JSON file, answers reads
 * from memory, converts them to the type asked for and falls back on registered defaults. The
 * tests work on process-wide objects under a temporary home folder; resetAll() drops what is in
 * memory, so that the next read has to come from the file. Faults are made with a replaced file
 * system, a folder where the file belongs, or damaged text. They show that a failed write keeps
 * the values in memory and is made up for later, and that the bytes of a damaged file are kept.
 */
#include "platform/Preferences.h"

#include <climits>
#include <filesystem>
#include <functional>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "support/FaultyFileSystem.h"
#include "support/TestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using base::json;

// The store's paths are spelled out here, so that a test can inspect or damage a file without
// going through Preferences.
class PreferencesTest : public tarlin::test::TempHome {
 protected:
  std::string standardFile() const { return home() + "/Library/Preferences/standard.json"; }
  // A slash in the name makes a subfolder: 1001/KVScaleInfo lies at suites/1001/KVScaleInfo.json.
  std::string suiteFile(const std::string& name) const {
    return home() + "/Library/Preferences/suites/" + name + ".json";
  }
};

TEST_F(PreferencesTest, AMissingValueAndAnEmptyOneStayDifferent) {
  Preferences& prefs = Preferences::standard();
  // Each of these is empty, zero or false, yet it must come back as itself; an empty optional is
  // kept for a key that has no value.
  for (const json& empty : {json(""), json::array(), json::object(), json(0), json(false)}) {
    SCOPED_TRACE(empty.dump());
    prefs.setObjectForKey(empty, "key");
    ASSERT_TRUE(prefs.objectForKey("key").has_value());
    EXPECT_EQ(*prefs.objectForKey("key"), empty);
  }
  prefs.removeObjectForKey("key");
  EXPECT_FALSE(prefs.objectForKey("key").has_value());
  EXPECT_FALSE(prefs.objectForKey("never set").has_value());

  prefs.setObjectForKey("", "text");
  EXPECT_EQ(prefs.stringForKey("text"), std::optional<std::string>(""));
  EXPECT_EQ(prefs.stringForKey("absent"), std::nullopt);
}

TEST_F(PreferencesTest, SettingNullRemovesTheKey) {
  Preferences& prefs = Preferences::standard();
  prefs.setObjectForKey(5, "n");
  // null acts as a removal, which is also how setObjectsForKeys takes keys away within a batch.
  prefs.setObjectForKey(nullptr, "n");
  EXPECT_FALSE(prefs.objectForKey("n").has_value());
}

TEST_F(PreferencesTest, RegisteredDefaultsAnswerUnsetKeysAndAreNeverStored) {
  Preferences& prefs = Preferences::standard();
  prefs.setObjectForKey("stored", "both");
  prefs.registerDefaults(json{{"UserAgent", "agent/1"}, {"both", "registered"}, {"n", 3}});
  // Registrations merge key by key: this one names n alone, so UserAgent from the first still
  // answers below.
  prefs.registerDefaults(json{{"n", 4}});
  EXPECT_EQ(prefs.stringForKey("UserAgent"), std::optional<std::string>("agent/1"));
  EXPECT_EQ(prefs.integerForKey("n"), 4) << "a later registration replaces an earlier one";
  EXPECT_EQ(prefs.stringForKey("both"), std::optional<std::string>("stored")) << "a stored value wins";
  // The whole view lays stored values over registered ones, so "both" appears once, with its
  // stored value.
  EXPECT_EQ(prefs.dictionaryRepresentation(), (json{{"UserAgent", "agent/1"}, {"both", "stored"}, {"n", 4}}));

  // Removing the stored value uncovers the registered one; the key does not become absent.
  prefs.removeObjectForKey("both");
  EXPECT_EQ(prefs.stringForKey("both"), std::optional<std::string>("registered"));
  EXPECT_TRUE(prefs.synchronize());
  EXPECT_EQ(json::parse(Files::readFile(standardFile()).value())["values"], json::object())
      << "registered values never reach the file";

  auto console = Console::capture();
  // An array is no set of defaults: it is refused with one console line, and the earlier defaults
  // stay in force.
  prefs.registerDefaults(json::array({"UserAgent", "other"}));
  EXPECT_EQ(console.lines().size(), 1u);
  EXPECT_EQ(prefs.stringForKey("UserAgent"), std::optional<std::string>("agent/1"));

  Preferences::resetAll();  // the next start of the process
  // The reference taken before the reset still serves here, but without its registered defaults.
  EXPECT_FALSE(prefs.objectForKey("UserAgent").has_value());
}

TEST_F(PreferencesTest, ValuesSurviveSynchronizeAndReload) {
  Preferences& prefs = Preferences::standard();
  json profile = {{"height", 170}, {"units", {"cm", "kg"}}, {"nickname", "Ann"}};
  prefs.setObjectForKey(profile, "profile");
  prefs.setObjectForKey("1001", "TARLIN_USERINFO_SAVE_STR");
  ASSERT_TRUE(prefs.synchronize());

  // Without the reset the reads below would be answered from memory and say nothing about the
  // file.
  Preferences::resetAll();

  EXPECT_EQ(prefs.objectForKey("profile"), std::optional<json>(profile));
  EXPECT_EQ(prefs.stringForKey("TARLIN_USERINFO_SAVE_STR"), std::optional<std::string>("1001"));
  // The file carries a version beside its values. A file with another version counts as damaged,
  // as a later test shows with 9.
  EXPECT_EQ(json::parse(Files::readFile(standardFile()).value())["version"], 1);
}

TEST_F(PreferencesTest, TypedReadsConvertAsThePlatformDoes) {
  Preferences& prefs = Preferences::standard();
  struct Case {
    json value;
    long long integer;
    double number;
    bool flag;
  };
  // Text is read by its leading number: "3.5kg" gives 3, 3.5 and true. "YES" has no number, so it
  // reads as 0, yet it is true as a flag. Numbers beyond the integer range stop at its ends, so
  // 1e300 gives LLONG_MAX, and a list reads as 0 and false.
  for (const Case& c :
       {Case{json(42), 42, 42, true}, Case{json(2.75), 2, 2.75, true}, Case{json(true), 1, 1, true},
        Case{json("17"), 17, 17, true}, Case{json("3.5kg"), 3, 3.5, true}, Case{json("YES"), 0, 0, true},
        Case{json("NO"), 0, 0, false}, Case{json("text"), 0, 0, false}, Case{json(1e300), LLONG_MAX, 1e300, true},
        Case{json(-1e300), LLONG_MIN, -1e300, true}, Case{json::array({1}), 0, 0, false}}) {
    SCOPED_TRACE(c.value.dump());
    prefs.setObjectForKey(c.value, "k");
    EXPECT_EQ(prefs.integerForKey("k"), c.integer);
    EXPECT_DOUBLE_EQ(prefs.doubleForKey("k"), c.number);
    EXPECT_EQ(prefs.boolForKey("k"), c.flag);
  }
  EXPECT_EQ(prefs.integerForKey("absent"), 0);
  EXPECT_FALSE(prefs.boolForKey("absent"));
}

TEST_F(PreferencesTest, RawBytesAreRefusedWithAConsoleLine) {
  auto console = Console::capture();
  Preferences& prefs = Preferences::standard();
  // JSON text has no form for raw bytes, so a value is refused whether it is the bytes themselves
  // or an object holding them, with one console line each.
  prefs.setObjectForKey(json::binary({1, 2, 3}), "blob");
  prefs.setObjectForKey(json{{"inner", json::binary({4})}}, "nested");

  EXPECT_FALSE(prefs.objectForKey("blob").has_value());
  EXPECT_FALSE(prefs.objectForKey("nested").has_value());
  EXPECT_EQ(console.lines().size(), 2u);
}

TEST_F(PreferencesTest, SuiteNamesStayInsideTheRoot) {
  struct Case {
    const char* name;
    bool valid;
  };
  // Dots are fine inside a part, as in "a..b". Refused are an empty name, a part that is exactly
  // "." or "..", and an empty part, which "/etc/passwd" has before its first slash, "a/" after its
  // last and "a//b" in the middle.
  for (const Case& c : {Case{"1001/KVScaleInfo", true}, Case{"group.settings", true}, Case{"a..b", true},
                        Case{"", false}, Case{"/etc/passwd", false}, Case{"..", false}, Case{"../escape", false},
                        Case{"a/../../b", false}, Case{"a//b", false}, Case{"a/", false}, Case{"./a", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Preferences::suite(c.name).ok(), c.valid);
  }
}

TEST_F(PreferencesTest, SuitesAreSeparateFilesAndOneObjectPerName) {
  Preferences* scale = Preferences::suite("1001/KVScaleInfo").value();
  Preferences* watch = Preferences::suite("1001/KVWatchInfo").value();
  // Callers hold plain pointers, so one name has to give one object; two would each write their
  // own values over the same file.
  EXPECT_EQ(Preferences::suite("1001/KVScaleInfo").value(), scale);
  EXPECT_EQ(scale->name(), "1001/KVScaleInfo");

  scale->setObjectForKey("AA:BB", "mac");
  watch->setObjectForKey("1", "hasBindedWatch");

  EXPECT_FALSE(watch->objectForKey("mac").has_value());
  EXPECT_FALSE(Preferences::standard().objectForKey("mac").has_value());
  // No synchronize() came before this: setting a value writes the file at once.
  EXPECT_TRUE(fs::exists(suiteFile("1001/KVScaleInfo")));
  EXPECT_TRUE(fs::exists(suiteFile("1001/KVWatchInfo")));
}

TEST_F(PreferencesTest, ACorruptFileIsMovedAsideReportedAndTheSuiteStartsEmpty) {
  // A value nested 100,000 deep would overflow the stack once read and written back.
  const std::string deep =
      "{\"version\":1,\"values\":{\"tok\":" + std::string(100000, '[') + std::string(100000, ']') + "}}";
  // Four kinds of damage: text cut short, a top level that is no object, a version other than 1,
  // and nesting that is too deep.
  for (const std::string& damage : {std::string("{\"version\":1,\"values\":{\"tok"), std::string("[1,2]"),
                                    std::string("{\"version\":9,\"values\":{}}"), deep}) {
    SCOPED_TRACE(damage.substr(0, 40));
    // The reset comes before the damaged file is written, so that the next use of standard() has
    // to load it.
    Preferences::resetAll();
    // Clears the copy set aside in the round before as well, so that each round expects the name
    // corrupt-1 again.
    fs::remove_all(home() + "/Library/Preferences");
    ASSERT_TRUE(Files::writeFileAtomically(standardFile(), damage).ok());
    auto console = Console::capture();

    // The first read loads the file; by the time it returns, the damage has been moved aside and
    // reported.
    EXPECT_FALSE(Preferences::standard().objectForKey("tok").has_value());

    EXPECT_EQ(Files::readFile(standardFile() + ".corrupt-1").value(), damage);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_NE(console.lines()[0].find(standardFile() + ".corrupt-1"), std::string::npos);
    // With the damaged file out of the way the path is free, and the new file holds just this one
    // value.
    Preferences::standard().setObjectForKey(1, "fresh");
    EXPECT_TRUE(Preferences::standard().synchronize());
    EXPECT_EQ(json::parse(Files::readFile(standardFile()).value())["values"], (json{{"fresh", 1}}));
  }
}

TEST_F(PreferencesTest, AnUnreadableFileThatCannotBeMovedAsideIsNeverWrittenOver) {
  fs::create_directories(standardFile() + "/kept");  // reads fail, and a folder cannot be linked aside
  auto console = Console::capture();
  Preferences& prefs = Preferences::standard();

  prefs.setObjectForKey(1, "key");

  // The value answers from memory, although neither the set nor synchronize() below may write it.
  EXPECT_EQ(prefs.integerForKey("key"), 1);
  EXPECT_FALSE(prefs.synchronize());
  EXPECT_TRUE(fs::is_directory(standardFile() + "/kept"));
  ASSERT_FALSE(console.lines().empty());
  EXPECT_NE(console.lines()[0].find("cannot be moved aside"), std::string::npos);
}

// A damaged file on a file system without hard links cannot be moved aside.
// Writing over it would lose it: the guard keeps every write away while the
// values still serve the process.
TEST_F(PreferencesTest, ADamagedFileThatCannotBeMovedAsideIsKeptAsItWas) {
  // Linking alone fails; the other calls go through to the real file system, so the damaged file
  // is read as usual.
  struct NoLinks : ForwardingFileSystem {
    using ForwardingFileSystem::ForwardingFileSystem;
    base::Status linkFile(const std::string&, const std::string&) override {
      // EPERM is what link() gives on a file system that cannot make hard links.
      return base::Error{"test.files", EPERM, "this file system has no hard links"};
    }
  };
  const std::string damaged = "{\"version\":1,\"values\":{\"kept\":";
  ASSERT_TRUE(Files::writeFileAtomically(standardFile(), damaged).ok());
  // Installed after the damaged file is in place and before the first use of standard() in this
  // test, which loads it.
  Files::install(std::make_shared<NoLinks>(std::make_shared<LocalFileSystem>()));
  auto console = Console::capture();
  Preferences& prefs = Preferences::standard();

  prefs.setObjectForKey(1, "key");

  EXPECT_EQ(prefs.integerForKey("key"), 1);
  EXPECT_FALSE(prefs.synchronize());
  EXPECT_EQ(Files::readFile(standardFile()).value(), damaged) << "never written over";
  EXPECT_FALSE(fs::exists(standardFile() + ".corrupt-1"));
  ASSERT_FALSE(console.lines().empty());
  EXPECT_NE(console.lines()[0].find("cannot be moved aside"), std::string::npos);
}

TEST_F(PreferencesTest, AFailedWriteIsReportedAndSynchronizeRetriesIt) {
  Preferences& prefs = Preferences::standard();
  prefs.setObjectForKey(1, "before");
  // The file has to go first: a folder cannot be made while a file holds its name.
  fs::remove(standardFile());
  fs::create_directories(standardFile());  // a folder where the file goes
  auto console = Console::capture();

  prefs.setObjectForKey(2, "after");
  EXPECT_EQ(prefs.integerForKey("after"), 2);
  EXPECT_FALSE(prefs.synchronize());
  EXPECT_FALSE(console.lines().empty());

  // With the folder gone, synchronize() writes all the values again, "before" too, whose file was
  // deleted above.
  fs::remove(standardFile());
  EXPECT_TRUE(prefs.synchronize());
  EXPECT_EQ(json::parse(Files::readFile(standardFile()).value())["values"], (json{{"before", 1}, {"after", 2}}));
}

TEST_F(PreferencesTest, ConcurrentWritersLoseNothing) {
  std::vector<std::shared_ptr<DispatchQueue>> writers;
  for (int w = 0; w < 4; ++w) writers.push_back(DispatchQueue::create("writer"));
  for (int w = 0; w < 4; ++w) {
    // Each queue writes 25 keys of its own, from "0.0" to "3.24". That makes 4 x 25 = 100, and a
    // smaller count would mean that one writer's save had overrun another's.
    writers[w]->async([w] {
      for (int i = 0; i < 25; ++i)
        Preferences::standard().setObjectForKey(i, std::to_string(w) + "." + std::to_string(i));
    });
  }
  // An empty block run with sync() waits for the writes queued before it, so that all of them are
  // done when the memory is reset.
  for (auto& writer : writers) writer->sync([] {});
  Preferences::resetAll();

  // After the reset this count comes from the file, not from what the writers left in memory.
  EXPECT_EQ(Preferences::standard().dictionaryRepresentation().size(), 100u);
}

TEST_F(PreferencesTest, AFullDiskIsReportedToTheCallerAndTheFileKeepsTheLastValues) {
  Preferences& prefs = *Preferences::suite("1001/ScaleInfoConfigStore").value();
  // Written while there is still room, so that the file has a last good state to keep.
  ASSERT_TRUE(prefs.setObjectForKey("kept", "first"));
  auto faulty = tarlin::test::FaultyFileSystem::install();
  // Ten bytes cannot hold even an empty document with its version, so the removal below fails just
  // as the larger write does.
  faulty->setFreeSpace(10);
  auto console = Console::capture();

  EXPECT_FALSE(prefs.setObjectForKey("lost for now", "second"));
  EXPECT_FALSE(prefs.removeObjectForKey("first"));
  EXPECT_FALSE(prefs.synchronize());

  // The file shows the state before both failed changes, with "first" and without "second"; memory
  // has it the other way round.
  EXPECT_EQ(json::parse(Files::readFile(suiteFile("1001/ScaleInfoConfigStore")).value())["values"],
            (json{{"first", "kept"}}));
  ASSERT_FALSE(console.lines().empty());
  EXPECT_NE(console.lines()[0].find("No space left"), std::string::npos) << console.lines()[0];
  // In memory nothing is lost; once there is room the file catches up.
  EXPECT_EQ(prefs.dictionaryRepresentation(), (json{{"second", "lost for now"}}));
  // 1 << 20 is 1,048,576 bytes, plenty for this file. synchronize() then writes the pending values
  // without any new change.
  faulty->setFreeSpace(1 << 20);
  EXPECT_TRUE(prefs.synchronize());
  Preferences::resetAll();
  EXPECT_EQ(Preferences::suite("1001/ScaleInfoConfigStore").value()->dictionaryRepresentation(),
            (json{{"second", "lost for now"}}));
}

TEST_F(PreferencesTest, AFailedNthWriteIsReportedForThatChangeOnly) {
  Preferences& prefs = Preferences::standard();
  auto faulty = tarlin::test::FaultyFileSystem::install();
  // Writes are counted from this call: "a" is the first, "b" the second and the one that fails,
  // and "c" goes through again.
  faulty->failWrite(2);

  EXPECT_TRUE(prefs.setObjectForKey(1, "a"));
  EXPECT_FALSE(prefs.setObjectForKey(2, "b"));
  EXPECT_EQ(json::parse(Files::readFile(standardFile()).value())["values"], (json{{"a", 1}}));
  // The next change writes everything, the value of the failed one too.
  EXPECT_TRUE(prefs.setObjectForKey(3, "c"));
  EXPECT_EQ(json::parse(Files::readFile(standardFile()).value())["values"], (json{{"a", 1}, {"b", 2}, {"c", 3}}));
}

TEST_F(PreferencesTest, ManyKeysChangeInOneWrite) {
  Preferences& prefs = *Preferences::suite("batch").value();
  ASSERT_TRUE(prefs.setObjectForKey("old", "gone"));
  auto faulty = tarlin::test::FaultyFileSystem::install();
  const int before = faulty->writes();
  // null marks "gone" for removal in the same batch, so the file ends up with the 500 new keys and
  // nothing else.
  json values = {{"gone", nullptr}};
  for (int i = 0; i < 500; ++i) values[std::to_string(i)] = true;
  EXPECT_TRUE(prefs.setObjectsForKeys(values));
  EXPECT_EQ(faulty->writes() - before, 1);
  const json stored = json::parse(Files::readFile(suiteFile("batch")).value())["values"];
  EXPECT_EQ(stored.size(), 500u);
  EXPECT_FALSE(stored.contains("gone"));

  EXPECT_FALSE(prefs.setObjectsForKeys(json::array({1})));
  // One value that cannot be stored refuses the whole batch: "fine" is not set, even in memory,
  // though it could be stored alone.
  EXPECT_FALSE(prefs.setObjectsForKeys({{"raw", json::binary({1, 2})}, {"fine", 1}}));
  EXPECT_FALSE(prefs.objectForKey("fine")) << "refused whole";
  // A failed write stays in memory for the next change, as with one key.
  faulty->failWrite(1);
  EXPECT_FALSE(prefs.setObjectsForKeys({{"a", 1}, {"b", 2}}));
  EXPECT_EQ(prefs.integerForKey("b"), 2);
  EXPECT_TRUE(prefs.synchronize());
}

TEST_F(PreferencesTest, OnlyAChangeWritesTheFile) {
  Preferences& prefs = Preferences::standard();
  // Written before the counting starts, so that the cases begin with a file that matches memory.
  ASSERT_TRUE(prefs.setObjectsForKeys({{"n", 1}, {"list", json::array({1, "a"})}, {"flag", true}}));
  auto faulty = tarlin::test::FaultyFileSystem::install();
  struct Case {
    const char* what;
    std::function<bool()> set;
    int writes;
  };
  // The cases run in order on one store and build on each other. The fifth turns n into 1.0, so in
  // the sixth n is no change any more and the one write is due to flag, which the last case then
  // removes.
  const std::vector<Case> cases = {
      {"the same number", [&] { return prefs.setObjectForKey(1, "n"); }, 0},
      {"the same list",
       [&] {
         return prefs.setObjectForKey(json::array({1, "a"}), "list");
       },
       0},
      {"the same keys at once",
       [&] {
         return prefs.setObjectsForKeys({{"n", 1}, {"flag", true}});
       },
       0},
      {"removing a key never set",
       [&] {
         return prefs.setObjectsForKeys({{"none", nullptr}});
       },
       0},
      {"1.0 in place of 1", [&] { return prefs.setObjectForKey(1.0, "n"); }, 1},
      {"one key of several changed",
       [&] {
         return prefs.setObjectsForKeys({{"n", 1.0}, {"flag", false}});
       },
       1},
      {"removing a key",
       [&] {
         return prefs.setObjectsForKeys({{"flag", nullptr}});
       },
       1},
  };
  for (const Case& c : cases) {
    const int before = faulty->writes();
    EXPECT_TRUE(c.set()) << c.what;
    EXPECT_EQ(faulty->writes() - before, c.writes) << c.what;
  }
  // The JSON library compares 1 and 1.0 as equal, so a check of the value would pass either way;
  // the type shows that the float reached the file.
  EXPECT_TRUE(json::parse(Files::readFile(standardFile()).value())["values"]["n"].is_number_float());

  // After a failed write the file lags: setting a value held in memory writes it.
  faulty->failWrite(1);
  EXPECT_FALSE(prefs.setObjectForKey("x", "s"));
  const int before = faulty->writes();
  EXPECT_TRUE(prefs.setObjectForKey("x", "s"));
  EXPECT_EQ(faulty->writes() - before, 1);
  EXPECT_EQ(json::parse(Files::readFile(standardFile()).value())["values"]["s"], "x");
}

// Fails every change of one key, as a test of a store above might.
class RefusingPreferences : public ForwardingPreferences {
 public:
  using ForwardingPreferences::ForwardingPreferences;
  bool setObjectForKey(const json& value, const std::string& key) override {
    // Refused before it is passed on, so neither the memory nor the file of the wrapped store sees
    // the value.
    if (key == "refused") return false;
    return ForwardingPreferences::setObjectForKey(value, key);
  }
};

TEST_F(PreferencesTest, AnInstalledWrapperServesEverySuiteUntilReset) {
  // Stored before the wrapper is installed, to show below that a wrapped store still answers with
  // its earlier values.
  Preferences::standard().setObjectForKey("before", "plain");
  std::vector<std::string> wrapped;
  // The function holds wrapped by reference, so it must not outlast this test; resetAll() below
  // takes it out again.
  Preferences::installWrapper([&wrapped](Preferences& suite) {
    wrapped.push_back(suite.name());
    return std::make_shared<RefusingPreferences>(suite);
  });

  Preferences& standard = Preferences::standard();
  Preferences& named = *Preferences::suite("named").value();
  EXPECT_EQ(&standard, &Preferences::standard());
  EXPECT_FALSE(standard.setObjectForKey(1, "refused"));
  EXPECT_FALSE(named.setObjectForKey(1, "refused"));
  EXPECT_TRUE(named.setObjectForKey(1, "taken"));
  EXPECT_EQ(standard.stringForKey("plain"), "before");
  // One wrapper for each store, not for each call: standard(), whose name is empty, is asked for
  // several times and wrapped once.
  EXPECT_EQ(wrapped, (std::vector<std::string>{"", "named"}));

  Preferences::resetAll();
  EXPECT_TRUE(Preferences::standard().setObjectForKey(1, "refused"));
  // The value set through the wrapper had reached the file, so it is still there after the reset.
  EXPECT_EQ(Preferences::suite("named").value()->integerForKey("taken"), 1);
}

}  // namespace
}  // namespace platform
