#pragma once

#include <string>

#include "base/Json.h"

// One page of the movement explanations, filled by key-value assignment
// from a movement entry of the training detail ("name", "location",
// "difficultyDegree", "interpretationDocument", "actionVideoPath",
// "actionVideoURL", "isDownloaded", "thumbnail"); every field holds the
// value as sent and keys without a field are ignored both ways. The movement
// page then rewrites `location` (the first body part's name) and
// `difficultyDegree` (the level text).
class KVTraningMovementsModel {
 public:
  void setValueForKey(const base::json& value, const std::string& key);
  base::json valueForKey(const std::string& key) const;
  void setValuesForKeysWithDictionary(const base::json& dict);

  base::json name;
  base::json location;
  base::json difficultyDegree;
  base::json interpretationDocument;
  base::json actionVideoPath;
  base::json actionVideoURL;
  base::json isDownloaded;
  base::json thumbnail;

 private:
  base::json* field(const std::string& key);
};
