/*
 * These tests send run requests through load() and then check three places: the request's own
 * result, the rows in the local store, and what the cloud double received. load() answers an
 * optional error, so EXPECT_FALSE around it means success and ASSERT_TRUE means a failure came
 * back. answerWith and failWith replace one verb and path with a canned reply, and
 * restoreAllHandlers brings back the handlers that work on the records held in runs. Local rows
 * come from storeRuns and host rows from runs->putSummary, so a test decides separately what each
 * side knows before a request runs.
 */
#include "sport/KVSportRunRequest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "RunServiceFixture.h"

namespace {

using sporttest::RunServiceTest;

// Reading, uploading and deleting a summary share this path; only the verb tells them apart, which
// is why handlers are replaced by verb and path together.
constexpr const char* kSummaryPath = "/v1/sport/run/summary.json";
constexpr const char* kDetailPath = "/v1/sport/run/detail.json";
constexpr const char* kHistoryPath = "/v1/sport/run/history.json";

class KVSportRunRequestTest : public RunServiceTest {};

// Covers a track id left unset, one set to zero and one below zero. Each must fail with the same
// local error before anything is sent.
TEST_F(KVSportRunRequestTest, RunRequestsWithoutAPositiveTrackIdFailLocally) {
  struct Case {
    const char* name;
    // A factory rather than a request, so each request is built inside the loop right before it is
    // loaded.
    std::function<std::shared_ptr<KVSportRunRequest>()> make;
    const char* path;
  };
  const std::vector<Case> cases = {
      {"get summary", [] { return std::make_shared<KVSportRunGetSummaryRequest>(); }, kSummaryPath},
      {"get detail",
       [] {
         auto r = std::make_shared<KVSportRunGetDetailRequest>();
         // The other rows leave the id unset or pass 0; this one shows that the check refuses
         // negative numbers too, not just zero.
         r->trackid = -5;
         return r;
       },
       kDetailPath},
      {"post detail", [] { return std::make_shared<KVSportRunPostDetailRequest>(detail(0)); }, kDetailPath},
      {"post summary", [] { return std::make_shared<KVSportRunPostSummaryRequest>(summary(0)); }, kSummaryPath},
      {"delete", [] { return std::make_shared<KVSportRunDeleteSummaryRequest>(); }, kSummaryPath},
  };
  for (const Case& c : cases) {
    auto error = load(c.make());
    ASSERT_TRUE(error.has_value()) << c.name;
    // Domain, code and text are compared together, so a change to the message shown for a missing
    // id also fails here.
    EXPECT_EQ(*error, (base::Error{"local require parameter error", 600, "trackid 必填项不能为空"})) << c.name;
    // An error alone could also have come from the host. The empty list for this path proves that
    // the request was stopped before it was sent.
    EXPECT_TRUE(requestsTo(c.path).empty()) << c.name;
  }
}

// Uploads the same run twice, first against replies that must leave both rows unsynced, then
// against the working service, which must mark both.
TEST_F(KVSportRunRequestTest, UploadsAreMarkedSyncedOnlyOnSuccessWithoutData) {
  const int64_t run = at(2026, 3, 10);
  // The rows have to exist before the upload, because the test reads the synced mark from the
  // stored rows and not from the items handed to the requests.
  storeRuns({summary(run)}, {detail(run)});

  // Success with an empty list calls no handler; a server error neither marks.
  answerWith("POST", kDetailPath, R"({"code":1,"data":[]})");
  failWith("POST", kSummaryPath);
  // No error is reported here, yet the row checked below stays unsynced: the absence of an error
  // does not by itself prove that a row was marked.
  EXPECT_FALSE(load(std::make_shared<KVSportRunPostDetailRequest>(detail(run))));
  auto refused = load(std::make_shared<KVSportRunPostSummaryRequest>(summary(run)));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->domain, "remote server error");
  EXPECT_EQ(refused->code, 500);
  EXPECT_FALSE(store.detailItemFetchByTrackIdSource(run, KVSportPhoneRunSource)->isSynced);
  EXPECT_FALSE(store.summaryItemFetchByTrackIdSource(run, KVSportPhoneRunSource)->isSynced);

  // From here the service itself answers, so the same two uploads now reach runs and the rows may
  // change to synced.
  cloud.restoreAllHandlers();
  EXPECT_FALSE(load(std::make_shared<KVSportRunPostDetailRequest>(detail(run))));
  EXPECT_FALSE(load(std::make_shared<KVSportRunPostSummaryRequest>(summary(run))));
  EXPECT_TRUE(store.detailItemFetchByTrackIdSource(run, KVSportPhoneRunSource)->isSynced);
  EXPECT_TRUE(store.summaryItemFetchByTrackIdSource(run, KVSportPhoneRunSource)->isSynced);

  // One form body: source, trackid and the record's fields.
  auto sent = cloud.lastRequest(kSummaryPath);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(sent->paramOr("source"), KVSportPhoneRunSource);
  EXPECT_EQ(sent->paramOr("trackid"), std::to_string(run));
  EXPECT_EQ(sent->paramOr("dis"), "5000");
  // The form carries the value as text, but the service holds it as a number: comparing a JSON
  // string with 1800 would be false.
  EXPECT_EQ(runs->summary(userId(), KVSportPhoneRunSource, run)["run_time"], 1800);
  // The commas and semicolons of the track text must come through form encoding and decoding
  // unchanged.
  EXPECT_EQ(runs->detail(userId(), KVSportPhoneRunSource, run)["longitude_latitude"],
            "3120000000,12150000000;100,-200");
}

// The summary is served from a record held by the host, the detail from a canned reply without a
// run id, so both ways of naming the stored row are covered.
TEST_F(KVSportRunRequestTest, DownloadsStoreTheRecordSyncedBeforeTheCompletion) {
  const int64_t run = at(2026, 2, 1);
  runs->putSummary(userId(), serverSummary(run, KVSportWatchRunSource, 7000));
  answerWith("GET", kDetailPath, R"({"code":1,"data":{"time":"0;4","kilo_pace":"1,300,,,","version":12}})");

  auto getSummary = std::make_shared<KVSportRunGetSummaryRequest>();
  getSummary->trackid = run;
  getSummary->source = KVSportWatchRunSource;
  auto getDetail = std::make_shared<KVSportRunGetDetailRequest>();
  getDetail->trackid = run;
  getDetail->source = KVSportWatchRunSource;
  // Set inside the completion by reading the store there. Checking the store only afterwards would
  // also pass if the row were written after the callback.
  bool storedFirst = false;
  getDetail->loadWithComplateHandle([&](const std::shared_ptr<KVSportBaseRequest>&, const std::optional<base::Error>&) {
    storedFirst = store.detailItemFetchByTrackIdSource(run, KVSportWatchRunSource).has_value();
  });
  // The completion refers to local variables of this test, so the queue is drained here while they
  // still exist.
  platform::runUntilIdle();
  EXPECT_TRUE(storedFirst);
  EXPECT_FALSE(load(getSummary));

  ASSERT_TRUE(getSummary->resultObject());
  EXPECT_EQ(getSummary->resultObject()->dis, 7000);
  auto stored = store.summaryItemFetchByTrackIdSource(run, KVSportWatchRunSource);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->isSynced);
  EXPECT_EQ(stored->dis, 7000);
  // The detail reply left out its run: the run asked for is meant.
  auto storedDetail = store.detailItemFetchByTrackIdSource(run, KVSportWatchRunSource);
  ASSERT_TRUE(storedDetail);
  EXPECT_TRUE(storedDetail->isSynced);
  EXPECT_EQ(storedDetail->kilo_pace, "1,300,,,");

  // A run the host does not have fails and stores nothing.
  auto missing = std::make_shared<KVSportRunGetSummaryRequest>();
  // The host was given only run, so run + 1 is a valid id that passes the local check and fails at
  // the host.
  missing->trackid = run + 1;
  auto error = load(missing);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 3);
  EXPECT_FALSE(store.summaryItemFetchByTrackIdSource(run + 1, KVSportPhoneRunSource));
}

// A delete touches two sides. The test first lets the host refuse and expects the local rows to
// stay, then lets it succeed and expects both sides to be empty.
TEST_F(KVSportRunRequestTest, ADeleteRemovesTheStoredRunOnlyWhenTheHostDeletedIt) {
  const int64_t run = at(2026, 1, 5);
  storeRuns({summary(run, KVSportPhoneRunSource, true)}, {detail(run, true)});
  // The run must exist at the host as well as locally, otherwise the second attempt would have
  // nothing to delete there.
  runs->putSummary(userId(), serverSummary(run));
  // Builds a fresh request per attempt, so no state of the refused delete carries over into the
  // next one.
  auto remove = [&] {
    auto request = std::make_shared<KVSportRunDeleteSummaryRequest>();
    request->trackid = run;
    return load(request);
  };

  failWith("DELETE", kSummaryPath, 7);
  ASSERT_TRUE(remove());
  EXPECT_TRUE(store.summaryItemFetchByTrackIdSource(run, KVSportPhoneRunSource));

  cloud.restoreAllHandlers();
  EXPECT_FALSE(remove());
  EXPECT_FALSE(store.summaryItemFetchByTrackIdSource(run, KVSportPhoneRunSource));
  // The request names only the summary path, but a successful delete also removes the detail row
  // of the same run.
  EXPECT_FALSE(store.detailItemFetchByTrackIdSource(run, KVSportPhoneRunSource));
  EXPECT_TRUE(runs->summary(userId(), KVSportPhoneRunSource, run).is_null());
}

// Checks both ways of asking for a page, by a range of months and by a track id, and how next()
// leads on from each.
TEST_F(KVSportRunRequestTest, HistoryPagesByMonthsAndByTrackId) {
  const int64_t jan = at(2026, 1, 10), feb = at(2026, 2, 10), mar1 = at(2026, 3, 2), mar2 = at(2026, 3, 20);
  for (int64_t run : {jan, feb, mar1, mar2}) runs->putSummary(userId(), serverSummary(run));

  auto byMonths = std::make_shared<KVSportRunGetHistoryRequest>();
  byMonths->from = "2026-02";
  byMonths->to = "2026-03";
  EXPECT_FALSE(load(byMonths));
  auto page = byMonths->resultObject();
  ASSERT_TRUE(page);
  // Both ends of the range count: February gives one run and March two. They come newest first, so
  // index 0 is mar2 and index 2 is feb.
  ASSERT_EQ(page->size(), 3u);
  EXPECT_EQ((*page)[0].trackId, mar2);
  EXPECT_EQ((*page)[2].trackId, feb);
  EXPECT_TRUE((*page)[0].isSynced);
  // January lies outside the asked months, yet its run is named as the place where older history
  // goes on.
  EXPECT_EQ(byMonths->next(), jan);
  // Nothing is stored by the request itself.
  EXPECT_EQ(store.totalSummaryCount(), 0);

  auto sent = cloud.lastRequest(kHistoryPath);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->header("v"), "1.0");
  EXPECT_EQ(sent->paramOr("cv"), "iOS_1.0");
  // The count was never set on this request, so 20 is its default.
  EXPECT_EQ(sent->paramOr("count"), "20");
  EXPECT_FALSE(sent->param("trackid")) << "trackid 0 passes the check and is not sent";

  auto byTrackId = std::make_shared<KVSportRunGetHistoryRequest>();
  // The run named here is not part of the answer. With mar2 and a count of 2 the page holds mar1
  // and feb, and next() is feb, the last run handed out.
  byTrackId->trackid = mar2;
  byTrackId->count = 2;
  EXPECT_FALSE(load(byTrackId));
  ASSERT_EQ(byTrackId->resultObject()->size(), 2u);
  EXPECT_EQ(byTrackId->resultObject()->front().trackId, mar1);
  EXPECT_EQ(byTrackId->next(), feb);
  // Feeding next() back continues without a repeat: only jan is older than feb. The same request
  // object is reused, so its result and next() must be replaced by the second load.
  byTrackId->trackid = byTrackId->next();
  EXPECT_FALSE(load(byTrackId));
  EXPECT_EQ(byTrackId->resultObject()->size(), 1u);
  // -1 says that no older run is left; 0 would not do, since a request with trackid 0 is sent
  // without a track id.
  EXPECT_EQ(byTrackId->next(), -1);
}

// A damaged history reply is not an error for the caller: load succeeds, the usable runs are kept
// and the console says what was wrong.
TEST_F(KVSportRunRequestTest, MalformedHistoryRepliesKeepTheWellFormedRuns) {
  struct Case {
    const char* body;
    int64_t next;
    std::vector<int64_t> trackIds;
    const char* logged;
  };
  // A missing or non-numeric "next" reads as 0, while -1 passes through. In the last row elements
  // 0, 2 and 3 are dropped, counted from zero, which gives "summary 3 skipped" for the text id.
  // Run 8 stays although its "dis" is text.
  const Case cases[] = {
      {R"({"code":1,"data":{"summary":[]}})", 0, {}, "without \"next\""},
      {R"({"code":1,"data":{"next":"soon","summary":[{"trackid":7}]}})", 0, {7}, "not a number"},
      {R"({"code":1,"data":{"next":-1,"summary":{"trackid":7}}})", -1, {}, "is not a list"},
      {R"({"code":1,"data":{"next":5,"summary":[3,{"trackid":9},null,{"trackid":"x"},{"trackid":8,"dis":"12"}]}})",
       5,
       {9, 8},
       "summary 3 skipped"},
  };
  for (const Case& c : cases) {
    answerWith("GET", kHistoryPath, c.body);
    auto request = std::make_shared<KVSportRunGetHistoryRequest>();
    EXPECT_FALSE(load(request)) << c.body;
    EXPECT_EQ(request->next(), c.next) << c.body;
    std::vector<int64_t> got;
    // value_or turns an absent result into an empty list and returns a vector of its own, which
    // lives as long as the loop.
    for (const auto& item : request->resultObject().value_or(std::vector<KVSportRunSummaryItem>{})) {
      got.push_back(item.trackId);
      // None of the replies names a source, so the phone source must have been filled in.
      EXPECT_EQ(item.source, std::optional<std::string>(KVSportPhoneRunSource));
    }
    EXPECT_EQ(got, c.trackIds) << c.body;
    // The loop does not clear the console text, so each row looks for wording that belongs to its
    // own fault.
    EXPECT_NE(console->text().find(c.logged), std::string::npos) << c.body;
  }
}

}  // namespace
