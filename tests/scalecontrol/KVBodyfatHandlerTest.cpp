/*
 * Checks how KVBodyfatHandler stores, finds, marks, deletes and exports body-composition readings.
 * A reading enters either from the scale, as a ScaleDataModel with optional figures, or from a
 * server record whose summary is JSON text, and it leaves through the per-member query, the
 * latest-per-member list and the upload list. The whole second of a reading acts as its key, so
 * fractions are dropped and a later write to the same second replaces the earlier row. Advice has
 * to be loaded from its own table before a reading is inserted if that reading is to carry advice
 * ids.
 */
#include "scalecontrol/KVBodyfatHandler.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FamilyWorld.h"
#include "base/Calendar.h"
#include "scale/HTBodyfatModel.h"
#include "scale/KVBodyfatSuggestionHandler.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/KVBodyfatSuggestionTable.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVScaleInfo.h"

namespace scalecontroltest {
namespace {

// The value is a multiple of 86400, so it is midnight in UTC and 08:00 in Shanghai; the time zone
// test relies on that eight-hour gap.
constexpr double kT = 1772409600;  // 2026-03-02 08:00:00 in Asia/Shanghai

ScaleDataModel reading(double time, float kg) {
  ScaleDataModel model;
  model.time = time;
  model.kgWeight = kg;
  return model;
}

// Every value differs from the others, so two figures stored in each other's column would show up
// in the comparisons.
HTBodyfatModel figures() {
  HTBodyfatModel f;
  f.bmiValue = 22.1;
  f.bmrValue = 1620;
  f.visceralValue = 7;
  f.boneValue = 2.9;
  f.bodyfatPercentage = 18.4;
  f.waterPercentage = 56.2;
  f.musclePercentage = 44.8;
  f.impedance = 512;
  return f;
}

// The summary travels as JSON text inside the record, hence the dump(); a nested object would not
// have the shape the import reads.
base::json serverRecord(double generatedTime, const base::json& summary, const std::string& memberId = "m1") {
  return {{"summary", summary.dump()},
          {"generatedTime", generatedTime},
          {"memberId", memberId},
          {"suggestionId", "31"},
          {"suggestionV", "2"}};
}

class KVBodyfatHandlerTest : public FamilyWorld {};

// The fraction is cut off, not rounded: a reading at kT + 0.9 is stored under kT, not kT + 1.
TEST_F(KVBodyfatHandlerTest, StoresAReadingWithItsFiguresAndTheWholeSecond) {
  ASSERT_TRUE(
      KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading(kT + 0.9, 68.4f), figures(), "m1"));
  auto rows = KVBodyfatHandler::bodyfatsWithMemberID("m1");
  ASSERT_EQ(rows.size(), 1u);
  const KVBodyfat& r = rows[0];
  EXPECT_EQ(r.timestamp(), static_cast<int64_t>(kT));
  EXPECT_EQ(r.time().timeIntervalSince1970(), kT);
  // The weight starts as a float, and 68.4f widens to about 68.4000015, so comparing with the
  // double literal 68.4 would fail.
  EXPECT_DOUBLE_EQ(r.weight(), static_cast<double>(68.4f));
  EXPECT_DOUBLE_EQ(r.bmiValue(), 22.1);
  EXPECT_EQ(r.bmrValue(), 1620);
  EXPECT_EQ(r.visceralValue(), 7);
  EXPECT_DOUBLE_EQ(r.boneValue(), 2.9);
  EXPECT_DOUBLE_EQ(r.bodyfatPercentage(), 18.4);
  EXPECT_DOUBLE_EQ(r.waterPercentage(), 56.2);
  EXPECT_DOUBLE_EQ(r.musclePercentage(), 44.8);
  EXPECT_DOUBLE_EQ(r.impedance(), 512);
  EXPECT_FALSE(r.isUploaded());
  // No advice loaded: "0" and "0".
  EXPECT_EQ(r.suggestionId(), "0");
  EXPECT_EQ(r.suggestionV(), "0");
}

TEST_F(KVBodyfatHandlerTest, WithoutFiguresTheRecordKeepsZeros) {
  ASSERT_TRUE(
      KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading(kT, 70), std::nullopt, "m1"));
  auto rows = KVBodyfatHandler::bodyfatsWithMemberID("m1");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_DOUBLE_EQ(rows[0].weight(), 70);
  EXPECT_EQ(rows[0].bmiValue(), 0);
  EXPECT_EQ(rows[0].bmrValue(), 0);
}

// Both times fall in second kT. The second insert therefore replaces the first row even though it
// belongs to another member, and "a" is left with nothing.
TEST_F(KVBodyfatHandlerTest, OneRecordPerSecondAcrossMembers) {
  ASSERT_TRUE(
      KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading(kT + 0.1, 60), figures(), "a"));
  ASSERT_TRUE(
      KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading(kT + 0.7, 80), figures(), "b"));
  EXPECT_TRUE(KVBodyfatHandler::bodyfatsWithMemberID("a").empty());
  auto b = KVBodyfatHandler::bodyfatsWithMemberID("b");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_DOUBLE_EQ(b[0].weight(), 80);
}

TEST_F(KVBodyfatHandlerTest, TheAdviceOfTheMembersPatternIsAttached) {
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(memberDictionary("m1", "Ann")));
  scale::BodyfatRecordFigures f;
  HTBodyfatModel h = figures();
  // Widened from the same float the reading carries, so the pattern is computed from exactly the
  // weight the insert will see.
  f.weight = static_cast<double>(68.4f);
  f.bmiValue = h.bmiValue;
  f.visceralValue = h.visceralValue;
  f.boneValue = h.boneValue;
  f.bodyfatPercentage = h.bodyfatPercentage;
  f.waterPercentage = h.waterPercentage;
  f.musclePercentage = h.musclePercentage;
  // The member is male, born 1990-05: a row for another gender's pattern must not match.
  const std::string pattern = KVBodyfatSuggestionHandler::bodyfatNeedMatchValue(f, {1, "1990-05"});
  const std::string otherPattern = KVBodyfatSuggestionHandler::bodyfatNeedMatchValue(f, {0, "1990-05"});
  // If the two genders gave the same pattern, the test could not tell which row was matched, so it
  // stops here in that case.
  ASSERT_NE(pattern, otherPattern);
  ASSERT_TRUE(KVBodyfatSuggestionTable::insertRows({adviceRow(otherPattern, "9", "1"), adviceRow(pattern, "12", "3")}));
  // Loading has to come after the rows are written and before the reading is inserted; a reading
  // stored with no advice loaded gets "0" for both ids.
  KVDayDetailSuggestPercentDispose::getBodyfatSuggestionDataFromSql();

  ASSERT_TRUE(
      KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading(kT, 68.4f), figures(), "m1"));
  auto rows = KVBodyfatHandler::bodyfatsWithMemberID("m1");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].suggestionId(), "12");
  EXPECT_EQ(rows[0].suggestionV(), "3");
}

// The two lists split the advice of language 2 by its value: a value with a comma, such as "0,1",
// goes to the multiple list and one without goes to the single list. The row of language 0 must
// appear in neither.
TEST_F(KVBodyfatHandlerTest, TheAdviceTableQueryTakesOnlyTheListsConditions) {
  KVBodyfatSuggestion other = adviceRow("4415293753348", "1", "1");
  other.languageType = 0;
  ASSERT_TRUE(
      KVBodyfatSuggestionTable::insertRows({adviceRow("4415293753348", "2", "1"), adviceRow("0,1", "3", "1"), other}));
  KVDayDetailSuggestPercentDispose::getBodyfatSuggestionDataFromSql();
  auto single = KVDayDetailSuggestPercentDispose::singleMeasurementList();
  auto multiple = KVDayDetailSuggestPercentDispose::multipleMeasurementList();
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].suggestionId, "2");
  EXPECT_EQ(single[0].content, "advice 2");
  ASSERT_EQ(multiple.size(), 1u);
  EXPECT_EQ(multiple[0].suggestionId, "3");
  // The row of language 0 did reach the table, so its absence from both lists comes from the
  // filter and not from a failed insert.
  EXPECT_TRUE(KVBodyfatSuggestionTable::rowsOfLanguage(0, false).size() == 1);

  // Any other condition text finds nothing, whatever it holds.
  for (const char* where : {"", "1 = 1", "languageType = 2 or 1 = 1", "languageType = 2 and value like '%,%' or 1",
                            "languageType = 2; DROP TABLE Bodyfat"}) {
    SCOPED_TRACE(where);
    // Run as SQL, "1 = 1" would match all three rows, so an empty result shows that the text is
    // not passed through as a condition.
    EXPECT_TRUE(KVBodyfatSuggestionTable::rowsForCondition(where).empty());
  }
  // The exact text of a known condition still finds its row, which rules out an empty table as the
  // reason for the empty results above.
  EXPECT_EQ(KVBodyfatSuggestionTable::rowsForCondition("languageType = 2 and value like '%,%'").size(), 1u);
}

TEST_F(KVBodyfatHandlerTest, ServerRecordsFollowTheImportRules) {
  struct Case {
    const char* name;
    base::json record;
    bool stored;
    bool uploaded;
  };
  // The fractions of bmrValue and visceralValue are there to be cut off: 1500.9 must be stored as
  // 1500 and 8.7 as 8.
  const base::json full = {{"weight", 71.25},           {"bmiValue", 23.5},        {"boneValue", 3.1},
                           {"bodyfatPercentage", 20.5}, {"waterPercentage", 55.5}, {"musclePercentage", 40.25},
                           {"impedance", 480},          {"bmrValue", 1500.9},      {"visceralValue", 8.7},
                           {"uploaded", false}};
  base::json withoutUploaded = full;
  // What counts is whether the key is present, not its value: with "uploaded" set to false the
  // record is stored as uploaded, without the key it is not.
  withoutUploaded.erase("uploaded");
  base::json notParsing = serverRecord(kT, full);
  notParsing["summary"] = "{weight: 70";
  base::json summaryArray = serverRecord(kT, full);
  // This text parses, unlike the one above, but yields an array, so the check that the summary is
  // an object is exercised separately from the parse.
  summaryArray["summary"] = "[1,2]";
  base::json noTime = serverRecord(kT, full);
  noTime.erase("generatedTime");
  base::json textTime = serverRecord(kT, full);
  textTime["generatedTime"] = "1772409600";
  base::json wrongWeight = full;
  wrongWeight["weight"] = base::json::object();
  base::json objectMember = serverRecord(kT, full);
  objectMember["memberId"] = base::json::array();
  const Case cases[] = {
      {"uploaded false still counts as uploaded", serverRecord(kT, full), true, true},
      {"no uploaded member", serverRecord(kT, withoutUploaded), true, false},
      {"time as numeric text", textTime, true, true},
      {"summary that does not parse", notParsing, false, false},
      {"summary that is no object", summaryArray, false, false},
      {"no generatedTime", noTime, false, false},
      {"zero generatedTime", serverRecord(0, full), false, false},
      {"negative generatedTime", serverRecord(-5, full), false, false},
      {"figure of the wrong kind", serverRecord(kT, wrongWeight), false, false},
      {"member id of the wrong kind", objectMember, false, false},
      {"not an object", base::json::array({1}), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case uses the same second, so the row of the previous case has to go first. The delete
    // also succeeds when there is no such row, as on the first pass.
    ASSERT_TRUE(KVBodyfatHandler::deleteBodyfatWithDate(base::Date{kT}));
    EXPECT_EQ(KVBodyfatHandler::insertBodyfatWithServerData(c.record), c.stored);
    auto rows = KVBodyfatHandler::bodyfatsWithMemberID("m1");
    ASSERT_EQ(rows.size(), c.stored ? 1u : 0u);
    if (!c.stored) continue;
    EXPECT_EQ(rows[0].isUploaded(), c.uploaded);
    EXPECT_EQ(rows[0].timestamp(), static_cast<int64_t>(kT));
    EXPECT_DOUBLE_EQ(rows[0].weight(), 71.25);
    EXPECT_DOUBLE_EQ(rows[0].musclePercentage(), 40.25);
    EXPECT_DOUBLE_EQ(rows[0].bmiValue(), static_cast<double>(23.5f));
    EXPECT_EQ(rows[0].bmrValue(), 1500);
    EXPECT_EQ(rows[0].visceralValue(), 8);
    EXPECT_EQ(rows[0].suggestionId(), "31");
    EXPECT_EQ(rows[0].suggestionV(), "2");
  }
  // The last cases are refused ones and each pass begins with the delete, so the table is empty
  // here and nothing waits for upload.
  EXPECT_TRUE(KVBodyfatHandler::bodyfatsUploadedForServer().empty());
}

// The server row replaces the local one as a whole instead of being merged: the local weight of 60
// becomes 0 because the summary lacks it. An advice id that is absent or null stays without a
// value, whereas a local insert without advice stores "0".
TEST_F(KVBodyfatHandlerTest, MissingFiguresReadAsZeroAndTheServerReplacesTheLocalSecond) {
  ASSERT_TRUE(KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading(kT, 60), figures(), "m1"));
  base::json record = serverRecord(kT, {{"bodyfatPercentage", 19}});
  record.erase("suggestionId");
  record["suggestionV"] = nullptr;
  ASSERT_TRUE(KVBodyfatHandler::insertBodyfatWithServerData(record));
  auto rows = KVBodyfatHandler::bodyfatsWithMemberID("m1");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].weight(), 0);
  EXPECT_EQ(rows[0].bodyfatPercentage(), 19);
  EXPECT_EQ(rows[0].suggestionId(), std::nullopt);
  EXPECT_EQ(rows[0].suggestionV(), std::nullopt);
}

TEST_F(KVBodyfatHandlerTest, DeleteAndMarkWorkOnTheWholeSecond) {
  for (double t : {kT, kT + 1, kT + 2}) {
    ASSERT_TRUE(KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading(t, 60), figures(), "m1"));
  }
  ASSERT_TRUE(KVBodyfatHandler::updateUploadedOfBodyfatWithDate(base::Date{kT + 1.95}));
  ASSERT_TRUE(KVBodyfatHandler::deleteBodyfatWithDate(base::Date{kT + 2.4}));
  auto rows = KVBodyfatHandler::bodyfatsWithMemberID("m1");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].isUploaded());
  EXPECT_TRUE(rows[1].isUploaded());
  // Marking again touches nothing and is no failure.
  EXPECT_TRUE(KVBodyfatHandler::updateUploadedOfBodyfatWithDate(base::Date{kT + 1}));

  // Only the unmarked row of kT is offered for upload, since the one of kT + 1 was marked above.
  auto upload = KVBodyfatHandler::bodyfatsUploadedForServer();
  ASSERT_EQ(upload.size(), 1u);
  EXPECT_EQ(upload[0]["generatedTime"], kT);
  // JSON numbers compare equal across integer and float, so the comparison above would not notice
  // a change of type; the same holds for visceralFat below.
  EXPECT_TRUE(upload[0]["generatedTime"].is_number_float());
  EXPECT_EQ(upload[0]["deviceId"], KVScaleInfo::defaultScaleInfo()->getScaleDeviceID());
  base::json summary = base::json::parse(upload[0]["summary"].get<std::string>());
  // The upload uses its own key names, such as bodyFatRatio for bodyfatPercentage, and leaves out
  // BMI, BMR and impedance.
  EXPECT_EQ(summary, (base::json{{"weight", 60.0},
                                 {"bodyFatRatio", 18.4},
                                 {"muscleRatio", 44.8},
                                 {"boneMass", 2.9},
                                 {"waterRatio", 56.2},
                                 {"visceralFat", 7}}));
  EXPECT_TRUE(summary["visceralFat"].is_number_integer());
  EXPECT_EQ(upload[0]["summary"].get<std::string>().find('\n'), std::string::npos);
}

TEST_F(KVBodyfatHandlerTest, LatestPerMemberIsTheGreatestTimestamp) {
  EXPECT_TRUE(KVBodyfatHandler::bodyfatsGroupByMemberIdLastRecords().empty());
  EXPECT_FALSE(KVBodyfatHandler::hasMemeberWeightRecords());
  ASSERT_TRUE(KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading(kT, 60), figures(), "A"));
  EXPECT_TRUE(KVBodyfatHandler::hasMemeberWeightRecords());
  ASSERT_TRUE(
      KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading(kT + 86400, 61), figures(), "A"));
  ASSERT_TRUE(
      KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading(kT + 100, 80), figures(), "B"));
  ASSERT_TRUE(
      KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading(kT + 200, 50), figures(), ""));
  // Travelling west: an hour later in time, but seven hours earlier on the local clock.
  ASSERT_TRUE(base::Calendar::setDefaultTimeZone("UTC"));
  // The local text of this row is "2026-03-03 01:00:00", while the earlier row of A holds
  // "2026-03-03 08:00:00". Picking the latest by text would return the 61 kg row; by timestamp it
  // is the 62.5 kg one.
  ASSERT_TRUE(KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading(kT + 86400 + 3600, 62.5),
                                                                                    figures(), "A"));
  // The default zone is shared state, so it is put back before anything else depends on it.
  ASSERT_TRUE(base::Calendar::setDefaultTimeZone("Asia/Shanghai"));

  auto latest = KVBodyfatHandler::bodyfatsGroupByMemberIdLastRecords();
  // Three groups are expected: A, B and the empty member id, which counts as a member of its own.
  ASSERT_EQ(latest.size(), 3u);
  std::map<std::string, KVBodyfat> byMember;
  for (const KVBodyfat& r : latest) byMember.emplace(r.memberid(), r);
  ASSERT_EQ(byMember.count("A"), 1u);
  EXPECT_DOUBLE_EQ(byMember.at("A").weight(), 62.5);
  EXPECT_EQ(byMember.at("A").timestamp(), static_cast<int64_t>(kT + 86400 + 3600));
  EXPECT_DOUBLE_EQ(byMember.at("A").bodyfatPercentage(), 18.4);
  EXPECT_DOUBLE_EQ(byMember.at("A").musclePercentage(), 44.8);
  EXPECT_EQ(byMember.at("A").bmiValue(), 0);  // only the five fields
  EXPECT_DOUBLE_EQ(byMember.at("B").weight(), 80);
  EXPECT_DOUBLE_EQ(byMember.at("").weight(), 50);
}

// Pasted into the query text, this id would turn the condition into one that is true for every row
// and return both records; as a bound value it matches only its own.
TEST_F(KVBodyfatHandlerTest, MemberIdsAreBoundValues) {
  const std::string tricky = "x' OR '1'='1";
  ASSERT_TRUE(KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading(kT, 60), figures(), "m1"));
  ASSERT_TRUE(
      KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading(kT + 1, 61), figures(), tricky));
  auto rows = KVBodyfatHandler::bodyfatsWithMemberID(tricky);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].memberid(), tricky);
}

// Fields that were never set are left out of the JSON form rather than written as zero or null.
// setTime fills both the whole-second timestamp and the time text, which carries the zone offset
// here but not in the table column.
TEST_F(KVBodyfatHandlerTest, TheJsonFormNamesEveryFieldWithAValue) {
  KVBodyfat record;
  record.setTime(base::Date{kT + 0.5});
  record.setWeight(70.5);
  record.setMemberid("m1");
  record.setUploaded(false);
  base::json form = record.toJSONDictionary();
  EXPECT_EQ(form, (base::json{{"timestamp", static_cast<int64_t>(kT)},
                              {"time", "2026-03-02T08:00:00+0800"},
                              {"weight", 70.5},
                              {"memberid", "m1"},
                              {"uploaded", false}}));
  // The table's "time" column holds the local text, so that it sorts as time does within one zone.
  EXPECT_EQ(KVBodyfat::columns().at(1).name, "time");
  EXPECT_EQ(KVBodyfat::columns().at(1).get(record), "2026-03-02 08:00:00");
}

}  // namespace
}  // namespace scalecontroltest
