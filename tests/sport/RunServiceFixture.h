/*
 * Shared ground for tests of run requests: a loopback cloud, a signed-in user and a local run
 * store, along with builders for matching local and server records. Tests can store or serve
 * records, send a request through load() and compare the two sides. Queued work runs when the
 * dispatch loop is pumped, which the loading and storing helpers do before they return.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "devcloud/Envelope.h"
#include "devcloud/RunService.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "sport/KVSportBaseRequest.h"
#include "sport/KVSportModel.h"
#include "sport/KVSportPersistenceStack.h"
#include "sport/KVSportRunItem.h"
#include "sport/KVSportTrackStore.h"
#include "support/MakersCloudFixture.h"

namespace sporttest {

// A signed-in user with the run host of the loopback cloud and the run store
// opened in the user's folder.
class RunServiceTest : public tarlin::test::MakersCloudTest {
 protected:
  // The order matters: the base fixture provides the cloud that the run service is installed on,
  // and the folder has to exist before the persistence stack is pointed at it.
  void SetUp() override {
    MakersCloudTest::SetUp();
    runs = devcloud::RunService::install(cloud);
    login = signIn();
    folder = platform::Files::documentsDirectory() + "/10001";
    std::filesystem::create_directories(folder);
    KVSportPersistenceStack::sharedInstance()->setupStoreDirectoryURLFileNameModelURL(folder, KVSportModel::kName,
                                                                                      KVSportModel::bundleModelURL());
  }
  // Lets pending saves and completions run while the cloud is still standing.
  void TearDown() override {
    platform::runUntilIdle();
    MakersCloudTest::TearDown();
  }

  const std::string& userId() const { return login.appToken.userId; }

  // Loads the request and pumps until its completion ran (once).
  std::optional<base::Error> load(const std::shared_ptr<KVSportBaseRequest>& request) {
    // The completion writes to these locals by reference, so it has to run before load returns;
    // the expected count of 1 catches one that never ran or ran twice. The result is the error
    // handed over, or nullopt if there was none.
    int calls = 0;
    std::optional<base::Error> outcome;
    request->loadWithComplateHandle(
        [&](const std::shared_ptr<KVSportBaseRequest>&, const std::optional<base::Error>& error) {
          ++calls;
          outcome = error;
        });
    platform::runUntilIdle();
    EXPECT_EQ(calls, 1);
    return outcome;
  }

  // Answers method and path with the envelope of `code` (no data) until restored.
  void failWith(const std::string& method, const std::string& path, int code = 500) {
    cloud.setHandler(method, path, [code](const devcloud::Request&) {
      return devcloud::envelopeReply(code, "refused by the test", nullptr);
    });
  }
  // Answers with a fixed body.
  void answerWith(const std::string& method, const std::string& path, const std::string& body) {
    // The body is captured by value because the handler stays registered after this call returns.
    // It is sent as it stands, with no envelope put around it.
    cloud.setHandler(method, path, [body](const devcloud::Request&) {
      devcloud::Reply reply;
      reply.body = body;
      return reply;
    });
  }

  // The local moment of a date, as trackIds are made.
  static int64_t at(int year, int month, int day, int hour = 12, int minute = 0) {
    auto date = base::Calendar::dateFromComponents({year, month, day, hour, minute, 0, 0, 0});
    EXPECT_TRUE(date.ok());
    return static_cast<int64_t>(date.value().secondsSince1970);
  }

  static KVSportRunSummaryItem summary(int64_t trackId, const std::string& source = KVSportPhoneRunSource,
                                       bool synced = false) {
    // The numbers agree with each other: 1800 s over 5000 m is 0.36 s per metre, and the end lies
    // 1800 s after trackId, which serves as the start in seconds.
    KVSportRunSummaryItem item;
    item.trackId = trackId;
    item.source = source;
    item.isSynced = synced;
    item.dis = 5000;
    item.run_time = 1800;
    item.calorie = 300;
    item.end_time = trackId + 1800;
    item.avg_pace = 0.36f;
    return item;
  }
  static KVSportRunDetailItem detail(int64_t trackId, bool synced = false) {
    KVSportRunDetailItem item;
    item.trackId = trackId;
    item.isSynced = synced;
    // The position and time strings both hold two entries split by ";"; keep them equal in number
    // when changing either.
    item.longitude_latitude = "3120000000,12150000000;100,-200";
    item.time = "0;5";
    item.kilo_pace = "1,380,,,";
    return item;
  }

  // Stores records and lets the saves run.
  void storeRuns(const std::vector<KVSportRunSummaryItem>& summaries,
                 const std::vector<KVSportRunDetailItem>& details = {}) {
    for (const auto& item : summaries) store.insertSummaryItem(&item);
    for (const auto& item : details) store.insertDetailItem(&item);
    platform::runUntilIdle();
  }
  // A run as the service holds it.
  base::json serverSummary(int64_t trackId, const std::string& source = KVSportPhoneRunSource, int dis = 4000) {
    KVSportRunSummaryItem item = summary(trackId, source);
    // Only dis differs from summary(): 4000 against 5000 tells a record of the service apart from
    // a local one with the same trackId.
    item.dis = dis;
    return item.dictionary();
  }

  std::shared_ptr<devcloud::RunService> runs;
  devcloud::IdLogin login;
  std::string folder;
  KVSportTrackStore store;
};

}  // namespace sporttest
