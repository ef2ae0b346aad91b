/*
 * Saves rows of per-day band data through the model and checks them by two routes: back through
 * the model's own reads, and through separate SQLite connections that look at or alter the same
 * file. The tests share the database of the signed-in user, and some also set the current band's
 * device id or capture console output. Most follow one path: build rows in memory, save them,
 * perhaps change the file behind the model's back, then compare what the queries return. The later
 * tests run the analysis step on a day and check the text keys under which days are stored.
 */
#include "banddata/KVBandDataModel.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <nlohmann/json.hpp>

#include "BandDataHome.h"
#include "DayMinutes.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "platform/Console.h"

namespace {

// Its helpers report problems with EXPECT, so a failing lookup is recorded and the test goes on.
// They therefore have to return something usable even after a failure.
class KVBandDataModelTest : public tarlin::test::BandDataHome {
 protected:
  // A failed read and a missing row both give a default model, so the caller's comparison runs
  // against that instead of dereferencing an empty optional.
  KVBandDataModel stored(const std::string& text) {
    auto row = KVBandDataModel::modelOfDate(day(text));
    EXPECT_TRUE(row.ok());
    EXPECT_TRUE(row.ok() && row.value().has_value()) << text << " is stored";
    return row.ok() && row.value() ? *row.value() : KVBandDataModel();
  }

  // Calls value() without a check, so the bytes must be ones that initWithRawData accepts. Days
  // that are too short are built from JSON or plain SQL elsewhere in these tests.
  static KVBandDataModel dayWithMinutes(const std::string& text, const base::Bytes& minutes) {
    KVBandDataModel row(day(text));
    row.dataOfBand = KVBandData::initWithRawData(minutes).value();
    return row;
  }

  // Reads the raw column text over its own read-only connection, so the model's decoding can't
  // hide what is really stored. A column name can't be bound as a parameter and is joined into the
  // statement; the date is bound.
  std::string columnText(const std::string& column, const std::string& date) {
    SQLite::Database db(databasePath(), SQLite::OPEN_READONLY);
    SQLite::Statement st(db, "SELECT \"" + column + "\" FROM \"BandData\" WHERE \"date\" = ?");
    st.bind(1, date);
    EXPECT_TRUE(st.executeStep()) << date;
    return st.getColumn(0).getString();
  }

  // Keeps the order of the rows, so comparing with a literal list also checks the order a query
  // returns. A failed result records a failure and yields an empty list.
  static std::vector<std::string> dates(const base::Result<std::vector<KVBandDataModel>>& rows) {
    std::vector<std::string> out;
    EXPECT_TRUE(rows.ok());
    if (rows.ok()) {
      for (const KVBandDataModel& row : rows.value()) out.push_back(row.dateText());
    }
    return out;
  }
};

// The marks and indices get differing values (state 1, qqHealthState 2, start 100, end 630), so a
// read that takes one column for another yields a row unlike the saved one.
TEST_F(KVBandDataModelTest, EveryColumnReadsBackAsSaved) {
  KVBandDataModel row = dayWithMinutes("2026-02-27", DayBuffer::awake().walk(600, 630).bytes());
  KVBandIndices indices;
  indices.addIndex(KVBandIndex::initWithStartEnd(0, 630));
  row.indicesOfBand = indices;
  row.summaryOfBand = KVBandSummary();
  row.summaryOfBand->stepTotalCount = 3100;
  row.summaryOfBand->sleepStages = {KVSleepStage{-60, 30, true, true}};
  row.dataOfHeartRate = KVHeartRateData();
  row.summaryOfHeartRate = KVHeartRateSummary{1, 4};
  row.source = KVBandDataModel::kSourceBand;
  // The quote and bracket would end a string literal and its value list if the id were pasted into
  // the SQL text.
  row.deviceid = "dev'); DROP TABLE \"BandData\"; --";
  row.newDataStartIndex = 100;
  row.newDataEndIndex = 630;
  row.state = 1;
  row.qqHealthState = 2;
  row.hkUnsynced = true;
  ASSERT_TRUE(row.save().ok());

  EXPECT_EQ(stored("2026-02-27"), row) << "a device id with quotes is stored as a value, not run";
  EXPECT_EQ(columnText("date", "2026-02-27"), "2026-02-27");
}

TEST_F(KVBandDataModelTest, AReadDayFollowsItsStoredTextsWhoeverWroteThem) {
  KVBandDataModel row = dayWithMinutes("2026-02-27", DayBuffer::awake().walk(600, 630).bytes());
  row.summaryOfBand = KVBandSummary();
  row.summaryOfBand->stepTotalCount = 3100;
  ASSERT_TRUE(row.save().ok());
  KVBandDataModel other = dayWithMinutes("2026-02-27", DayBuffer::awake().walk(700, 760).bytes());
  other.summaryOfBand = KVBandSummary();
  other.summaryOfBand->stepTotalCount = 4200;
  // Two reads before the outside change matter: if decoded texts were remembered between reads,
  // they would be by now, and the reads after the change would show a stale copy.
  EXPECT_EQ(stored("2026-02-27"), row);
  EXPECT_EQ(stored("2026-02-27"), row) << "read again, unchanged";

  // Another writer (another process, an upgrade) changes the texts in place.
  auto setColumn = [this](const std::string& column, const std::string& text) {
    tarlin::test::execOnFile(
        databasePath(), "UPDATE \"BandData\" SET \"" + column + "\" = '" + text + "' WHERE \"date\" = '2026-02-27'");
  };
  setColumn("band_summary", other.summaryOfBand->localJson());
  setColumn("band_data", other.dataOfBand->localJson());
  EXPECT_EQ(stored("2026-02-27"), other);
  // Only the summary goes back to its first text while the minutes stay changed, so the row now
  // mixes both versions. Each column has to be decoded from its own text, not from a pairing seen
  // earlier.
  setColumn("band_summary", row.summaryOfBand->localJson());
  EXPECT_EQ(stored("2026-02-27").summaryOfBand, row.summaryOfBand) << "back to the first text";
  EXPECT_EQ(stored("2026-02-27").dataOfBand, other.dataOfBand);
  ASSERT_TRUE(row.save().ok());
  EXPECT_EQ(stored("2026-02-27"), row) << "saved over";
}

TEST_F(KVBandDataModelTest, MissingObjectsAreStoredAsEmptyTexts) {
  KVBandDataModel row(day("2026-02-27"));
  ASSERT_TRUE(row.save().ok());
  for (const char* column : {"band_indices", "band_data", "band_summary", "heartrate_data", "heartrate_summary"}) {
    EXPECT_EQ(columnText(column, "2026-02-27"), "") << column;
  }
  // The empty texts must come back as absent objects, not as empty ones; otherwise a day without a
  // summary would look like a day whose summary is all defaults.
  KVBandDataModel back = stored("2026-02-27");
  EXPECT_FALSE(back.summaryOfBand.has_value());
  EXPECT_FALSE(back.dataOfBand.has_value());
  EXPECT_EQ(back, row);
}

TEST_F(KVBandDataModelTest, SavingTheSameDateReplacesTheRow) {
  KVBandDataModel row(day("2026-02-27"));
  row.state = 1;
  ASSERT_TRUE(row.save().ok());
  row.state = 2;
  ASSERT_TRUE(row.save().ok());
  EXPECT_EQ(dates(KVBandDataModel::allModels()), std::vector<std::string>{"2026-02-27"});
  EXPECT_EQ(stored("2026-02-27").state, 2);
  // An absent day is a successful result holding no value, so callers must check both the result
  // and the optional inside it.
  auto none = KVBandDataModel::modelOfDate(day("2026-02-28"));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().has_value());
}

TEST_F(KVBandDataModelTest, WeekRunsFromMondayToSunday) {
  std::vector<KVBandDataModel> rows;
  // The rows run from Sunday 2026-02-22 to Monday 2026-03-09, so the full week from 2026-03-02 has
  // stored neighbours on both sides that a wrong bound would let in. Adding 86400 seconds reaches
  // the next local midnight because the local zone has no clock change in these weeks.
  for (base::Date d = day("2026-02-22"); d <= day("2026-03-09"); d = d.dateByAddingTimeInterval(86400)) {
    rows.emplace_back(d);
  }
  ASSERT_TRUE(KVBandDataModel::saveModels(rows).ok());
  const std::vector<std::string> week{"2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05",
                                      "2026-03-06", "2026-03-07", "2026-03-08"};
  EXPECT_EQ(dates(KVBandDataModel::modelsOfWeek(at("2026-03-08", 23, 59))), week) << "a Sunday ends its week";
  EXPECT_EQ(dates(KVBandDataModel::modelsOfWeek(day("2026-03-02"))), week) << "a Monday starts it";
  EXPECT_EQ(dates(KVBandDataModel::modelsOfWeek(day("2026-03-01"))),
            (std::vector<std::string>{"2026-02-23", "2026-02-24", "2026-02-25", "2026-02-26", "2026-02-27",
                                      "2026-02-28", "2026-03-01"}));
  // 2026-03-10 is a Tuesday, and of its week only the Monday is stored. Days without a row are
  // left out, not filled in.
  EXPECT_EQ(dates(KVBandDataModel::modelsOfWeek(day("2026-03-10"))), (std::vector<std::string>{"2026-03-09"}));
}

TEST_F(KVBandDataModelTest, StoredDaysAreListedWithinTheirRange) {
  std::vector<KVBandDataModel> rows;
  for (const char* text : {"2025-12-31", "2026-02-27", "2026-03-01", "2026-03-10"}) rows.emplace_back(day(text));
  ASSERT_TRUE(KVBandDataModel::saveModels(rows).ok());
  // Both bounds are inclusive, as the single-day range on 2026-03-10 shows. A range without stored
  // days, or one whose end lies before its start, gives an empty list and no error.
  const struct {
    const char* first;
    const char* last;
    std::vector<std::string> listed;
  } cases[] = {
      {"2026-02-27", "2026-03-01", {"2026-02-27", "2026-03-01"}},
      {"2025-12-01", "2026-12-31", {"2025-12-31", "2026-02-27", "2026-03-01", "2026-03-10"}},
      {"2026-02-28", "2026-02-28", {}},
      {"2026-03-10", "2026-03-10", {"2026-03-10"}},
      {"2026-03-02", "2026-03-01", {}},
  };
  for (const auto& c : cases) {
    auto listed = KVBandDataModel::storedDaysFromTo(day(c.first), day(c.last));
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed.value(), c.listed) << c.first << " to " << c.last;
  }
}

TEST_F(KVBandDataModelTest, MarkQueriesSelectTheirRows) {
  struct Mark {
    const char* date;
    int64_t state;
    int64_t qq;
    bool hk;
  };
  std::vector<KVBandDataModel> rows;
  // 2026-02-26 and 2026-02-27 carry state and qqHealthState the other way round (1, 2 and 2, 1),
  // so a query on the wrong one of these columns returns the wrong day. The value 1 selects a row;
  // 0 and 2 don't.
  for (const Mark& m : {Mark{"2026-02-25", 0, 0, false}, Mark{"2026-02-26", 1, 2, true},
                        Mark{"2026-02-27", 2, 1, false}, Mark{"2026-02-28", 1, 1, true}}) {
    KVBandDataModel row(day(m.date));
    row.state = m.state;
    row.qqHealthState = m.qq;
    row.hkUnsynced = m.hk;
    rows.push_back(row);
  }
  ASSERT_TRUE(KVBandDataModel::saveModels(rows).ok());
  EXPECT_EQ(dates(KVBandDataModel::srvUnsynchronizedModels()), (std::vector<std::string>{"2026-02-26", "2026-02-28"}));
  EXPECT_EQ(dates(KVBandDataModel::qqHealthUnsynchronizedModels()),
            (std::vector<std::string>{"2026-02-27", "2026-02-28"}));
  EXPECT_EQ(dates(KVBandDataModel::hkUnsynchronizedModels()), (std::vector<std::string>{"2026-02-26", "2026-02-28"}));
  EXPECT_EQ(dates(KVBandDataModel::allModels()).size(), 4u);
  // Days the caller holds newer copies of are left out, selected or not.
  for (const char* newer : {"2026-02-26", "2026-02-27"}) {
    // The pointer leads to the row of 2026-02-25, so only the map key can tell which day to leave
    // out. Holding 2026-02-26 leaves just 2026-02-28; holding 2026-02-27, which isn't selected
    // anyway, changes nothing.
    KVBandDataModel::HeldRows held{{newer, &rows[0]}};
    std::vector<std::string> expected = {"2026-02-26", "2026-02-28"};
    std::erase(expected, std::string(newer));
    EXPECT_EQ(dates(KVBandDataModel::hkUnsynchronizedModelsBesides(held)), expected) << newer;
  }
}

// The database chooses the rows; a held row only replaces the decoding of
// its stored copy.
TEST_F(KVBandDataModelTest, MarkQueriesTakeHeldRowsForTheDaysTheySelect) {
  KVBandDataModel pending(day("2026-02-26"));
  pending.state = 1;
  KVBandDataModel other = pending;
  other.date = day("2026-02-27");
  KVBandDataModel inStep = pending;
  inStep.date = day("2026-02-28");
  inStep.state = 2;
  ASSERT_TRUE(KVBandDataModel::saveModels(std::vector<KVBandDataModel>{pending, other, inStep}).ok());

  // Differs from its stored copy only in the device id, which then tells whether the result came
  // from the held row or from the database.
  KVBandDataModel heldPending = pending;
  heldPending.deviceid = "held";
  KVBandDataModel heldInStep = inStep;
  heldInStep.state = 1;  // held, but not what the database says
  // The map stores addresses, so both held rows must outlive the query. Of the two, only
  // 2026-02-26 is returned: 2026-02-28 is stored with state 2, and the held state 1 doesn't bring
  // it in. 2026-02-27 has no held row and is decoded from its stored texts.
  KVBandDataModel::HeldRows held{{"2026-02-26", &heldPending}, {"2026-02-28", &heldInStep}};
  auto rows = KVBandDataModel::srvUnsynchronizedModels(held);
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(dates(rows), (std::vector<std::string>{"2026-02-26", "2026-02-27"}));
  EXPECT_EQ(rows.value()[0].deviceid, "held");
  EXPECT_EQ(rows.value()[1], other);
}

// After an upload a listed day is marked exactly when its stored row reads
// back as the listed one, whatever form its texts are stored in.
TEST_F(KVBandDataModelTest, UploadMarksOnlyDaysThatReadBackAsListed) {
  // One scenario, played on a day of its own. The second hook takes its row by value, so it can
  // edit and save it without altering the listed row that is later compared with the database.
  struct Case {
    const char* name;
    bool marked;
    // Changes the listed row before it is saved and listed (may be empty).
    std::function<void(KVBandDataModel&)> listed;
    // Changes what is stored after the listing (may be empty).
    std::function<void(KVBandDataModel, const std::string& date)> after;
  };
  auto sql = [this](const std::string& statement) { tarlin::test::execOnFile(databasePath(), statement); };
  auto setColumn = [sql](const std::string& column, const std::string& text, const std::string& date) {
    sql("UPDATE \"BandData\" SET \"" + column + "\" = '" + text + "' WHERE \"date\" = '" + date + "'");
  };
  // The date of a case follows from its position, so inserting or reordering cases moves the later
  // ones to other days. The two "not as stored" cases change nothing after the save: their figures
  // differ from what the stored text gives back, and that alone must keep the day unmarked.
  const std::vector<Case> cases = {
      {"unchanged", true, nullptr, nullptr},
      {"summary stored in another form", true, nullptr,
       [&](KVBandDataModel row, const std::string& date) {
         // Parsing and dumping with an indent of 1 changes the whitespace, and possibly the key
         // order, but not the values. The text no longer matches byte for byte, yet the day must
         // still be marked.
         nlohmann::json form = nlohmann::json::parse(row.summaryOfBand->localJson());
         setColumn("band_summary", form.dump(1), date);
       }},
      {"minutes stored in another form", true, nullptr,
       [&](KVBandDataModel row, const std::string& date) {
         nlohmann::json form = nlohmann::json::parse(row.dataOfBand->localJson());
         setColumn("band_data", form.dump(1), date);
       }},
      {"no summary", true, [](KVBandDataModel& row) { row.summaryOfBand.reset(); }, nullptr},
      {"listed calories not as stored", false, [](KVBandDataModel& row) { row.summaryOfBand->totalCalories = 12.5; },
       nullptr},
      {"listed score not as stored", false, [](KVBandDataModel& row) { row.summaryOfBand->sleepQualityIndex = 0.1; },
       nullptr},
      {"summary changed since", false, nullptr,
       [](KVBandDataModel row, const std::string&) {
         ++row.summaryOfBand->stepTotalCount;
         ASSERT_TRUE(row.save().ok());
       }},
      {"minutes changed since", false, nullptr,
       [](KVBandDataModel row, const std::string&) {
         base::Bytes minutes = row.dataOfBand->raw();
         // A single flipped bit, in the first byte of the second three-byte minute, is enough to
         // count as a change.
         minutes[3] ^= 1;
         row.dataOfBand = KVBandData::initWithRawData(minutes).value();
         ASSERT_TRUE(row.save().ok());
       }},
      {"summary replaced by another writer", false, nullptr,
       [&](KVBandDataModel row, const std::string& date) {
         row.summaryOfBand->stepGoal = 1;
         setColumn("band_summary", row.summaryOfBand->localJson(), date);
       }},
      {"minutes unreadable", false, nullptr,
       [&](KVBandDataModel, const std::string& date) { setColumn("band_data", "{\"raw\":\"!!\"}", date); }},
      {"heart rates changed since", false, nullptr,
       [](KVBandDataModel row, const std::string&) {
         row.dataOfHeartRate = KVHeartRateData();
         ASSERT_TRUE(row.dataOfHeartRate->setDataAtMinute(72, 600).ok());
         ASSERT_TRUE(row.save().ok());
       }},
      {"band changed since", false, nullptr,
       [](KVBandDataModel row, const std::string&) {
         row.deviceid = "another band";
         ASSERT_TRUE(row.save().ok());
       }},
      {"indices stored in another form", true, [](KVBandDataModel& row) { row.indicesOfBand = KVBandIndices(); },
       [&](KVBandDataModel, const std::string& date) { setColumn("band_indices", "[ ]", date); }},
      {"state changed since", false, nullptr,
       [&](KVBandDataModel, const std::string& date) {
         // Leaves the state column alone, so the later check for state 1 still shows whether the
         // day was skipped.
         sql("UPDATE \"BandData\" SET \"qqHealthState\" = 2 WHERE \"date\" = '" + date + "'");
       }},
      {"deleted since", false, nullptr,
       [&](KVBandDataModel, const std::string& date) {
         sql("DELETE FROM \"BandData\" WHERE \"date\" = '" + date + "'");
       }},
  };
  std::vector<KVBandDataModel> listed;
  for (size_t i = 0; i < cases.size(); ++i) {
    KVBandDataModel row = dayWithMinutes("2026-03-01", DayBuffer::awake().walk(600, 630).bytes());
    row.date = base::Calendar::dateByAddingDays(row.date, static_cast<int>(i));
    row.summaryOfBand = KVBandSummary();
    row.summaryOfBand->stepTotalCount = 3100;
    row.summaryOfBand->totalCalories = 140;
    row.summaryOfBand->sleepStages = {KVSleepStage{-60, 30, true, true}};
    // Every day starts pending, with 10 to 630 as its new range. Marking sets state to 2 and moves
    // the start up to the end, 630; a skipped day keeps 1 and 10.
    row.state = 1;
    row.newDataStartIndex = 10;
    row.newDataEndIndex = 630;
    // Must run before the save, so that the stored row and the listed row come from the same
    // object.
    if (cases[i].listed) cases[i].listed(row);
    ASSERT_TRUE(row.save().ok());
    listed.push_back(row);
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].after) cases[i].after(listed[i], listed[i].dateText());
  }
  platform::ConsoleCapture console = platform::Console::capture();
  // Days that were changed, deleted or made unreadable don't fail the call; they are merely left
  // unmarked while the others go through.
  ASSERT_TRUE(KVBandDataModel::markInStepIfUnchanged(listed).ok());
  for (size_t i = 0; i < cases.size(); ++i) {
    auto row = KVBandDataModel::modelOfDate(listed[i].date);
    ASSERT_TRUE(row.ok());
    // A day deleted after the listing must stay deleted: marking may not write it back.
    if (!row.value()) {
      EXPECT_FALSE(cases[i].marked) << cases[i].name;
      continue;
    }
    EXPECT_EQ(row.value()->state, cases[i].marked ? 2 : 1) << cases[i].name;
    EXPECT_EQ(row.value()->newDataStartIndex, cases[i].marked ? 630 : 10) << cases[i].name;
  }
  // The unreadable case is the tenth, index 9, and counting from 2026-03-01 gives 2026-03-10.
  // Moving it in the table means changing this date.
  EXPECT_NE(console.text().find("minutes of 2026-03-10"), std::string::npos) << "an unreadable text is reported";
}

TEST_F(KVBandDataModelTest, ABatchIsStoredWholeOrNotAtAll) {
  KVBandDataModel before(day("2026-02-26"));
  before.state = 2;
  ASSERT_TRUE(before.save().ok());
  // Another connection makes the second row of the batch fail.
  tarlin::test::execOnFile(databasePath(),
                           "CREATE TRIGGER refuse BEFORE INSERT ON \"BandData\" WHEN NEW.\"date\" = '2026-02-27' "
                           "BEGIN SELECT RAISE(ABORT, 'injected'); END");

  std::vector<KVBandDataModel> batch{KVBandDataModel(day("2026-02-26")), KVBandDataModel(day("2026-02-27")),
                                     KVBandDataModel(day("2026-02-28"))};
  // State 1 differs from the stored 2, so if the first row of the failed batch had stayed written,
  // the check on 2026-02-26 would show it.
  batch[0].state = 1;
  base::Status saved = KVBandDataModel::saveModels(batch);
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().message.find("injected"), std::string::npos) << saved.error().message;
  EXPECT_EQ(dates(KVBandDataModel::allModels()), std::vector<std::string>{"2026-02-26"});
  EXPECT_EQ(stored("2026-02-26").state, 2) << "the stored row is untouched";

  // The same batch goes through once the trigger is gone, so the failed attempt left nothing
  // behind that blocks a later save.
  tarlin::test::execOnFile(databasePath(), "DROP TRIGGER refuse");
  ASSERT_TRUE(KVBandDataModel::saveModels(batch).ok());
  EXPECT_EQ(dates(KVBandDataModel::allModels()).size(), 3u);
}

// Each user id has its own database file under the documents folder. Switching to 1002 starts with
// no rows, and switching back to 1001 finds the first row again, without the one saved in between.
TEST_F(KVBandDataModelTest, RowsFollowTheSignedInUser) {
  ASSERT_TRUE(KVBandDataModel(day("2026-02-27")).save().ok());
  signIn("1002");
  EXPECT_TRUE(dates(KVBandDataModel::allModels()).empty());
  ASSERT_TRUE(KVBandDataModel(day("2026-02-20")).save().ok());
  EXPECT_TRUE(std::filesystem::exists(documents() + "/1002/data.s3db"));
  signIn("1001");
  EXPECT_EQ(dates(KVBandDataModel::allModels()), std::vector<std::string>{"2026-02-27"});
}

TEST_F(KVBandDataModelTest, ProcessRefusesADayWithoutWholeMinutes) {
  KVBandInfo::defaultBandInfo()->updateCuurentDeviceID("D1");
  // Nothing has been saved in this test yet, so the table is created by hand for the plain INSERT
  // below. That INSERT names no columns, so its values depend on the column order given here.
  tarlin::test::execOnFile(databasePath(),
                           "CREATE TABLE IF NOT EXISTS \"BandData\" (\"date\" TEXT PRIMARY KEY, "
                           "\"band_indices\" TEXT, \"band_data\" TEXT, \"band_summary\" TEXT, "
                           "\"heartrate_data\" TEXT, \"heartrate_summary\" TEXT, \"source\" INTEGER, "
                           "\"deviceid\" TEXT, \"new_start_index\" INTEGER, \"new_end_index\" INTEGER, "
                           "\"state\" INTEGER, \"qqHealthState\" INTEGER, "
                           "\"apple_health_unsynced\" INTEGER)");
  tarlin::test::execOnFile(databasePath(),
                           "INSERT INTO \"BandData\" VALUES ('2026-02-25', '', 'garbage', '', '', '', 6, 'old', 0, 0, "
                           "2, 2, 0), ('2026-02-26', '', '{\"raw\":\"fgAA\"}', '', '', '', 6, 'old', 0, 0, 2, 2, 0)");

  // The marks are 2 and the device id is "old" because a successful run sets the marks to 1 and
  // takes over the current id, D1. Any part of that done before the refusal would show in the
  // comparison.
  KVBandDataModel noMinutes(day("2026-02-27"));
  noMinutes.state = 2;
  noMinutes.qqHealthState = 2;
  noMinutes.deviceid = "old";
  // Three ways to lack a whole day: no minutes at all, a text that can't be decoded, and three
  // bytes, which is one minute out of 1440.
  for (KVBandDataModel row : {noMinutes, stored("2026-02-25"), stored("2026-02-26")}) {
    const KVBandDataModel before = row;
    base::Status processed = row.process();
    EXPECT_FALSE(processed.ok()) << row.dateText();
    EXPECT_EQ(row, before) << row.dateText() << ": marks, device id and summary unchanged";
  }
  EXPECT_EQ(stored("2026-02-26").dataOfBand->raw().size(), 3u) << "the stored day is kept as it was";
}

TEST_F(KVBandDataModelTest, ProcessHandsOnlyWholeNeighbourDaysToTheAnalysis) {
  KVBandInfo::defaultBandInfo()->updateCuurentDeviceID("D1");
  // Processes the row, which changes it, and returns the logged line from its tag onwards, so
  // whatever the console puts in front doesn't matter. The fallback text makes a missing line fail
  // the caller's comparison.
  auto lengths = [&](KVBandDataModel& row) {
    platform::ConsoleCapture capture = platform::Console::capture();
    EXPECT_TRUE(row.process().ok());
    for (const std::string& line : capture.lines()) {
      size_t at = line.find("[ALGO PROCESS] yDataSize");
      if (at != std::string::npos) return line.substr(at);
    }
    return std::string("no length line");
  };

  // A whole day is 1440 minutes of three bytes, hence 4320. This row is never saved, so its own
  // minutes come from memory while the neighbours are looked up in the database.
  KVBandDataModel first = dayWithMinutes("2026-02-26", DayBuffer::awake().bytes());
  EXPECT_EQ(lengths(first), "[ALGO PROCESS] yDataSize = 0, tDataSize = 4320, toDataSize = 0")
      << "the first day ever has no neighbours";
  EXPECT_EQ(first.state, 1);
  EXPECT_EQ(first.qqHealthState, 1);
  EXPECT_EQ(first.deviceid, "D1");
  ASSERT_TRUE(first.summaryOfBand.has_value());
  auto none = KVBandDataModel::modelOfDate(day("2026-02-26"));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().has_value()) << "process does not save";

  ASSERT_TRUE(dayWithMinutes("2026-02-25", DayBuffer::awake().bytes()).save().ok());
  // Tomorrow exists but holds only three bytes. It must count as absent, with length 0, and must
  // not make today's processing fail.
  KVBandDataModel brokenTomorrow(day("2026-02-27"));
  brokenTomorrow.dataOfBand = KVBandData::initWithLocalJson(R"({"raw":"fgAA"})").value();
  ASSERT_TRUE(brokenTomorrow.save().ok());
  EXPECT_EQ(lengths(first), "[ALGO PROCESS] yDataSize = 4320, tDataSize = 4320, toDataSize = 0");

  ASSERT_TRUE(dayWithMinutes("2026-02-27", DayBuffer::awake().bytes()).save().ok());
  EXPECT_EQ(lengths(first), "[ALGO PROCESS] yDataSize = 4320, tDataSize = 4320, toDataSize = 4320");

  // The id is overwritten even when the current one is empty, so the D1 from the earlier runs
  // doesn't linger.
  KVBandInfo::defaultBandInfo()->updateCuurentDeviceID("");
  ASSERT_TRUE(first.process().ok());
  EXPECT_EQ(first.deviceid, "") << "no bound band, no device id";
}

TEST_F(KVBandDataModelTest, DayKeysAreStrictLocalDays) {
  EXPECT_EQ(banddata::dayText(at("2026-03-02", 23, 59)), "2026-03-02");
  EXPECT_EQ(banddata::dayText(base::Date{1772380800}), "2026-03-02") << "16:00 UTC is past midnight in Shanghai";
  // Parsing gives the local midnight that starts the day, and formatting that moment returns the
  // same text.
  for (const char* valid : {"2026-03-02", "2028-02-29", "1999-12-31"}) {
    auto parsed = banddata::dayFromText(valid);
    ASSERT_TRUE(parsed.ok()) << valid;
    EXPECT_EQ(banddata::dayText(parsed.value()), valid);
    EXPECT_EQ(parsed.value(), base::Calendar::startOfDay(parsed.value())) << valid;
  }
  // Covers a leap day in a common year, a missing zero, a trailing space, wrong separators, and
  // texts of the right length without digits or dashes in their places.
  for (const char* invalid : {"", "2026-02-29", "2026-2-01", "2026-03-02 ", "2026/03/02", "20260302xx", "abcd-ef-gh"}) {
    EXPECT_FALSE(banddata::dayFromText(invalid).ok()) << invalid;
  }
  // Any moment's key is its local date as "%04d-%02d-%02d" prints it.
  std::vector<base::Date> moments = {base::Date{-62135596800.0}, base::Date{-62167219200.0 - 86400},
                                     base::Date{253402300799.0}, base::Date{253402300800.0 + 86400}, base::Date{0}};
  // The fixed seed makes the engine repeat the same moments on every run, so a failure can be
  // reproduced.
  std::mt19937_64 random(21);
  for (int i = 0; i < 2000; ++i) {
    // The cast to a signed type has to come before the subtraction; in unsigned arithmetic,
    // moments before 1970 would wrap round to huge values.
    moments.push_back(base::Date{static_cast<double>(static_cast<int64_t>(random() % 320000000000) - 62000000000)});
  }
  for (base::Date moment : moments) {
    base::DateComponents c = base::Calendar::components(moment);
    // The width in "%04d" is a minimum, so a year past 9999 prints five digits and the key grows
    // longer than ten characters.
    ASSERT_EQ(banddata::dayText(moment), base::stringWithFormat("%04d-%02d-%02d", c.year, c.month, c.day))
        << moment.timeIntervalSince1970();
  }
}

}  // namespace
