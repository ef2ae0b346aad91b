#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Json.h"

// One step of the watch guide; the height is a decimal number of points as text.
class KVWatchGuideCellModel {
 public:
  // From the keys "guideTitle", "guideContent", "guideImageName" and
  // "cellHeight"; a missing or non-text value leaves its field empty.
  static std::shared_ptr<KVWatchGuideCellModel> initWithGuideData(const base::json& data);
  // `cellHeight` read as a number; 0 when it is none.
  double height() const;

  std::string guideTitle;
  std::string guideContent;
  std::string guideImageName;
  std::string cellHeight;
};

// The guide's four steps, built on every call; step 2's text depends on the
// platform of the last sign-in.
class KVWatchGuideCellModelFactory {
 public:
  static std::vector<std::shared_ptr<KVWatchGuideCellModel>> guideCellModels();
  // The sign-in text of step 2 for a login platform (0 partner account, 1
  // WeChat, 4 Facebook); empty for any other.
  static std::string signInTextForPlatform(uint64_t platform);
};
