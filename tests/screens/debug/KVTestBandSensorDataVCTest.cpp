/*
 * Checks the debug screen that turns a band's sensor samples into lines of text, from the start
 * tap to the text view. The fixture presents the screen over a plain root, on top of the connected
 * scripted band from SensorBandWorld. New lines gather in a cache and reach the text view in
 * blocks, so cache and text are compared separately. On the band's side, start and stop show as
 * the writes 1 and 0 to the sensor switch and as the sensor subscription.
 */
#include "screens/debug/KVTestBandSensorDataVC.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SensorBandWorld.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "screens/debug/GsensorOperating.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace tarlin::test;
using platform::ui::ViewController;

// "(1,2,3)" style text of sample `i`.
std::string sampleLine(int i) { return "(" + std::to_string(i) + "," + std::to_string(-i) + ",7)"; }

class KVTestBandSensorDataVCTest : public SensorBandWorld {
 protected:
  // The base set-up goes first because it connects the band that the start button needs. The
  // screen is presented rather than made root, so that the close test has a presentation to end.
  void SetUp() override {
    SensorBandWorld::SetUp();
    root = ViewController::create();
    world.keyWindow()->setRootViewController(root);
    world.settle();
    screen = std::make_shared<KVTestBandSensorDataVC>();
    root->presentViewController(screen, false);
    world.settle();
  }

  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<ViewController> root;
  std::shared_ptr<KVTestBandSensorDataVC> screen;
};

TEST_F(KVTestBandSensorDataVCTest, LinesShowInStepsOfAboutFiveHundredCharactersAndNoneIsLost) {
  std::string all;
  std::string shownBefore;
  int firstFlush = -1;
  for (int i = 0; i < 200 && firstFlush < 0; ++i) {
    // Size and content are read before the call because addTextStr judges the cache as it stood:
    // one already at kFlushLength moves to the text view, and the new line starts the next cache.
    const bool cacheFull = screen->mStrCahce().size() >= KVTestBandSensorDataVC::kFlushLength;
    const std::string cache = screen->mStrCahce();
    screen->addTextStr(sampleLine(i));
    if (cacheFull) {
      firstFlush = i;
      EXPECT_EQ(screen->textView->text(), cache) << "the cache, without the line that flushed it";
      EXPECT_EQ(screen->mStrCahce(), sampleLine(i) + "\n");
    } else {
      EXPECT_EQ(screen->textView->text(), "") << i;
    }
    all += sampleLine(i) + "\n";
  }
  ASSERT_GT(firstFlush, 0);

  ASSERT_TRUE(driver.tap(screen->stopButton));
  world.advance(1);
  EXPECT_EQ(screen->textView->text(), all);
  EXPECT_EQ(screen->mStrCahce(), "");

  // A stop with nothing cached leaves the text as it is.
  ASSERT_TRUE(driver.tap(screen->stopButton));
  world.advance(1);
  EXPECT_EQ(screen->textView->text(), all);
}

TEST_F(KVTestBandSensorDataVCTest, StartStreamsTheBandsSamplesIntoTheTextAndStopShowsTheRest) {
  std::vector<std::pair<platform::ble::Uuid, base::Bytes>> stream;
  std::string expected;
  for (uint16_t n = 1; n <= 40; ++n) {
    std::vector<uint16_t> words;
    for (uint16_t k = 0; k < 3; ++k) {
      const uint16_t v = static_cast<uint16_t>(n * 3 + k);
      // The second word is the negative in twelve-bit two's complement: for n = 1 and k = 0, v is
      // 3, the word is 0x0FFD and the expected line is (3,-3,5).
      words.insert(words.end(), {v, static_cast<uint16_t>(0x1000 - v), 5});
      expected += "(" + std::to_string(v) + "," + std::to_string(-v) + ",5)\n";
    }
    stream.push_back({kSensor, sensorNotification(n, words)});
  }
  band->replyToWrite(kSensorSwitch, {1}, stream);

  ASSERT_TRUE(driver.tap(screen->startButton));
  world.advance(2);
  EXPECT_TRUE(GsensorOperating::defaultInstance()->keepConnectionForSensorData());
  const std::string partial = screen->textView->text();
  EXPECT_FALSE(partial.empty());
  // The 120 expected lines come to 1352 characters. Before the stop the view holds a proper prefix
  // of them, and the tail still waits in the cache.
  EXPECT_LT(partial.size(), expected.size());
  EXPECT_EQ(expected.substr(0, partial.size()), partial);

  ASSERT_TRUE(driver.tap(screen->stopButton));
  world.advance(2);
  EXPECT_EQ(screen->textView->text(), expected);
  EXPECT_EQ(writesTo(kSensorSwitch), (std::vector<base::Bytes>{{1}, {0}}));
  EXPECT_FALSE(band->isSubscribed(kSensor));
}

// Stop is not tapped here: closing alone has to write 0, drop the subscription and clear the
// keep-connection flag.
TEST_F(KVTestBandSensorDataVCTest, CloseDismissesAtOnceAndStopsTheStream) {
  ASSERT_TRUE(driver.tap(screen->startButton));
  world.advance(2);
  ASSERT_TRUE(band->isSubscribed(kSensor));

  ASSERT_TRUE(driver.tap(screen->closeButton));
  world.advance(2);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(writesTo(kSensorSwitch), (std::vector<base::Bytes>{{1}, {0}}));
  EXPECT_FALSE(band->isSubscribed(kSensor));
  EXPECT_FALSE(GsensorOperating::defaultInstance()->keepConnectionForSensorData());
}

}  // namespace
