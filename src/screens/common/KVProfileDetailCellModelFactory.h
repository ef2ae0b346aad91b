#pragma once

#include <memory>
#include <vector>

#include "screens/common/KVProfileDetailCellModel.h"

// The row lists of the profile forms. Every read builds its list anew (text
// rows, titles from "Localizable"), keeps it and hands it out for the
// caller to edit. One factory for the run, forgotten between tests. Main
// thread only.
class KVProfileDetailCellModelFactory {
 public:
  using Rows = std::vector<KVProfileDetailCellModelPtr>;

  static std::shared_ptr<KVProfileDetailCellModelFactory> sharedInstance();

  // First completion: nickname, sex, birthday, height, weight, step target.
  Rows guideTypeProfileModels();
  // Edit: nickname, sex, account id, birthday, height, weight; with a scale
  // bound: nickname, sex, account id, birthday, activity type, height,
  // target weight, weight.
  Rows editTypeProfileModels();
  // The family member editor: nickname, sex, birthday, activity type,
  // height, target weight.
  Rows addMemberTypeProfileModels();

 private:
  Rows guide_;
  Rows edit_;
  Rows addMember_;
};
