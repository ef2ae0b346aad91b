/*
 * Stores, marks, deletes and lists weight records in the Bodyfat table. A scale reading gets its
 * figures and advice attached before it is saved as not uploaded; a server record is checked in
 * full before its row is saved. bodyfatsUploadedForServer lists the rows still to be sent but does
 * not mark them; that takes a call to updateUploadedOfBodyfatWithDate. Writes share one mutex and
 * plain reads take none. Deleting and marking address a row by its whole second alone, whatever
 * the member.
 */
#include "scalecontrol/KVBodyfatHandler.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "foundation/ModelDatabase.h"
#include "scale/HTBodyfatModel.h"
#include "scale/KVBodyfatSuggestionHandler.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVScaleInfo.h"

namespace {

using Store = foundation::ModelStore<KVBodyfat>;

// Marking reads the row and writes it back; this keeps another write of the
// same second from landing in between and being overwritten.
std::mutex& writeMutex() {
  static auto* m = new std::mutex;
  return *m;
}

// Has to cut the same way as KVBodyfat::setTime; otherwise a date with a fraction would miss the
// row it was saved under.
int64_t wholeSeconds(base::Date date) { return static_cast<int64_t>(std::trunc(date.timeIntervalSince1970())); }

foundation::SqlWhere atSecond(int64_t timestamp) { return {"timestamp = ?", {timestamp}}; }

bool save(KVBodyfat& record) {
  std::lock_guard lock(writeMutex());
  return Store::saveToDB(record).ok();
}

// A number, or a text holding one; nothing for another kind.
std::optional<double> numberOf(const base::json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    char* end = nullptr;
    double parsed = std::strtod(text.c_str(), &end);
    // The whole text must be used up: "72.5" gives 72.5, while "72.5kg", an empty text and "inf"
    // give nothing.
    if (!text.empty() && end == text.c_str() + text.size() && std::isfinite(parsed)) return parsed;
  }
  return std::nullopt;
}

// A summary figure read in single precision; absent or null is 0.
bool readFigure(const base::json& summary, const char* key, double& out) {
  auto it = summary.find(key);
  if (it == summary.end() || it->is_null()) {
    out = 0;
    return true;
  }
  std::optional<double> v = numberOf(*it);
  if (!v) return false;
  // 72.3 becomes about 72.300003, the same rounding a scale reading gets from its float kgWeight.
  out = static_cast<double>(static_cast<float>(*v));
  return true;
}

// Texts, or whole numbers as their digits; nothing when absent or null.
bool readText(const base::json& dict, const char* key, std::optional<std::string>& out) {
  // A missing value returns true and leaves `out` unset, so it is no error. The number 42 becomes
  // "42", while 4.5 or true returns false and makes the caller refuse the record.
  auto it = dict.find(key);
  if (it == dict.end() || it->is_null()) return true;
  if (it->is_string()) {
    out = it->get<std::string>();
  } else if (it->is_number_integer()) {
    out = it->dump();
  } else {
    return false;
  }
  return true;
}

scale::BodyfatRecordFigures figuresOf(const KVBodyfat& record) {
  scale::BodyfatRecordFigures figures;
  figures.time = record.time();
  figures.weight = record.weight();
  figures.bmiValue = record.bmiValue();
  figures.visceralValue = record.visceralValue();
  figures.boneValue = record.boneValue();
  figures.bodyfatPercentage = record.bodyfatPercentage();
  figures.waterPercentage = record.waterPercentage();
  figures.musclePercentage = record.musclePercentage();
  return figures;
}

scale::MemberProfile profileOf(const std::string& memberid) {
  scale::MemberProfile profile;
  // An unknown member is no error: the advice is then chosen with the default profile.
  if (std::optional<KVFamilyMember> member = KVFamilyMemberHandler::familyMemberWithMemberId(memberid)) {
    profile.gender = member->gender();
    profile.birthday = member->birthday();
  }
  return profile;
}

}  // namespace

bool KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(const ScaleDataModel& reading,
                                                                           const std::optional<HTBodyfatModel>& bodyfat,
                                                                           const std::string& memberid) {
  KVBodyfat record;
  record.setTime(base::Date{reading.time});
  record.setWeight(static_cast<double>(reading.kgWeight));
  // Without body-fat figures the record still goes in, with the default values of HTBodyfatModel.
  const HTBodyfatModel figures = bodyfat.value_or(HTBodyfatModel());
  record.setBmiValue(figures.bmiValue);
  record.setBmrValue(figures.bmrValue);
  record.setBoneValue(figures.boneValue);
  record.setBodyfatPercentage(figures.bodyfatPercentage);
  record.setWaterPercentage(figures.waterPercentage);
  record.setMusclePercentage(figures.musclePercentage);
  record.setVisceralValue(figures.visceralValue);
  record.setImpedance(figures.impedance);
  record.setMemberid(memberid);
  record.setUploaded(false);

  // The member's stored records serve the multi-measurement rule.
  std::vector<scale::BodyfatRecordFigures> stored;
  // Read before the save below, so the list does not yet hold the new record; a row this member
  // already has in the same second is still in it.
  for (const KVBodyfat& earlier : bodyfatsWithMemberID(memberid)) stored.push_back(figuresOf(earlier));
  std::optional<KVBodyfatSuggestion> advice =
      KVBodyfatSuggestionHandler::getSuggestionIdAndVersion(figuresOf(record), profileOf(memberid), stored);
  record.setSuggestionId(advice ? advice->suggestionId : "0");
  record.setSuggestionV(advice ? advice->suggestionV : "0");
  return save(record);
}

bool KVBodyfatHandler::insertBodyfatWithServerData(const base::json& record) {
  if (!record.is_object()) return false;
  auto summaryText = record.find("summary");
  if (summaryText == record.end() || !summaryText->is_string()) return false;
  // The summary is a JSON object carried as text inside the record, hence a parse of its own.
  base::json summary = base::parseJson(summaryText->get<std::string>());
  if (!summary.is_object()) return false;
  auto generated = record.find("generatedTime");
  if (generated == record.end()) return false;
  std::optional<double> seconds = numberOf(*generated);
  // The lower limit applies after cutting, so 0.9 is refused and 1.5 gives key 1. The upper limit
  // stays under the int64_t maximum, about 9.22e18, so the cast below cannot overflow.
  if (!seconds || std::trunc(*seconds) < 1 || *seconds > 9.2e18) return false;

  KVBodyfat row;
  row.setTimestamp(static_cast<int64_t>(std::trunc(*seconds)));
  double weight = 0, bmi = 0, bone = 0, fat = 0, water = 0, muscle = 0, impedance = 0, bmr = 0, visceral = 0;
  // The chain stops at the first figure of an unreadable kind. Nothing has been written by then,
  // so a refused record leaves the table as it was.
  bool figuresRead = readFigure(summary, "weight", weight) && readFigure(summary, "bmiValue", bmi) &&
                     readFigure(summary, "boneValue", bone) && readFigure(summary, "bodyfatPercentage", fat) &&
                     readFigure(summary, "waterPercentage", water) && readFigure(summary, "musclePercentage", muscle) &&
                     readFigure(summary, "impedance", impedance) && readFigure(summary, "bmrValue", bmr) &&
                     readFigure(summary, "visceralValue", visceral);
  if (!figuresRead) return false;
  row.setWeight(weight);
  row.setBmiValue(bmi);
  row.setBoneValue(bone);
  row.setBodyfatPercentage(fat);
  row.setWaterPercentage(water);
  row.setMusclePercentage(muscle);
  row.setImpedance(impedance);
  // The field holds whole numbers: 1532.7 is stored as 1532.
  row.setBmrValue(static_cast<int64_t>(std::trunc(bmr)));
  row.setVisceralValue(static_cast<int64_t>(std::trunc(visceral)));

  std::optional<std::string> memberId, suggestionId, suggestionV;
  if (!readText(record, "memberId", memberId) || !readText(record, "suggestionId", suggestionId) ||
      !readText(record, "suggestionV", suggestionV)) {
    return false;
  }
  // A missing owner becomes an empty id, which bodyfatsUploadedForServer skips; missing advice
  // fields stay unset instead.
  row.setMemberid(memberId.value_or(""));
  row.setSuggestionId(suggestionId);
  row.setSuggestionV(suggestionV);
  row.setUploaded(summary.contains("uploaded"));
  return save(row);
}

bool KVBodyfatHandler::deleteBodyfatWithDate(base::Date date) {
  std::lock_guard lock(writeMutex());
  return Store::deleteWithWhere(atSecond(wholeSeconds(date))).ok();
}

bool KVBodyfatHandler::updateUploadedOfBodyfatWithDate(base::Date date) {
  std::lock_guard lock(writeMutex());
  // A row already marked does not match, so marking twice succeeds without a second write.
  auto row = Store::searchSingleWithWhere({"timestamp = ? and uploaded = 0", {wholeSeconds(date)}});
  if (!row.ok()) return false;
  if (!row.value()) return true;  // nothing to mark: the statement touched no row
  row.value()->setUploaded(true);
  // save() locks the same non-recursive mutex, which this method already holds, so the store is
  // called directly.
  return Store::saveToDB(*row.value()).ok();
}

std::vector<KVBodyfat> KVBodyfatHandler::bodyfatsWithMemberID(const std::string& memberId) {
  auto rows = Store::searchWithWhere({"memberid = ?", {memberId}});
  // A failed query looks the same to the caller as a member without records.
  if (!rows.ok()) return {};
  return std::move(rows.value());
}

std::vector<KVBodyfat> KVBodyfatHandler::bodyfatsGroupByMemberIdLastRecords() {
  // The key is unique per second, so each maximum picks exactly one row. IFNULL puts null and
  // empty owners in one group: with member A at 100 and 200, an empty owner at 150 and a null one
  // at 170, rows 200 and 170 come back.
  auto rows = Store::searchWithWhere(
      {"\"timestamp\" IN (SELECT MAX(\"timestamp\") FROM \"Bodyfat\" GROUP BY IFNULL(\"memberid\", ''))", {}});
  std::vector<KVBodyfat> out;
  if (!rows.ok()) return out;
  for (const KVBodyfat& row : rows.value()) {
    // Only these five fields are filled. Saving such an object would replace the full row of that
    // second with one lacking the rest.
    KVBodyfat latest;
    latest.setMemberid(row.memberid());
    latest.setWeight(row.weight());
    latest.setBodyfatPercentage(row.bodyfatPercentage());
    latest.setMusclePercentage(row.musclePercentage());
    latest.setTimestamp(row.timestamp());
    out.push_back(std::move(latest));
  }
  return out;
}

bool KVBodyfatHandler::hasMemeberWeightRecords() {
  auto count = Store::rowCountWithWhere();
  // The whole table is counted, so records without an owner count too; a failed count answers
  // false.
  return count.ok() && count.value() > 0;
}

std::vector<base::json> KVBodyfatHandler::bodyfatsUploadedForServer() {
  // A record without a member waits for its owner before it goes up.
  auto rows = Store::searchWithWhere({"uploaded = 0 AND memberid IS NOT NULL AND memberid != ''", {}});
  std::vector<base::json> out;
  if (!rows.ok()) return out;
  // One id serves the whole batch, because a row does not store which scale took it.
  const std::string deviceId = KVScaleInfo::defaultScaleInfo()->getScaleDeviceID();
  for (const KVBodyfat& row : rows.value()) {
    base::json summary = {{"weight", row.weight()},
                          {"bodyFatRatio", row.bodyfatPercentage()},
                          {"muscleRatio", row.musclePercentage()},
                          {"boneMass", row.boneValue()},
                          {"waterRatio", row.waterPercentage()},
                          {"visceralFat", row.visceralValue()}};
    // The summary goes out as text inside the record, the same nesting that
    // insertBodyfatWithServerData unpacks.
    out.push_back(
        {{"summary", summary.dump()}, {"generatedTime", static_cast<double>(row.timestamp())}, {"deviceId", deviceId}});
  }
  return out;
}
