#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"

// One action of a training's detail with its media, made from one entry of
// the detail's "content" list and the training's coach gender (1 male, 0
// female): the prompt audio of the entry's "audio" object, and the video
// chosen from its "videos" (the last of the coach's gender, else the first).
// Texts are nil where the entry has none; identifiers may come as numbers or
// texts. The media paths are the identifiers' files in the media folder
// (training::mediaFileName; nil without an identifier). Declared sizes below
// 0 read as 0.
class KVTrainingDetailModel {
 public:
  static KVTrainingDetailModel modelWithDictCoachGender(const base::json& dict, int64_t coachGender);
  // Takes the video's fields, then the mode and target from the entry's
  // "duration" ({"male", "female"} milliseconds as JSON text) picked by the
  // video's "gender" (1 "male", else "female"): count mode for the type
  // "COUNT" (repetitions = duration / the video's "time", rounded up; a time
  // of 0 counts one, none for no duration), else time mode (whole seconds).
  void insertDataWithDictionary(const base::json& video);

  base::json dict;
  int64_t nextRestTime = 0;  // seconds
  std::optional<std::string> name;
  std::optional<std::string> audioID;
  std::optional<std::string> audioURL;
  std::optional<std::string> audioPath;
  int64_t audioSize = 0;
  std::optional<std::string> imageURL;
  std::optional<std::string> thumbnail;
  std::optional<std::string> videoID;
  std::optional<std::string> videoURL;
  std::optional<std::string> videoPath;
  int64_t videoSize = 0;
  int64_t difficultyDegree = 0;
  std::optional<std::string> interpretationDocument;
  std::optional<std::string> location;  // JSON text of [{"name"}]
  uint64_t keepType = 0;                // 1 count mode, 0 time mode
  int64_t needRepeatCount = 0;
  std::string unit;  // "次" or "秒"

  // The player's six keys (KVTrainingActionModel) and the movement page's
  // entry with its download mark, as the detail page hands them over.
  base::json actionEntry() const;
  base::json movementEntry(bool isDownloaded) const;

 private:
  void applyMode(int64_t videoGender, const std::optional<std::string>& type, int64_t repetitionTime);
};
