// The training cache and loads on the development cloud: archives by field
// name that survive a restart and refuse foreign files, keys that stay in
// their folder, the list conversions and their write order, the statistics
// flattening, and the resend passes (one at a time per list, settling
// against a fresh read, in the folder of the user they began for) with
// their network trigger.
#include "training/KVTrainingDataManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "TrainingCloud.h"
#include "base/JsonParse.h"
#include "devcloud/DevCloud.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Reachability.h"
#include "training/TrainingValues.h"

namespace trainingtest {
namespace {

namespace fs = std::filesystem;
using base::json;
using Manager = KVTrainingDataManager;

// Adds the shared manager, folder listings and list recorders to the cloud fixture. The tests look
// at the files as well as at the manager's answers, since the files are what a restart finds.
class KVTrainingDataManagerTest : public TrainingCloudTest {
 protected:
  static std::shared_ptr<Manager> manager() { return Manager::shareInstance(); }
  static std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    // Walks subfolders too, so a key that made one would show up as a name with a slash. A missing
    // folder lists as empty.
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
      names.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Gives a null JSON value when nothing is stored, so is_array() being false means that no list
  // is left.
  static json pending(const char* key) { return manager()->getTrainingDataKey<json>(key).value_or(json()); }
  // The outcome is shared with the completion and so lives as long as the load may still call it.
  static Manager::ListCompletion into(const std::shared_ptr<ListOutcome>& outcome) {
    return [outcome](const std::vector<KVTrainingCenterModel>& list, const std::optional<base::Error>& error) {
      ++outcome->calls;
      outcome->list = list;
      outcome->error = error;
    };
  }
  // The names of a list of centre entries.
  static std::vector<std::string> names(const std::vector<KVTrainingCenterModel>& list) {
    std::vector<std::string> out;
    // An entry without a name still takes a place, so the length of the result is that of the
    // list.
    for (const auto& model : list) out.push_back(model.name.value_or("-"));
    return out;
  }
};

TEST_F(KVTrainingDataManagerTest, RecordsArchiveByFieldNameAndSurviveARestart) {
  KVTrainingStatisticsModel statistics;
  statistics.newUser = true;
  statistics.totalUserNumber = 86420;
  statistics.lastTrainingName = "晨间唤醒";
  ASSERT_TRUE(manager()->saveTrainingDataKey(statistics, Manager::kStatisticsKey));
  KVTrainingCenterModel entry =
      KVTrainingCenterModel::initModel({{"id", 5}, {"name", "核心稳定"}, {"content", {{"k", 1}}}});
  // The same entry twice: a list keeps duplicates and their order.
  ASSERT_TRUE(
      manager()->saveTrainingDataKey(std::vector<KVTrainingCenterModel>{entry, entry}, Manager::kYourTrainingKey));
  // The catalogue conversion turns the gender code "1" into a list holding one label, and that
  // converted form is what must survive the archive.
  KVTrainingModel catalogue = KVTrainingModel::catalogueModelWithItem({{"id", "9"}, {"suitableGender", "1"}});
  ASSERT_TRUE(manager()->saveTrainingDataKey(std::vector<KVTrainingModel>{catalogue}, Manager::kAllTrainingKey));

  const std::string folder = manager()->dataDocumentFilePath();
  // The folder name is compared letter for letter, odd spelling included: archives already on a
  // device are found under this path only.
  EXPECT_EQ(folder, KVUserInfo::defaultUserInfo()->getUserIDDirPath() + "TraningData");
  // Read past the manager to pin the stored form: a version, and under "root" the fields by name
  // with a leading underscore. Renaming a field would make older archives lose its value.
  const json file = base::parseJson(platform::Files::readFile(folder + "/statisticsData").value());
  EXPECT_EQ(file["version"], 1);
  EXPECT_EQ(file["root"]["_totalUserNumber"], 86420);
  EXPECT_EQ(file["root"]["_lastTrainingName"], "晨间唤醒");
  // A field without a value is written as null rather than left out.
  EXPECT_TRUE(file["root"]["_backgroundImage"].is_null());

  // Read back from the files alone: the manager keeps nothing in memory.
  const auto read = manager()->getTrainingDataKey<KVTrainingStatisticsModel>(Manager::kStatisticsKey);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->newUser);
  EXPECT_EQ(read->totalUserNumber, 86420);
  EXPECT_EQ(read->lastTrainingName, "晨间唤醒");
  const auto list = manager()->getTrainingDataKey<std::vector<KVTrainingCenterModel>>(Manager::kYourTrainingKey);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].id, 5);
  // Free-form JSON inside a model comes back with its structure and its number type.
  EXPECT_EQ((*list)[1].content, (json{{"k", 1}}));
  const auto all = manager()->getTrainingDataKey<std::vector<KVTrainingModel>>(Manager::kAllTrainingKey);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->front().id, "9");
  EXPECT_EQ(all->front().suitableGender, (json{"适合男性"}));
  // Asking for one record where a list is stored gives nothing, not a default record, so a caller
  // can tell a wrong kind from an empty one.
  EXPECT_FALSE(manager()->getTrainingDataKey<KVTrainingStatisticsModel>(Manager::kYourTrainingKey))
      << "a list is no statistics record";
}

TEST_F(KVTrainingDataManagerTest, ForeignDamagedAndNewerFilesReadAsNothing) {
  const std::string folder = manager()->dataDocumentFilePath();
  fs::create_directories(folder);
  // Each file has one defect: text cut inside a field name, a later version, no root, bytes that
  // are no JSON, and a root that is a list. The byte string needs its length of 3 spelled out,
  // since its first byte is zero and would otherwise end it.
  const std::pair<const char*, std::string> files[] = {
      {"cut", R"({"version": 1, "class": "KVTrainingStatisticsModel", "root": {"_newUser)"},
      {"newer", R"({"version": 2, "class": "KVTrainingStatisticsModel", "root": {}})"},
      {"noRoot", R"({"version": 1, "class": "KVTrainingStatisticsModel"})"},
      {"bytes", std::string("\x00\xff\x10", 3)},
      {"rootKind", R"({"version": 1, "class": "KVTrainingStatisticsModel", "root": [1]})"},
  };
  for (const auto& [key, bytes] : files) {
    std::ofstream(folder + "/" + key, std::ios::binary) << bytes;
    EXPECT_FALSE(manager()->getTrainingDataKey<KVTrainingStatisticsModel>(key)) << key;
  }
  // Here the envelope is right and single fields have the wrong type. Such a field falls back to
  // its default (0, false or none) without spoiling the record, so the valid _trainingDay of 4 is
  // kept.
  std::ofstream(folder + "/mistyped") << R"({"version": 1, "class": "KVTrainingStatisticsModel",
      "root": {"_totalUserNumber": "many", "_newUser": 3, "_lastTrainingName": 7, "_trainingDay": 4}})";
  const auto mistyped = manager()->getTrainingDataKey<KVTrainingStatisticsModel>("mistyped");
  ASSERT_TRUE(mistyped);
  EXPECT_EQ(mistyped->totalUserNumber, 0);
  EXPECT_FALSE(mistyped->newUser);
  EXPECT_FALSE(mistyped->lastTrainingName);
  EXPECT_EQ(mistyped->trainingDay, 4);
  // A file that does not exist reads just like a damaged one.
  EXPECT_FALSE(manager()->getTrainingDataKey<json>("missing"));
}

TEST_F(KVTrainingDataManagerTest, KeysNamingNoPlainFileStayInTheFolder) {
  const std::string folder = manager()->dataDocumentFilePath();
  const json detail = {{"id", 3}, {"name", "全身燃脂"}};
  // The identifiers try a climb out of the folder, a subfolder, a name of 80 digits and a minus
  // sign. Each must still save and read back under its composed key.
  for (const json& id : {json("../../../escape"), json("a/b"), json(std::string(80, '9')), json(-42)}) {
    const std::string key = Manager::composedKey(Manager::kDetailTrainingPrefix, id);
    ASSERT_TRUE(manager()->saveTrainingDataKey(detail, key)) << key;
    EXPECT_EQ(manager()->getTrainingDataKey<json>(key), detail) << key;
  }
  // A number and its text give the same key, so a detail stored under 101 is found again by "101".
  EXPECT_EQ(Manager::composedKey(Manager::kHotTopicDetailPrefix, 101), "hotTopicDetailData101");
  EXPECT_EQ(Manager::composedKey(Manager::kHotTopicDetailPrefix, "101"), "hotTopicDetailData101");
  for (const std::string& name : filesIn(folder)) {
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    // The 80 digits alone would exceed 64 characters, so a long identifier cannot be used in the
    // file name as it is.
    EXPECT_LE(name.size(), 64u) << name;
  }
  // Four identifiers, four files: no two keys were folded into one name.
  EXPECT_EQ(filesIn(folder).size(), 4u);
  // Searches everything under the files root, in case a file landed outside the training folder.
  for (const std::string& name : filesIn(platform::Files::root())) {
    EXPECT_EQ(name.find("escape"), std::string::npos) << name;
  }
  // A bare number and a plain JSON list of objects cannot be archived; save says so by returning
  // false.
  EXPECT_FALSE(manager()->saveTrainingDataKey(json(5), "scalar"));
  EXPECT_FALSE(manager()->saveTrainingDataKey(json::array({json::object()}), "list of objects"));
}

TEST_F(KVTrainingDataManagerTest, SignedOutThereIsNoFolder) {
  KVUserInfo::defaultUserInfo()->clear();  // as a sign-out leaves the profile
  // The empty path stands for "no user". Save and read must both stop at it, or records would end
  // up in a place shared by all users.
  EXPECT_EQ(manager()->dataDocumentFilePath(), "");
  EXPECT_FALSE(manager()->saveTrainingDataKey(json::object(), "key"));
  EXPECT_FALSE(manager()->getTrainingDataKey<json>("key"));
}

TEST_F(KVTrainingDataManagerTest, StatisticsFlattenTheObjectTheReplyHolds) {
  // A reply and what the flattened model must say about it.
  struct Case {
    json reply;
    bool newUser;
    int64_t finished;
    int64_t total;
  };
  // The presence of "newUser" decides, whatever it holds. In the first case its 4 and 9 win over
  // the 5 of "oldUser"; in the third the inner false does not count; in the fifth a value that is
  // no object still means a new user, with zeros. The text "12" reads as the number 12, and a
  // reply that is a list gives the defaults.
  const Case cases[] = {
      {{{"newUser", {{"totalUserNumber", 9}, {"finishNumber", 4}}}, {"oldUser", {{"finishNumber", 5}}}}, true, 4, 9},
      {{{"oldUser", {{"finishNumber", 5}, {"totalUserNumber", "12"}}}}, false, 5, 12},
      {{{"newUser", {{"newUser", false}, {"totalUserNumber", 3}}}}, true, 0, 3},
      {{{"backgroundImage", "x"}}, false, 0, 0},
      {{{"newUser", "not an object"}}, true, 0, 0},
      {json::array(), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.dump());
    // Runs both steps of a fetch, flattening and then reading the model, because defaults and
    // number conversion show only in the model.
    const auto model = KVTrainingStatisticsModel::initModel(Manager::flattenedStatistics(c.reply));
    EXPECT_EQ(model.newUser, c.newUser);
    EXPECT_EQ(model.finishNumber, c.finished);
    EXPECT_EQ(model.totalUserNumber, c.total);
  }
  // The picture sits beside the user objects in the reply and has to be carried over separately.
  EXPECT_EQ(
      KVTrainingStatisticsModel::initModel(Manager::flattenedStatistics({{"backgroundImage", "x"}})).backgroundImage,
      "x");
}

TEST_F(KVTrainingDataManagerTest, TheStatisticsFetchSavesTheServersAndAFailureKeepsTheCache) {
  // There is no completion to wait for; the result is read from the cache once the queue is idle.
  manager()->getNetworkDataUserTrainingStatistics();
  platform::runUntilIdle();
  auto first = manager()->getTrainingDataKey<KVTrainingStatisticsModel>(Manager::kStatisticsKey);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->newUser);
  EXPECT_EQ(first->totalUserNumber, 86420);

  // The server's record changes before the failing fetch, so cached and current values differ and
  // the check below can tell which one is stored.
  service->finishTraining(login.appToken.userId, 3, 2);
  service->setReply("GET", "trainingStatistics", devcloud::Reply::json(500, {{"message", "down"}}));
  manager()->getNetworkDataUserTrainingStatistics();
  platform::runUntilIdle();
  // Still the first record: an error reply must not overwrite it with defaults.
  EXPECT_TRUE(manager()->getTrainingDataKey<KVTrainingStatisticsModel>(Manager::kStatisticsKey)->newUser);

  // Takes the canned failure away, so the service answers from its own records again.
  service->setReply("GET", "trainingStatistics", std::nullopt);
  manager()->getNetworkDataUserTrainingStatistics();
  platform::runUntilIdle();
  auto old = manager()->getTrainingDataKey<KVTrainingStatisticsModel>(Manager::kStatisticsKey);
  EXPECT_FALSE(old->newUser);
  // Two finished trainings are counted, yet they make a single training day below.
  EXPECT_EQ(old->finishNumber, 2);
  EXPECT_EQ(old->lastTrainingName, "全身燃脂");
  EXPECT_EQ(old->trainingDay, 1);
}

TEST_F(KVTrainingDataManagerTest, ListItemsAreConvertedByList) {
  // Pictures, times and places arrive as JSON text inside strings, so a conversion has to parse
  // them a second time.
  const json item = {{"id", 11},
                     {"trainingId", 3},
                     {"name", "全身燃脂"},
                     {"listPageIllustrated", R"({"male": "m.png", "female": "f.png"})"},
                     {"detailsPageIllustrated", R"({"male": "dm.png", "female": "df.png"})"},
                     {"time", R"({"male": 1200000, "female": 900000})"},
                     {"coachGender", 0},
                     {"instrument", R"({"name": "徒手"})"},
                     {"function", R"({"name": "燃脂"})"},
                     {"location", R"([{"name": "A"}, {"name": "B"}, {"name": "C"}])"}};
  // Two of the three items are no objects; they are skipped without failing the list.
  const json reply = {{"items", {item, "not an item", 5}}};
  using Kind = Manager::ListKind;

  // The last argument says whether the user picks the male pictures. The time follows the coach
  // instead: coachGender 0 selects the female 900000 although the picture is the male one.
  const auto history = Manager::convertedList(reply, Kind::histories, true);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].listPageIllustrated, "m.png");
  EXPECT_EQ(history[0].time, 900000);
  EXPECT_EQ(history[0].trainingId, 3);
  EXPECT_EQ(history[0].instrument, R"({"name": "徒手"})") << "as received";

  // Recommendations also unwrap the names: {"name": "徒手"} becomes 徒手, and the three places are
  // joined with blanks.
  const auto recommended = Manager::convertedList(reply, Kind::recommended, false);
  EXPECT_EQ(recommended[0].listPageIllustrated, "f.png");
  EXPECT_EQ(recommended[0].detailsPageIllustrated, "df.png");
  EXPECT_EQ(recommended[0].instrument, "徒手");
  EXPECT_EQ(recommended[0].function, "燃脂");
  EXPECT_EQ(recommended[0].location, "A B C");
  EXPECT_EQ(Manager::convertedList(reply, Kind::topicTrainings, false)[0].location, "A B C");

  // Topics keep the picture text unparsed, so whoever shows a topic receives both variants.
  const auto topic = Manager::convertedList(reply, Kind::popularTopics, false);
  EXPECT_EQ(topic[0].listPageIllustrated, R"({"male": "m.png", "female": "f.png"})");

  // Damages several fields of one item at once, to show that each falls back by itself and the
  // item stays in the list.
  json broken = item;
  broken["listPageIllustrated"] = "{not json";
  broken["time"] = R"({"male": 5})";
  broken["location"] = "[]";
  broken["coachGender"] = "1";
  const auto fixed = Manager::convertedList({{"items", {broken}}}, Kind::recommended, true);
  // Text that does not parse gives no picture, rather than the raw text, which a screen would take
  // for an address.
  EXPECT_FALSE(fixed[0].listPageIllustrated);
  EXPECT_EQ(fixed[0].time, 5) << "the coach gender \"1\" reads as a man";
  EXPECT_EQ(fixed[0].location, "");
  // An object where a list is expected gives the same empty text as an empty list.
  broken["location"] = "{}";
  EXPECT_EQ(Manager::convertedList({{"items", {broken}}}, Kind::recommended, true)[0].location, "");
  // Items that are no list, or no reply at all, make an empty list and not an error.
  EXPECT_TRUE(Manager::convertedList({{"items", "none"}}, Kind::histories, true).empty());
  EXPECT_TRUE(Manager::convertedList(nullptr, Kind::histories, true).empty());
}

TEST_F(KVTrainingDataManagerTest, TheProfilesGenderPicksTheEntriesAndTheQuery) {
  const json reply = {{"items", {{{"listPageIllustrated", R"({"male": "m.png", "female": "f.png"})"}}}}};
  struct Case {
    // The profile and the query count the genders in opposite ways: profile 0 is a man and is sent
    // as 1, profile 1 is a woman and is sent as 0. Passing the profile's value straight through
    // would swap the recommendations.
    int64_t profileGender;
    const char* picture;
    int64_t queryGender;
  };
  for (const Case& c : {Case{0, "m.png", 1}, Case{1, "f.png", 0}}) {
    KVUserInfo::defaultUserInfo()->updateUserGender(c.profileGender);
    EXPECT_EQ(training::userPicksMale(), c.profileGender == 0);
    auto outcome = std::make_shared<ListOutcome>();
    // The service gets a reply with both pictures, so the one in the result shows which gender the
    // conversion used.
    service->setReply("GET", "recommendedTrainings", devcloud::Reply::json(200, reply));
    manager()->getNetworkDataUserRecommendTrainingsCompeletion(into(outcome));
    platform::runUntilIdle();
    ASSERT_EQ(outcome->list.size(), 1u);
    EXPECT_EQ(outcome->list[0].listPageIllustrated, c.picture);
    // Requests of both rounds pile up, so the last one belongs to this case.
    const auto sent = requestsTo(userPath("recommendedTrainings")).back();
    EXPECT_EQ(sent.param("gender"), std::to_string(c.queryGender));
    // 60 / (1.70 * 1.70) is about 20.8 and 60 / (1.60 * 1.60) about 23.4; both fall in the same
    // class, so the height does not disturb the gender check.
    EXPECT_EQ(sent.param("BMIType"), "NORMAL") << "60 kg at 170 or 160 cm";
  }
}

TEST_F(KVTrainingDataManagerTest, HistoriesAreWrittenBeforeTheCompletionRecommendationsAfter) {
  // Gives the user one finished training, the single history entry expected below.
  service->finishTraining(login.appToken.userId, 4);
  // An empty list is stored beforehand, so the 0 seen in the completion is the old cache and the 8
  // afterwards the new one.
  ASSERT_TRUE(manager()->saveTrainingDataKey(std::vector<KVTrainingCenterModel>{}, Manager::kRecommendToYouKey));
  std::vector<size_t> cachedAtCompletion;
  // A missing archive counts as 0 here, the same as an empty list.
  auto cached = [](const char* key) {
    return manager()
        ->getTrainingDataKey<std::vector<KVTrainingCenterModel>>(key)
        .value_or(std::vector<KVTrainingCenterModel>{})
        .size();
  };
  // The callbacks capture locals by reference, so the queue has to be drained before the test
  // returns.
  manager()->getNetworkDataUserTrainingHistoriesCompeletion(
      [&](const std::vector<KVTrainingCenterModel>& list, const std::optional<base::Error>& error) {
        EXPECT_FALSE(error);
        EXPECT_EQ(names(list), (std::vector<std::string>{"臀腿塑形"}));
        cachedAtCompletion.push_back(cached(Manager::kYourTrainingKey));
      });
  manager()->getNetworkDataUserRecommendTrainingsCompeletion(
      [&](const std::vector<KVTrainingCenterModel>& list, const std::optional<base::Error>&) {
        EXPECT_EQ(list.size(), 8u);
        // Reads the cache from inside the completion, the one moment at which the write order can
        // be seen. A caller that rereads the cache here still gets the previous recommendations.
        cachedAtCompletion.push_back(cached(Manager::kRecommendToYouKey));
      });
  platform::runUntilIdle();
  // The indexes rely on the histories, which were asked for first, also completing first.
  ASSERT_EQ(cachedAtCompletion.size(), 2u);
  EXPECT_EQ(cachedAtCompletion[0], 1u) << "written first";
  EXPECT_EQ(cachedAtCompletion[1], 0u) << "written after";
  EXPECT_EQ(cached(Manager::kRecommendToYouKey), 8u);
}

TEST_F(KVTrainingDataManagerTest, AFailedOrSignedOutLoadKeepsTheCacheAndSaysSo) {
  // A recognisable entry, so the check after the failure can tell a kept cache from a rewritten
  // one.
  ASSERT_TRUE(manager()->saveTrainingDataKey(
      std::vector<KVTrainingCenterModel>{KVTrainingCenterModel::initModel({{"name", "cached"}})},
      Manager::kRecommendToYouKey));
  service->setReply("GET", "recommendedTrainings", devcloud::Reply::json(500, {{"message", "down"}}));
  auto failed = std::make_shared<ListOutcome>();
  manager()->getNetworkDataUserRecommendTrainingsCompeletion(into(failed));
  platform::runUntilIdle();
  EXPECT_EQ(failed->calls, 1);
  EXPECT_TRUE(failed->error);
  // The completion does not hand out the cached entries in place of the failed ones; a caller who
  // wants them has to read the cache.
  EXPECT_TRUE(failed->list.empty());
  EXPECT_EQ(names(*manager()->getTrainingDataKey<std::vector<KVTrainingCenterModel>>(Manager::kRecommendToYouKey)),
            (std::vector<std::string>{"cached"}));

  handler()->clear();
  // Forgets the earlier traffic, so the empty list below speaks for the signed-out load alone.
  cloud.clearRequests();
  auto signedOut = std::make_shared<ListOutcome>();
  manager()->getNetworkDataUserPopularTopicsCompeletion(into(signedOut));
  platform::runUntilIdle();
  EXPECT_EQ(signedOut->calls, 1);
  EXPECT_TRUE(signedOut->error);
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(KVTrainingDataManagerTest, ALoadWritesToTheFolderOfTheUserItBeganFor) {
  // Noted before the switch, since the manager's path follows whoever is signed in.
  const std::string first = manager()->dataDocumentFilePath();
  auto gate = cloud.hold("GET", userPath("trainingHistories"));
  auto outcome = std::make_shared<ListOutcome>();
  manager()->getNetworkDataUserTrainingHistoriesCompeletion(into(outcome));
  // The load has to be under way before the user changes; otherwise it would simply begin for the
  // second user.
  ASSERT_TRUE(gate->waitForArrivals(1));
  switchUser("user-2");
  gate->open();
  platform::runUntilIdle();
  EXPECT_EQ(outcome->calls, 1);
  // Were the two folders the same, the checks below would prove nothing.
  EXPECT_NE(manager()->dataDocumentFilePath(), first);
  // The reply lands with the user who asked for it. Working out the folder only when the reply
  // arrives would put one user's histories into another's cache.
  EXPECT_EQ(filesIn(first), (std::vector<std::string>{"yourTrainingData"}));
  EXPECT_TRUE(filesIn(manager()->dataDocumentFilePath()).empty());
}

TEST_F(KVTrainingDataManagerTest, APassKeepsWhatFailedAndWhatCameMeanwhile) {
  // The service refuses reports of training 8, while 7 and 9 go through.
  service->failReportsOf(8, true);
  ASSERT_TRUE(manager()->saveTrainingDataKey(json{7, 8, 9}, Manager::kUnUploadCompleteKey));
  // Holding the report of 9 keeps the pass open while the list on disk changes under it.
  auto gate = cloud.hold("PATCH", userPath("trainings/9"));
  manager()->uploadCompleteSavedTrainingData();
  ASSERT_TRUE(gate->waitForArrivals(1));
  // Stands for a training finished during the pass: the stored list grows by 10, which the pass
  // has not read.
  ASSERT_TRUE(manager()->saveTrainingDataKey(json{7, 8, 9, 10}, Manager::kUnUploadCompleteKey));
  gate->open();
  platform::runUntilIdle();
  // From 7, 8, 9, 10 the pass takes out what it sent, 7 and 9. The failed 8 stays for a later pass
  // and so does 10. Writing back the list as first read would lose the 10.
  EXPECT_EQ(pending(Manager::kUnUploadCompleteKey), (json{8, 10}));
  EXPECT_TRUE(requestsTo(userPath("trainingStatistics")).empty()) << "one report failed";
  for (const auto& request : reports()) EXPECT_EQ(base::parseJson(request.body), (json{{"isFinished", true}}));
}

TEST_F(KVTrainingDataManagerTest, APassThatSentEverythingDeletesTheListAndFetchesTheStatistics) {
  // Pending lists may mix numbers and text; both forms must be reported.
  ASSERT_TRUE(manager()->saveTrainingDataKey(json{7, "8", 9}, Manager::kUnUploadCompleteKey));
  // Braces around a single value make a JSON list of one, not the bare value, which could not be
  // archived.
  ASSERT_TRUE(manager()->saveTrainingDataKey(json{"4"}, Manager::kUnUploadUnFinishKey));
  manager()->uploadSavedTrainingData();
  platform::runUntilIdle();
  EXPECT_FALSE(pending(Manager::kUnUploadCompleteKey).is_array());
  EXPECT_FALSE(pending(Manager::kUnUploadUnFinishKey).is_array());
  // The file itself goes, rather than staying behind with an empty list.
  EXPECT_FALSE(fs::exists(manager()->dataDocumentFilePath() + "/" + Manager::kUnUploadCompleteKey));
  EXPECT_EQ(requestsTo(userPath("trainingStatistics")).size(), 1u) << "after the finished list only";
  // Which list an identifier sits in decides the body: this one was pending as unfinished and is
  // reported with false.
  EXPECT_EQ(base::parseJson(requestsTo(userPath("trainings/4")).at(0).body), (json{{"isFinished", false}}));
  // The fetched statistics were stored too: after the finished reports the server no longer calls
  // this user new.
  EXPECT_FALSE(manager()->getTrainingDataKey<KVTrainingStatisticsModel>(Manager::kStatisticsKey)->newUser);
}

TEST_F(KVTrainingDataManagerTest, TriggersDuringAPassQueueOneMoreAndNothingIsReportedTwice) {
  ASSERT_TRUE(manager()->saveTrainingDataKey(json{7}, Manager::kUnUploadCompleteKey));
  // With the first report held, the triggers that follow are certain to find a pass running.
  auto gate = cloud.hold("PATCH", userPath("trainings/7"));
  manager()->uploadCompleteSavedTrainingData();
  ASSERT_TRUE(gate->waitForArrivals(1));
  // Two more triggers make one queued pass. It reads the list again, finds 7 already gone, and so
  // sends neither a second report nor a second statistics request.
  manager()->uploadCompleteSavedTrainingData();
  manager()->uploadCompleteSavedTrainingData();
  gate->open();
  platform::runUntilIdle();
  EXPECT_EQ(reports().size(), 1u);
  EXPECT_EQ(requestsTo(userPath("trainingStatistics")).size(), 1u);
  EXPECT_FALSE(pending(Manager::kUnUploadCompleteKey).is_array());

  // The queued pass ran: what was appended after the first read goes out too.
  service->failReportsOf(8, true);
  // Another round, in which the queued pass does have work: 8 will fail and 9 is added on the way.
  ASSERT_TRUE(manager()->saveTrainingDataKey(json{8}, Manager::kUnUploadCompleteKey));
  auto second = cloud.hold("PATCH", userPath("trainings/8"));
  manager()->uploadCompleteSavedTrainingData();
  ASSERT_TRUE(second->waitForArrivals(1));
  // The running pass read only 8, so 9 can go out only if the queued pass reads the list afresh.
  ASSERT_TRUE(manager()->saveTrainingDataKey(json{8, 9}, Manager::kUnUploadCompleteKey));
  manager()->uploadCompleteSavedTrainingData();
  second->open();
  platform::runUntilIdle();
  EXPECT_EQ(requestsTo(userPath("trainings/8")).size(), 2u) << "failed, then tried again by the queued pass";
  EXPECT_EQ(requestsTo(userPath("trainings/9")).size(), 1u);
  // 9 was sent and leaves the list, while 8 failed both times and is kept. A pass does not repeat
  // on failure by itself, or this drain would not end.
  EXPECT_EQ(pending(Manager::kUnUploadCompleteKey), (json{8}));
}

TEST_F(KVTrainingDataManagerTest, AUserSwitchMidPassLeavesEachFolderItsOwn) {
  // Kept because the login names the second user after the switch.
  const std::string firstUser = login.appToken.userId;
  ASSERT_TRUE(manager()->saveTrainingDataKey(json{7, 8}, Manager::kUnUploadCompleteKey));
  const std::string firstFolder = manager()->dataDocumentFilePath();
  // Stops the pass between its reading of the list and its settling, which is when a change of
  // user matters.
  auto gate = cloud.hold("PATCH", userPath("trainings/8"));
  manager()->uploadCompleteSavedTrainingData();
  ASSERT_TRUE(gate->waitForArrivals(1));
  switchUser("user-2");
  // The same key under the second user, with another identifier, so a mix-up between the folders
  // would show in either list.
  ASSERT_TRUE(manager()->saveTrainingDataKey(json{5}, Manager::kUnUploadCompleteKey));
  gate->open();
  platform::runUntilIdle();
  // The pass neither sends nor removes anything here; this list waits for a pass of its own.
  EXPECT_EQ(pending(Manager::kUnUploadCompleteKey), (json{5})) << "the second user's list";
  EXPECT_FALSE(fs::exists(firstFolder + "/" + Manager::kUnUploadCompleteKey)) << "the first user's, sent";
  // Both reports count for the user the pass began for, including the one answered after the
  // switch.
  EXPECT_EQ(service->reports(firstUser).size(), 2u);
  EXPECT_TRUE(service->reports(login.appToken.userId).empty());
  EXPECT_TRUE(requestsTo(userPath("trainingStatistics")).empty()) << "another user is signed in";
}

TEST_F(KVTrainingDataManagerTest, RemovingTakesEveryOccurrenceFromAPendingListOnly) {
  const char* key = Manager::kUnUploadUnFinishKey;
  // The 4 is stored both as text and as a number, as lists filled from different places may hold
  // it.
  ASSERT_TRUE(manager()->saveTrainingDataKey(json{3, "4", 4, 5}, key));
  // An identifier that is not in the list changes nothing.
  manager()->removeSavedTrainingDataTrainingIdKey(6, key);
  EXPECT_EQ(pending(key), (json{3, "4", 4, 5}));
  // Identifiers are compared by their text, so "4" takes out the text and the number alike and
  // leaves 3 and 5.
  manager()->removeSavedTrainingDataTrainingIdKey("4", key);
  EXPECT_EQ(pending(key), (json{3, 5}));
  // The catalogue key is not a pending list, so a removal under it is ignored, even for a value
  // that is there.
  ASSERT_TRUE(manager()->saveTrainingDataKey(json{3}, Manager::kAllTrainingKey));
  manager()->removeSavedTrainingDataTrainingIdKey(3, Manager::kAllTrainingKey);
  EXPECT_EQ(manager()->getTrainingDataKey<json>(Manager::kAllTrainingKey), (json{3}));
  // Taking out the last entries one by one deletes the file, the same end state as after a pass
  // that sent everything.
  manager()->removeSavedTrainingDataTrainingIdKey(3, key);
  manager()->removeSavedTrainingDataTrainingIdKey(5, key);
  EXPECT_FALSE(fs::exists(manager()->dataDocumentFilePath() + "/" + key));
}

TEST_F(KVTrainingDataManagerTest, ReachableNetworksStartBothPassesBesideTheLaunchHandler) {
  auto& reachability = platform::Reachability::sharedManager();
  std::vector<int> launchHandler;
  // The app's own handler holds the single block; the manager has to listen beside it and must not
  // replace it.
  reachability.setReachabilityStatusChangeBlock([&launchHandler](int status) { launchHandler.push_back(status); });
  reachability.setStatus(platform::Reachability::kStatusNotReachable);
  reachability.startMonitoring();
  // Delivers the first status now, so that it cannot set off a pass later in the test.
  platform::runUntilIdle();
  // Called twice on purpose: a second observer would start each pass again on every change of
  // network.
  manager()->networkStatusChange();
  manager()->networkStatusChange();
  // Saved only after the observer is in place, so the reports below can come from nothing but a
  // status change.
  ASSERT_TRUE(manager()->saveTrainingDataKey(json{7}, Manager::kUnUploadCompleteKey));
  ASSERT_TRUE(manager()->saveTrainingDataKey(json{4}, Manager::kUnUploadUnFinishKey));

  reachability.setStatus(platform::Reachability::kStatusNotReachable);
  platform::runUntilIdle();
  // Losing the network is a status change too, but it must not start a pass.
  EXPECT_TRUE(reports().empty());
  reachability.setStatus(platform::Reachability::kStatusReachableViaWiFi);
  platform::runUntilIdle();
  // One report from each list: 7 as finished and 4 as unfinished.
  EXPECT_EQ(reports().size(), 2u) << "one observer, both lists";
  EXPECT_EQ(launchHandler.back(), platform::Reachability::kStatusReachableViaWiFi) << "the handler still hears";
  // Mobile data counts as reachable as well, but the lists were emptied by the pass over WiFi, so
  // the count stays at 2.
  reachability.setStatus(platform::Reachability::kStatusReachableViaWWAN);
  platform::runUntilIdle();
  EXPECT_EQ(reports().size(), 2u) << "nothing was left to send";
  // The block refers to a local vector and the reachability object is shared, so it must be taken
  // off before the vector goes.
  reachability.setReachabilityStatusChangeBlock(nullptr);
}

}  // namespace
}  // namespace trainingtest
