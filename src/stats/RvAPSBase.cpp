/*
 * Keeps recorded points and network records in two pools in memory, each backed by an archive file
 * so that the records outlast the process. The first load must come before the first save, because
 * a save writes only what is in memory and replaces the file. A get notes what it gave out, and
 * the later removeAll drops just that and rewrites the file, so records added in between stay.
 * Without a removeAll the same records go out again with the next get. Nothing here takes a lock.
 */
#include "stats/RvAPSBase.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "foundation/StoreCoder.h"
#include "platform/Files.h"
#include "stats/detail/Archive.h"

namespace {

constexpr const char* kNetRecordClass = "RvANetRequestModel";

base::json archiveNetRecord(const RvANetRequestModel& record) {
  foundation::StoreCoder coder;
  record.encodeWithCoder(coder);
  base::json values = coder.values();
  // unarchiveNetRecord accepts only entries that carry this name, so it has to be written beside
  // the coder's own values.
  values["class"] = kNetRecordClass;
  return values;
}

std::optional<RvANetRequestModel> unarchiveNetRecord(const base::json& values) {
  if (!values.is_object()) return std::nullopt;
  auto kind = values.find("class");
  if (kind == values.end() || !kind->is_string() || *kind != kNetRecordClass) return std::nullopt;
  return RvANetRequestModel::initWithCoder(foundation::StoreCoder(values));
}

}  // namespace

RvAPSBase::~RvAPSBase() = default;
void RvAPSBase::load() {}
void RvAPSBase::save() {}
void RvAPSBase::removeAll() {}

std::optional<std::string> RvAPSBase::directoryPath(const std::string& name) {
  if (name.empty()) return std::nullopt;
  const std::filesystem::path folder = std::filesystem::path(platform::Files::tmpDirectory()) / kFolderName;
  // With an error_code these calls report failure instead of throwing, so an unusable temporary
  // folder ends as "no path".
  std::error_code error;
  // create_directories also answers false when the folder has come into being meanwhile, so only
  // false together with an error counts as failure.
  if (std::filesystem::exists(folder, error)) {
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
  } else if (!std::filesystem::create_directories(folder, error) && error) {
    return std::nullopt;
  }
  return (folder / name).string();
}

std::optional<base::json> RvAPSBase::unarchiveWithPath(const std::string& name, const char* className) {
  std::optional<std::string> path = directoryPath(name);
  if (!path) return std::nullopt;
  std::optional<std::string> text = stats::detail::readFile(*path);
  if (!text) return std::nullopt;
  return stats::detail::unarchiveText(*text, className);
}

void RvAPSBase::archiveWithPahtObject(const std::string& name, const char* className, const base::json& list) {
  std::optional<std::string> path = directoryPath(name);
  if (!path) return;
  stats::detail::writeFileReplacing(*path, stats::detail::archiveText(className, list));
}

void RvAPSStat::load() {
  if (loaded_) return;
  // Set before reading: a failed read is not tried again, and a second load cannot put the file's
  // records in twice.
  loaded_ = true;
  std::optional<base::json> list = unarchiveWithPath(kFileName, kClassName);
  if (!list || !list->is_array()) return;
  // Element by element: one of another kind is skipped, the rest kept.
  std::vector<RvAPointLocalModel> stored;
  for (const base::json& values : *list) {
    if (std::optional<RvAPointLocalModel> point = RvAPointLocalModel::unarchive(values)) stored.push_back(*point);
  }
  for (const auto& point : items_) stored.push_back(*point);
  resetArray(std::move(stored));
}

void RvAPSStat::save() {
  base::json list = base::json::array();
  for (const auto& point : items_) list.push_back(point->archive());
  archiveWithPahtObject(kFileName, kClassName, list);
}

// The send flag is not consulted, so points of a hand-out that was never removed are given out
// again. With `before` at 172800, a point at 172799.9 goes out and one at 172800 stays.
std::vector<RvAPointLocalModel> RvAPSStat::get(double before) {
  handedOut_.clear();
  std::vector<RvAPointLocalModel> list;
  for (const auto& point : items_) {
    if (point->nTime >= before) continue;
    // Marked before the copy is taken, so the pooled point and the copy both carry 1.
    point->nSendFlag = 1;
    handedOut_.push_back(point);
    list.push_back(*point);
  }
  return list;
}

void RvAPSStat::removeAll() {
  if (handedOut_.empty()) return;
  // Compared by pointer, not by value: a point added since the hand-out stays even if its fields
  // are equal.
  std::erase_if(items_, [this](const std::shared_ptr<RvAPointLocalModel>& point) {
    return std::find(handedOut_.begin(), handedOut_.end(), point) != handedOut_.end();
  });
  handedOut_.clear();
  save();
}

void RvAPSStat::add(RvAPointLocalModel point) {
  items_.push_back(std::make_shared<RvAPointLocalModel>(std::move(point)));
}

void RvAPSStat::resetArray(std::vector<RvAPointLocalModel> items) {
  if (items.empty()) return;
  items_.clear();
  // The new items are new objects, which pointers from an earlier hand-out could not match.
  handedOut_.clear();
  for (auto& point : items) items_.push_back(std::make_shared<RvAPointLocalModel>(std::move(point)));
}

std::vector<RvAPointLocalModel> RvAPSStat::arrItem() const {
  std::vector<RvAPointLocalModel> list;
  for (const auto& point : items_) list.push_back(*point);
  return list;
}

void RvAPSNet::load() {
  if (loaded_) return;
  loaded_ = true;
  std::optional<base::json> list = unarchiveWithPath(kFileName, kClassName);
  if (!list || !list->is_array()) return;
  std::vector<RvANetRequestModel> stored;
  for (const base::json& values : *list) {
    if (std::optional<RvANetRequestModel> record = unarchiveNetRecord(values)) stored.push_back(*record);
  }
  stored.insert(stored.end(), items_.begin(), items_.end());
  resetArray(std::move(stored));
}

void RvAPSNet::save() {
  base::json list = base::json::array();
  for (const RvANetRequestModel& record : items_) list.push_back(archiveNetRecord(record));
  archiveWithPahtObject(kFileName, kClassName, list);
}

std::vector<RvANetRequestModel> RvAPSNet::get() {
  // Since add only appends, a count is enough to name the hand-out: with 3 given out and 2 added
  // since, removeAll erases the first 3 and keeps the 2.
  handedOut_ = items_.size();
  return items_;
}

void RvAPSNet::removeAll() {
  if (handedOut_ == 0) return;
  items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(std::min(handedOut_, items_.size())));
  handedOut_ = 0;
  save();
}

void RvAPSNet::add(RvANetRequestModel record) { items_.push_back(std::move(record)); }

void RvAPSNet::resetArray(std::vector<RvANetRequestModel> items) {
  if (items.empty()) return;
  items_ = std::move(items);
  // The count referred to the replaced list.
  handedOut_ = 0;
}
