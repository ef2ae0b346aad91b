/*
 * Builds the training service's URLs and bodies and passes them to the shared GET, PATCH and
 * download calls. Identifiers from callers that go into a path are first turned into one escaped
 * segment; one that gives no segment ends in a queued failure and a null task instead of a
 * request. Media downloads go to a temporary file first and reach their final name only after the
 * length check, so a failed transfer does not replace a file already there.
 */
#include "training/KVTrainingCenterNetwork.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/network/KVNetworkCommon.h"
#include "foundation/KVUserInfo.h"
#include "foundation/NSStringURLCoder.h"
#include "platform/Dispatch.h"
#include "training/TrainingValues.h"

namespace {

namespace fs = std::filesystem;

// Read anew for each request, so a change of user takes effect with the next URL built.
std::string userSegment() {
  return NSStringURLCoder::encodeToPercentEscapeString(KVUserInfo::defaultUserInfo()->getUserId());
}

// A request whose identifier cannot name a segment is not sent.
KVNewNetworkTask::TaskPtr refuse(const KVNewNetworkTask::Completion& completion, const std::string& what) {
  // Queued, not called directly, so the completion does not run inside the caller's own call. The
  // callback and text are captured by value because this function has returned by then.
  platform::mainQueue().async([completion, what] {
    KVNewNetworkTask::commonFailedHandleInTaskError(
        completion, nullptr,
        base::Error{KVTrainingCenterNetwork::kErrorDomain, KVTrainingCenterNetwork::kErrorBadIdentifier,
                    "no identifier for " + what});
  });
  return nullptr;
}

// The name is joined to the media folder's path, so it must be a single component: a slash or ".."
// could lead outside the folder, and a NUL would cut the path short in system calls.
bool plainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string temporaryPathFor(const std::string& filename) {
  // The counter gives each download in this process its own file, so two fetches of "a.mp4" do not
  // write over each other: ".a.mp4.1.download", then ".a.mp4.2.download". It is atomic because
  // calls may come from several threads.
  static std::atomic<uint64_t> next{1};
  return training::mediaFilePath(
      base::stringWithFormat(".%@.%llu.download", filename, static_cast<unsigned long long>(next++)));
}

}  // namespace

std::shared_ptr<KVTrainingCenterNetwork> KVTrainingCenterNetwork::defaultNetWorkTask() {
  // Allocated once and never deleted, so the shared instance outlives static destruction at exit.
  static auto* instance = new std::shared_ptr<KVTrainingCenterNetwork>(std::make_shared<KVTrainingCenterNetwork>());
  return *instance;
}

std::string KVTrainingCenterNetwork::urlForPath(const std::string& path) {
  return KVNetworkCommon::appServerHost() + path;
}

std::optional<std::string> KVTrainingCenterNetwork::pathSegment(const base::json& identifier) {
  std::optional<std::string> text = training::identifierText(identifier);
  if (!text || text->empty()) return std::nullopt;
  std::string segment = NSStringURLCoder::encodeToPercentEscapeString(*text);
  // Dots pass through the escaping unchanged, and a whole segment of "." or ".." would read as a
  // relative step in the path. Longer names containing dots need no such treatment.
  if (segment == ".") return "%2E";
  if (segment == "..") return "%2E%2E";
  return segment;
}

std::string KVTrainingCenterNetwork::prettyBody(const base::json& body) { return body.dump(2); }

KVNewNetworkTask::TaskPtr KVTrainingCenterNetwork::getUserTrainingStatisticsCompeletion(Completion completion) {
  return GETParametersNeedAppTokenCompeletion(urlForPath("users/" + userSegment() + "/trainingStatistics"),
                                              std::nullopt, true, std::move(completion));
}

KVNewNetworkTask::TaskPtr KVTrainingCenterNetwork::getUserRecommendTrainingsParameterDicCompeletion(
    const base::json& parameters, Completion completion) {
  return GETParametersNeedAppTokenCompeletion(urlForPath("users/" + userSegment() + "/recommendedTrainings"),
                                              parameters, true, std::move(completion));
}

KVNewNetworkTask::TaskPtr KVTrainingCenterNetwork::getUserPopularTopicsParameterDicCompeletion(
    const base::json& parameters, Completion completion) {
  return GETParametersNeedAppTokenCompeletion(urlForPath("popularTopics"), parameters, true, std::move(completion));
}

KVNewNetworkTask::TaskPtr KVTrainingCenterNetwork::getUserPopularTopicsItemTopicTopicIdCompeletion(
    const base::json& topicId, Completion completion) {
  std::optional<std::string> topic = pathSegment(topicId);
  // Tested before the URL is built, as an empty segment would address a different path,
  // "popularTopics//trainings".
  if (!topic) return refuse(completion, "a topic's trainings");
  return GETParametersNeedAppTokenCompeletion(urlForPath("popularTopics/" + *topic + "/trainings"), std::nullopt, true,
                                              std::move(completion));
}

KVNewNetworkTask::TaskPtr KVTrainingCenterNetwork::getUserTrainingHistoriesCompeletion(Completion completion) {
  return GETParametersNeedAppTokenCompeletion(urlForPath("users/" + userSegment() + "/trainingHistories"), std::nullopt,
                                              true, std::move(completion));
}

KVNewNetworkTask::TaskPtr KVTrainingCenterNetwork::getUserTrainingDetailCompeletionTrainingID(
    Completion completion, const base::json& trainingID) {
  std::optional<std::string> training = pathSegment(trainingID);
  if (!training) return refuse(completion, "a training's detail");
  return GETParametersNeedAppTokenCompeletion(urlForPath("trainings/" + *training), std::nullopt, true,
                                              std::move(completion));
}

KVNewNetworkTask::TaskPtr KVTrainingCenterNetwork::saveUserTrainigsTrainingIdIsFinishedCompeletion(
    const base::json& trainingId, bool isFinished, Completion completion) {
  std::optional<std::string> training = pathSegment(trainingId);
  if (!training) return refuse(completion, "a training's report");
  return patchParametersRawCompeletion(urlForPath("users/" + userSegment() + "/trainings/" + *training), std::nullopt,
                                       prettyBody({{"isFinished", isFinished}}), std::move(completion));
}

KVNewNetworkTask::TaskPtr KVTrainingCenterNetwork::showUserHistoriesTrainingIdIsShowCompeletion(
    const std::string& trainingId, bool isShow, Completion completion) {
  // The identifier travels in the body, not the path, so it needs neither escaping nor the refusal
  // used above.
  return patchParametersRawCompeletion(urlForPath("users/" + userSegment() + "/trainingHistories"), std::nullopt,
                                       prettyBody({{"trainingId", trainingId}, {"isShow", isShow}}),
                                       std::move(completion));
}

void KVTrainingCenterNetwork::patchUserTrainingHistoriesCompeletionTrainingID(Completion, const base::json&) {
  (void)urlForPath("users/" + userSegment() + "/trainingHistories");
}

void KVTrainingCenterNetwork::downloadFileWithURLFilenameSuccessFailureProgressCompeletion(
    const std::string& url, const std::string& filename, std::optional<size_t> expectedBytes,
    std::function<void()> success, std::function<void(const base::Error&)> failure, std::function<void(float)> progress,
    std::function<void(const TaskPtr&)> completion) {
  if (!plainFileName(filename)) {
    // The completion hears of the missing task at once, while the failure follows through the main
    // queue.
    if (completion) completion(nullptr);
    platform::mainQueue().async([failure, filename] {
      if (failure) failure(base::Error{kErrorDomain, kErrorBadFileName, "not a media file name: " + filename});
    });
    return;
  }
  std::error_code ignored;
  // An existing folder is not an error here, so this can run before each download.
  fs::create_directories(training::mediaFolderPath(), ignored);
  const std::string target = training::mediaFilePath(filename);
  const std::string temporary = temporaryPathFor(filename);
  // A declared size of 0 counts as undeclared. Kept, it would set the limit to 0 and make any file
  // with content fail the length check.
  if (expectedBytes == size_t{0}) expectedBytes.reset();
  const size_t limit = expectedBytes.value_or(kMaxUndeclaredMediaBytes);
  downloadFileURLSavePathSuccessFailureProgressCompeletion(
      url, temporary, limit,
      [success, failure, target, temporary, expectedBytes] {
        std::error_code error;
        const auto length = fs::file_size(temporary, error);
        // With 1000 bytes declared and 900 received, the file is dropped and the failure carries
        // kErrorWrongLength. Without a declared size only the limit applies. If the size cannot be
        // read, control falls through to the error branch below.
        if (!error && expectedBytes && length != *expectedBytes) {
          fs::remove(temporary, error);
          if (failure) {
            failure(base::Error{
                kErrorDomain, kErrorWrongLength,
                base::stringWithFormat("%@ came with %llu bytes, not the declared %llu",
                                       fs::path(target).filename().string(), static_cast<unsigned long long>(length),
                                       static_cast<unsigned long long>(*expectedBytes))});
          }
          return;
        }
        // Renaming replaces an older file of that name in one step, so the target is not seen half
        // written.
        if (!error) fs::rename(temporary, target, error);
        if (error) {
          // A separate code for the removal: reusing `error` would overwrite the cause reported on
          // the next lines.
          std::error_code cleanup;
          fs::remove(temporary, cleanup);
          if (failure) failure(base::Error{kErrorDomain, error.value(), target + ": " + error.message()});
          return;
        }
        if (success) success();
      },
      [failure, temporary](const base::Error& error) {
        // A broken transfer may leave a partial file. Its temporary name is not reused in this
        // process, so no later download would overwrite it.
        std::error_code cleanup;
        fs::remove(temporary, cleanup);
        if (failure) failure(error);
      },
      std::move(progress), std::move(completion));
}
