// Feeds arbitrary bytes, read as JSON, to the guided-training replies: as a
// list reply of every list (converted and made into records), as the
// statistics reply, as catalogue items and as a detail whose actions become
// action, player and movement records. Checks that every record survives
// its archive unchanged, that the statistics' new-user flag is the reply's
// key, that catalogue items hold at most two body parts and only the two
// gender texts, and that every media path stays in the media folder under a
// name of at most 64 characters and its extension.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "foundation/StoreCoder.h"
#include "platform/Console.h"
#include "training/KVTrainingActionModel.h"
#include "training/KVTrainingDataManager.h"
#include "training/KVTrainingDetailModel.h"
#include "training/KVTrainingModel.h"
#include "training/KVTraningMovementsModel.h"
#include "training/TrainingValues.h"
#include "training/TrainingFuzz.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

using base::json;

using trainingfuzz::archived;

template <class Record>
void checkArchive(const Record& record) {
  const json values = archived(record);
  Record back;
  foundation::StoreCoder coder(values);
  back.kvArchive_initWithCoder(&coder);
  check(archived(back) == values);
}

void checkMediaPath(const std::optional<std::string>& path) {
  if (!path) return;
  const std::string folder = training::mediaFolderPath() + "/";
  check(path->rfind(folder, 0) == 0);
  const std::string name = path->substr(folder.size());
  check(name.find('/') == std::string::npos && name.size() <= 68 && name.size() > 4);
}

const json& member(const json& value, const char* key) {
  static const json kNull;
  return value.is_object() && value.contains(key) ? value[key] : kNull;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  trainingfuzz::setUpOnce("training-reply-fuzz");
  platform::ConsoleCapture quiet = platform::Console::capture();
  const json reply = base::parseJson(std::string(reinterpret_cast<const char*>(data), size));
  if (reply.is_discarded()) return 0;

  using Kind = KVTrainingDataManager::ListKind;
  for (Kind kind : {Kind::histories, Kind::recommended, Kind::popularTopics, Kind::topicTrainings}) {
    for (bool male : {true, false}) {
      for (const KVTrainingCenterModel& model : KVTrainingDataManager::convertedList(reply, kind, male)) {
        checkArchive(model);
        check(model.content.is_null() || model.content.is_object());
      }
    }
  }

  const json flat = KVTrainingDataManager::flattenedStatistics(reply);
  const KVTrainingStatisticsModel statistics = KVTrainingStatisticsModel::initModel(flat);
  check(statistics.newUser == (reply.is_object() && reply.contains("newUser")));
  checkArchive(statistics);

  const json& items = member(reply, "items");
  if (items.is_array()) {
    for (const json& item : items) {
      const KVTrainingModel model = KVTrainingModel::catalogueModelWithItem(item);
      check(model.location.is_array() && model.location.size() <= 2);
      check(model.suitableGender.is_array() && model.suitableGender.size() <= 2);
      for (const json& text : model.suitableGender) check(text == "适合女性" || text == "适合男性");
      check(model.time.is_null() || model.time.is_number_integer());
      checkArchive(model);
    }
  }

  const json& content = member(reply, "content");
  if (content.is_array()) {
    const int64_t coach = training::integerValue(reply, "coachGender");
    for (const json& entry : content) {
      const KVTrainingDetailModel action = KVTrainingDetailModel::modelWithDictCoachGender(entry, coach);
      checkMediaPath(action.audioPath);
      checkMediaPath(action.videoPath);
      check(action.audioSize >= 0 && action.videoSize >= 0 && action.nextRestTime >= 0);
      check(action.needRepeatCount >= 0);
      check((action.keepType == 1 && action.unit == "次") || (action.keepType == 0 && action.unit == "秒"));
      const KVTrainingActionModel step = KVTrainingActionModel::initWithTrainingData(action.actionEntry());
      check(step.actionVideoPath() == action.videoPath.value_or(""));
      check(step.needRepeatCount() == action.needRepeatCount);
      KVTraningMovementsModel movement;
      movement.setValuesForKeysWithDictionary(action.movementEntry(false));
      check(movement.actionVideoPath == (action.videoPath ? json(*action.videoPath) : json()));
    }
  }
  return 0;
}
