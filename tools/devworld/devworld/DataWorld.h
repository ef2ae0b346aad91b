#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/Composition.h"
#include "base/Date.h"
#include "base/Result.h"

namespace blesim {
class SimulatedBand;
class SimulatedScale;
}  // namespace blesim
namespace platform::ble {
class SimulatedCentral;
}

namespace devworld {

class Development;

struct WorldOptions {
  // Home folder, log file and clock of the application. An empty home
  // folder gives a fresh temporary one, removed with the world.
  app::StartUpOptions startUp;
  // The demo user signed in with a complete profile; otherwise nobody is
  // signed in and nothing below happens.
  bool signedIn = true;
  // The simulated band bound and its week synchronised, the scale bound with
  // a few weighings, a run recorded. Without it the phone has no band and no
  // scale, and nothing is recorded.
  bool bandBound = true;
  // The band runs the older firmware that the carried image upgrades.
  bool olderFirmware = false;
  // The run is recorded once in the process and taken from there by the
  // later worlds that come to it alike (recordRunOnce): for the tests, whose
  // worlds are alike. The demo and `tarlin app` record every run.
  bool runRecordedOnce = false;
  // How long the simulated devices take to answer.
  double latencySeconds = 0.003;
  // The story of the steps, a line at a time; none when empty.
  std::function<void(std::string_view line)> say;
};

// The development world the gallery, the demo user of `tarlin app` and the
// screen tests open on: the development start-up (loopback cloud, simulated
// band and scale in range), and, as the options ask, the demo user signed in
// with a complete profile, the band bound and synchronised over a week of
// varied days, the scale bound with a few weighings and a recorded run; the
// laboratory's live log follows the steps (with a log file, which the logger
// needs to store lines). Works
// on the virtual clock (tests, gallery) and the real one (`tarlin app`).
//
// start() from the main thread runs the steps on a queue of their own and
// pumps the main queue until they end; from any other thread it runs them in
// place while the main thread runs its loop. Destroying the world stops the
// application and the servers and removes a temporary home.
class DataWorld {
 public:
  static base::Result<std::unique_ptr<DataWorld>> start(WorldOptions options);
  ~DataWorld();
  // For a world started signed out: signs the demo user in and fills the
  // rest as the options would have (the story goes to the start's `say`).
  [[nodiscard]] base::Status signInAndFill(bool bandBound = true);
  DataWorld(const DataWorld&) = delete;
  DataWorld& operator=(const DataWorld&) = delete;

  Development& development() const { return *development_; }
  const std::shared_ptr<platform::ble::SimulatedCentral>& central() const { return central_; }
  const std::shared_ptr<blesim::SimulatedBand>& band() const { return band_; }
  const std::shared_ptr<blesim::SimulatedScale>& scale() const { return scale_; }
  // The first day of the synchronised week (local midnight); the last is today.
  base::Date firstDay() const { return firstDay_; }
  const std::string& homeFolder() const { return home_; }
  // The run came from an earlier world of the process, not the recorder.
  bool tookKeptRun() const { return tookKeptRun_; }

 private:
  DataWorld() = default;
  // Runs `steps` off the main thread, as start() explains; false with the
  // failure's text when they fail.
  static bool runSteps(const std::function<bool(std::string& failure)>& steps, std::string& failure);
  bool startUp(const WorldOptions& options, std::string& failure);
  bool fill(bool bandBound, bool runRecordedOnce, std::string& failure);

  std::string processRoot_;
  std::string home_;
  bool ownsHome_ = false;
  std::shared_ptr<platform::ble::SimulatedCentral> central_;
  std::shared_ptr<blesim::SimulatedBand> band_;
  std::shared_ptr<blesim::SimulatedScale> scale_;
  std::function<void(std::string_view line)> say_;
  std::unique_ptr<Development> development_;
  base::Date firstDay_;
  bool tookKeptRun_ = false;
};

}  // namespace devworld
