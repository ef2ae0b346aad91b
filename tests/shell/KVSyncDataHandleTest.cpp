/*
 * Checks how band data windows are dated, how a worker thread waits for a reply, and how user data
 * is pushed to and pulled from the development cloud. The window and wait tests call static
 * functions and need no account. The others sign in first, create unsent records through the same
 * stores the app uses, and then read the requests the cloud received or the lines written to the
 * console. Time is virtual, so replies arrive only while a test pumps or runs the main queue.
 */
#include "shell/KVSyncDataHandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AccountWorld.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "sport/KVSportRunItem.h"
#include "sport/KVSportTrackStore.h"

namespace {

using tarlin::test::virtualClock;

// The text must match the pattern exactly, since value() is taken without a check; the callers
// pass literals.
base::Date at(const char* text) { return base::Calendar::parse(text, "yyyy-MM-dd HH:mm").value(); }

TEST(KVSyncDataHandleWindowsTest, TheBandWindowsFollowTheLastSynchronisation) {
  struct Case {
    const char* name;
    std::optional<const char*> lastSync;
    const char* now;
    const char* summaryFrom;
    const char* detailFrom;
    const char* to;
  };
  // With no last synchronisation both windows open on a fixed day. Otherwise the detail window
  // opens three days before the earlier of last synchronisation and now: 15 March gives 12 March,
  // while a last synchronisation in June, later than now, is replaced by 16 March and gives 13
  // March. The summary window opens on the first of a month, which is still 1 March for a
  // synchronisation on 31 March. Both windows end on the day of now.
  const Case cases[] = {
      {"no band bound", std::nullopt, "2026-03-16 09:00", "2015-08-08", "2015-08-08", "2026-03-16"},
      {"15 March", "2026-03-15 10:00", "2026-03-16 09:00", "2026-02-01", "2026-03-12", "2026-03-16"},
      {"after a month's end", "2026-03-31 23:30", "2026-04-02 08:00", "2026-03-01", "2026-03-28", "2026-04-02"},
      {"across the year", "2026-01-10 07:00", "2026-01-10 08:00", "2025-12-01", "2026-01-07", "2026-01-10"},
      {"in the future", "2026-06-01 00:00", "2026-03-16 09:00", "2026-02-01", "2026-03-13", "2026-03-16"},
  };
  for (const Case& c : cases) {
    // Left empty for the row without a band, which is how bandWindows learns that there is no
    // earlier synchronisation.
    std::optional<base::Date> last;
    if (c.lastSync) last = at(*c.lastSync);
    KVSyncDataHandle::BandWindows windows = KVSyncDataHandle::bandWindows(last, at(c.now));
    EXPECT_EQ(windows.summaryFrom, c.summaryFrom) << c.name;
    EXPECT_EQ(windows.detailFrom, c.detailFrom) << c.name;
    EXPECT_EQ(windows.to, c.to) << c.name;
  }
  // The later date is passed first, so the result shows a real comparison and not just the first
  // argument returned.
  EXPECT_EQ(
      KVSyncDataHandle::getMinDateWithStartDate(at("2026-03-02 10:00"), at("2026-03-01 10:00")).timeIntervalSince1970(),
      at("2026-03-01 10:00").timeIntervalSince1970());
  // Equal dates do not count as after: the comparison is strict.
  EXPECT_FALSE(KVSyncDataHandle::dateIsAfter(at("2026-03-01 10:00"), at("2026-03-01 10:00")));
}

// A waited step ends on a whole second after its reply; waiting where the
// replies are delivered is refused.
TEST(KVSyncDataHandleWaitTest, WaitingEndsOnWholeSecondsAndIsRefusedOnTheMainThread) {
  std::atomic<bool> done{false};
  // The test body runs on the main thread, so the call returns false at once although done is
  // still unset. Blocking here would also block the queue that later sets the flag.
  EXPECT_FALSE(KVSyncDataHandle::waittingWithComplate(done));
  auto queue = platform::DispatchQueue::create("wait");
  // Starts at -1, which no wait can give, so a block that never ran is told apart from a wait of
  // zero seconds.
  std::atomic<double> waited{-1};
  queue->async([&] {
    tarlin::test::VirtualStopwatch watch;
    KVSyncDataHandle::waittingWithComplate(done);
    waited = watch.elapsed();
  });
  // The flag is set at 2.3 s but looked at on whole seconds: still unset at 2, seen at 3, hence
  // the expected 3.0.
  platform::mainQueue().after(2.3, [&] { done = true; });
  // Five virtual seconds cover the whole wait, so the block has ended before waited is read and
  // before the locals it refers to go away.
  platform::runFor(5);
  EXPECT_EQ(waited.load(), 3.0);
  // done stays true from the first wait, so this one has to return before any second is spent.
  queue->async([&] {
    tarlin::test::VirtualStopwatch watch;
    KVSyncDataHandle::waittingWithComplate(done);
    waited = watch.elapsed();
  });
  platform::runFor(1);
  EXPECT_EQ(waited.load(), 0.0) << "already done";
}

// Gives each test a signed-in account and its own handle, with helpers that create one kind of
// unsent data and a push that pumps until the callback has come.
class KVSyncDataHandleTest : public tarlin::test::AccountWorld {
 protected:
  void SetUp() override {
    AccountWorld::SetUp();
    signIn("ada@mail.example.com");
    handle = KVSyncDataHandle::create();
  }

  // One day to upload.
  static void addUnsyncedDay() {
    KVBandDataModel row(base::Calendar::startOfDay(platform::Clock::current().now()));
    row.state = 1;
    row.summaryOfBand = KVBandSummary();
    ASSERT_TRUE(row.save().ok());
  }
  // A run recorded on the phone and not uploaded.
  static void addUnsyncedRun() {
    KVSportRunSummaryItem summary;
    summary.trackId = 1772400000;
    summary.dis = 1200;
    KVSportRunDetailItem detail;
    // The shared trackId is what ties the detail row to its summary.
    detail.trackId = summary.trackId;
    KVSportTrackStore store;
    store.insertSummaryItem(&summary);
    store.insertDetailItem(&detail);
    // Lets work queued by the inserts finish, so that the run is in the store before a test asks
    // what is waiting.
    platform::runUntilIdle();
  }
  struct Outcome {
    bool ended = false;
    bool success = false;
    std::optional<base::Error> error;
  };
  Outcome push() {
    // Shared with the callback, so a reply that comes after the pump has given up still writes to
    // live memory.
    auto outcome = std::make_shared<Outcome>();
    EXPECT_TRUE(handle->syncRequiredDataToServer([outcome](bool success, const std::optional<base::Error>& error) {
      EXPECT_TRUE(platform::isMainThread());
      *outcome = {true, success, error};
    }));
    // The callback comes on the main thread, so this thread has to keep pumping; blocking it would
    // hold the callback back.
    EXPECT_TRUE(pumpUntil([&] { return outcome->ended; }));
    return *outcome;
  }
  // The first request among `paths`, by arrival.
  std::vector<std::string> arrivals(const std::vector<std::string>& paths) const {
    // Each matching POST adds one entry, so a repeated upload shows twice and a path that got no
    // POST is absent.
    std::vector<std::string> found;
    for (const devcloud::Request& request : cloud().requests()) {
      for (const std::string& path : paths) {
        if (request.method == "POST" && request.path == path) found.push_back(path);
      }
    }
    return found;
  }

  std::shared_ptr<KVSyncDataHandle> handle;
};

TEST_F(KVSyncDataHandleTest, TheUploadCheckAnswersTheFirstThingThatWaits) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* line;
  };
  // The rows run from the last thing checked to the first. By the fourth row a run and a band
  // setting are also waiting, yet only the profile line may appear, because the check stops at its
  // first hit.
  const Case cases[] = {
      {"nothing", [] {}, "no synced data."},
      {"a run", [] { addUnsyncedRun(); }, "synced run data."},
      {"a band setting", [] { KVBandInfo::defaultBandInfo()->updateWearPosition("HAND"); }, "synced device info."},
      {"a profile change", [] { KVUserInfo::defaultUserInfo()->updateUserHeight(171); }, "synced profile info."},
      {"a band day", [] { addUnsyncedDay(); }, "synced band data."},
  };
  // Each case adds to what the ones before left, earlier in the order of the checks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    // A new capture for each row keeps the lines of earlier rows out of the comparison.
    platform::ConsoleCapture console = platform::Console::capture();
    EXPECT_EQ(handle->shouldSyncDataToServer(), std::string(c.line) != "no synced data.");
    std::vector<std::string> told;
    // Other code may write to the console too, so only lines with this word are kept. The whole
    // list is then compared, which also catches a second answer after the first.
    for (const std::string& line : console.lines()) {
      if (line.find("synced") != std::string::npos) told.push_back(line);
    }
    EXPECT_EQ(told, std::vector<std::string>{std::string("[LOG] ") + c.line});
  }
}

TEST_F(KVSyncDataHandleTest, ThePushSendsBandDaysThenRunsThenTheProfileAndStopsAtTheFirstFailure) {
  const std::string band = "/v1/data/band.json", profile = "/v1/user/users.json";
  const std::string runDetail = "/v1/sport/run/detail.json";
  // One item of each kind is left waiting, and the three pushes below work through this same
  // backlog. What one push manages to send is no longer there for the next.
  addUnsyncedDay();
  addUnsyncedRun();
  KVUserInfo::defaultUserInfo()->updateUserHeight(171);
  // A local captured by reference is enough here because the callback runs before
  // syncOptionDataToServer returns.
  bool optional = false;
  EXPECT_TRUE(handle->syncOptionDataToServer(
      [&](bool success, const std::optional<base::Error>& error) { optional = success && !error; }));
  EXPECT_TRUE(optional) << "at once, on the caller's thread";

  // The band upload refused: nothing after it, and no error object.
  cloud().setHandler("POST", band, [](const devcloud::Request&) { return devcloud::envelopeReply(3, "no", nullptr); });
  // Forgets earlier traffic, so that arrivals() sees the requests of the next push alone.
  cloud().clearRequests();
  Outcome refused = push();
  EXPECT_FALSE(refused.success);
  EXPECT_FALSE(refused.error);
  EXPECT_EQ(arrivals({band, runDetail, profile}), std::vector<std::string>{band});
  cloud().restoreHandler("POST", band);

  // A run refused: the run service's error.
  cloud().setHandler("POST", runDetail,
                     [](const devcloud::Request&) { return devcloud::envelopeReply(3, "no", nullptr); });
  cloud().clearRequests();
  Outcome runRefused = push();
  EXPECT_FALSE(runRefused.success);
  EXPECT_TRUE(runRefused.error);
  // The band upload now succeeds and the run detail is tried after it; its refusal keeps the
  // profile from being sent.
  EXPECT_EQ(arrivals({band, runDetail, profile}), (std::vector<std::string>{band, runDetail}));
  cloud().restoreHandler("POST", runDetail);

  cloud().clearRequests();
  Outcome sent = push();
  EXPECT_TRUE(sent.success);
  EXPECT_FALSE(sent.error);
  EXPECT_EQ(arrivals({band, runDetail, profile}), (std::vector<std::string>{runDetail, profile}))
      << "the band day went up with the second push";
  // A successful push leaves nothing waiting: day, run and profile change are all marked as sent.
  EXPECT_FALSE(handle->shouldSyncDataToServer());
}

// The family members and their weights are started, not waited for: their
// failures and malformed members leave the pull successful.
TEST_F(KVSyncDataHandleTest, FamilyFailuresAndMembersWithoutIdsLeaveThePullSuccessful) {
  const std::string members = "/users/2000000001/members";
  struct Case {
    const char* name;
    devcloud::Reply reply;
    const char* logged;
  };
  // The first two rows end in the same log line, for a refused list and for a member that cannot
  // be used. The third gives a valid member, so the pull goes on to ask for the weights of m-1,
  // which the prefix handler refuses.
  const Case cases[] = {
      {"members refused", devcloud::Reply::json(500, {{"message", "no"}}), "获取家庭成员信息失败..."},
      {"a member without an id", devcloud::Reply::json(200, {{"members", {{{"name", "Mia"}}}}}),
       "获取家庭成员信息失败..."},
      {"weights refused", devcloud::Reply::json(200, {{"members", {{{"memberId", "m-1"}, {"name", "Mia"}}}}}),
       "获取家庭成员m-1称重信息失败..."},
  };
  // The trailing slash limits this handler to paths below the list, leaving the member list itself
  // to the handler set for each row.
  cloud().setPrefixHandler("GET", members + "/", [](const devcloud::Request&) {
    return devcloud::Reply::json(500, {{"message", "weights refused"}});
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reply is copied into the handler, which stays installed after the row has been left.
    cloud().setHandler("GET", members, [reply = c.reply](const devcloud::Request&) { return reply; });
    platform::ConsoleCapture console = platform::Console::capture();
    Outcome outcome;
    handle->syncRequiredDataFromServer([&](bool success, const std::optional<base::Error>& error) {
      outcome = {true, success, error};
    });
    ASSERT_TRUE(pumpUntil([&] { return outcome.ended; }));
    EXPECT_TRUE(outcome.success);
    // The pull has already reported success, so the log line may come later and is waited for
    // separately.
    EXPECT_TRUE(pumpUntil([&] { return console.text().find(c.logged) != std::string::npos; }, 30));
  }
}

}  // namespace
