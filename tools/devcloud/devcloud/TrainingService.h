#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Json.h"
#include "devcloud/Http.h"

namespace devcloud {

class DevCloud;
class UsersRouter;

// The makers' cloud guided-training endpoints under the application host:
// plain JSON without the envelope, over a seeded catalogue of trainings,
// popular topics and actions whose media (silent prompt clips, movies of
// boxes, drawn pictures) are made at installation. Every route but the media
// needs a live app token (401 with the ID error object); the per-user ones
// sit on the "users/{uid}" router, which also checks that {uid} is the
// token's user (403). A malformed request answers 400, an unknown training,
// topic or file 404, each with {"message"}. JSON-text fields are texts
// holding JSON, as the application reads them. State per account, in memory.
// Thread-safe.
//
//   GET   users/{uid}/trainingStatistics -> {"backgroundImage", "newUser":
//         {"totalUserNumber", "totalConsumption"}} before the first finished
//         training, else {"backgroundImage", "oldUser": {those two,
//         "lastTrainingName", "lastTrainingId", "accumulationConsumption",
//         "trainingDay", "trainingTime" (ms), "finishNumber"}}
//   GET   users/{uid}/recommendedTrainings gender (1 male, 0 female), BMIType
//         ("THIN", "NORMAL", "FAT") -> {"items": up to 8 trainings, those
//         whose purpose suits the BMI class first}
//   GET   users/{uid}/trainingHistories -> {"items": the shown history
//         records, latest first: {"id", "trainingId", the training's fields,
//         "accumulationNumber", "accumulationTime", "accumulationConsumption",
//         "updateTime"}}
//   PATCH users/{uid}/trainingHistories {"trainingId": decimal text,
//         "isShow": bool} -> {}; the record is shown or hidden
//   PATCH users/{uid}/trainings/{tid} {"isFinished": bool} -> {}; a finished
//         training counts in its history record (shown again) and in the
//         statistics, a given-up one makes a record without a count
//   GET   popularTopics gender -> {"items": [{"id", "name", "introduction",
//         "listPageIllustrated" (a plain address), "trainingIds", "status"}]}
//   GET   popularTopics/{id}/trainings -> {"items": the topic's trainings}
//   GET   trainings -> {"items": the catalogue}; "suitableGender" is a text of
//         codes such as "0,1"
//   GET   trainings/{id} -> the detail: {"id", "name", "consumption",
//         "introduction", "difficultyDegree", "time", "coachGender",
//         "detailsPageIllustrated", "content": [{"round", "nextRestTime",
//         "duration", "audio": {"name", "id", "url", "size"}, "videos":
//         [{"gender", "id", "url", "size", "thumbnail", "difficultyDegree",
//         "interpretationDocument", "location", "type", "time"}]}]}
//   GET   trainingmedia/{file} -> the file's bytes (no token), with its
//         Content-Length; ".mp3", ".mp4" and ".png" files
// Training items: {"id", "name", "introduction", "listPageIllustrated",
// "detailsPageIllustrated" and "time" (JSON texts of {"male", "female"}),
// "coachGender", "instrument" and "function" (JSON texts of {"name"}),
// "location" (JSON text of [{"name"}]), "consumption", "participantNumber",
// "difficultyDegree", "suitableGender", "status", "updateTime"}.
class TrainingService {
 public:
  static constexpr const char* kMediaPrefix = "/trainingmedia/";

  // The users routes on `users`, the others on `cloud`.
  static std::shared_ptr<TrainingService> install(DevCloud& cloud, UsersRouter& users);

  // --- the seeded catalogue, for tests and the demo
  std::vector<int64_t> trainingIds() const;
  std::vector<int64_t> topicIds() const;
  // A training's detail and catalogue item as served (addresses of
  // `origin`, "http://127.0.0.1:<port>").
  base::json detail(int64_t trainingId, const std::string& origin) const;
  base::json catalogueItem(int64_t trainingId, const std::string& origin) const;
  // The media files a training's detail names, each once.
  std::vector<std::string> mediaFilesOf(int64_t trainingId) const;
  std::optional<std::string> media(const std::string& file) const;

  // --- per-user state
  // A finished training as the PATCH records it, `times` times.
  void finishTraining(const std::string& userId, int64_t trainingId, int times = 1);
  // The history records, shown or not, latest first.
  std::vector<base::json> histories(const std::string& userId) const;
  base::json statistics(const std::string& userId) const;
  // Every PATCH body of the training reports, parsed, in arrival order.
  std::vector<base::json> reports(const std::string& userId) const;

  // --- test controls
  // Answers `reply` in place of the built-in behaviour for the method and
  // route ("trainingStatistics", "recommendedTrainings", "trainingHistories",
  // "trainings" for the users routes; "popularTopics", "catalogue",
  // "detail", "media" for the others); none restores it.
  void setReply(const std::string& method, const std::string& route, std::optional<Reply> reply);
  // Serves only the first `bytes` of a media file (a file cut short on the
  // server); none serves it whole again.
  void truncateMedia(const std::string& file, std::optional<size_t> bytes);
  // Fails the report PATCH of one training with status 500.
  void failReportsOf(int64_t trainingId, bool fail);

 private:
  friend struct TrainingRoutes;
  struct History {
    int64_t id = 0;
    int64_t trainingId = 0;
    int64_t count = 0;
    int64_t time = 0;
    int64_t consumption = 0;
    int64_t updateTime = 0;
    bool shown = true;
  };
  struct Account {
    std::vector<History> histories;  // oldest first
    std::set<std::string> days;      // yyyy-MM-dd of finished trainings
    int64_t lastTrainingId = 0;
    std::vector<base::json> reports;
  };
  // Counts a report of the training for the user at `now` (milliseconds).
  void record(const std::string& userId, int64_t trainingId, bool finished, int64_t now);

  std::function<int64_t()> now_;  // milliseconds since 1970 on the cloud's clock
  mutable std::mutex mutex_;      // guards everything below
  std::map<std::string, Account> accounts_;
  std::map<std::string, std::string> media_;                      // file -> bytes
  std::map<std::string, size_t> truncated_;                       // file -> bytes served
  std::map<std::pair<std::string, std::string>, Reply> replies_;  // (method, route) -> reply
  std::set<int64_t> failingReports_;
  int64_t nextHistory_ = 501;
};

}  // namespace devcloud
