/*
 * Checks the statistics value types first, then the store that pools points and network records in
 * memory and in files. The store tests add points, take a hand-out with getSendPoint() and confirm
 * it with cleanSendPoint(), which removes what was handed out. A hand-out that is never confirmed
 * leaves its points in the pool. Where a test needs to see what reached the files, a second store
 * is built over the same temporary home, and time moves through the virtual clock.
 */
#include "stats/RvAPointStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "support/TestSupport.h"

namespace {

using tarlin::test::kStartDate;
using tarlin::test::virtualClock;

// Builds a counted event with value 1. The send flag is left at its default, so a test that later
// sees 1 there knows the store set it.
RvAPointLocalModel pointAt(const std::string& key, double time) {
  RvAPointLocalModel point;
  point.nPointType = kRvAPointCountedEvent;
  point.nUploadType = 1;
  point.strKey = key;
  point.strCategory = "c";
  point.objValue = int64_t{1};
  point.nTime = time;
  return point;
}

std::vector<std::string> keysOf(const std::vector<RvAPointLocalModel>& points) {
  std::vector<std::string> keys;
  // A point without a key still takes a place in the list as "?", so a lost key shows up as a
  // mismatch and not as a shorter list.
  for (const auto& point : points) keys.push_back(point.strKey.value_or("?"));
  return keys;
}

TEST(RvATimeModelTest, IntervalIsMinusOneUnlessBothEndsAreSetInOrder) {
  struct Case {
    double start, end, interval;
  };
  // An end before its start gives -1, and so does a zero on either side, because zero counts as
  // not set. Equal ends are in order and give 0.
  const Case cases[] = {{100, 160, 60}, {100, 40, -1}, {0, 160, -1}, {100, 0, -1}, {100, 100, 0}};
  for (const Case& c : cases) {
    RvATimeModel span;
    span.nStart = c.start;
    span.nEnd = c.end;
    EXPECT_EQ(span.getTimeInterval(), c.interval) << c.start << " " << c.end;
  }
  RvATimeModel span{100, 160.5};
  EXPECT_EQ(span.description(), "start:100.000000 end:160.500000");
}

TEST(RvAPointLocalModelTest, ArchivedPointReadsBackAndDropsEmptyParameters) {
  RvAPointLocalModel session = pointAt("session", 5.5);
  session.nPointType = kRvAPointSession;
  session.strCategory.reset();
  session.objValue = RvATimeModel{10, 20};
  session.dicParam = base::json{{"env", "WIFI"}};
  RvAPointLocalModel text = pointAt("k", 7);
  text.objValue = std::string("v");
  text.dicParam = base::json::object();
  // Together the three points cover a span, a text and an integer as value, and filled, empty and
  // absent parameters.
  for (const RvAPointLocalModel& point : {session, text, pointAt("n", 1)}) {
    const base::json archived = point.archive();
    std::optional<RvAPointLocalModel> back = RvAPointLocalModel::unarchive(archived);
    ASSERT_TRUE(back);
    // An empty parameter object is not written, so it reads back as absent. Putting it back lets
    // the comparison below still cover the other fields.
    if (point.dicParam && point.dicParam->empty()) {
      EXPECT_FALSE(archived.contains("PARAM"));
      EXPECT_FALSE(back->dicParam);
      back->dicParam = point.dicParam;
    }
    EXPECT_EQ(*back, point);
  }
  EXPECT_EQ(pointAt("k", 2).description(),
            "category:c key:k, value:1 (type:3 upload:1 time:2.000000)-(flag:0) param:(null)");
}

TEST(RvAPointLocalModelTest, WrongKindsReadAsEmptyFields) {
  // Both inputs are refused outright: one is not an object, the other names a different class.
  EXPECT_FALSE(RvAPointLocalModel::unarchive(base::json::array()));
  EXPECT_FALSE(RvAPointLocalModel::unarchive({{"class", "RvATimeModel"}}));
  // Here the class is right but each field holds the wrong kind, such as text for the type and a
  // list for the parameters. The record is accepted, and every field keeps its default.
  const base::json odd{{"class", "RvAPointLocalModel"}, {"POINT_TYPE", "3"}, {"KEY", 5},
                       {"VALUE", {{"class", "Other"}}}, {"PARAM", {1, 2}},   {"TIME", "now"}};
  std::optional<RvAPointLocalModel> point = RvAPointLocalModel::unarchive(odd);
  ASSERT_TRUE(point);
  EXPECT_EQ(*point, RvAPointLocalModel());
}

class RvAPointStoreTest : public tarlin::test::TempHome {
 protected:
  std::string poolPath(const char* name) const { return platform::Files::tmpDirectory() + "/com.ravoni.stat/" + name; }
  // A new process: a store that knows only the files.
  std::shared_ptr<RvAPointStore> restart() {
    // Reading the pool waits for the old store. Without it the new store could load a file that is
    // still about to change.
    store->pooledPoints();  // the old store's queued writes are done
    store = std::make_shared<RvAPointStore>();
    store->load();
    return store;
  }

  // Fixed at the start date; it does not follow virtualClock().advance(), so tests can use it as a
  // base for offsets.
  const double now = kStartDate.secondsSince1970;
  std::shared_ptr<RvAPointStore> store = std::make_shared<RvAPointStore>();
};

TEST_F(RvAPointStoreTest, SpansOpenOnceAndCloseOnce) {
  // An empty name opens no span: the start comes back as 0 and there is nothing to close.
  EXPECT_EQ(store->beginTime(""), 0);
  EXPECT_FALSE(store->endTime(""));
  const double start = store->beginTime("session");
  EXPECT_EQ(start, now);
  virtualClock().advance(30);
  EXPECT_EQ(store->beginTime("session"), start) << "an open span keeps its start";
  std::optional<RvATimeModel> span = store->endTime("session");
  ASSERT_TRUE(span);
  EXPECT_EQ(span->nStart, start);
  EXPECT_EQ(span->getTimeInterval(), 30);
  // Closing removes the span, so a second close finds none.
  EXPECT_FALSE(store->endTime("session"));
}

TEST_F(RvAPointStoreTest, AcceptedHandOutLeavesLaterPointsUnmarkedAndReachesTheFile) {
  store->addPoint(pointAt("A", now - 2));
  store->addPoint(pointAt("B", now - 1));
  EXPECT_EQ(keysOf(store->getSendPoint()), (std::vector<std::string>{"A", "B"}));
  // C arrives between hand-out and confirmation. It carries no mark, so cleanSendPoint() must take
  // away A and B only.
  store->addPoint(pointAt("C", now));
  store->cleanSendPoint();
  std::vector<RvAPointLocalModel> left = store->pooledPoints();
  ASSERT_EQ(keysOf(left), std::vector<std::string>{"C"});
  EXPECT_EQ(left[0].nSendFlag, 0);
  EXPECT_EQ(keysOf(restart()->pooledPoints()), std::vector<std::string>{"C"}) << "the removal was saved";
}

TEST_F(RvAPointStoreTest, FailedHandOutKeepsPointsMarkedForTheNext) {
  store->addPoint(pointAt("A", now));
  // Leaving out cleanSendPoint() afterwards stands for a failed send. A keeps its flag of 1 and is
  // handed out again, ahead of B.
  store->getSendPoint();
  store->addPoint(pointAt("B", now));
  EXPECT_EQ(store->pooledPoints()[0].nSendFlag, 1);
  EXPECT_EQ(keysOf(store->getSendPoint()), (std::vector<std::string>{"A", "B"}));
}

TEST_F(RvAPointStoreTest, PointsFromTheComingUTCDayStayBehind) {
  // 2026-03-02T00:00:00Z: the coming UTC midnight is a day later.
  EXPECT_EQ(RvAPointStore::comingUTCMidnight(now + 0.25), now + 86400.25);
  // The day starts at now, so now + 86399 is its last second and now + 86400 already belongs to
  // the next day. "late" follows the held-back point in the pool, which shows that the selection
  // skips that point and goes on.
  store->addPoint(pointAt("today", now + 86399));
  store->addPoint(pointAt("tomorrow", now + 86400));
  store->addPoint(pointAt("late", now + 10));
  EXPECT_EQ(keysOf(store->getSendPoint()), (std::vector<std::string>{"today", "late"}));
  store->cleanSendPoint();
  std::vector<RvAPointLocalModel> left = store->pooledPoints();
  ASSERT_EQ(keysOf(left), std::vector<std::string>{"tomorrow"});
  EXPECT_EQ(left[0].nSendFlag, 0);
  // A day later the limit has moved on by 86400 seconds, and the point left behind qualifies.
  virtualClock().advance(86400);
  EXPECT_EQ(keysOf(store->getSendPoint()), std::vector<std::string>{"tomorrow"});
}

TEST_F(RvAPointStoreTest, LoadPutsTheFilesRecordsBeforeNewOnesAndReadsOncePerProcess) {
  store->addPoint(pointAt("old", now));
  store->save();
  restart();
  store->addPoint(pointAt("new", now));
  // restart() has already loaded this store, so a second load must not bring in "old" twice.
  store->load();
  EXPECT_EQ(keysOf(store->pooledPoints()), (std::vector<std::string>{"old", "new"}));

  // "new" was never saved, so this store finds only "old" in the file and places it before the
  // point already in memory.
  store = std::make_shared<RvAPointStore>();
  store->addPoint(pointAt("recorded first", now));
  store->load();
  EXPECT_EQ(keysOf(store->pooledPoints()), (std::vector<std::string>{"old", "recorded first"}));
}

TEST_F(RvAPointStoreTest, UnreadableFilesKeepThePoolsAndForeignElementsAreSkipped) {
  // Two usable records surround a record of another class and a bare number; those two elements
  // are skipped without losing the rest.
  const std::string good = R"({"version":1,"class":"RvAPSStat","root":[{"class":"RvAPointLocalModel","KEY":"kept"},)"
                           R"({"class":"RvANetRequestModel","URL":"u"},7,{"class":"RvAPointLocalModel","KEY":"too"}]})";
  // In order: an empty list, another pool's class, an object in place of the list, JSON cut off
  // before its last three closing characters, and bytes that are not valid UTF-8.
  const std::string cases[] = {
      R"({"version":1,"class":"RvAPSStat","root":[]})",
      R"({"version":1,"class":"RvAPSNet","root":[{"class":"RvAPointLocalModel","KEY":"x"}]})",
      R"({"version":1,"class":"RvAPSStat","root":{"KEY":"x"}})",
      good.substr(0, good.size() - 3),
      "\xff\xfe",
  };
  for (const std::string& contents : cases) {
    ASSERT_TRUE(platform::Files::writeFileAtomically(poolPath("localpool"), contents).ok());
    store = std::make_shared<RvAPointStore>();
    store->addPoint(pointAt("memory", now));
    store->load();
    EXPECT_EQ(keysOf(store->pooledPoints()), std::vector<std::string>{"memory"}) << contents;
  }
  ASSERT_TRUE(platform::Files::writeFileAtomically(poolPath("localpool"), good).ok());
  EXPECT_EQ(keysOf(restart()->pooledPoints()), (std::vector<std::string>{"kept", "too"}));
}

TEST_F(RvAPointStoreTest, FileWhereTheFolderShouldBeLeavesThePoolsInMemory) {
  // A plain file takes the folder's path, so the directory cannot be made. Saving and loading must
  // then leave the pool as it was.
  ASSERT_TRUE(platform::Files::writeFileAtomically(platform::Files::tmpDirectory() + "/com.ravoni.stat", "x").ok());
  EXPECT_FALSE(RvAPSBase::directoryPath("localpool"));
  EXPECT_FALSE(RvAPSBase::directoryPath(""));
  store->addPoint(pointAt("A", now));
  store->save();
  store->load();
  EXPECT_EQ(keysOf(store->pooledPoints()), std::vector<std::string>{"A"});
}

TEST_F(RvAPointStoreTest, NetworkRecordsAddedDuringAReportStayForTheNext) {
  RvANetRequestModel first;
  first.strURL = "https://a.example/1";
  first.nStateCode = 200;
  RvANetRequestModel second = first;
  second.strURL = "https://a.example/2";
  store->addNetPoint(first);
  EXPECT_EQ(store->getNetRequestList(), std::vector<RvANetRequestModel>{first});
  // The second record arrives after the list was taken, so the clean-up may drop only the first.
  store->addNetPoint(second);
  store->cleanNetRequest();
  EXPECT_EQ(store->pooledNetRequests(), std::vector<RvANetRequestModel>{second});
  EXPECT_EQ(restart()->pooledNetRequests(), std::vector<RvANetRequestModel>{second});
}

}  // namespace
