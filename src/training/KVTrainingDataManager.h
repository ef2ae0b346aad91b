#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/Json.h"
#include "base/Subscription.h"
#include "training/KVTrainingCenterModel.h"
#include "training/KVTrainingModel.h"
#include "training/KVTrainingStatisticsModel.h"

// The one owner of the guided-training data on the phone: the signed-in
// user's training cache, the loads of the centre's lists and statistics, and
// the training results waiting to be sent again.
//
// Cache: the folder "TraningData" of the user's folder, one file per key
// holding one versioned JSON document {"version": 1, "class", "root"}: a
// record's archived fields ("_name": ...), a list of records, a dictionary
// (a detail reply) or a list of identifiers (the pending lists). A write
// replaces the key's file atomically; a file that is missing, damaged, of
// another version or of another class reads as nothing. A key names its file
// as it is when it is 1 to 64 characters of A-Z a-z 0-9 "_" "-", else by its
// SHA-256 (training::safeFileName), so no key reaches outside the folder.
// Without a signed-in user there is no folder: reads give nothing, writes
// fail. Nothing is held in memory.
//
// Loads and resend passes write to the folder of the user they began for,
// also when another user signed in meanwhile. List completions run on the
// main queue with the converted list (possibly empty) and no error, or an
// empty list and the error; signed out the request layer's error arrives the
// same way. A failed load leaves the cache as it was.
//
// Resend passes: one per pending list at a time; a trigger while one runs
// queues one more, which starts once it settled. A pass reads its list and
// sends every report at once from the thread that started it; the replies
// and the settling run on the main queue: the list is read again and one
// occurrence of each identifier that went through is taken out (so
// identifiers appended meanwhile stay); an empty list deletes the file. A
// finished-list pass that sent everything fetches the statistics anew.
// Identifiers compare as the text they are sent as (42 and "42" are one).
class KVTrainingDataManager : public std::enable_shared_from_this<KVTrainingDataManager> {
 public:
  static constexpr const char* kFolderName = "TraningData";
  static constexpr int kCacheVersion = 1;
  static constexpr const char* kStatisticsKey = "statisticsData";
  static constexpr const char* kYourTrainingKey = "yourTrainingData";
  static constexpr const char* kRecommendToYouKey = "recommendToYouData";
  static constexpr const char* kHotRecommendKey = "hotRecommendData";
  static constexpr const char* kHotTopicDetailPrefix = "hotTopicDetailData";
  static constexpr const char* kAllTrainingKey = "allTrainingData";
  static constexpr const char* kDetailTrainingPrefix = "detailTrainingData";
  static constexpr const char* kUnUploadCompleteKey = "unUploadCompleteTrainingDatas";
  static constexpr const char* kUnUploadUnFinishKey = "unUploadUnFinishTrainingDatas";

  using ListCompletion =
      std::function<void(const std::vector<KVTrainingCenterModel>& list, const std::optional<base::Error>& error)>;

  // The lists a reply converts into (see convertedList).
  enum class ListKind { histories, recommended, popularTopics, topicTrainings };

  static std::shared_ptr<KVTrainingDataManager> shareInstance();

  // The cache folder; "" without a signed-in user.
  std::string dataDocumentFilePath() const;
  // "%@%@" of a prefix and an identifier as the screens hold it.
  static std::string composedKey(const std::string& prefix, const base::json& identifier);

  // --- cache
  bool saveTrainingDataKey(const KVTrainingStatisticsModel& statistics, const std::string& key);
  bool saveTrainingDataKey(const std::vector<KVTrainingCenterModel>& list, const std::string& key);
  bool saveTrainingDataKey(const std::vector<KVTrainingModel>& list, const std::string& key);
  // A dictionary, or a list of identifiers (numbers and texts); anything
  // else is refused.
  bool saveTrainingDataKey(const base::json& value, const std::string& key);
  // The key's root read as T: KVTrainingStatisticsModel,
  // std::vector<KVTrainingCenterModel>, std::vector<KVTrainingModel>, or
  // base::json (a dictionary or a list of identifiers).
  template <class T>
  std::optional<T> getTrainingDataKey(const std::string& key) const;

  // --- loads
  // Fetches the statistics and saves them under "statisticsData"; a failure
  // changes nothing and tells nobody.
  void getNetworkDataUserTrainingStatistics();
  // Write, then completion.
  void getNetworkDataUserTrainingHistoriesCompeletion(ListCompletion completion);
  // With "gender" and "BMIType" of the profile; completion, then write.
  void getNetworkDataUserRecommendTrainingsCompeletion(ListCompletion completion);
  // With "gender"; completion, then write.
  void getNetworkDataUserPopularTopicsCompeletion(ListCompletion completion);
  // Completion only (the topic screen caches it).
  void getNetworkDataUserPopularTopicsItemTopicTopicIdCompeletion(const base::json& topicId, ListCompletion completion);

  // --- pending training results
  void uploadCompleteSavedTrainingData();
  void uploadUnFinishSavedTrainingData();
  // Both passes, started on the global pool; returns at once.
  void uploadSavedTrainingData();
  // Takes every occurrence of the identifier out of one of the two pending
  // lists (other keys do nothing); the last one deletes the file.
  void removeSavedTrainingDataTrainingIdKey(const base::json& trainingId, const std::string& key);
  // From the first call on, every change of the network to a reachable
  // status (1 or 2) starts uploadSavedTrainingData. One observer of the
  // reachability monitor beside its handler; later calls add nothing.
  void networkStatusChange();

  // --- pure parts
  // One list reply's items (objects only, in order) converted for the list
  // and made into records. `userPicksMale` picks the fields chosen by the
  // user's gender.
  static std::vector<KVTrainingCenterModel> convertedList(const base::json& reply, ListKind kind, bool userPicksMale);
  // The statistics reply as the record reads it: "backgroundImage", the
  // entries of "newUser" (when the key is there) or else of "oldUser", then
  // "newUser" YES exactly when the reply had that key.
  static base::json flattenedStatistics(const base::json& reply);
  // The query of the recommendations and of the popular topics.
  static base::json recommendParameters();
  static base::json popularTopicParameters();
  static bool sameIdentifier(const base::json& a, const base::json& b);

 private:
  struct Pass {
    bool running = false;
    bool again = false;
  };
  void runPass(bool finished);
  void settlePass(bool finished, const std::string& folder, const std::vector<base::json>& sent, bool allSent);
  void endPass(bool finished);
  void fetchStatisticsInto(const std::string& folder);
  void loadList(ListKind kind, const base::json& topicId, ListCompletion completion);

  mutable std::mutex mutex_;  // guards the two passes and the observer
  Pass complete_;
  Pass unfinish_;
  base::Subscription networkObserver_;
  bool observing_ = false;
};

template <>
std::optional<KVTrainingStatisticsModel> KVTrainingDataManager::getTrainingDataKey(const std::string& key) const;
template <>
std::optional<std::vector<KVTrainingCenterModel>> KVTrainingDataManager::getTrainingDataKey(
    const std::string& key) const;
template <>
std::optional<std::vector<KVTrainingModel>> KVTrainingDataManager::getTrainingDataKey(const std::string& key) const;
template <>
std::optional<base::json> KVTrainingDataManager::getTrainingDataKey(const std::string& key) const;
