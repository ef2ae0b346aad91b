/*
 * Turns one entry of a training's content list into the fields for playing and explaining an
 * action, then exports them as two JSON dictionaries. The factory stores the entry, reads its
 * audio part and passes a chosen video to insertDataWithDictionary, which ends in applyMode. That
 * step goes back to the stored entry for the duration, so `dict` must be set before a video is
 * inserted.
 */
#include "training/KVTrainingDetailModel.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "training/TrainingValues.h"

namespace {

// Gives a reference instead of a copy; a shared null covers a missing key or a non-object, so
// lookups can be chained. The result may point into `dict` and must not outlive it.
const base::json& member(const base::json& dict, const char* key) {
  static const base::json kNull;
  if (!dict.is_object()) return kNull;
  auto it = dict.find(key);
  return it == dict.end() ? kNull : *it;
}

base::json textOrNull(const std::optional<std::string>& text) { return text ? base::json(*text) : base::json(); }

}  // namespace

KVTrainingDetailModel KVTrainingDetailModel::modelWithDictCoachGender(const base::json& dict, int64_t coachGender) {
  KVTrainingDetailModel model;
  model.dict = dict;
  // Milliseconds are cut to whole seconds: 15500 gives 15, and a negative rest gives 0.
  model.nextRestTime = std::max<int64_t>(0, training::integerValue(dict, "nextRestTime") / 1000);
  const base::json& audio = member(dict, "audio");
  model.name = training::textValue(audio, "name");
  model.audioID = training::identifierText(member(audio, "id"));
  model.audioURL = training::textValue(audio, "url");
  if (model.audioID) model.audioPath = training::mediaFilePath(training::mediaFileName(*model.audioID, "mp3"));
  model.audioSize = std::max<int64_t>(0, training::integerValue(audio, "size"));

  const base::json& videos = member(dict, "videos");
  bool matched = false;
  if (videos.is_array()) {
    for (const base::json& video : videos) {
      if (video.is_object() && training::integerValue(video, "gender") == coachGender) {
        // A later match overwrites the fields of an earlier one, which is why the loop does not
        // stop at the first.
        model.insertDataWithDictionary(video);
        matched = true;
      }
    }
    if (!matched && !videos.empty()) {
      model.insertDataWithDictionary(videos.front());
      matched = true;
    }
  }
  // With no video the target still comes from the duration: gender 0 picks "female" and the absent
  // type means time mode.
  if (!matched) model.applyMode(0, std::nullopt, 0);
  return model;
}

void KVTrainingDetailModel::insertDataWithDictionary(const base::json& video) {
  thumbnail = training::textValue(video, "thumbnail");
  imageURL = thumbnail;
  videoURL = training::textValue(video, "url");
  videoSize = std::max<int64_t>(0, training::integerValue(video, "size"));
  videoID = training::identifierText(member(video, "id"));
  // Cleared first, or a second insert without an id would keep the previous video's path.
  videoPath.reset();
  if (videoID) videoPath = training::mediaFilePath(training::mediaFileName(*videoID, "mp4"));
  difficultyDegree = training::integerValue(video, "difficultyDegree");
  interpretationDocument = training::textValue(video, "interpretationDocument");
  location = training::textValue(video, "location");
  applyMode(training::integerValue(video, "gender"), training::textValue(video, "type"),
            training::integerValue(video, "time"));
}

void KVTrainingDetailModel::applyMode(int64_t videoGender, const std::optional<std::string>& type,
                                      int64_t repetitionTime) {
  int64_t duration = 0;
  // A duration that is not JSON text, or lacks the chosen gender, leaves 0 and so a target of 0 in
  // both modes.
  if (std::optional<base::json> durations = training::parsedTextValue(member(dict, "duration"))) {
    if (std::optional<base::json> entry = training::genderEntry(*durations, videoGender == 1)) {
      duration = std::max<int64_t>(0, training::integerValue(*entry));
    }
  }
  if (type == "COUNT") {
    keepType = 1;
    unit = "次";
    if (duration == 0) {
      needRepeatCount = 0;
    } else if (repetitionTime <= 0) {
      needRepeatCount = 1;
    } else {
      // A remainder adds one repetition: 45000 over 4000 gives 11 + 1 = 12, while 44000 gives 11.
      needRepeatCount = duration / repetitionTime + (duration % repetitionTime != 0 ? 1 : 0);
    }
  } else {
    keepType = 0;
    unit = "秒";
    needRepeatCount = duration / 1000;
  }
}

base::json KVTrainingDetailModel::actionEntry() const {
  // nlohmann reads a list of pairs that each start with a string as an object, not as an array.
  return {{"actionName", textOrNull(name)},           {"actionAudioPath", textOrNull(audioPath)},
          {"actionVideoPath", textOrNull(videoPath)}, {"keepType", keepType},
          {"needRepeatCount", needRepeatCount},       {"nextRestTime", nextRestTime}};
}

base::json KVTrainingDetailModel::movementEntry(bool isDownloaded) const {
  base::json entry = base::json::object();
  entry["isDownloaded"] = isDownloaded ? 1 : 0;
  entry["thumbnail"] = textOrNull(thumbnail);
  entry["actionVideoURL"] = textOrNull(videoURL);
  entry["actionVideoPath"] = textOrNull(videoPath);
  entry["interpretationDocument"] = textOrNull(interpretationDocument);
  entry["name"] = textOrNull(name);
  entry["location"] = textOrNull(location);
  entry["difficultyDegree"] = difficultyDegree;
  return entry;
}
