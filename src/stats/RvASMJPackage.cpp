/*
 * Assembles packages from categories, and the document from packages. A package holds its
 * categories as shared objects and reads them late, whereas the root takes a package's JSON at
 * once. A package must therefore be complete, with its times and items set, before it goes to
 * addPackage; later changes do not reach the document.
 */
#include "stats/RvASMJPackage.h"

#include <nlohmann/json.hpp>

#include "stats/RvASMJCategory.h"
#include "stats/RvStatJSONUtil.h"
#include "stats/detail/Milliseconds.h"

void RvASMJPackage::setTsWithStartEnd(double start, double end) {
  nStart_ = start;
  nEnd_ = end;
}

void RvASMJPackage::addCategory(std::shared_ptr<RvASendMessageJsonBase> category) {
  if (category) arrContent_.push_back(std::move(category));
}

std::shared_ptr<RvASMJCustomCategory> RvASMJPackage::getCustomCategory(const std::optional<std::string>& name) {
  const std::string wanted = name && !name->empty() ? *name : "user_defined";
  std::shared_ptr<RvASMJCustomCategory> found;
  for (const auto& category : arrContent_) {
    // The type must match as well as the name: asking for "rvstat_basic" does not return a basic
    // category but makes a custom one.
    auto custom = std::dynamic_pointer_cast<RvASMJCustomCategory>(category);
    // The loop runs on after a match, so the last of several categories with the same name is
    // returned.
    if (custom && custom->strCategory() == wanted) found = custom;
  }
  if (found) return found;
  auto made = std::make_shared<RvASMJCustomCategory>(wanted);
  // The package and the caller share the object, so items the caller adds later still appear in
  // the package's content.
  arrContent_.push_back(made);
  return made;
}

std::optional<base::json> RvASMJPackage::getSource() const {
  if (arrContent_.empty()) return std::nullopt;
  base::json content = base::json::array();
  for (const auto& category : arrContent_) {
    std::optional<base::json> source = category->getSource();
    if (source && source->is_object() && !source->empty()) content.push_back(std::move(*source));
  }
  // Even when every category was empty, this dictionary has three entries, so addPackage keeps the
  // package.
  return base::json{{"content", std::move(content)},
                    {"startTS", stats::detail::millisecondsText(nStart_.value_or(0))},
                    {"endTS", stats::detail::millisecondsText(nEnd_.value_or(0))}};
}

void RvASMJRoot::addPackage(const RvASMJPackage* package) {
  if (package == nullptr) return;
  std::optional<base::json> source = package->getSource();
  if (source && source->is_object() && !source->empty()) arrLists_.push_back(std::move(*source));
}

std::optional<base::json> RvASMJRoot::getSource() const {
  if (arrLists_.empty()) return std::nullopt;
  std::optional<std::string> text = RvStatJSONUtil::tranToJsonWithObject(base::json(arrLists_));
  if (!text || text->empty()) return std::nullopt;
  return base::json{{"stat_value", std::move(*text)}};
}
