#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace app {
class Composition;
}
namespace blesim {
class SimulatedBand;
class SimulatedScale;
}  // namespace blesim
namespace platform::ble {
class SimulatedCentral;
}

// The steps of `tarlin demo`. They run in order on the demo's queue, off the
// main thread (which delivers replies); each tells its part of the story and
// returns false on failure, after saying why.
namespace app::demo {

// The story's voice: every line goes to the listener and, as "[Demo] ...",
// to the log, so the log file holds the story between its details.
class Narrator {
 public:
  explicit Narrator(std::function<void(std::string_view)> listener);
  void say(const std::string& line);
  // The synchronisation's progress, collected into one line: a mark at each
  // tenth; endProgress says the line with how it ended.
  void progress(double percent);
  void endProgress(bool ok);

 private:
  std::function<void(std::string_view)> listener_;
  std::string progressLine_;
  int lastTenth_ = -1;
};

// What the steps share: the story, the started application and the simulated devices.
struct Stage {
  Narrator& story;
  Composition& composition;
  std::shared_ptr<platform::ble::SimulatedCentral> central;
  std::shared_ptr<blesim::SimulatedBand> band;
  std::shared_ptr<blesim::SimulatedScale> scale;
};

// One day of 3-byte band minutes: asleep until 07:00, then walks and a run.
std::vector<uint8_t> simulatedDay();

bool showStatisticsIdentifier(Stage& stage);  // the statistics device identifier, as start-up reads it
bool signInDemoUser(Stage& stage);     // e-mail sign-up, then sign-in through the ID service
bool analyseDay(Stage& stage);         // one simulated day through the analysis library
bool measureBody(Stage& stage);        // a scale reading through the body-composition calculator
bool exploreBluetooth(Stage& stage);   // the band's information and the scale's clock over Bluetooth
bool fillTodayFromPhone(Stage& stage);  // before binding: today from the phone's steps, read back by day and week
bool bindBand(Stage& stage);           // binds the simulated band to the user
bool bindScale(Stage& stage);          // someone steps on the simulated scale, which is bound to the user
bool showHousehold(Stage& stage);      // the owner and a second member; the weighing stored, uploaded and summarised
bool weighOnScale(Stage& stage);       // a live weight through the facade; the scale's stored weighings read and kept
bool synchroniseBand(Stage& stage);    // a week's backlog synchronised, analysed, exported and uploaded
bool registerForPush(Stage& stage);    // push registration, token, alias, topic and one notification over HTTPS
bool pushOverLongConnection(Stage& stage);  // channel 5: bind, registration over the channel, one pushed message
bool recordRun(Stage& stage);          // a simulated run with a pause and an underpass, stored and decoded back
bool syncRunHistory(Stage& stage);     // the recorded run uploaded, pulled into a fresh store, listed by month
bool upgradeBand(Stage& stage);        // the band on an older firmware takes the carried image and restarts
bool unbindBand(Stage& stage);         // the band is unbound through the cloud; the phone counts the steps

}  // namespace app::demo
