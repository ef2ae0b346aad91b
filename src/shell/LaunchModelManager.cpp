/*
 * Keeps the launch campaigns in a property list in the documents directory, keyed by launch ID,
 * with each image in the web image cache under a key made from the same ID. Nothing is held in
 * memory: each operation reads the file afresh, and each change writes the whole store back.
 * Inserting and deleting handle entry and image together, and both expiry and the comparison with
 * the server's list remove campaigns through the same delete.
 */
#include "shell/LaunchModelManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/PropertyList.h"
#include "platform/web/WebImageCache.h"

namespace {

base::json readStore() {
  base::json store = platform::PropertyList::readFile(LaunchModelManager::modelPlistPath());
  // Content that is not a dictionary counts as an empty store, so callers can index and iterate
  // without checking.
  return store.is_object() ? store : base::json::object();
}

// A failed write keeps the earlier file; the store only repeats the server's
// list, so the next request puts it right.
void writeStore(const base::json& store) {
  if (auto written = platform::PropertyList::writeFileAtomically(LaunchModelManager::modelPlistPath(), store);
      !written) {
    platform::Console::write("[KVLauch] " + written.error().message);
  }
}

int64_t integer(const base::json& entry, const char* key) {
  auto found = entry.find(key);
  // A missing key or another type gives 0. For endTime that means already expired, so such an
  // entry is deleted at the next choice of a campaign to show.
  return found != entry.end() && found->is_number_integer() ? found->get<int64_t>() : 0;
}

std::string text(const base::json& entry, const char* key) {
  auto found = entry.find(key);
  return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Two IDs a and b give "(a, b)", and an empty list gives "()".
std::string listed(const std::vector<std::string>& ids) {
  std::string out = "(";
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : "") + ids[i];
  return out + ")";
}

}  // namespace

std::string LaunchModelManager::modelPlistPath() { return platform::Files::documentsDirectory() + "/" + kFileName; }

base::json LaunchModelManager::creatDicFromModel(const LaunchModel& model) {
  return {{"launchID", model.launchID},
          {"bgImgUrl", model.bgImgUrl},
          {"startTime", model.startTime},
          {"endTime", model.endTime}};
}

void LaunchModelManager::insertLaunchModelWithImage(const LaunchModel& model, std::string_view image) {
  base::json store = readStore();
  // An entry with the same ID is replaced, so a campaign is stored at most once.
  store[model.launchID] = creatDicFromModel(model);
  writeStore(store);
  // The image is stored with the campaign's end time as its date.
  platform::web::WebImageCache::shared().storeImageDataToDisk(image, imageKey(model.launchID),
                                                              base::Date{static_cast<double>(model.endTime)});
}

void LaunchModelManager::deleteLaunchModelWithID(const std::string& launchID) {
  base::json store = readStore();
  store.erase(launchID);
  auto& cache = platform::web::WebImageCache::shared();
  if (cache.diskImageExistsWithKey(imageKey(launchID))) cache.removeImageFromDiskForKey(imageKey(launchID));
  cache.removeImageForKey(imageKey(launchID));
  writeStore(store);
}

std::vector<LaunchModel> LaunchModelManager::getModelsFromPlist() {
  std::vector<LaunchModel> models;
  const base::json store = readStore();
  for (const auto& [id, entry] : store.items()) {
    LaunchModel model;
    model.launchID = id;  // the outer key names the campaign
    // An entry that is not a dictionary still yields a model with its ID, so it can be found and
    // deleted like the others.
    if (entry.is_object()) {
      model.bgImgUrl = text(entry, "bgImgUrl");
      model.startTime = integer(entry, "startTime");
      model.endTime = integer(entry, "endTime");
    }
    models.push_back(std::move(model));
  }
  return models;
}

std::vector<std::string> LaunchModelManager::getModelIDsFromPlist() {
  std::vector<std::string> ids;
  const base::json store = readStore();
  for (const auto& [id, entry] : store.items()) ids.push_back(id);
  return ids;
}

std::optional<LaunchModel> LaunchModelManager::getLaunchModelToShowFromFile() {
  const auto now = static_cast<int64_t>(platform::Clock::current().now().secondsSince1970);
  std::vector<LaunchModel> candidates;
  // The loop runs over a list already read from the file, so deleting inside it, which rewrites
  // the file, does not disturb it.
  for (const auto& model : getModelsFromPlist()) {
    // The end is exclusive and the start inclusive. At 1000, a campaign ending at 1000 is deleted,
    // one starting at 1000 is a candidate, and one starting at 1001 stays stored for later.
    if (model.endTime <= now) {
      deleteLaunchModelWithID(model.launchID);
    } else if (model.startTime <= now) {
      candidates.push_back(model);
    }
  }
  if (candidates.empty()) return std::nullopt;
  // The latest start wins: of candidates started at 100 and 500, the one from 500 is returned. The
  // stable sort keeps store order among equal starts, so the last of them is taken.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const LaunchModel& a, const LaunchModel& b) { return a.startTime < b.startTime; });
  return candidates.back();
}

bool LaunchModelManager::isNewModel(const std::string& launchID) {
  const auto ids = getModelIDsFromPlist();
  return std::find(ids.begin(), ids.end(), launchID) == ids.end();
}

void LaunchModelManager::deleteInvalidModelFromNewIDs(const std::optional<std::vector<std::string>>& ids) {
  // No list is treated like an empty one, and both delete every stored campaign.
  const std::vector<std::string> kept = ids.value_or(std::vector<std::string>{});
  const std::vector<std::string> stored = getModelIDsFromPlist();
  platform::Console::write(base::stringWithFormat("[KVLauch]服务端存在的启动项IDs:%@", listed(kept)));
  platform::Console::write(base::stringWithFormat("[KVLauch]本地存在的启动项IDs:%@", listed(stored)));
  // Iterates over the IDs read beforehand, as each deletion rewrites the store.
  for (const auto& id : stored) {
    if (std::find(kept.begin(), kept.end(), id) != kept.end()) continue;
    platform::Console::write(base::stringWithFormat("[KVLauch]删除本地有,而服务端没有的启动项,ID:%@", id));
    deleteLaunchModelWithID(id);
  }
}
