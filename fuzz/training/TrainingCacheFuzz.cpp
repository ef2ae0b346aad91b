// Feeds arbitrary bytes as files of the training cache of the signed-in
// user: the statistics, a centre list, the catalogue, a detail and a pending
// list. The first byte picks the file that is read as the screens read it
// (every one holds the rest of the bytes); whatever reads must save and read
// back unchanged, the pending list is pruned, and nothing may crash or reach
// outside the folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Console.h"
#include "training/KVTrainingDataManager.h"
#include "training/TrainingFuzz.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

namespace fs = std::filesystem;
using base::json;
using Manager = KVTrainingDataManager;

using trainingfuzz::archived;
using trainingfuzz::archivedList;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  trainingfuzz::setUpOnce("training-cache-fuzz");
  platform::ConsoleCapture quiet = platform::Console::capture();
  auto manager = Manager::shareInstance();
  const std::string folder = manager->dataDocumentFilePath();
  fs::create_directories(folder);
  const std::string keys[] = {Manager::kStatisticsKey, Manager::kYourTrainingKey, Manager::kAllTrainingKey,
                              std::string(Manager::kDetailTrainingPrefix) + "3", Manager::kUnUploadCompleteKey};
  // Written plainly: a synced write per run would slow the search down.
  for (const std::string& key : keys) std::ofstream(folder + "/" + key, std::ios::binary | std::ios::trunc) << bytes;

  // One file read four ways an input: parsing every file every way cost most of a run.
  for (const std::string& key : {keys[data[0] % std::size(keys)]}) {
    if (auto statistics = manager->getTrainingDataKey<KVTrainingStatisticsModel>(key)) {
      check(manager->saveTrainingDataKey(*statistics, "again"));
      check(archived(*manager->getTrainingDataKey<KVTrainingStatisticsModel>("again")) == archived(*statistics));
    }
    if (auto list = manager->getTrainingDataKey<std::vector<KVTrainingCenterModel>>(key)) {
      check(manager->saveTrainingDataKey(*list, "again"));
      check(archivedList(*manager->getTrainingDataKey<std::vector<KVTrainingCenterModel>>("again")) ==
            archivedList(*list));
    }
    if (auto list = manager->getTrainingDataKey<std::vector<KVTrainingModel>>(key)) {
      check(manager->saveTrainingDataKey(*list, "again"));
      check(archivedList(*manager->getTrainingDataKey<std::vector<KVTrainingModel>>("again")) == archivedList(*list));
    }
    if (auto value = manager->getTrainingDataKey<json>(key)) {
      check(value->is_object() || value->is_array());
      check(manager->saveTrainingDataKey(*value, "again"));
      check(manager->getTrainingDataKey<json>("again") == value);
    }
  }
  manager->removeSavedTrainingDataTrainingIdKey(7, Manager::kUnUploadCompleteKey);
  // Only a list is a pending list: the manager leaves anything else alone.
  if (auto pending = manager->getTrainingDataKey<json>(Manager::kUnUploadCompleteKey); pending && pending->is_array()) {
    for (const json& id : *pending) check(!Manager::sameIdentifier(id, 7));
  }
  for (const auto& entry : fs::directory_iterator(fs::path(folder).parent_path())) {
    check(entry.path().filename() == Manager::kFolderName);
  }
  return 0;
}
