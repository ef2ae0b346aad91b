#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Json.h"
#include "foundation/ModelDatabase.h"

// One weight record of a family member: table "Bodyfat" of the signed-in
// user's "data.s3db", keyed by the record time in whole seconds, so at most
// one record exists per second across all members (writing the same second
// again replaces the row). The "time" column holds the same instant as local
// text "yyyy-MM-dd HH:mm:ss"; it is written from `timestamp` and never read
// back into it. The table keeps a database handle of its own that follows
// the signed-in user.
class KVBodyfat : public foundation::DbObject {
 public:
  static std::string getTableName() { return "Bodyfat"; }
  static std::string getPrimaryKey() { return "timestamp"; }
  static std::shared_ptr<foundation::ModelDatabase> getUsingDatabase();
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }
  bool propertyIsOptional(const std::string&) const override { return true; }
  // Tests: forgets the handle.
  static void resetForTesting();

  // The local text of the "time" column.
  static std::string localTimeText(int64_t timestamp);

  int64_t timestamp() const { return timestamp_.value_or(0); }
  void setTimestamp(int64_t v) { timestamp_ = v; }
  // The date at exactly `timestamp` seconds; setting keeps the whole seconds
  // (cut toward zero).
  base::Date time() const { return base::Date{static_cast<double>(timestamp())}; }
  void setTime(base::Date date);

  double bmiValue() const { return bmiValue_.value_or(0); }
  void setBmiValue(double v) { bmiValue_ = v; }
  int64_t bmrValue() const { return bmrValue_.value_or(0); }
  void setBmrValue(int64_t v) { bmrValue_ = v; }
  int64_t visceralValue() const { return visceralValue_.value_or(0); }
  void setVisceralValue(int64_t v) { visceralValue_ = v; }
  double boneValue() const { return boneValue_.value_or(0); }
  void setBoneValue(double v) { boneValue_ = v; }
  double bodyfatPercentage() const { return bodyfatPercentage_.value_or(0); }
  void setBodyfatPercentage(double v) { bodyfatPercentage_ = v; }
  double waterPercentage() const { return waterPercentage_.value_or(0); }
  void setWaterPercentage(double v) { waterPercentage_ = v; }
  double musclePercentage() const { return musclePercentage_.value_or(0); }
  void setMusclePercentage(double v) { musclePercentage_ = v; }
  double impedance() const { return impedance_.value_or(0); }
  void setImpedance(double v) { impedance_ = v; }
  double weight() const { return weight_.value_or(0); }  // kilograms
  void setWeight(double v) { weight_ = v; }
  std::string memberid() const { return memberid_.value_or(""); }
  void setMemberid(std::string v) { memberid_ = std::move(v); }
  bool isUploaded() const { return uploaded_.value_or(false); }
  void setUploaded(bool v) { uploaded_ = v; }
  // Nothing when the record has no advice field at all (server records
  // without one); "0" for a record whose advice chooser found none.
  const std::optional<std::string>& suggestionId() const { return suggestionId_; }
  void setSuggestionId(std::optional<std::string> v) { suggestionId_ = std::move(v); }
  const std::optional<std::string>& suggestionV() const { return suggestionV_; }
  void setSuggestionV(std::optional<std::string> v) { suggestionV_ = std::move(v); }

  // The record's JSON form: one member per field holding a value, "time" as
  // "yyyy-MM-dd'T'HH:mm:ssZZZ" in the "en_US_POSIX" locale, "uploaded" as a
  // boolean.
  base::json toJSONDictionary() const;

 private:
  std::optional<int64_t> timestamp_;
  std::optional<double> bmiValue_;
  std::optional<int64_t> bmrValue_;
  std::optional<int64_t> visceralValue_;
  std::optional<double> boneValue_;
  std::optional<double> bodyfatPercentage_;
  std::optional<double> waterPercentage_;
  std::optional<double> musclePercentage_;
  std::optional<double> impedance_;
  std::optional<double> weight_;
  std::optional<std::string> memberid_;
  std::optional<bool> uploaded_;
  std::optional<std::string> suggestionId_;
  std::optional<std::string> suggestionV_;
};
