/*
 * Turns training replies into per-user cache files and sends stored training results again until
 * they go through. Everything on disk passes through writeDocument and readDocument, which wrap
 * each value with a version and a class tag, so the typed save and get methods differ only in tag
 * and in how records are encoded. A load fixes the user's folder first, asks the network, converts
 * the reply and then writes and completes in an order that depends on the list. A resend pass goes
 * from runPass through the replies to settlePass and endPass, and each start must reach endPass
 * before the next can run. The mutex covers the pass flags and the observer, not the files.
 */
#include "training/KVTrainingDataManager.h"

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "base/SharedInstance.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "foundation/ProfileGender.h"
#include "foundation/StoreCoder.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Reachability.h"
#include "scale/KVBMIAndWeightCalculate.h"
#include "training/KVTrainingCenterNetwork.h"
#include "training/TrainingValues.h"

namespace {

namespace fs = std::filesystem;

// These tags are written into each file and compared exactly when it is read. Changing one makes
// the files already stored under it read as nothing, so treat them as part of the file format.
constexpr const char* kStatisticsClass = "KVTrainingStatisticsModel";
constexpr const char* kCenterListClass = "NSArray<KVTrainingCenterModel>";
constexpr const char* kTrainingListClass = "NSArray<KVTrainingModel>";
constexpr const char* kDictionaryClass = "NSDictionary";
constexpr const char* kIdentifierListClass = "NSArray";

// The holder is allocated once, on first use, and not deleted, so no destructor runs at exit while
// a late callback could still ask for the instance.
base::SharedInstance<KVTrainingDataManager>& slot() {
  static auto* instance = new base::SharedInstance<KVTrainingDataManager>();
  return *instance;
}

std::string folderOfCurrentUser() {
  const std::string user = KVUserInfo::defaultUserInfo()->getUserIDDirPath();
  // The folder name is appended without a separator, so the user path has to end with one. An
  // empty user path must stay empty here, because the callers take "" as the sign that there is no
  // folder.
  return user.empty() ? std::string() : user + KVTrainingDataManager::kFolderName;
}

// Readers, writers and removal all build the path here, so one key leads to the same file in each
// of them.
std::string fileIn(const std::string& folder, const std::string& key) {
  return folder + "/" + training::safeFileName(key);
}

// Storage policy: a whole document replaces the key's file in one rename, so
// a failed write leaves the previous cache and a reader never sees a part.
bool writeDocument(const std::string& folder, const std::string& key, const char* className, base::json root) {
  // Without this check an empty folder would turn the key "statisticsData" into the path
  // "/statisticsData", at the root of the file system.
  if (folder.empty()) return false;
  base::json document = {
      {"version", KVTrainingDataManager::kCacheVersion}, {"class", className}, {"root", std::move(root)}};
  // A failed write is logged here and reported as false. Callers that drop the result rely on this
  // log line alone.
  base::Status written = platform::Files::writeFileAtomically(fileIn(folder, key), document.dump());
  if (!written.ok()) KVLogger::errWithFormat("training cache: %@", written.error().toString());
  return written.ok();
}

// Gives the bare root without its wrapper. The caller still has to check the shape of the root,
// since the tag only tells what the writer meant to store.
std::optional<base::json> readDocument(const std::string& folder, const std::string& key, const char* className) {
  if (folder.empty()) return std::nullopt;
  base::Result<std::string> text = platform::Files::readFile(fileIn(folder, key));
  if (!text.ok()) return std::nullopt;
  base::json document = base::parseJson(text.value());
  // The object test comes first because value() throws on anything else. The null defaults make a
  // missing version or class compare unequal, so such a file is turned down without an exception.
  if (!document.is_object() || document.value("version", base::json()) != KVTrainingDataManager::kCacheVersion ||
      document.value("class", base::json()) != className || !document.contains("root")) {
    return std::nullopt;
  }
  return document["root"];
}

// The error code overload keeps a missing file from throwing: removing a key that was not stored
// is a normal case.
void removeFile(const std::string& folder, const std::string& key) {
  if (folder.empty()) return;
  std::error_code ignored;
  fs::remove(fileIn(folder, key), ignored);
}

// Works on a copy of the record, so encoding leaves the caller's record as it was. The coder
// collects the fields and its values become the JSON stored as root.
template <class Record>
base::json encoded(Record record) {
  foundation::StoreCoder coder;
  record.kvArchive_encodeWithCoder(&coder);
  return coder.values();
}

// The reverse of encoded: a default-made record reads its fields from a coder filled with the
// stored values. Callers pass objects only.
template <class Record>
Record decoded(const base::json& values) {
  Record record;
  foundation::StoreCoder coder(values);
  record.kvArchive_initWithCoder(&coder);
  return record;
}

template <class Record>
base::json encodedList(const std::vector<Record>& list) {
  // Starting from an explicit array makes an empty list store as [] and not as null. decodedList
  // then gives back an empty list, which differs from having no cache.
  base::json items = base::json::array();
  for (const Record& record : list) items.push_back(encoded(record));
  return items;
}

template <class Record>
std::optional<std::vector<Record>> decodedList(const std::optional<base::json>& root) {
  // No value means the cache is absent or not a list; an empty vector means a list was stored and
  // had no usable records.
  if (!root || !root->is_array()) return std::nullopt;
  std::vector<Record> list;
  for (const base::json& values : *root) {
    // An element that is not an object is left out and the rest of the list is kept, so the result
    // can be shorter than the stored array.
    if (values.is_object()) list.push_back(decoded<Record>(values));
  }
  return list;
}

// An empty array passes. One element of another type, such as null or an object, makes the whole
// list fail.
bool isIdentifierList(const base::json& value) {
  if (!value.is_array()) return false;
  for (const base::json& id : value) {
    if (!id.is_string() && !id.is_number()) return false;
  }
  return true;
}

// An absent file, a damaged one and an empty list all come back as an empty vector, so the resend
// code needs just one test for nothing to do.
std::vector<base::json> identifiersIn(const std::string& folder, const std::string& key) {
  std::optional<base::json> root = readDocument(folder, key, kIdentifierListClass);
  if (!root || !isIdentifierList(*root)) return {};
  return root->get<std::vector<base::json>>();
}

// Keeps the rule that an empty pending list has no file. The result of the write is dropped, and
// after a failed write the earlier list is still on disk.
void storeIdentifiers(const std::string& folder, const std::string& key, const std::vector<base::json>& ids) {
  if (ids.empty()) {
    removeFile(folder, key);
  } else {
    (void)writeDocument(folder, key, kIdentifierListClass, base::json(ids));
  }
}

// --- the list conversions

// Parses a JSON-text field and puts `pick` of it in its place; without a
// value the key goes, so the record's field stays empty.
template <class Pick>
void convert(base::json& item, const char* key, Pick pick) {
  auto it = item.find(key);
  if (it == item.end()) return;
  // Both a text that gives no value and a pick that finds nothing end in the same branch below,
  // where the key is erased.
  std::optional<base::json> parsed = training::parsedTextValue(*it);
  std::optional<base::json> value = parsed ? pick(*parsed) : std::nullopt;
  if (value) {
    *it = *value;
  } else {
    item.erase(it);
  }
}

// For fields whose text holds one entry per gender. The choice is passed in as a flag because some
// fields follow the user and others the coach.
void pickByGender(base::json& item, const char* key, bool male) {
  convert(item, key, [male](const base::json& parsed) { return training::genderEntry(parsed, male); });
}

// Reduces a described thing to its name: the text {"name": "Mat"} becomes "Mat". A null name
// counts as no value, so the key is dropped.
void pickName(base::json& item, const char* key) {
  convert(item, key, [](const base::json& parsed) -> std::optional<base::json> {
    if (!parsed.is_object() || !parsed.contains("name") || parsed["name"].is_null()) return std::nullopt;
    return parsed["name"];
  });
}

// The body parts' names joined by one blank; "" for anything but a list.
void joinBodyParts(base::json& item) {
  auto it = item.find("location");
  if (it == item.end()) return;
  // Anything but a text becomes null here and fails the array test below, which leaves the joined
  // text empty.
  base::json parts = it->is_string() ? base::parseJson(it->get<std::string>()) : base::json();
  std::string joined;
  if (parts.is_array()) {
    for (const base::json& part : parts) {
      // Parts without a text name are skipped before the blank is added, so they leave no double
      // blank: names "Arm", none, "Leg" give "Arm Leg".
      if (!part.is_object() || !part.contains("name") || !part["name"].is_string()) continue;
      if (!joined.empty()) joined += " ";
      joined += part["name"].get<std::string>();
    }
  }
  *it = joined;
}

// The pictures follow the user's gender, but "time" follows what coachPicksMale finds in the item
// itself. That call is evaluated before "time" is replaced.
void convertTraining(base::json& item, bool userMale) {
  pickByGender(item, "listPageIllustrated", userMale);
  pickByGender(item, "detailsPageIllustrated", userMale);
  pickByGender(item, "time", training::coachPicksMale(item));
  pickName(item, "instrument");
  pickName(item, "function");
  joinBodyParts(item);
}

// Both list queries take their gender from here, in the bodyfat coding and not as the profile
// stores it.
base::json listQueryGender() {
  return foundation::bodyfatSexFromProfileGender(KVUserInfo::defaultUserInfo()->getUserGender());
}

}  // namespace

std::shared_ptr<KVTrainingDataManager> KVTrainingDataManager::shareInstance() { return slot().get(); }

std::string KVTrainingDataManager::dataDocumentFilePath() const { return folderOfCurrentUser(); }

// A value that is neither a number nor a text adds nothing, so the key is then the bare prefix.
// The prefix "detailTrainingData" with 42 gives "detailTrainingData42".
std::string KVTrainingDataManager::composedKey(const std::string& prefix, const base::json& identifier) {
  return prefix + training::identifierText(identifier).value_or("");
}

bool KVTrainingDataManager::saveTrainingDataKey(const KVTrainingStatisticsModel& statistics, const std::string& key) {
  return writeDocument(dataDocumentFilePath(), key, kStatisticsClass, encoded(statistics));
}

bool KVTrainingDataManager::saveTrainingDataKey(const std::vector<KVTrainingCenterModel>& list,
                                                const std::string& key) {
  return writeDocument(dataDocumentFilePath(), key, kCenterListClass, encodedList(list));
}

bool KVTrainingDataManager::saveTrainingDataKey(const std::vector<KVTrainingModel>& list, const std::string& key) {
  return writeDocument(dataDocumentFilePath(), key, kTrainingListClass, encodedList(list));
}

// The shape of the value picks the tag: an object is stored as a dictionary, an array of numbers
// and texts as an identifier list. The get for base::json tests the same two shapes.
bool KVTrainingDataManager::saveTrainingDataKey(const base::json& value, const std::string& key) {
  if (value.is_object()) return writeDocument(dataDocumentFilePath(), key, kDictionaryClass, value);
  if (isIdentifierList(value)) return writeDocument(dataDocumentFilePath(), key, kIdentifierListClass, value);
  return false;
}

// Each specialization ties a result type to the tag its save overload writes, so asking for a key
// with the wrong type gives nothing instead of a half-filled record.
template <>
std::optional<KVTrainingStatisticsModel> KVTrainingDataManager::getTrainingDataKey(const std::string& key) const {
  std::optional<base::json> root = readDocument(dataDocumentFilePath(), key, kStatisticsClass);
  if (!root || !root->is_object()) return std::nullopt;
  return decoded<KVTrainingStatisticsModel>(*root);
}

template <>
std::optional<std::vector<KVTrainingCenterModel>> KVTrainingDataManager::getTrainingDataKey(
    const std::string& key) const {
  return decodedList<KVTrainingCenterModel>(readDocument(dataDocumentFilePath(), key, kCenterListClass));
}

template <>
std::optional<std::vector<KVTrainingModel>> KVTrainingDataManager::getTrainingDataKey(const std::string& key) const {
  return decodedList<KVTrainingModel>(readDocument(dataDocumentFilePath(), key, kTrainingListClass));
}

template <>
std::optional<base::json> KVTrainingDataManager::getTrainingDataKey(const std::string& key) const {
  const std::string folder = dataDocumentFilePath();
  // The caller does not say which of the two shapes it expects, so both tags are tried. A file
  // with the other tag reads as nothing, which lets the second attempt decide.
  if (std::optional<base::json> root = readDocument(folder, key, kDictionaryClass); root && root->is_object()) {
    return root;
  }
  if (std::optional<base::json> root = readDocument(folder, key, kIdentifierListClass);
      root && isIdentifierList(*root)) {
    return root;
  }
  return std::nullopt;
}

// --- conversions

std::vector<KVTrainingCenterModel> KVTrainingDataManager::convertedList(const base::json& reply, ListKind kind,
                                                                        bool userPicksMale) {
  std::vector<KVTrainingCenterModel> list;
  // A reply without an "items" array gives an empty list and no error, so callers cannot tell it
  // from a list that is really empty.
  if (!reply.is_object() || !reply.contains("items") || !reply["items"].is_array()) return list;
  for (const base::json& received : reply["items"]) {
    if (!received.is_object()) continue;
    // The conversions replace and erase keys in place, so they work on a copy and the reply stays
    // unchanged.
    base::json item = received;
    switch (kind) {
      // Histories have just these two fields converted; the other fields reach the record as
      // received. Topics below need no conversion at all.
      case ListKind::histories:
        pickByGender(item, "listPageIllustrated", userPicksMale);
        pickByGender(item, "time", training::coachPicksMale(item));
        break;
      case ListKind::recommended:
      case ListKind::topicTrainings:
        convertTraining(item, userPicksMale);
        break;
      case ListKind::popularTopics:
        break;
    }
    list.push_back(KVTrainingCenterModel::initModel(item));
  }
  return list;
}

base::json KVTrainingDataManager::flattenedStatistics(const base::json& reply) {
  base::json flat = base::json::object();
  // A reply that is not an object still gives a usable record source, with "newUser" false and no
  // other field.
  if (!reply.is_object()) {
    flat["newUser"] = false;
    return flat;
  }
  if (reply.contains("backgroundImage")) flat["backgroundImage"] = reply["backgroundImage"];
  const bool newUser = reply.contains("newUser");
  // With neither key in the reply this is an empty object, so the loop below adds nothing. For
  // example {"newUser": {"days": 3}} ends as {"days": 3, "newUser": true}.
  const base::json& entries =
      reply.contains(newUser ? "newUser" : "oldUser") ? reply[newUser ? "newUser" : "oldUser"] : base::json::object();
  if (entries.is_object()) {
    for (const auto& [key, value] : entries.items()) flat[key] = value;
  }
  // Set last, so an entry that happens to be called "newUser" cannot replace the flag.
  flat["newUser"] = newUser;
  return flat;
}

base::json KVTrainingDataManager::recommendParameters() {
  auto user = KVUserInfo::defaultUserInfo();
  // The BMI type is worked out with the same gender coding that is sent as "gender", so the two
  // parameters agree with each other.
  const int64_t gender = foundation::bodyfatSexFromProfileGender(user->getUserGender());
  return {{"gender", listQueryGender()},
          {"BMIType", KVBMIAndWeightCalculate::bmiValueCalculateBMITypeWithKgWeightHeightBirthdayGender(
                          user->getUserWeight(), user->getUserHeight(), user->getUserBrithday(), gender)}};
}

base::json KVTrainingDataManager::popularTopicParameters() { return {{"gender", listQueryGender()}}; }

// The text comparison applies only when both sides have a text form. Otherwise the JSON values
// themselves are compared, so two nulls are equal.
bool KVTrainingDataManager::sameIdentifier(const base::json& a, const base::json& b) {
  std::optional<std::string> left = training::identifierText(a), right = training::identifierText(b);
  if (left && right) return *left == *right;
  return a == b;
}

// --- loads

void KVTrainingDataManager::getNetworkDataUserTrainingStatistics() { fetchStatisticsInto(dataDocumentFilePath()); }

// The callback captures the folder by value and not the manager, so the reply can still be stored
// after the manager is gone.
void KVTrainingDataManager::fetchStatisticsInto(const std::string& folder) {
  KVTrainingCenterNetwork::defaultNetWorkTask()->getUserTrainingStatisticsCompeletion(
      [folder](const base::json& reply, const std::optional<base::Error>& error) {
        if (error) return;
        (void)writeDocument(folder, kStatisticsKey, kStatisticsClass,
                            encoded(KVTrainingStatisticsModel::initModel(flattenedStatistics(reply))));
      });
}

void KVTrainingDataManager::getNetworkDataUserTrainingHistoriesCompeletion(ListCompletion completion) {
  loadList(ListKind::histories, base::json(), std::move(completion));
}

void KVTrainingDataManager::getNetworkDataUserRecommendTrainingsCompeletion(ListCompletion completion) {
  loadList(ListKind::recommended, base::json(), std::move(completion));
}

void KVTrainingDataManager::getNetworkDataUserPopularTopicsCompeletion(ListCompletion completion) {
  loadList(ListKind::popularTopics, base::json(), std::move(completion));
}

void KVTrainingDataManager::getNetworkDataUserPopularTopicsItemTopicTopicIdCompeletion(const base::json& topicId,
                                                                                       ListCompletion completion) {
  loadList(ListKind::topicTrainings, topicId, std::move(completion));
}

// The folder and the gender are those of the user the load began for.
void KVTrainingDataManager::loadList(ListKind kind, const base::json& topicId, ListCompletion completion) {
  const std::string folder = dataDocumentFilePath();
  const bool userMale = training::userPicksMale();
  auto network = KVTrainingCenterNetwork::defaultNetWorkTask();
  // Captures values only and calls static functions, so it does not depend on the manager's
  // lifetime. The completion is moved in, and may be empty, hence the test before each call.
  auto done = [kind, folder, userMale, completion = std::move(completion)](const base::json& reply,
                                                                           const std::optional<base::Error>& error) {
    if (error) {
      if (completion) completion({}, error);
      return;
    }
    const std::vector<KVTrainingCenterModel> list = convertedList(reply, kind, userMale);
    switch (kind) {
      // The histories are on disk before the completion runs, so a screen that reads the cache
      // from its completion finds the new list. For the two cached lists below, such a read still
      // finds the previous one.
      case ListKind::histories:
        (void)writeDocument(folder, kYourTrainingKey, kCenterListClass, encodedList(list));
        if (completion) completion(list, std::nullopt);
        break;
      case ListKind::recommended:
        if (completion) completion(list, std::nullopt);
        (void)writeDocument(folder, kRecommendToYouKey, kCenterListClass, encodedList(list));
        break;
      case ListKind::popularTopics:
        if (completion) completion(list, std::nullopt);
        (void)writeDocument(folder, kHotRecommendKey, kCenterListClass, encodedList(list));
        break;
      case ListKind::topicTrainings:
        if (completion) completion(list, std::nullopt);
        break;
    }
  };
  // The kind is switched a second time to choose the request. Exactly one branch runs, so moving
  // the callback in each of them is fine.
  switch (kind) {
    case ListKind::histories:
      network->getUserTrainingHistoriesCompeletion(std::move(done));
      break;
    case ListKind::recommended:
      network->getUserRecommendTrainingsParameterDicCompeletion(recommendParameters(), std::move(done));
      break;
    case ListKind::popularTopics:
      network->getUserPopularTopicsParameterDicCompeletion(popularTopicParameters(), std::move(done));
      break;
    case ListKind::topicTrainings:
      network->getUserPopularTopicsItemTopicTopicIdCompeletion(topicId, std::move(done));
      break;
  }
}

// --- pending results

void KVTrainingDataManager::uploadCompleteSavedTrainingData() { runPass(true); }

void KVTrainingDataManager::uploadUnFinishSavedTrainingData() { runPass(false); }

// Reading the lists and starting the requests happens off the caller's thread. The weak pointer
// lets a queued start do nothing once the manager is gone.
void KVTrainingDataManager::uploadSavedTrainingData() {
  std::weak_ptr<KVTrainingDataManager> weak = weak_from_this();
  platform::globalAsync([weak] {
    if (auto self = weak.lock()) {
      self->uploadCompleteSavedTrainingData();
      self->uploadUnFinishSavedTrainingData();
    }
  });
}

void KVTrainingDataManager::runPass(bool finished) {
  {
    // Test and set happen under one lock, so two threads cannot both start the same pass. Several
    // triggers during a run set the same flag and lead to one further pass, not one each.
    std::lock_guard lock(mutex_);
    Pass& pass = finished ? complete_ : unfinish_;
    if (pass.running) {
      pass.again = true;
      return;
    }
    pass.running = true;
  }
  const std::string folder = dataDocumentFilePath();
  const std::vector<base::json> ids = identifiersIn(folder, finished ? kUnUploadCompleteKey : kUnUploadUnFinishKey);
  // With no identifiers no reply would ever come to settle the pass, so it must be ended here or
  // it would stay marked as running. A signed-out user also ends up here.
  if (ids.empty()) {
    endPass(finished);
    return;
  }
  struct Tally {
    size_t waiting = 0;
    bool failed = false;
    std::vector<base::json> sent;
  };
  // Shared by the callbacks of this pass. It needs no lock because the replies arrive one after
  // another on the main queue.
  auto tally = std::make_shared<Tally>();
  // Set to the full count before the first request, so an early reply cannot bring it to zero
  // while others are still to be sent.
  tally->waiting = ids.size();
  std::weak_ptr<KVTrainingDataManager> weak = weak_from_this();
  for (const base::json& id : ids) {
    KVTrainingCenterNetwork::defaultNetWorkTask()->saveUserTrainigsTrainingIdIsFinishedCompeletion(
        id, finished, [weak, tally, folder, finished, id](const base::json&, const std::optional<base::Error>& error) {
          if (error) {
            tally->failed = true;
          } else {
            tally->sent.push_back(id);
          }
          // Only the last reply settles. For 7 and 42 the count starts at 2; 7 succeeds and leaves
          // 1, then 42 fails and leaves 0, so the pass settles with 7 as sent and not everything
          // through.
          if (--tally->waiting > 0) return;
          if (auto self = weak.lock()) self->settlePass(finished, folder, tally->sent, !tally->failed);
        });
  }
}

void KVTrainingDataManager::settlePass(bool finished, const std::string& folder, const std::vector<base::json>& sent,
                                       bool allSent) {
  const char* key = finished ? kUnUploadCompleteKey : kUnUploadUnFinishKey;
  // Read from the folder the pass began with, not from that of the user signed in now, so the
  // right user's list is shortened.
  std::vector<base::json> remaining = identifiersIn(folder, key);
  for (const base::json& id : sent) {
    for (auto it = remaining.begin(); it != remaining.end(); ++it) {
      if (sameIdentifier(*it, id)) {
        remaining.erase(it);
        // Stops after one match, because each sent report stands for one entry. If 42 was sent
        // once and added again meanwhile, one 42 stays for the next pass.
        break;
      }
    }
  }
  storeIdentifiers(folder, key, remaining);
  // The server's totals changed; only the user still signed in is asked.
  if (finished && allSent && folder == dataDocumentFilePath()) fetchStatisticsInto(folder);
  // Comes after the list is stored, because a queued pass reads that file and would otherwise send
  // the same reports again. Reports that failed stay in the list until a later trigger.
  endPass(finished);
}

void KVTrainingDataManager::endPass(bool finished) {
  bool again = false;
  {
    std::lock_guard lock(mutex_);
    Pass& pass = finished ? complete_ : unfinish_;
    pass.running = false;
    // Read and cleared together with the running flag, so a trigger is either caught here or finds
    // the pass free to start.
    again = pass.again;
    pass.again = false;
  }
  if (!again) return;
  std::weak_ptr<KVTrainingDataManager> weak = weak_from_this();
  // Started on the global pool and outside the lock: runPass takes the same mutex, which is not
  // recursive, and it reads a file that should not hold up the main queue.
  platform::globalAsync([weak, finished] {
    if (auto self = weak.lock()) self->runPass(finished);
  });
}

void KVTrainingDataManager::removeSavedTrainingDataTrainingIdKey(const base::json& trainingId, const std::string& key) {
  // Rewriting stores an identifier list, so other keys are turned away before their cached
  // documents could be replaced by one.
  if (key != kUnUploadCompleteKey && key != kUnUploadUnFinishKey) return;
  const std::string folder = dataDocumentFilePath();
  std::vector<base::json> ids = identifiersIn(folder, key);
  const auto before = ids.size();
  // Unlike settlePass this takes out all matches: removing 42 from 42, 7, "42" leaves 7.
  std::erase_if(ids, [&trainingId](const base::json& id) { return sameIdentifier(id, trainingId); });
  // Nothing matched, so the file is not written again.
  if (ids.size() == before) return;
  storeIdentifiers(folder, key, ids);
}

void KVTrainingDataManager::networkStatusChange() {
  {
    std::lock_guard lock(mutex_);
    if (observing_) return;
    // Claimed before the observer is added, so a second caller arriving in between returns above
    // and does not register another one.
    observing_ = true;
  }
  // The manager keeps the subscription, so a strong pointer in the callback could make the two
  // keep each other alive.
  std::weak_ptr<KVTrainingDataManager> weak = weak_from_this();
  base::Subscription observer = platform::Reachability::sharedManager().addStatusObserver([weak](int status) {
    if (status != platform::Reachability::kStatusReachableViaWWAN &&
        status != platform::Reachability::kStatusReachableViaWiFi) {
      return;
    }
    if (auto self = weak.lock()) self->uploadSavedTrainingData();
  });
  // The lock is taken again just to store the subscription; registration itself runs without it,
  // so the monitor is not called with the mutex held.
  std::lock_guard lock(mutex_);
  networkObserver_ = std::move(observer);
}
