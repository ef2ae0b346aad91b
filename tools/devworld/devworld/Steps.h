#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace blesim {
class SimulatedBand;
class SimulatedScale;
}  // namespace blesim
namespace platform::ble {
class SimulatedCentral;
}

// The steps that fill the development world, shared by the data world and the
// demo's story. They run in order off the main thread (which delivers the
// replies); each tells its part of the story and returns false on failure,
// after saying why.
namespace devworld {

class Development;

// The story's voice: every line goes to the listener and, as "[Demo] ...",
// to the log, so the log file holds the story between its details.
class Narrator {
 public:
  explicit Narrator(std::function<void(std::string_view)> listener);
  void say(const std::string& line);
  // The synchronisation's progress, collected into one line that starts
  // with `line`: a mark at each tenth; endProgress says the line with how it
  // ended.
  void beginProgress(std::string line);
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
  Development& development;
  std::shared_ptr<platform::ble::SimulatedCentral> central;
  std::shared_ptr<blesim::SimulatedBand> band;
  std::shared_ptr<blesim::SimulatedScale> scale;
  // Set by synchroniseWeek: the first day of the week (local midnight).
  double firstDay = 0;
  // The band's backlog holds a brisk walk (200 steps a minute) of
  // `walkMinutes` that ended `walkEndedMinutesAgo` before now (the demo's
  // 10,000-step notice); none when 0.
  int walkMinutes = 0;
  int walkEndedMinutesAgo = 0;
  // Set by recordRunOnce when it took the run an earlier world recorded.
  bool keptRunTaken = false;
};

// The owner on the simulated scale now, close to the weighings it kept:
// 69.1 kg and 520 ohms, the impedance packed as the scale sends it.
inline constexpr double kOwnerLiveKg = 69.1;
inline constexpr uint16_t kOwnerImpedance = 0x5200;
// Someone else on it, far from every member's weighings: no member matches.
inline constexpr double kSomeoneElseLiveKg = 52.4;

// The demo user's e-mail account.
inline constexpr const char* kDemoAddress = "demo@mail.example.com";
inline constexpr const char* kDemoPassword = "demo-password-1";
inline constexpr const char* kDemoNickname = "Demo";

// The band's week, oldest day first, each 1,440 three-byte minutes from local
// midnight: short and long nights, walks, runs; the last day is cut at the
// current minute by the synchronisation step.
std::vector<std::vector<uint8_t>> weekDays();
inline constexpr int kWeekDays = 7;

// The partner account a first start signs in with on the loopback
// passport: its password step wants the captcha, then a one-time code.
struct WalkerAccount {
  const char* user;
  const char* password;
  const char* captcha;
  const char* code;
};
inline constexpr WalkerAccount kWalkerAccount{"walker", "pass-walker-5", "4721", "246810"};
// Gives the loopback passport the walker's account (user 1005).
void addWalkerAccount(Development& development);

// An e-mail account of the story.
struct EmailUser {
  const char* address;
  const char* password;
  const char* nickname;
};
inline constexpr EmailUser kDemoUser{kDemoAddress, kDemoPassword, kDemoNickname};

// Signs the user up at the e-mail account service, then in through the login
// manager (provider 5), as the sign-in screen does; tells the stages it
// reported and the pull's requests as the cloud received them (those only to
// the log when `tellPull` is false).
bool signInByEmail(Stage& stage, const EmailUser& user, bool tellPull = true);
bool signInDemoUser(Stage& stage);   // signInByEmail with the demo user
bool completeProfile(Stage& stage);  // nickname, gender, birthday, height and weight, as the profile form saves them
bool bindBand(Stage& stage);         // binds the simulated band to the user
bool synchroniseWeek(Stage& stage);  // a week's backlog synchronised, analysed, exported and uploaded
bool bindScale(Stage& stage);        // someone steps on the simulated scale, which is bound to the user
bool weighOnScale(Stage& stage);     // a live weight through the facade; the scale's stored weighings read and kept
bool recordRun(Stage& stage);        // a simulated run with a pause and an underpass, stored and decoded back
// recordRun once in the process: a later world that comes to the run as an
// earlier one did (at the same instant, with the same rows and files in its
// run store) takes that run instead of recording it again: the same rows and
// files, the same story, and the clock moved on as far, while the rest of the
// application runs through that time as before. What the recorder did outside
// the store (its log lines, the location and audio stand-ins' histories) is
// not repeated.
bool recordRunOnce(Stage& stage);
bool uploadRecordedRun(Stage& stage);  // the recorded run uploaded as the running screen does after a finish
// Adds a brisk walk of `minutes` up to the current minute to the band's
// stored minutes and, when the last synchronisation is later than the walk's
// start, moves it back there, so the next synchronisation brings the walk.
// The steps of the walk.
int storeWalkEndingNow(blesim::SimulatedBand& band, int minutes);

}  // namespace devworld
