// Feeds arbitrary bytes as files of the training cache of the signed-in
// user: the statistics, a centre list, the catalogue, a detail and a pending
// list. The first byte picks the file (its remainder by 5) and the way it is
// read as the screens read it, as statistics, a centre list, a catalogue or
// plain values (its quotient by 5, modulo 4); the file and the pending list
// hold the rest of the bytes. Whatever reads must save and read back
// unchanged, the pending list is pruned, and nothing may crash or reach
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
  // Written plainly: a synced write per run would slow the search down. Only
  // the file read and the pending list, which is pruned below, are needed.
  const std::string& chosen = keys[data[0] % std::size(keys)];
  auto put = [&](const std::string& key) {
    std::ofstream(folder + "/" + key, std::ios::binary | std::ios::trunc) << bytes;
  };
  put(chosen);
  if (chosen != keys[4]) put(keys[4]);

  // One file read one way an input (the first byte's quotient by 5 picks the
  // way): parsing the file every way cost most of a run.
  const std::string& key = chosen;
  switch (data[0] / std::size(keys) % 4) {
    case 0:
      if (auto statistics = manager->getTrainingDataKey<KVTrainingStatisticsModel>(key)) {
        check(manager->saveTrainingDataKey(*statistics, "again"));
        check(archived(*manager->getTrainingDataKey<KVTrainingStatisticsModel>("again")) == archived(*statistics));
      }
      break;
    case 1:
      if (auto list = manager->getTrainingDataKey<std::vector<KVTrainingCenterModel>>(key)) {
        check(manager->saveTrainingDataKey(*list, "again"));
        check(archivedList(*manager->getTrainingDataKey<std::vector<KVTrainingCenterModel>>("again")) ==
              archivedList(*list));
      }
      break;
    case 2:
      if (auto list = manager->getTrainingDataKey<std::vector<KVTrainingModel>>(key)) {
        check(manager->saveTrainingDataKey(*list, "again"));
        check(archivedList(*manager->getTrainingDataKey<std::vector<KVTrainingModel>>("again")) == archivedList(*list));
      }
      break;
    default:
      if (auto value = manager->getTrainingDataKey<json>(key)) {
        check(value->is_object() || value->is_array());
        check(manager->saveTrainingDataKey(*value, "again"));
        check(manager->getTrainingDataKey<json>("again") == value);
      }
      break;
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
