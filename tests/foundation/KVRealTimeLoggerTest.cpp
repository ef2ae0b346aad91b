/*
 * Follows log lines from the logger into the live text and on to an attached board. The fixture
 * starts the log service first; after startSaveLog() each stored line is added to the text, and
 * the board receives that text through updateLog(). RecordingBoard keeps every text it is shown,
 * so the tests can count the refreshes as well as read them.
 */
#include "foundation/KVRealTimeLogger.h"

#include <gtest/gtest.h>

#include "FoundationHome.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"

namespace {

class RecordingBoard : public KVLoggerBoardDelegate {
 public:
  void updateLog(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

class KVRealTimeLoggerTest : public tarlin::test::FoundationHome {
 protected:
  void SetUp() override {
    FoundationHome::SetUp();
    KVLogger::startServiceWithFileSwitchs(documents() + "/log.txt", 7);
  }
};

TEST_F(KVRealTimeLoggerTest, CollectsStoredLinesFromStartSaveLogOn) {
  KVRealTimeLogger& live = KVRealTimeLogger::logger();
  KVLogger::log("before the feed");
  live.startSaveLog();
  KVLogger::log("first");
  KVLogger::dbg("second");
  std::string text = live.text();
  EXPECT_EQ(text.find("before the feed"), std::string::npos);
  EXPECT_NE(text.find("[LOG] first\n"), std::string::npos);
  EXPECT_LT(text.find("[LOG] first\n"), text.find("[DBG] second\n"));
}

TEST_F(KVRealTimeLoggerTest, TextRestartsWithTheNextLineOnceItPassesTenThousandCharacters) {
  KVRealTimeLogger& live = KVRealTimeLogger::logger();
  live.startSaveLog();
  // With exactly 10000 characters in place the next line is still appended, which takes the text
  // past the limit. The line after that finds it too long and starts the text afresh.
  live.setText(std::string(10000, 'x'));
  KVLogger::log("exactly at the limit");
  EXPECT_EQ(live.text().substr(0, 10000), std::string(10000, 'x')) << "10000 is not past the limit";
  KVLogger::log("past it");
  EXPECT_EQ(live.text().find('x'), std::string::npos);
  EXPECT_NE(live.text().find("[LOG] past it\n"), std::string::npos);
}

TEST_F(KVRealTimeLoggerTest, AttachedBoardShowsTheTextAtOnceAndThenAtMostEveryTenthOfASecond) {
  KVRealTimeLogger& live = KVRealTimeLogger::logger();
  live.startSaveLog();
  KVLogger::log("one");
  // The test holds the owning reference. The logger must not keep the board alive, or the last
  // check would not find null after the reset.
  auto board = std::make_shared<RecordingBoard>();
  live.setLogerBoard(board);
  ASSERT_EQ(board->shown.size(), 1u);
  EXPECT_NE(board->shown[0].find("one"), std::string::npos);

  // Both lines fall within one interval and share one refresh, whose text already holds the later
  // line.
  KVLogger::log("two");
  KVLogger::log("three");
  platform::runUntilIdle();
  EXPECT_EQ(board->shown.size(), 1u) << "refreshes wait for the throttle";
  platform::runFor(0.1);
  ASSERT_EQ(board->shown.size(), 2u);
  EXPECT_NE(board->shown[1].find("three"), std::string::npos);

  board.reset();  // the board went away: refreshes stop
  KVLogger::log("four");
  platform::runFor(0.2);
  EXPECT_EQ(live.logerBoard(), nullptr);
}

}  // namespace
