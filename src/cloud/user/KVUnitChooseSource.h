#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KVUnitTypes.h"

namespace platform::net {
class HttpTask;
}

// A row of the units screen: section 0 distance, 1 weight, 2 height.
struct KVUnitIndexPath {
  int64_t section = 0;
  int64_t row = 0;
  bool operator==(const KVUnitIndexPath&) const = default;
};

// The data of the units screen. Weight rows: jin, kilogram, pound; on a
// Korean interface kilogram and pound only (a stored jin shows as kilogram).
class KVUnitChooseSource {
 public:
  static int64_t getNumbersOfSection();
  static std::vector<std::string> getUnitSectionTitle();
  static int64_t getCellCountInSection(int64_t section);
  static std::vector<std::string> getCellTitleInSection(int64_t section);
  // The profile's distance, weight and height rows.
  static std::vector<KVUnitIndexPath> getUnitSettingsFormUserInfo();
  // Sends the selected rows (other sections keep the profile's codes) as the
  // unit setting; on success stores them in the current user's settings row.
  // The completion (main queue) gets true only when both succeeded.
  static std::shared_ptr<platform::net::HttpTask> updateUnitSettingsCompleted(
      const std::vector<KVUnitIndexPath>& indexPaths, std::function<void(bool)> completed);

  // The row of a weight code and the code of a weight row on this interface.
  static int64_t weightRowForCode(KVWeightUnit code, bool korean);
  static KVWeightUnit weightCodeForRow(int64_t row, bool korean);
};
