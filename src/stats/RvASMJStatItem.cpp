/*
 * Produces the JSON for single events and for usage sessions. Both return nothing when a required
 * part is absent, and a category drops such an item when it is added. Session parameters must be
 * in place before that moment, since the category keeps only the JSON.
 */
#include "stats/RvASMJStatItem.h"

#include <nlohmann/json.hpp>

#include "stats/RvStatCoreParam.h"
#include "stats/detail/Milliseconds.h"

RvASMJCustomStatItem::RvASMJCustomStatItem(std::string key, std::string type, std::string value,
                                           const base::json& param)
    : strKey_(std::move(key)),
      strType_(std::move(type)),
      strValue_(std::move(value)),
      dicParam_(std::make_unique<const base::json>(param)) {}

RvASMJCustomStatItem::~RvASMJCustomStatItem() = default;

std::optional<base::json> RvASMJCustomStatItem::getSource() const {
  if (strKey_.empty() || strValue_.empty()) return std::nullopt;
  base::json source{{"key", strKey_}, {"type", strType_}, {"value", strValue_}};
  if (dicParam_->is_object() && !dicParam_->empty()) source["params"] = *dicParam_;
  return source;
}

RvASMJTimeStatItem::RvASMJTimeStatItem(std::optional<double> start, std::optional<double> end)
    : nStart_(start), nEnd_(end) {}

RvASMJTimeStatItem::~RvASMJTimeStatItem() = default;

void RvASMJTimeStatItem::addParam(const base::json& entries) {
  // This runs before the type check, so even an argument that is not a dictionary leaves an empty,
  // non-null dictionary behind.
  if (!dicParam_ || dicParam_->empty()) dicParam_ = std::make_unique<base::json>(base::json::object());
  if (!entries.is_object()) return;
  for (const auto& [key, value] : entries.items()) (*dicParam_)[key] = value;
}

std::optional<base::json> RvASMJTimeStatItem::getSource() const {
  if (!nStart_ || !nEnd_) return std::nullopt;
  base::json source{{"start", stats::detail::millisecondsText(*nStart_)},
                    {"end", stats::detail::millisecondsText(*nEnd_)}};
  if (dicParam_ && !dicParam_->empty()) {
    // Parameters are written after the times, so one named "start" or "end" replaces the time
    // under that key.
    for (const auto& [key, value] : dicParam_->items()) source[key] = value;
    return source;
  }
  // Reached only without parameters; a session that has some gets no "env" unless they include it.
  source["env"] = RvStatCoreParam::getNetType();
  return source;
}
