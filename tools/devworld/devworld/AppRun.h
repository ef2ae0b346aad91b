#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace platform {
class HandOverClock;
}
namespace platform::social {
class SimulatedSocialApps;
}

namespace devworld {

struct AppRunOptions {
  // The phone: "4in", "4.7in" or "5.5in".
  std::string profile = "4.7in";
  // The application's language: "zh-Hans" (the tab bar) or "en" (the home screen alone).
  std::string language = "zh-Hans";
  // A first start: nobody signed in, nothing bound, the launch shows the
  // sign-in screen; the loopback passport knows the walker's account
  // (devworld::kWalkerAccount).
  bool signedOut = false;
  // Signed in with a complete profile but no band, scale, week or run.
  bool bandUnbound = false;
  // The simulated band runs the older firmware the carried image upgrades.
  bool olderFirmware = false;
  // Lines on standard input drive the window (desktop::DesktopControl).
  bool control = false;
  // No social platform's app on the phone: a share answers that the app is
  // missing. Otherwise the apps are installed and answer
  // (platform::social::SimulatedSocialApps).
  bool withoutSocialApps = false;
};

// The phones `tarlin app` knows, as the command line names them.
inline constexpr const char* kAppProfiles = "4in, 4.7in, 5.5in";

class DataWorld;

// What `tarlin app` shows in its window, made in seconds: the development
// world (as runApp says) filled on a virtual clock that starts some minutes
// before the machine's time and jumps over every wait, then handed over to
// the machine's clock, with the main screen shown (signed in) and the social
// platforms' apps installed (unless the options say not). The process must
// not have started the application or any timer yet; the clock it installs
// stays. `say` hears the story, a line at a time, and the apps' answers.
// Main thread.
class AppSession {
 public:
  static base::Result<std::unique_ptr<AppSession>> start(const AppRunOptions& options, const std::string& home,
                                                         std::function<void(std::string_view line)> say);
  ~AppSession();
  AppSession(const AppSession&) = delete;
  AppSession& operator=(const AppSession&) = delete;

  DataWorld& world() const { return *world_; }
  // The process's clock: virtual while the world fills, the machine's after.
  platform::HandOverClock& clock() const { return *clock_; }

 private:
  AppSession() = default;
  std::shared_ptr<platform::HandOverClock> clock_;
  std::unique_ptr<DataWorld> world_;
  std::unique_ptr<platform::social::SimulatedSocialApps> apps_;
};

// The world's sign-in routes a second after it ends, while the world is still
// completing the profile (to the welcome screen). Once the world is filled,
// this routes through the login manager to the main screen (the tab bar in
// simplified Chinese), as after a complete profile's sign-in; nothing while
// the profile is incomplete. Main thread.
void showMainScreen();

// `tarlin app`: the phone's display in a desktop window. Opens the window
// first (no display: an error before anything starts), then the session
// (AppSession): the loopback cloud in this process, the simulated band and
// scale, and the demo user signed in through the login manager with a
// complete profile, the band bound and a week synchronised, the scale with
// its weighings and a recorded run (no band, scale or run with
// `bandUnbound`). Signed out, nobody signs in: the launch opens the sign-in
// screen, where the walker's partner account signs in and the first start
// follows (welcome, profile form, band search). The window's F2 and F3 have
// someone step onto the simulated scale (F2 the owner, close to the
// weighings the world keeps, F3 someone more than 3 kg lighter), as the
// story's last line says. Runs the main loop on the machine's clock until
// the window closes; the world and its cloud stop before it returns.
//
// `say` gets the story and the control's answers, `fail` one line for an
// error. Answers the exit status: 0 after a close, 1 when something could not
// start, 2 for an unknown profile or language. Main thread; the process must
// not have started the application yet.
int runApp(const AppRunOptions& options, const std::function<void(std::string_view line)>& say,
           const std::function<void(std::string_view line)>& fail);

}  // namespace devworld
