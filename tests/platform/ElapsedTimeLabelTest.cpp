// The elapsed-time label: counts up while started, holds on pause, goes back
// to zero on reset, and shows whole seconds.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Dispatch.h"
#include "platform/ui/ElapsedTimeLabel.h"
#include "support/TestSupport.h"

namespace {

using platform::ui::ElapsedTimeLabel;

TEST(ElapsedTimeLabelTest, ShowsWholeSecondsAsHoursMinutesAndSeconds) {
  struct Case {
    double seconds;
    const char* text;
  };
  const Case cases[] = {{0, "00:00:00"},       {0.999, "00:00:00"}, {59.5, "00:00:59"},
                        {61, "00:01:01"},      {3600, "01:00:00"},  {86399, "23:59:59"},
                        {360000, "100:00:00"}, {-3, "00:00:00"},    {std::nan(""), "00:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(ElapsedTimeLabel::textForSeconds(c.seconds), c.text) << c.seconds;
}

TEST(ElapsedTimeLabelTest, CountsWhileStartedHoldsWhilePausedAndResetsToZero) {
  auto label = ElapsedTimeLabel::create();
  EXPECT_EQ(label->text(), "00:00:00");
  platform::runFor(5);
  EXPECT_EQ(label->text(), "00:00:00") << "not started";

  label->start();
  platform::runFor(2.5);
  EXPECT_EQ(label->text(), "00:00:02");
  EXPECT_DOUBLE_EQ(label->elapsed(), 2.5);
  label->pause();
  platform::runFor(30);
  EXPECT_EQ(label->text(), "00:00:02");
  EXPECT_DOUBLE_EQ(label->elapsed(), 2.5);

  label->start();
  platform::runFor(0.5);
  EXPECT_EQ(label->text(), "00:00:03") << "the half second before the pause counts";
  platform::runFor(62);
  EXPECT_EQ(label->text(), "00:01:05");

  label->reset();
  EXPECT_EQ(label->text(), "00:00:00");
  EXPECT_TRUE(label->isRunning()) << "a reset keeps it running";
  platform::runFor(1);
  EXPECT_EQ(label->text(), "00:00:01");
  label->pause();
  label->reset();
  platform::runFor(3);
  EXPECT_EQ(label->text(), "00:00:00");
  EXPECT_FALSE(label->isRunning());
}

// Late in a run the clock's seconds are large, and a tick after a pause lands
// a few ulps short of the whole second it was armed for (here at 253.024 s):
// it shows that second and arms the next, not itself again at the same instant.
TEST(ElapsedTimeLabelTest, KeepsTickingWhenATickLandsAHairShortOfItsSecond) {
  platform::runFor(252.295);
  auto label = ElapsedTimeLabel::create();
  label->start();
  platform::runFor(0.729);
  label->pause();
  label->start();
  for (int second = 1; second <= 60; ++second) {
    platform::runFor(1);
    ASSERT_EQ(label->text(), ElapsedTimeLabel::textForSeconds(second)) << second << " s after the resume";
  }
}

TEST(ElapsedTimeLabelTest, ARunningLabelThatIsReleasedLeavesNothingBehind) {
  std::weak_ptr<ElapsedTimeLabel> weak;
  {
    auto label = ElapsedTimeLabel::create();
    label->start();
    weak = label;
  }
  EXPECT_TRUE(weak.expired());
  platform::runFor(3);
}

}  // namespace
