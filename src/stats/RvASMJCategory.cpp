/*
 * Collects items and page views into the category dictionaries of the statistics document. An item
 * is turned into JSON as it is added and only that JSON is kept, so later changes to the item do
 * not reach the category. The getSource methods assemble the result from what is stored and change
 * nothing, so more can be added and the content taken again.
 */
#include "stats/RvASMJCategory.h"

#include <nlohmann/json.hpp>

RvASMJItemCategory::RvASMJItemCategory(std::string name) : strCategory_(std::move(name)) {}

RvASMJItemCategory::~RvASMJItemCategory() = default;

void RvASMJItemCategory::addItem(const RvASendMessageJsonBase& item) {
  std::optional<base::json> source = item.getSource();
  if (source && source->is_object() && !source->empty()) arrValues_.push_back(std::move(*source));
}

std::optional<base::json> RvASMJItemCategory::getSource() const {
  if (arrValues_.empty()) return std::nullopt;
  return base::json{{"category", strCategory_}, {"values", arrValues_}};
}

RvASMJCustomCategory::RvASMJCustomCategory() : RvASMJItemCategory("user_defined") {}

RvASMJCustomCategory::RvASMJCustomCategory(std::string name) : RvASMJItemCategory(std::move(name)) {}

RvASMJBasicCategory::RvASMJBasicCategory() : RvASMJItemCategory("rvstat_basic") {}

RvASMJTimeCategory::RvASMJTimeCategory() : RvASMJItemCategory("rvstat_session") {}

void RvASMJPVCategory::addIndex(const std::string& page) {
  if (!page.empty()) arrIndex_.push_back(page);
}

void RvASMJPVCategory::addValue(const std::vector<int64_t>& positions) {
  if (!positions.empty()) arrValues_.push_back(positions);
}

std::optional<base::json> RvASMJPVCategory::getSource() const {
  if (arrIndex_.empty() || arrValues_.empty()) return std::nullopt;
  std::string index;
  // A comma precedes a name only once the text has content; this works because addIndex refuses
  // empty names.
  for (const std::string& page : arrIndex_) index += (index.empty() ? "" : ",") + page;
  base::json values = base::json::array();
  for (const auto& positions : arrValues_) {
    // Joined over the positions kept, so a skipped first one leaves no
    // leading comma behind.
    std::string text;
    for (int64_t position : positions) {
      if (position < 0) continue;
      // Positions {-1, 0, 2} give "1,3". The cast makes the addition unsigned, so the largest
      // int64_t cannot overflow.
      text += (text.empty() ? "" : ",") + std::to_string(static_cast<uint64_t>(position) + 1);
    }
    // A list with only negative positions still adds "", keeping one text per list.
    values.push_back(std::move(text));
  }
  return base::json{{"category", strCategory_}, {"index", std::move(index)}, {"values", std::move(values)}};
}
