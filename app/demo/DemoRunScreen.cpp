/*
 * Records a short run on the real running screen while a simulated route feeds it positions. The
 * route and the console capture are set up before the screen opens, so the run's beginning is
 * covered by both. The calling thread then lets the clock run, taps finish on the main queue and
 * polls until the run's detail page is on top. The verdict draws on that page, the distance and
 * the captured console lines.
 */
#include "DemoSteps.h"
#include "DemoWindow.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/location/SimulatedLocation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/run/KVRunningViewController.h"
#include "screenapi/KVRunDetailInputs.h"

namespace demo {
namespace {

// The demo runs on the real clock: the countdown, then a short stretch.
constexpr double kCountdownSeconds = 2.6;
// Has to be long enough for the run to pass the 10 m that the verdict asks for.
constexpr double kRunningSeconds = 11;
constexpr double kSaveLimitSeconds = 30;

}  // namespace

// The story hears of the run only when it fails, while the log gets the result and the console
// lines either way.
bool runOnRunningScreen(Stage& stage) {
  auto location = std::dynamic_pointer_cast<platform::location::SimulatedLocationServices>(
      platform::location::LocationServices::device());
  if (!location) {
    stage.story.say("Running screen: the simulated location services are not in place");
    return false;
  }
  platform::location::Route route;
  route.start = {31.2390, 121.4900};
  route.legs = {{platform::location::RouteLeg::Kind::Move, 60, 4.5, 30, 5}};
  location->playRoute(route);
  platform::ConsoleCapture console = platform::Console::capture();
  StepWindow shown;
  std::shared_ptr<KVRunningViewController> screen;
  platform::mainQueue().sync([&] {
    screen = std::make_shared<KVRunningViewController>();
    shown.open(screen, true);
  });
  platform::Event clock;  // never set: waits on the clock
  // Waits 2.6 + 11 = 13.6 s on the calling thread, leaving the main queue free to run the screen.
  clock.waitFor(kCountdownSeconds + kRunningSeconds);
  platform::mainQueue().sync([&] {
    // Finishing takes two taps, the button and the alert's confirmation. Without an alert the loop
    // below runs to its limit and the detail is told as missing.
    screen->finishedPressed(nullptr);
    if (auto alert = screen->finishAlert()) alert->buttonFirstOtherTapped();
  });
  bool detailShown = false;
  int32_t metres = 0;
  for (double waited = 0; waited < kSaveLimitSeconds && !detailShown; waited += 0.2) {
    clock.waitFor(0.2);
    platform::mainQueue().sync([&] {
      // The detail page is known by the interface it implements, not by its class. The distance is
      // read in the same block, so it belongs to the last poll.
      detailShown = dynamic_cast<KVRunDetailInputs*>(shown.navigation->topViewController().get()) != nullptr;
      metres = screen->trackManager->summaryItem().dis;
    });
  }
  platform::mainQueue().sync([&] {
    screen.reset();
    shown.close();
  });
  const auto lines = console.lines();
  // Finding the prefix at position 0 means the line starts with it. The count is told but does not
  // decide the result.
  const auto steps = std::count_if(lines.begin(), lines.end(),
                                   [](const std::string& line) { return line.rfind("[running realSteps ", 0) == 0; });
  // The whole line has to match, so a change to the logged wording makes this check fail.
  const bool started = std::find(lines.begin(), lines.end(), "[跑步2.0]无上次跑步数据, 开始新的跑步") != lines.end();
  const std::string told = base::stringWithFormat(
      "Running screen: 3-2-1, %d m with %d band step reads, saved, uploaded, detail %@; console: %@",
      static_cast<int>(metres), static_cast<int>(steps), detailShown ? "opened" : "missing",
      started ? "new run, finish tapped" : "no start line");
  KVLogger::log("[Demo] " + told);
  for (const std::string& line : lines) KVLogger::log("[Demo] console: " + line);
  const bool ok = detailShown && started && metres > 10;
  if (!ok) stage.story.say(told);
  return ok;
}

}  // namespace demo
