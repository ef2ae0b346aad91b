// The training endpoints on the development cloud: the paths and queries
// each call sends, identifiers as one path segment, the PATCH bodies,
// nothing sent signed out, and media downloads that only ever leave a
// whole file under its name.
#include "training/KVTrainingCenterNetwork.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "TrainingCloud.h"
#include "base/JsonParse.h"
#include "devcloud/DevCloud.h"
#include "platform/Dispatch.h"
#include "training/TrainingValues.h"

namespace trainingtest {
namespace {

namespace fs = std::filesystem;
using base::json;

// Adds the network object under test, recorders for completions and downloads, and a view of the
// media folder to the shared cloud fixture.
class KVTrainingCenterNetworkTest : public TrainingCloudTest {
 protected:
  static std::shared_ptr<KVTrainingCenterNetwork> network() { return KVTrainingCenterNetwork::defaultNetWorkTask(); }

  // A completion that counts its calls and keeps what it got.
  struct Answer {
    // Counting the calls lets a test tell a completion that ran twice, or not at all, from one
    // that ran once.
    int calls = 0;
    json reply;
    std::optional<base::Error> error;
  };
  // The completion holds its own reference to the answer, so a reply that comes late still has
  // somewhere to write.
  static KVNewNetworkTask::Completion into(const std::shared_ptr<Answer>& answer) {
    return [answer](const json& reply, const std::optional<base::Error>& error) {
      ++answer->calls;
      answer->reply = reply;
      answer->error = error;
    };
  }
  // The raw target of the last request, without its query.
  std::string lastTarget() const {
    // A copy of the list, so back() and the cut below work on one and the same snapshot.
    const auto all = cloud.requests();
    if (all.empty()) return "";
    // Without a query find gives npos and substr keeps the whole target; "/trainings/42?r=1"
    // becomes "/trainings/42".
    return all.back().target.substr(0, all.back().target.find('?'));
  }

  // Successes and failures are kept apart so that a test can show that exactly one of the two was
  // reported.
  struct Download {
    int successes = 0;
    std::vector<base::Error> failures;
    std::shared_ptr<platform::net::HttpTask> task;
  };
  // Starts a download and returns at once; the outcome fills in while the queue runs. `file` names
  // the media on the cloud and `name` the local file, so the two can differ. `expected` is the
  // length the transfer must have, or none when it is not known.
  std::shared_ptr<Download> download(const std::string& file, const std::string& name, std::optional<size_t> expected) {
    auto outcome = std::make_shared<Download>();
    network()->downloadFileWithURLFilenameSuccessFailureProgressCompeletion(
        cloud.baseUrl() + devcloud::TrainingService::kMediaPrefix + file, name, expected,
        [outcome] { ++outcome->successes; }, [outcome](const base::Error& e) { outcome->failures.push_back(e); }, {},
        [outcome](const KVNewNetworkTask::TaskPtr& task) { outcome->task = task; });
    return outcome;
  }
  // Binary mode keeps the bytes as they are, so that media can be compared exactly. A file that
  // cannot be opened reads as an empty string.
  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::vector<std::string> mediaFolder() {
    std::vector<std::string> names;
    // With the error code a folder that does not exist yet lists as empty instead of throwing.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(training::mediaFolderPath(), ignored)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting makes the list comparable with a literal one.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(KVTrainingCenterNetworkTest, EachCallSendsItsMethodPathAndQuery) {
  const std::string user = login.appToken.userId;
  // One call and the request it must produce. The completion is a parameter, so the loop below can
  // give each case a fresh answer.
  struct Case {
    std::function<void(KVNewNetworkTask::Completion)> call;
    const char* method;
    std::string target;
    json query;  // the caller's parameters among the query's
  };
  // The number 42 and the text "42" must give the same path. An identifier stays one path segment:
  // the slash of "a/b" becomes %2F, and the dots of ".." become %2E%2E, because a bare ".." would
  // mean the parent path.
  const Case cases[] = {
      {[](auto done) { network()->getUserTrainingStatisticsCompeletion(done); }, "GET",
       "/users/" + user + "/trainingStatistics", json::object()},
      {[](auto done) {
         network()->getUserRecommendTrainingsParameterDicCompeletion({{"gender", 1}, {"BMIType", "FAT"}}, done);
       },
       "GET",
       "/users/" + user + "/recommendedTrainings",
       {{"gender", "1"}, {"BMIType", "FAT"}}},
      {[](auto done) {
         network()->getUserPopularTopicsParameterDicCompeletion({{"gender", 0}}, done);
       },
       "GET",
       "/popularTopics",
       {{"gender", "0"}}},
      {[](auto done) { network()->getUserPopularTopicsItemTopicTopicIdCompeletion(101, done); }, "GET",
       "/popularTopics/101/trainings", json::object()},
      {[](auto done) { network()->getUserTrainingHistoriesCompeletion(done); }, "GET",
       "/users/" + user + "/trainingHistories", json::object()},
      {[](auto done) { network()->getUserTrainingDetailCompeletionTrainingID(done, 42); }, "GET", "/trainings/42",
       json::object()},
      {[](auto done) { network()->getUserTrainingDetailCompeletionTrainingID(done, "42"); }, "GET", "/trainings/42",
       json::object()},
      {[](auto done) { network()->getUserTrainingDetailCompeletionTrainingID(done, "a/b"); }, "GET", "/trainings/a%2Fb",
       json::object()},
      {[](auto done) { network()->getUserTrainingDetailCompeletionTrainingID(done, ".."); }, "GET", "/trainings/%2E%2E",
       json::object()},
      {[](auto done) { network()->saveUserTrainigsTrainingIdIsFinishedCompeletion(7, true, done); }, "PATCH",
       "/users/" + user + "/trainings/7", json::object()},
      {[](auto done) { network()->showUserHistoriesTrainingIdIsShowCompeletion("42", false, done); }, "PATCH",
       "/users/" + user + "/trainingHistories", json::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // The count of one below is for this case alone, so earlier requests have to go first.
    cloud.clearRequests();
    auto answer = std::make_shared<Answer>();
    c.call(into(answer));
    platform::runUntilIdle();
    EXPECT_EQ(answer->calls, 1);
    // Fatal, because front() on an empty list would be undefined.
    ASSERT_EQ(cloud.requests().size(), 1u);
    const devcloud::Request request = cloud.requests().front();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(lastTarget(), c.target);
    // Query values travel as text: the caller's number 1 is expected as "1", which is why the
    // table holds strings.
    for (const auto& [key, value] : c.query.items()) EXPECT_EQ(request.param(key), value.get<std::string>()) << key;
    // These parameters are only checked for presence, as they are not part of the case's own
    // query; PATCH calls carry them too.
    for (const char* common : {"r", "t", "userid"}) EXPECT_TRUE(request.param(common)) << common;
    EXPECT_EQ(request.header("apptoken"), login.appToken.token);
  }
}

TEST_F(KVTrainingCenterNetworkTest, PatchBodiesArePrettyJson) {
  auto answer = std::make_shared<Answer>();
  // One after the other: the history entry the second hides is the first's.
  network()->saveUserTrainigsTrainingIdIsFinishedCompeletion("3", false, into(answer));
  // Draining between the calls fixes the order of the requests, which the indexes below rely on.
  platform::runUntilIdle();
  network()->showUserHistoriesTrainingIdIsShowCompeletion("3", false, into(answer));
  platform::runUntilIdle();
  ASSERT_EQ(cloud.requests().size(), 2u);
  const auto first = cloud.requests()[0], second = cloud.requests()[1];
  // The bodies are compared after parsing, so key order and spacing do not matter here. The
  // identifier goes out as the text it was given, not as a number.
  EXPECT_EQ(base::parseJson(first.body), (json{{"isFinished", false}}));
  EXPECT_EQ(base::parseJson(second.body), (json{{"trainingId", "3"}, {"isShow", false}}));
  // A line break, two blanks and a quote show that the body is indented by two.
  EXPECT_NE(second.body.find("\n  \""), std::string::npos) << second.body;
  EXPECT_EQ(first.header("Content-Type"), "application/json");
  // Both calls share one answer: the count adds up, while the error is the one the last call left.
  EXPECT_EQ(answer->calls, 2);
  EXPECT_FALSE(answer->error);
}

TEST_F(KVTrainingCenterNetworkTest, SignedOutNothingIsSentAndTheErrorComesBack) {
  // Drops the login, so the calls below have no user to build a path or a token from.
  handler()->clear();
  auto statistics = std::make_shared<Answer>();
  auto report = std::make_shared<Answer>();
  network()->getUserTrainingStatisticsCompeletion(into(statistics));
  network()->saveUserTrainigsTrainingIdIsFinishedCompeletion(7, true, into(report));
  platform::runUntilIdle();
  EXPECT_TRUE(cloud.requests().empty());
  // The caller still hears exactly once, with an error, for a GET as for a PATCH; a screen waiting
  // for the completion is not left hanging.
  EXPECT_EQ(statistics->calls, 1);
  EXPECT_TRUE(statistics->error);
  EXPECT_EQ(report->calls, 1);
  EXPECT_TRUE(report->error);
}

TEST_F(KVTrainingCenterNetworkTest, TheHistoriesPatchWithoutBodySendsNothing) {
  auto answer = std::make_shared<Answer>();
  network()->patchUserTrainingHistoriesCompeletionTrainingID(into(answer), 7);
  platform::runUntilIdle();
  EXPECT_TRUE(cloud.requests().empty());
  // Unlike a signed-out call, this one does not run its completion at all, so a caller must not
  // wait for it.
  EXPECT_EQ(answer->calls, 0);
}

TEST_F(KVTrainingCenterNetworkTest, ADownloadReplacesTheFileOnlyWhenItLandedWhole) {
  const std::string audio = *service->media("a1.mp3");
  fs::create_directories(training::mediaFolderPath());
  const std::string target = training::mediaFilePath("a1.mp3");
  // The temporary stream closes at the end of the statement, so the old contents are on disk
  // before the download starts.
  std::ofstream(target) << "older";

  auto whole = download("a1.mp3", "a1.mp3", audio.size());
  platform::runUntilIdle();
  EXPECT_EQ(whole->successes, 1);
  EXPECT_TRUE(whole->task);
  EXPECT_EQ(contents(target), audio) << "the older file is replaced";

  std::ofstream(target) << "older";
  // The cloud now sends half the file while the download below still expects the full length.
  service->truncateMedia("a1.mp3", audio.size() / 2);
  auto cut = download("a1.mp3", "a1.mp3", audio.size());
  // The opposite mismatch: 10 bytes are expected and the file is longer.
  auto tooLong = download("v1m.mp4", "v1m.mp4", 10);
  platform::runUntilIdle();
  EXPECT_EQ(cut->successes, 0);
  ASSERT_EQ(cut->failures.size(), 1u);
  EXPECT_EQ(cut->failures[0].code, KVTrainingCenterNetwork::kErrorWrongLength);
  EXPECT_EQ(contents(target), "older") << "a short transfer never takes the name";
  EXPECT_EQ(tooLong->failures.size(), 1u);
  // One name in the folder shows two things: the failed v1m.mp4 was not stored, and neither
  // transfer left a partial file.
  EXPECT_EQ(mediaFolder(), (std::vector<std::string>{"a1.mp3"})) << "no temporary file stays";

  // With no expected length there is nothing to compare, and the file that was refused above is
  // stored whole.
  auto undeclared = download("v1m.mp4", "v1m.mp4", std::nullopt);
  platform::runUntilIdle();
  EXPECT_EQ(undeclared->successes, 1);
  EXPECT_EQ(contents(training::mediaFilePath("v1m.mp4")), *service->media("v1m.mp4"));
}

TEST_F(KVTrainingCenterNetworkTest, ACancelledDownloadLeavesNothingBehind) {
  // The reply is held back at the cloud, so the cancel is certain to come before any of the file
  // is delivered.
  auto gate = cloud.hold("GET", std::string(devcloud::TrainingService::kMediaPrefix) + "v2m.mp4");
  auto held = download("v2m.mp4", "v2m.mp4", service->media("v2m.mp4")->size());
  // Without this wait the cancel could come before the request was even sent, which is a different
  // case.
  ASSERT_TRUE(gate->waitForArrivals(1));
  ASSERT_TRUE(held->task);
  held->task->cancel();
  platform::runUntilIdle();  // the cancel ends the transfer before the reply may go
  gate->open();
  platform::runUntilIdle();
  EXPECT_EQ(held->successes, 0);
  // A cancel counts as one failure, and opening the gate afterwards adds no second outcome.
  EXPECT_EQ(held->failures.size(), 1u);
  EXPECT_TRUE(mediaFolder().empty());
}

TEST_F(KVTrainingCenterNetworkTest, AFileNameThatIsNotPlainIsRefusedUnsent) {
  // The first name would leave the media folder, the second needs a subfolder, and the last two
  // name folders. The cloud file itself exists, so the refusal comes from the local name alone.
  for (const char* name : {"../a1.mp3", "a/b.mp3", "..", "."}) {
    auto refused = download("a1.mp3", name, std::nullopt);
    platform::runUntilIdle();
    ASSERT_EQ(refused->failures.size(), 1u) << name;
    EXPECT_EQ(refused->failures[0].code, KVTrainingCenterNetwork::kErrorBadFileName);
  }
  // The name is checked before anything is sent, so a bad one costs no transfer.
  EXPECT_TRUE(cloud.requests().empty());
}

}  // namespace
}  // namespace trainingtest
