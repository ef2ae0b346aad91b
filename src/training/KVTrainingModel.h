#pragma once

#include <string>
#include <vector>

#include "base/Json.h"
#include "foundation/NSObjectKVArchiveData.h"

// One training of the all-trainings catalogue, cached in "allTrainingData".
// Made empty and filled by key-value assignment from a reply item, every
// field holding the value as sent (any JSON kind; keys without a field are
// ignored both ways); the catalogue's conversion then overwrites
// `instrument`, `location` (a list of names), `function`, `time`
// (milliseconds), `suitableGender` (a list of texts) and
// `listPageIllustrated` (KVTotalTrainingViewController). Archived by field
// name ("_difficultyDegree", ...).
class KVTrainingModel : public NSObjectKVArchiveData {
 public:
  static constexpr const char* kClassName = "KVTrainingModel";

  void setValueForKey(const base::json& value, const std::string& key);
  // Null for a key without a field.
  base::json valueForKey(const std::string& key) const;
  // Every key of `dict` (an object; anything else sets nothing).
  void setValuesForKeysWithDictionary(const base::json& dict);

  // One item of the catalogue reply ("items" of GET "trainings") as the list
  // shows it: every key assigned, then, in this order, `instrument` and
  // `function` the "name" of their JSON texts, `location` the "name"s of its
  // JSON array (both when it holds exactly two, else the first alone; none
  // for an empty or unreadable one), `time` the coach gender's duration of
  // its JSON object, and the suitable-gender codes ("0" and "1" among the
  // text's ","-separated parts): "0" takes the "female" list picture and
  // "适合女性", then "1" the "male" picture and "适合男性", so `suitableGender`
  // lists those texts in that order. A value that cannot be read becomes
  // null; without either code the list picture stays as sent.
  static KVTrainingModel catalogueModelWithItem(const base::json& item);

  base::json id;
  base::json name;
  base::json listPageIllustrated;
  base::json detailsPageIllustrated;
  base::json introduction;
  base::json consumption;
  base::json participantNumber;
  base::json difficultyDegree;
  base::json instrument;
  base::json suitableGender;
  base::json coachGender;
  base::json location;
  base::json function;
  base::json time;
  base::json content;
  base::json status;
  base::json updateTime;

  std::vector<KVArchiveVariable> kvArchiveVariables() override;

 private:
  base::json* field(const std::string& key);
};
