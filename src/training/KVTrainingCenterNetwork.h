#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "base/Json.h"
#include "cloud/network/KVNewNetworkTask.h"

// The guided-training endpoints of the application host, on the request
// layer of plain JSON replies (app token, common headers and parameters,
// completions on the main queue with exactly one of reply and error). Every
// path is the application host's base address followed by:
//   GET   users/{user}/trainingStatistics
//   GET   users/{user}/recommendedTrainings       "gender", "BMIType"
//   GET   popularTopics                          "gender"
//   GET   popularTopics/{topic}/trainings
//   GET   users/{user}/trainingHistories
//   GET   trainings/{training}
//   PATCH users/{user}/trainings/{training}      {"isFinished": bool}
//   PATCH users/{user}/trainingHistories         {"trainingId": text, "isShow": bool}
// with {user} the signed-in user's id. An identifier goes in as the caller
// holds it, a number or a text, and becomes one path segment: 42 and "42"
// give "42", and a text is percent-escaped ("/" and a lone "." or ".." cannot
// make another segment). PATCH bodies are pretty-printed JSON. Signed out, no
// request is sent: the completion gets the request layer's error.
//
// Holds no state; any thread.
class KVTrainingCenterNetwork : public KVNewNetworkTask {
 public:
  // What a media download may take when the caller declares no size.
  static constexpr size_t kMaxUndeclaredMediaBytes = 256u << 20;
  static constexpr const char* kErrorDomain = "KVTrainingCenterNetwork";
  static constexpr long kErrorBadFileName = 1;
  static constexpr long kErrorWrongLength = 2;
  static constexpr long kErrorBadIdentifier = 3;

  static std::shared_ptr<KVTrainingCenterNetwork> defaultNetWorkTask();

  TaskPtr getUserTrainingStatisticsCompeletion(Completion completion);
  TaskPtr getUserRecommendTrainingsParameterDicCompeletion(const base::json& parameters, Completion completion);
  TaskPtr getUserPopularTopicsParameterDicCompeletion(const base::json& parameters, Completion completion);
  TaskPtr getUserPopularTopicsItemTopicTopicIdCompeletion(const base::json& topicId, Completion completion);
  TaskPtr getUserTrainingHistoriesCompeletion(Completion completion);
  TaskPtr getUserTrainingDetailCompeletionTrainingID(Completion completion, const base::json& trainingID);
  TaskPtr saveUserTrainigsTrainingIdIsFinishedCompeletion(const base::json& trainingId, bool isFinished,
                                                          Completion completion);
  TaskPtr showUserHistoriesTrainingIdIsShowCompeletion(const std::string& trainingId, bool isShow,
                                                       Completion completion);
  // Builds the histories address and sends nothing; the completion never runs.
  void patchUserTrainingHistoriesCompeletionTrainingID(Completion completion, const base::json& trainingID);

  // Fetches `url` (no app token) into the media folder under `filename`, a
  // plain name (no "/", not "." or ".."; others fail at once). The body goes
  // to a temporary file of that folder, renamed over the file only when the
  // transfer succeeded and, with `expectedBytes`, is exactly that long; a
  // failed, cut, cancelled or wrong-length transfer removes its temporary
  // file and never touches the file of that name. Without a declared size at
  // most kMaxUndeclaredMediaBytes are taken (a declared 0 declares nothing). `completion` gets the started
  // transfer at once (to cancel it); progress, success and failure run on the
  // main queue.
  void downloadFileWithURLFilenameSuccessFailureProgressCompeletion(const std::string& url, const std::string& filename,
                                                                    std::optional<size_t> expectedBytes,
                                                                    std::function<void()> success,
                                                                    std::function<void(const base::Error&)> failure,
                                                                    std::function<void(float)> progress,
                                                                    std::function<void(const TaskPtr&)> completion);

  // The address of a path under the application host; the segment of an
  // identifier (nothing for a value that is neither a number nor a text).
  static std::string urlForPath(const std::string& path);
  static std::optional<std::string> pathSegment(const base::json& identifier);
  // The pretty-printed body of a PATCH.
  static std::string prettyBody(const base::json& body);
};
