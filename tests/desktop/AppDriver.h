// Driving `tarlin app --control` as a person uses it: a real X server (Xvfb
// on a free display), clicks, drags and keys through XTest, the window's
// pixels read back and compared with the frame the application says it
// presented. Shared by the window tests and the road suite.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Image.h"

// Xlib's types without its macros (Status, None, ...), which would reach
// into whatever is included after this header.
struct _XDisplay;
typedef unsigned long XID;

namespace desktoptest {

using Clock = std::chrono::steady_clock;
using Frame = std::optional<platform::graphics::Image>;
using Point = std::pair<double, double>;

// The world fills on a virtual clock in seconds, but a sanitised build on a
// loaded machine is slow: generous, and ended at once when the process dies.
inline constexpr double kStartSeconds = 600;
inline constexpr double kStepSeconds = 120;
inline constexpr int kPointsWide = 375;  // the 4.7-inch phone
inline constexpr int kPointsHigh = 667;
inline constexpr int kTabBarPoints = 49;

// The training the development cloud puts first for the demo user (born in
// 1990, a BMI of 22), and its first movement.
inline constexpr const char* kFirstTraining = "腹肌撕裂者";
inline constexpr const char* kFirstMovement = "卷腹 15 次";

// Set (to anything but empty) in the environment of a test, the finger of
// every drag goes down and up where it started: a wheel, a ruler or a list
// never turns. The suite's own test runs a road under it and expects it to
// fail.
inline constexpr const char* kStillFingerVariable = "TARLIN_ROAD_STILL_FINGER";

// A child process with pipes to its standard input and output.
struct Child {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  std::string buffered;
  std::vector<std::string> recent;  // the last lines read, for failure messages

  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // The process and its pipes belong to one Child at a time.
  Child(Child&& other) noexcept;
  ~Child();

  std::string recentLines() const;
  // Standard error goes to the file `errors` (the application's log is long).
  static Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& errors);
  void send(const std::string& line);
  // The next line that starts with `prefix`, read within `seconds`.
  std::optional<std::string> waitFor(const std::string& prefix, double seconds);
  // Waits for the exit (killing it past `seconds`); the exit status, or -1.
  int finish(double seconds);
};

// Xvfb on the first free display it finds (-displayfd), wide enough for the
// phone turned to landscape.
class XServer {
 public:
  XServer() = default;
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer();
  bool start();
  const std::string& name() const { return name_; }
  _XDisplay* display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  _XDisplay* display_ = nullptr;
};

// The application's window on the X server and what a person does to it.
// Points are the phone's; the window shows them at twice the size.
class AppWindow {
 public:
  explicit AppWindow(_XDisplay* display) : display_(display) {}

  bool find();
  int width() const { return width_; }
  int height() const { return height_; }
  // Waits up to `seconds` for the window to take that size (it turns with
  // the interface); whether it did.
  bool waitForSize(int width, int height, double seconds);

  void click(double x, double y);
  // A finger moved from one point to another over about half a second, in
  // steps, as a person drags a ruler or a list, held still before it lifts
  // (no fling).
  void drag(double fromX, double fromY, double toX, double toY);
  // A finger held still on a point for `seconds`, then lifted.
  void press(double x, double y, double seconds);
  // A key by its X keysym (XK_F2, XK_BackSpace, ...).
  void pressKey(unsigned long symbol);
  // Printable ASCII, with Shift where the keyboard map puts the character on the second level.
  void type(const std::string& text);
  // The window's pixels as red, green, blue.
  std::vector<uint8_t> pixels() const;

 private:
  void moveTo(double x, double y);

  _XDisplay* display_;
  XID window_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// The environment `tarlin app` gets on `display`: no leak report for the
// libraries SDL and X load (they keep memory to the end; the tests are of
// the window), no sound card, and the time zone of roadTimeZone().
std::vector<std::string> appEnvironment(const std::string& display);

// A whole-hour zone in which it is now between 20:00 and 21:00, the same for
// the test and every application it starts (set in this process on first
// use): the development world's week ends at the current minute, and its last
// day is whole only in the evening, after the night and the day's walks, and
// before midnight moves the days under a test.
const std::string& roadTimeZone();

// A test that drives the application: a folder of its own for the frames
// and the application's standard error (kept when the test fails), and the
// steps a person takes, each waiting for the screen to settle.
class AppDriverTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // `tarlin app --control` on the X server; empty `display` leaves DISPLAY unset.
  Child startApp(const std::string& display, std::vector<std::string> extra);

  // Waits until the application is idle, reads the window and has the
  // application write the frame it presented: equal, alpha dropped, when no
  // frame came in between (else once more). The frame's picture.
  Frame checkWindowShowsTheFrame(Child& app, AppWindow& window);
  // Where the application shows the view of that identifier or text, once it
  // does (the "where" control), within `seconds`.
  static std::optional<Point> whereIs(Child& app, const std::string& name, double seconds);
  // Waits until the screen settles (animations included: a keyboard moves
  // what it covers), then clicks the named view. A view that comes up late
  // (a screen pushed once a request answers) is waited for and the screen
  // settles again before its place is read: one still sliding in would be
  // clicked where it was.
  static bool tapOn(Child& app, AppWindow& window, const std::string& name);
  // Waits for the control's idle answer.
  static bool settle(Child& app);
  // What the application says keeps it from settling (the control's busy).
  static std::string busyReason(Child& app);
  // What the last application started by startApp wrote to standard error.
  std::string errors() const;
  // The class name of the controller the application shows in front.
  static std::string shownController(Child& app);
  // Waits until the screen settles, then answers whether the controller in
  // front is `controller` and the text or identifier `visible` is shown.
  static ::testing::AssertionResult showsScreen(Child& app, const std::string& controller, const std::string& visible);
  // From the training centre, which must be in front, through `training`'s
  // page to its workout player: the videos and voices download first, then
  // the player comes up and the window turns to landscape.
  static ::testing::AssertionResult openWorkout(Child& app, AppWindow& window, const std::string& training);
  // The player's back chevron at the landscape top left asks first (inside
  // the turned window); leaving ends the workout: the training's page in
  // front, the window turned back to portrait.
  static ::testing::AssertionResult quitWorkout(Child& app, AppWindow& window);
  // The tab bar's pixels but the discovery tab's new-item dot with its glow,
  // which comes and goes with the discovery poller and the tab chosen.
  static std::vector<platform::graphics::Rgba> tabBar(const Frame& frame);

  std::filesystem::path folder;
};

}  // namespace desktoptest
