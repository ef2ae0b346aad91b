/*
 * Exercises the layer that stores plain objects in SQLite tables, through two models defined here:
 * Gadget, keyed by a text column, and Note, keyed by the row id. A model names its table, its
 * database and its columns, and ModelStore saves, searches and deletes from that description; the
 * same columns also drive the mapping from and to JSON. Both models reach the database through one
 * static pointer, which the fixture opens before each test body and releases afterwards. Tests
 * that touch the file directly release that pointer first and open the database again when they
 * are done.
 */
#include "foundation/ModelDatabase.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "FoundationHome.h"
#include "foundation/ModelColumns.h"

namespace {

// A model with every kind of column, keyed by its own "code" column.
class Gadget : public foundation::DbObject {
 public:
  static std::string getTableName() { return "Gadget"; }
  static std::string getPrimaryKey() { return "code"; }
  // The pointer is read on each call, so a test can close the database and put another in its
  // place without touching the models.
  static std::shared_ptr<foundation::ModelDatabase> getUsingDatabase() { return database; }
  static const std::vector<foundation::ModelColumn>& columns() {
    // Built on the first call and kept for the whole run. Each entry ties a column name to the
    // member that holds its value.
    static const std::vector<foundation::ModelColumn> kColumns = {
        foundation::column("code", &Gadget::code),   foundation::column("count", &Gadget::count),
        foundation::column("big", &Gadget::big),     foundation::column("ratio", &Gadget::ratio),
        foundation::column("on", &Gadget::on),       foundation::column("values", &Gadget::values),
        foundation::column("names", &Gadget::names), foundation::column("raw", &Gadget::raw),
    };
    return kColumns;
  }
  // The virtual form reaches the columns from an object known only as a DbObject; the static form
  // serves callers that have no object yet.
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }

  // An empty optional means the value is unset, which is kept apart from zero, false or an empty
  // list all the way through the database.
  std::optional<std::string> code;
  std::optional<int64_t> count;
  std::optional<uint64_t> big;
  std::optional<double> ratio;
  std::optional<bool> on;
  std::optional<std::vector<double>> values;
  std::optional<std::vector<std::string>> names;
  std::optional<base::Bytes> raw;

  static std::shared_ptr<foundation::ModelDatabase> database;
};
std::shared_ptr<foundation::ModelDatabase> Gadget::database;

// A model keyed by the row id.
class Note : public foundation::DbObject {
 public:
  static std::string getTableName() { return "Note"; }
  static std::shared_ptr<foundation::ModelDatabase> getUsingDatabase() { return Gadget::database; }
  static const std::vector<foundation::ModelColumn>& columns() {
    // The row id is not listed as a column, yet conditions and orderings may name it.
    static const std::vector<foundation::ModelColumn> kColumns = {foundation::column("text", &Note::text)};
    return kColumns;
  }
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }
  std::optional<std::string> text;
};

using Gadgets = foundation::ModelStore<Gadget>;
using Notes = foundation::ModelStore<Note>;

class ModelDatabaseTest : public tarlin::test::FoundationHome {
 protected:
  void SetUp() override {
    FoundationHome::SetUp();
    // Nothing here creates the two folders in between, so opening the database has to.
    path_ = documents() + "/nested/folder/test.s3db";
    Gadget::database = foundation::ModelDatabase::open(path_).value();
  }
  void TearDown() override {
    // The pointer is static and would otherwise outlive the test, keeping its file open.
    Gadget::database.reset();
    FoundationHome::TearDown();
  }
  static Note note(const std::string& text) {
    Note n;
    n.text = text;
    return n;
  }
  std::string path_;
};

TEST_F(ModelDatabaseTest, EveryPropertyKindRoundTripsUnchanged) {
  Gadget g;
  g.code = "g1";
  g.count = -7;
  // SQLite integers are signed 64-bit, so the largest unsigned value does not fit as such and must
  // still come back unchanged.
  g.big = std::numeric_limits<uint64_t>::max();
  g.ratio = 0.1;
  g.on = true;
  // The lists probe the text form they may pass through: 1e300 needs its full exponent, and the
  // quotation marks in the next line need escaping. The zero byte in the raw value must not end it
  // early.
  g.values = std::vector<double>{1.5, -2, 1e300};
  g.names = std::vector<std::string>{"a", "\"quoted\""};
  g.raw = base::Bytes{0, 255, 10};
  ASSERT_TRUE(Gadgets::saveToDB(g).ok());

  // A condition is a text with one ? for each value, followed by the values in the same order.
  auto found = Gadgets::searchSingleWithWhere({"code = ?", {std::string("g1")}});
  ASSERT_TRUE(found.ok()) << found.error().toString();
  ASSERT_TRUE(found.value().has_value());
  const Gadget& back = *found.value();
  EXPECT_EQ(back.count, g.count);
  EXPECT_EQ(back.big, g.big);
  EXPECT_EQ(back.ratio, g.ratio);
  EXPECT_EQ(back.on, g.on);
  EXPECT_EQ(back.values, g.values);
  EXPECT_EQ(back.names, g.names);
  EXPECT_EQ(back.raw, g.raw);

  Gadget empty;
  empty.code = "g2";
  ASSERT_TRUE(Gadgets::saveToDB(empty).ok());
  auto unset = Gadgets::searchSingleWithWhere({"code = ?", {std::string("g2")}}).value();
  EXPECT_FALSE(unset->count.has_value());
  EXPECT_FALSE(unset->values.has_value());
}

TEST_F(ModelDatabaseTest, ValuesAreBoundNeverInterpreted) {
  Gadget g;
  // Pasted into the statement, this text would make the condition true for every row. Bound as a
  // value it equals one code, so of the two stored rows just this one is found.
  g.code = "x' OR '1'='1";
  ASSERT_TRUE(Gadgets::saveToDB(g).ok());
  Gadget other;
  other.code = "other";
  ASSERT_TRUE(Gadgets::saveToDB(other).ok());

  auto matched = Gadgets::searchWithWhere({"code = ?", {std::string("x' OR '1'='1")}});
  ASSERT_EQ(matched.value().size(), 1u);
  EXPECT_EQ(matched.value()[0].code, g.code);
  EXPECT_EQ(Gadgets::searchWithWhere({"code = ?", {std::string("' OR 1=1 --")}}).value().size(), 0u);
}

TEST_F(ModelDatabaseTest, MalformedConditionsAndOrderingsAreRefused) {
  Gadget g;
  g.code = "g";
  ASSERT_TRUE(Gadgets::saveToDB(g).ok());
  struct Case {
    const char* name;
    foundation::SqlWhere where;
    std::vector<foundation::SqlOrder> order;
  };
  // Placeholders and values must agree in number, in both directions. A condition may not carry a
  // second statement, and an ordering has to name a column, because column names cannot be bound
  // as values. Each refusal has to carry the layer's own error domain.
  const std::vector<Case> cases = {
      {"a value without its placeholder", {"code = 'g'", {std::string("g")}}, {}},
      {"a placeholder without its value", {"code = ?", {}}, {}},
      {"a second statement", {"code = ?; DROP TABLE Gadget", {std::string("g")}}, {}},
      {"ordering by no column", {}, {{"code; DROP TABLE Gadget"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = Gadgets::searchWithWhere(c.where, c.order);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().domain, foundation::ModelDatabase::kErrorDomain);
  }
  EXPECT_EQ(Gadgets::rowCountWithWhere().value(), 1) << "nothing was dropped";
}

TEST_F(ModelDatabaseTest, ANamedPrimaryKeyReplacesTheRowAndMustBeSet) {
  Gadget g;
  g.code = "same";
  g.count = 1;
  ASSERT_TRUE(Gadgets::saveToDB(g).ok());
  // The code is unchanged, so this save replaces the first row: the count of rows stays 1 and the
  // stored number becomes 2.
  g.count = 2;
  ASSERT_TRUE(Gadgets::saveToDB(g).ok());
  EXPECT_EQ(Gadgets::rowCountWithWhere().value(), 1);
  EXPECT_EQ(Gadgets::searchSingleWithWhere().value()->count, 2);

  // SQLite by itself accepts NULL in a text primary key, so the store has to refuse the object and
  // name the column in its message.
  Gadget keyless;
  base::Status refused = Gadgets::saveToDB(keyless);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("primary key code of Gadget is unset"), std::string::npos);

  ASSERT_TRUE(Gadgets::deleteToDB(g).ok());
  EXPECT_EQ(Gadgets::rowCountWithWhere().value(), 0);
}

TEST_F(ModelDatabaseTest, RowIdModelsInsertUpdateOrderAndDelete) {
  Note a = note("a");
  Note b = note("b");
  ASSERT_TRUE(Notes::saveToDB(a).ok());
  ASSERT_TRUE(Notes::saveToDB(b).ok());
  // Saving writes the new row id back into the object. That is why the notes are not const, and
  // why saving a again updates its row instead of adding one.
  EXPECT_GT(b.rowid(), a.rowid());
  a.text = "a2";
  ASSERT_TRUE(Notes::saveToDB(a).ok());
  EXPECT_EQ(Notes::rowCountWithWhere().value(), 2) << "a saved object updates its row";

  // The true marks the column as descending, so the later note comes first.
  auto descending = Notes::searchWithWhere({}, {{"rowid", true}}).value();
  ASSERT_EQ(descending.size(), 2u);
  EXPECT_EQ(descending[0].text, "b");
  EXPECT_EQ(descending[1].text, "a2");
  // One row is skipped and one is returned: in ascending order "a2" comes before "b", which leaves
  // "b".
  auto paged = Notes::searchWithWhere({}, {{"text"}}, 1, 1).value();
  ASSERT_EQ(paged.size(), 1u);
  EXPECT_EQ(paged[0].text, "b");

  ASSERT_TRUE(Notes::deleteWithWhere({"text = ?", {std::string("a2")}}).ok());
  EXPECT_EQ(Notes::rowCountWithWhere().value(), 1);
  // Saving the deleted object stores it again under its own row id.
  ASSERT_TRUE(Notes::saveToDB(a).ok());
  EXPECT_EQ(Notes::searchSingleWithWhere({"rowid = ?", {a.rowid()}}).value()->text, "a2");
}

TEST_F(ModelDatabaseTest, AnOlderTableGainsTheNewColumns) {
  // The models' connection is closed first, so that the old table can be made through a connection
  // of its own.
  Gadget::database.reset();
  {
    SQLite::Database raw(path_, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // This table has just two of the eight columns. Using it through the model must add the other
    // six and keep the row, whose new columns then read as unset.
    raw.exec("CREATE TABLE Gadget (code TEXT PRIMARY KEY, count INTEGER)");
    raw.exec("INSERT INTO Gadget (code, count) VALUES ('old', 5)");
  }
  Gadget::database = foundation::ModelDatabase::open(path_).value();
  auto old = Gadgets::searchSingleWithWhere({"code = ?", {std::string("old")}}).value();
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->count, 5);
  EXPECT_FALSE(old->names.has_value());
  // Writing to an added column shows that it can be stored to as well as read.
  old->names = std::vector<std::string>{"new"};
  ASSERT_TRUE(Gadgets::saveToDB(*old).ok());
  EXPECT_EQ(Gadgets::searchSingleWithWhere().value()->names, old->names);
}

// A damaged file ("file is not a database", "malformed") would fail every
// statement for ever: it is kept aside, named as damaged files are, and a fresh
// file takes its place.
TEST_F(ModelDatabaseTest, ADamagedFileIsKeptAsideAndAFreshOneTakesItsPlace) {
  // 200 notes of more than 100 characters each come to over 20000 bytes, enough to fill several
  // pages of 4096 bytes. The damage below needs pages beyond the first.
  for (int i = 0; i < 200; ++i) {
    Note n = note(std::string(100, 'n') + std::to_string(i));
    ASSERT_TRUE(Notes::saveToDB(n).ok());
  }
  // The database is closed before the file is read or overwritten from outside.
  Gadget::database.reset();
  std::string healthy = readFile(path_);
  ASSERT_GT(healthy.size(), 3 * 4096u);
  std::string malformed = healthy;
  std::fill(malformed.begin() + 4096, malformed.end(), '\xA5');  // every page after the schema
  struct Case {
    const char* name;
    std::string damaged;
  };
  // The first text has no SQLite header at all. The second keeps its first page, so the header
  // still looks right and the damage shows only when later pages are read.
  const Case cases[] = {{"not a database", std::string(600, 'x')}, {"malformed", malformed}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path_, c.damaged);
    base::Result<std::shared_ptr<foundation::ModelDatabase>> opened = foundation::ModelDatabase::open(path_);
    ASSERT_TRUE(opened.ok()) << opened.error().toString();
    Gadget::database = opened.value();
    // Damaged files are numbered from 1 and do not replace each other, so the second round finds
    // its copy under ".corrupt-2".
    EXPECT_EQ(readFile(path_ + ".corrupt-" + std::to_string(++n)), c.damaged) << "kept as it was";
    EXPECT_TRUE(Notes::searchWithWhere().value().empty()) << "a fresh file";
    Note after = note("after");
    // The fresh file must be fully usable: the table is created again and takes a row.
    ASSERT_TRUE(Notes::saveToDB(after).ok());
    EXPECT_EQ(Notes::searchWithWhere().value().size(), 1u);
    // Released so that the next round can overwrite the file while no connection has it open.
    Gadget::database.reset();
  }
  // A healthy file is left alone.
  writeFile(path_, healthy);
  ASSERT_TRUE(foundation::ModelDatabase::open(path_).ok());
  // The two rounds used the numbers 1 and 2, so a file numbered 3 would mean the healthy one had
  // been moved.
  EXPECT_FALSE(std::filesystem::exists(path_ + ".corrupt-3"));
}

TEST_F(ModelDatabaseTest, DeleteAllRowsEmptiesATableKnownByNameOnly) {
  Note n = note("x");
  ASSERT_TRUE(Notes::saveToDB(n).ok());
  EXPECT_TRUE(Gadget::database->deleteAllRows("Note").ok());
  EXPECT_EQ(Notes::rowCountWithWhere().value(), 0);
  // A table that does not exist has no rows to delete and counts as success, while a text that is
  // not a plain table name is refused.
  EXPECT_TRUE(Gadget::database->deleteAllRows("NeverCreated").ok());
  EXPECT_FALSE(Gadget::database->deleteAllRows("Note; DROP TABLE Gadget").ok());
}

TEST_F(ModelDatabaseTest, JsonMappingSetsWhatTheDictionaryHolds) {
  Gadget g;
  // A plain DbObject requires every key.
  base::Status missing = g.mergeFromDictionary({{"code", "c"}, {"count", "12"}});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message.find("key \"big\" is missing"), std::string::npos);
  EXPECT_EQ(g.count, 12) << "numeric texts map to numbers";

  base::Status wrong = g.mergeFromDictionary({{"code", {1, 2}}});
  ASSERT_FALSE(wrong.ok());
  EXPECT_NE(wrong.error().message.find("\"code\""), std::string::npos);
  // The refused list left the code at "c". Members that are unset do not appear in the dictionary,
  // which is why it has two keys.
  EXPECT_EQ(g.toDictionary(), (base::json{{"code", "c"}, {"count", 12}}));
}

// Flags come as numbers, booleans or numeric texts ("isLoad": "0").
TEST_F(ModelDatabaseTest, FlagsMapFromNumbersBooleansAndNumericTexts) {
  // An empty expectation means the value is refused and the flag stays unset. Numeric texts are
  // judged by their number, so "2.5" is true because it is not zero.
  const std::pair<base::json, std::optional<bool>> cases[] = {
      {"0", false}, {"1", true},           {"2.5", true},      {0, false},
      {true, true}, {"yes", std::nullopt}, {"", std::nullopt}, {base::json::array(), std::nullopt}};
  for (const auto& [value, expected] : cases) {
    Gadget g;
    // Index 4 is the "on" column, counting from 0 in the order of Gadget::columns(). Moving that
    // column would make this test check another one.
    const bool taken = Gadget::columns()[4].set(g, value);
    EXPECT_EQ(taken, expected.has_value()) << value.dump();
    EXPECT_EQ(g.on, expected) << value.dump();
  }
}

// A refill is one transaction: the table ends as the new rows, or as it was.
TEST_F(ModelDatabaseTest, SavingAllIsWholeOrNothing) {
  auto gadget = [](std::optional<std::string> code) {
    Gadget g;
    g.code = std::move(code);
    return g;
  };
  // Sorted by code, so the comparison does not depend on the order in which the rows were stored.
  auto codes = [] {
    std::vector<std::string> out;
    // Held in a variable for the length of the loop: looping over value() of a temporary result
    // could leave the loop with a list that has been destroyed.
    const std::vector<Gadget> stored = Gadgets::searchWithWhere({}, {{"code"}}).value();
    for (const Gadget& g : stored) out.push_back(g.code.value_or("?"));
    return out;
  };
  std::vector<Gadget> first = {gadget("a"), gadget("b")};
  // The true asks for the old rows to be removed first; false, used further down, adds to them.
  ASSERT_TRUE(Gadgets::saveAllToDB(first, true).ok());
  // The valid gadget comes before the broken one, so a save that worked row by row would have
  // removed a and b and stored c by the time it failed. Finding a and b shows that all of it was
  // undone.
  std::vector<Gadget> broken = {gadget("c"), gadget(std::nullopt)};
  EXPECT_FALSE(Gadgets::saveAllToDB(broken, true).ok()) << "an unset primary key";
  EXPECT_EQ(codes(), (std::vector<std::string>{"a", "b"}));
  std::vector<Gadget> more = {gadget("c")};
  ASSERT_TRUE(Gadgets::saveAllToDB(more, false).ok());
  EXPECT_EQ(codes(), (std::vector<std::string>{"a", "b", "c"}));
  std::vector<Gadget> last = {gadget("d")};
  ASSERT_TRUE(Gadgets::saveAllToDB(last, true).ok());
  EXPECT_EQ(codes(), std::vector<std::string>{"d"});
}

TEST_F(ModelDatabaseTest, WholeFloatsMapWithinTheColumnsRangeOnly) {
  struct Case {
    const char* key;
    base::json value;
    std::optional<base::json> mapped;  // none: the wrong kind
  };
  // Whole floats are taken if they fit the column: 12.0 becomes 12, and -9.2e18 lies just inside
  // the signed range, which ends near -9.223e18. 2^63 and 2^64 are each one past the largest
  // signed and unsigned value. 1e19 fits below 2^64, about 1.84e19, but -1 has no unsigned form.
  // 1.5 is not whole, and a huge number written as a text is refused like the number itself.
  const Case cases[] = {
      {"count", 12.0, 12},
      {"count", -9.2e18, static_cast<int64_t>(-9.2e18)},
      {"count", 9223372036854775808.0, std::nullopt},  // 2^63
      {"count", 1e300, std::nullopt},
      {"count", "-1e300", std::nullopt},
      {"count", 1.5, std::nullopt},
      {"big", 1e19, static_cast<uint64_t>(1e19)},     // past the signed range, within the unsigned
      {"big", 18446744073709551616.0, std::nullopt},  // 2^64
      {"big", -1.0, std::nullopt},
  };
  for (const auto& c : cases) {
    Gadget g;
    // Both keys start with a valid 1 and one is then replaced by the case. "ratio" is left out on
    // purpose, so the merge always fails and the message tells how far it came: a missing "ratio"
    // means count and big were both accepted, otherwise the replaced key is named.
    base::json dict = {{"code", "c"}, {"count", 1}, {"big", 1}};
    dict[c.key] = c.value;
    base::Status merged = g.mergeFromDictionary(dict);
    ASSERT_FALSE(merged.ok()) << "a gadget needs every key";
    const std::string& message = merged.error().message;
    if (c.mapped) {
      EXPECT_NE(message.find("\"ratio\" is missing"), std::string::npos) << c.key << " " << c.value << ": " << message;
      // The stored number is compared too, since a value could be accepted and still be changed by
      // the conversion.
      EXPECT_EQ(g.toDictionary().at(c.key), *c.mapped) << c.key << " " << c.value;
    } else {
      EXPECT_NE(message.find(std::string("\"") + c.key + "\" has a value of the wrong kind"), std::string::npos)
          << c.key << " " << c.value << ": " << message;
    }
  }
}

}  // namespace
