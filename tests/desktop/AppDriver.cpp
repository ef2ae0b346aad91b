/*
 * Runs the application as a child process and tests it from two sides: text commands over its
 * standard input and output ask for its state, while XTest events on an Xvfb display give it mouse
 * and key input. Commands are answered by lines that begin with the command's word, and waiting
 * for one such line sets aside the others as context for failure messages. The display has to be
 * started and the application's window found before input or pixels are possible. Positions are in
 * points, and the window has two pixels to a point. The test helpers at the end combine both
 * sides, letting the application settle before they read a position or compare a frame.
 */
#include "AppDriver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

// Last: Xlib's macros (Status, None, ...) would reach into the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace desktoptest {

// Leaves -1 in the source, so that its destructor neither kills the process nor closes the pipes
// that now belong to this object.
Child::Child(Child&& other) noexcept
    : pid(std::exchange(other.pid, -1)),
      in(std::exchange(other.in, -1)),
      out(std::exchange(other.out, -1)),
      buffered(std::move(other.buffered)),
      recent(std::move(other.recent)) {}

// A process that finish() has not collected is killed outright, and the wait that follows keeps it
// from staying behind as a zombie.
Child::~Child() {
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
}

std::string Child::recentLines() const {
  std::string text = "\nthe application's last lines:\n";
  for (const auto& line : recent) text += "  " + line + "\n";
  return text;
}

// Starts argv[0] with pipes on its standard input and output and its standard error in the file
// named by errors. execv does not search PATH, so argv[0] must be a usable path. A failed exec
// shows up later as end of output and exit code 127, not as an error here.
Child Child::spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& errors) {
  int toChild[2], fromChild[2];
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return {};
  Child child;
  child.pid = ::fork();
  if (child.pid == 0) {
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    // O_TRUNC means that a second start with the same file drops what the first one wrote. If the
    // file can't be opened, standard error stays the test's own.
    const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errorFile >= 0) ::dup2(errorFile, STDERR_FILENO);
    // The copies on descriptors 0 and 1 remain. Were toChild[1] left open here, the application
    // would hold the writing end of its own input and would not see it end when the test closes
    // its side.
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
    // putenv keeps the pointer and doesn't copy the text, which is enough because env outlives the
    // execv below.
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  child.in = toChild[1];
  child.out = fromChild[0];
  return child;
}

// ASSERT_EQ returns from this function alone: after a failed write the test is marked failed, but
// the caller carries on to its wait for an answer.
void Child::send(const std::string& line) {
  const std::string text = line + "\n";
  ASSERT_EQ(::write(in, text.data(), text.size()), ssize_t(text.size()));
}

// Returns the first complete line that starts with prefix, and removes it and the lines before it
// from the buffer. Lines passed over can't be waited for again; they survive only in recent. Gives
// nullopt at the deadline or when the output ends.
std::optional<std::string> Child::waitFor(const std::string& prefix, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // Lines already buffered are looked at before the clock, so an answer that has arrived is
    // found even with no time left. A last piece without a newline stays for the next read.
    for (size_t end; (end = buffered.find('\n')) != std::string::npos;) {
      std::string line = buffered.substr(0, end);
      buffered.erase(0, end + 1);
      if (line.rfind(prefix, 0) == 0) return line;
      // Keeps the last 30 lines, each cut to 300 bytes, so that failure messages stay readable.
      recent.push_back(line.substr(0, 300));
      if (recent.size() > 30) recent.erase(recent.begin());
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{out, POLLIN, 0};
    if (::poll(&p, 1, int(std::min<long long>(left, 1000))) <= 0) continue;
    char chunk[4096];
    const ssize_t got = ::read(out, chunk, sizeof chunk);
    if (got <= 0) return std::nullopt;  // the process ended
    buffered.append(chunk, size_t(got));
  }
}

// Closes the application's input as the sign to end, then waits for it to exit. Returns its exit
// code, or -1 if there is no process, a signal ended it, or it had to be killed at the deadline.
int Child::finish(double seconds) {
  if (pid <= 0) return -1;
  if (in >= 0) ::close(in);
  in = -1;
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      pid = -1;
      return -1;
    }
    // Output is read and thrown away while waiting, since an application blocked on a full pipe
    // could not exit. Once the pipe has ended, poll returns at once, and the 50 ms pause keeps the
    // loop from spinning.
    pollfd p{out, POLLIN, 0};
    char chunk[4096];
    if (::poll(&p, 1, 100) > 0 && ::read(out, chunk, sizeof chunk) <= 0) ::poll(nullptr, 0, 50);
  }
  pid = -1;
  if (out >= 0) ::close(out);
  out = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// With -displayfd, Xvfb picks a free display number itself and writes it to the pipe once it is
// ready for clients. Reading the number therefore also serves as the wait for startup.
bool XServer::start() {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1600x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  // The number may come in pieces, so reading goes on until its newline. The parent has closed its
  // writing end, so an Xvfb that dies early gives end of file instead of a 60-second wait.
  while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 500) <= 0) continue;
    char c[32];
    const ssize_t got = ::read(fds[0], c, sizeof c);
    if (got <= 0) break;
    number.append(c, size_t(got));
  }
  ::close(fds[0]);
  // Digits without the newline may be only part of the number. A complete "99\n" becomes the
  // display name ":99".
  if (number.empty() || number.find('\n') == std::string::npos) return false;
  name_ = ":" + number.substr(0, number.find('\n'));
  display_ = XOpenDisplay(name_.c_str());
  return display_ != nullptr;
}

XServer::~XServer() {
  // The connection is closed before the server is stopped, because Xlib ends the whole process
  // when it finds its connection broken.
  if (display_ != nullptr) XCloseDisplay(display_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Looks once through the root window's direct children for a viewable one with the expected title.
// It doesn't wait: false means not there yet, and the caller can ask again.
bool AppWindow::find() {
  Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, root, &root, &parent, &children, &count) == 0) return false;
  for (unsigned i = 0; i < count && window_ == 0; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(display_, children[i], &name) != 0 && name != nullptr && std::string(name) == "tarlin" &&
        XGetWindowAttributes(display_, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
      window_ = children[i];
      width_ = attributes.width;
      height_ = attributes.height;
    }
    // XFetchName allocates the name, so it is freed for each child, whether or not it matched.
    if (name != nullptr) XFree(name);
  }
  if (children != nullptr) XFree(children);
  return window_ != 0;
}

// Takes the size in pixels. It also refreshes width_ and height_, which pixels() relies on, so
// after the window turns this has to run before the next capture.
bool AppWindow::waitForSize(int width, int height, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window_, &attributes) != 0) {
      width_ = attributes.width;
      height_ = attributes.height;
    }
    if ((width_ == width && height_ == height) || Clock::now() > deadline) return width_ == width && height_ == height;
    ::usleep(100 * 1000);
  }
}

void AppWindow::click(double x, double y) {
  moveTo(x, y);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

// Moves in 12 steps 40 ms apart, so that the application sees a motion and not a jump: from x 100
// to 220, the first step goes to 110.
void AppWindow::drag(double fromX, double fromY, double toX, double toY) {
  const char* still = std::getenv(kStillFingerVariable);
  // With the variable set to anything but an empty value, the finger goes down and up at the
  // starting point, so a test that depends on the drag's movement can be seen to fail.
  if (still != nullptr && *still != 0) toX = fromX, toY = fromY;
  moveTo(fromX, fromY);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XSync(display_, False);
  constexpr int kSteps = 12;
  for (int i = 1; i <= kSteps; ++i) {
    ::usleep(40 * 1000);
    moveTo(fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps);
  }
  ::usleep(200 * 1000);  // held still before the release: no fling
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

// Holds the button down for the given time; XSync sends the press before the sleep, otherwise it
// could sit in Xlib's queue until the release.
void AppWindow::press(double x, double y, double seconds) {
  moveTo(x, y);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XSync(display_, False);
  ::usleep(useconds_t(seconds * 1e6));
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

void AppWindow::pressKey(unsigned long symbol) {
  const KeyCode code = XKeysymToKeycode(display_, symbol);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

// Works for characters whose keysym equals their code, as in Latin-1. Text goes byte by byte, so a
// multi-byte UTF-8 character would not arrive as one character.
void AppWindow::type(const std::string& text) {
  for (char c : text) {
    const KeySym symbol = KeySym(static_cast<unsigned char>(c));
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    // The key's unshifted symbol decides: for 'A' the key gives 'a', which differs, so Shift is
    // held around the stroke.
    const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != symbol;
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    XSync(display_, False);
  }
}

// Returns three bytes per pixel, row by row from the top, or nothing when the server gives no
// image.
std::vector<uint8_t> AppWindow::pixels() const {
  std::vector<uint8_t> rgb;
  XImage* image = XGetImage(display_, window_, 0, 0, unsigned(width_), unsigned(height_), AllPlanes, ZPixmap);
  if (image == nullptr) return rgb;
  rgb.reserve(size_t(width_) * height_ * 3);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      // The shifts assume red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; a visual with
      // other masks would need other shifts.
      rgb.push_back(uint8_t((p & image->red_mask) >> 16));
      rgb.push_back(uint8_t((p & image->green_mask) >> 8));
      rgb.push_back(uint8_t(p & image->blue_mask));
    }
  }
  XDestroyImage(image);
  return rgb;
}

// Turns points in the window into root pixels, which XTest expects: (10.5, 20) is pixel (21, 40)
// of the window, plus the window's own position on the root.
void AppWindow::moveTo(double x, double y) {
  Window child = 0;
  int rootX = 0, rootY = 0;
  XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), int(x * 2), int(y * 2), &rootX, &rootY, &child);
  XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
  XSync(display_, False);
}

// Picks, once per process, a zone in which it is now between 20:00 and 21:00, and sets it for the
// test process too. Later calls return the same zone, even when the hour has moved on.
const std::string& roadTimeZone() {
  static const std::string zone = [] {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    // The offset from UTC that makes the hour 20, within the zones' -12..+14.
    int offset = (20 - utc.tm_hour + 24) % 24;
    // At 03 UTC the offset 17 becomes -7, giving Etc/GMT+7 and 20:00 the day before; at 06 UTC it
    // stays 14, giving Etc/GMT-14.
    if (offset > 14) offset -= 24;
    // The Etc zones count the other way: Etc/GMT-5 is five hours ahead.
    std::string name =
        offset == 0 ? "Etc/UTC" : "Etc/GMT" + std::string(offset > 0 ? "-" : "+") + std::to_string(std::abs(offset));
    ::setenv("TZ", name.c_str(), 1);
    ::tzset();
    return name;
  }();
  return zone;
}

// The dummy audio driver removes the need for a sound device, and leak detection is off so that
// leaks don't change the exit code in a sanitizer build.
std::vector<std::string> appEnvironment(const std::string& display) {
  std::vector<std::string> env{"ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=dummy", "TZ=" + roadTimeZone()};
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  return env;
}

void AppDriverTest::SetUp() {
  (void)roadTimeZone();
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Process id, suite and test name together keep tests that run in parallel out of each other's
  // folders.
  folder = std::filesystem::temp_directory_path() /
           ("tarlin-app-test-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
  std::filesystem::create_directories(folder);
}

// The frames stay for a look when the test failed.
void AppDriverTest::TearDown() {
  if (HasFailure()) {
    std::printf("the frames and the application's standard error are in %s\n", folder.c_str());
    return;
  }
  // The error_code overload keeps a failed removal from throwing and so failing a test that
  // passed.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// An empty display starts the application without a screen. The variables are removed from the
// test process itself, since the child inherits its environment and appEnvironment can only add to
// it.
Child AppDriverTest::startApp(const std::string& display, std::vector<std::string> extra) {
  std::vector<std::string> argv{TARLIN_EXECUTABLE, "app", "--control"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  if (display.empty()) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
  }
  return Child::spawn(argv, appEnvironment(display), (folder / "errors.log").string());
}

// Compares the window's pixels with the frame the application writes as a PNG. Differing pixels
// are recorded as a failure but the frame is still returned; nullopt means that there was no
// usable frame to compare.
Frame AppDriverTest::checkWindowShowsTheFrame(Child& app, AppWindow& window) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    app.send("idle");
    auto idle = app.waitFor("idle ", kStepSeconds);
    if (!idle) {
      ADD_FAILURE() << "no idle answer: " << busyReason(app) << app.recentLines();
      return std::nullopt;
    }
    const std::vector<uint8_t> shown = window.pixels();
    const std::string path = (folder / ("frame-" + idle->substr(5) + ".png")).string();
    app.send("png " + path);
    auto written = app.waitFor("png ", kStepSeconds);
    if (!written) {
      ADD_FAILURE() << "no png answer" << app.recentLines();
      return std::nullopt;
    }
    // The capture lies between the two answers, so equal frame numbers show that both pictures are
    // of one frame. After "idle 41", "png 41 <path>" is accepted, while "png 42 <path>" leads to
    // another attempt.
    if (*written != "png " + idle->substr(5) + " " + path) continue;  // a frame came in between
    auto frame = platform::graphics::Image::readPngFile(path);
    if (!frame.ok()) {
      ADD_FAILURE() << frame.error().toString();
      return std::nullopt;
    }
    const platform::graphics::Image& image = frame.value();
    EXPECT_EQ(image.pixelWidth(), window.width());
    EXPECT_EQ(image.pixelHeight(), window.height());
    if (image.pixelWidth() != window.width() || image.pixelHeight() != window.height()) return std::nullopt;
    size_t different = 0;
    std::string first;
    for (int y = 0; y < image.pixelHeight(); ++y) {
      for (int x = 0; x < image.pixelWidth(); ++x) {
        const auto p = image.pixel(x, y);
        // Three bytes per pixel, row by row, as pixels() lays them out: in a window 100 wide, (5,
        // 2) begins at byte 615.
        const uint8_t* s = &shown[(size_t(y) * window.width() + x) * 3];
        if (p.r != s[0] || p.g != s[1] || p.b != s[2]) {
          if (different++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
      }
    }
    EXPECT_EQ(different, 0u) << "pixels differ from the frame, the first at " << first;
    return image;
  }
  ADD_FAILURE() << "the application never stayed on one frame";
  return std::nullopt;
}

// Asks until the name has a place or the time is up, and at least once even with zero seconds. The
// answer "where play.back 12.5 30" gives the point (12.5, 30); "none" means not shown at present.
std::optional<Point> AppDriverTest::whereIs(Child& app, const std::string& name, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  do {
    app.send("where " + name);
    // The blank after the name keeps the answer for a longer name with the same beginning from
    // matching.
    auto answer = app.waitFor("where " + name + " ", kStepSeconds);
    if (!answer) return std::nullopt;
    const std::string place = answer->substr(std::string("where " + name + " ").size());
    if (place != "none") {
      const size_t blank = place.find(' ');
      return Point{std::stod(place.substr(0, blank)), std::stod(place.substr(blank + 1))};
    }
    ::usleep(250 * 1000);
  } while (Clock::now() < deadline);
  return std::nullopt;
}

std::string AppDriverTest::busyReason(Child& app) {
  app.send("busy");
  return app.waitFor("busy ", kStepSeconds).value_or("(no busy answer)");
}

bool AppDriverTest::settle(Child& app) {
  app.send("idle");
  return app.waitFor("idle ", kStepSeconds).has_value();
}

// The place is asked for twice: the first finds the element, which may still be moving, and the
// second, after settling again, gives the point where it came to rest.
bool AppDriverTest::tapOn(Child& app, AppWindow& window, const std::string& name) {
  if (!settle(app)) return false;
  auto place = whereIs(app, name, kStepSeconds);
  if (place) {
    if (!settle(app)) return false;
    place = whereIs(app, name, kStepSeconds);
  }
  if (!place) {
    ADD_FAILURE() << "nothing named \"" << name << "\" is shown" << app.recentLines();
    return false;
  }
  window.click(place->first, place->second);
  return true;
}

std::string AppDriverTest::errors() const {
  std::ifstream file(folder / "errors.log");
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The discovery tab's dot is a 10-point dot 8 points right of the tab's
// middle, 5 down.
std::vector<platform::graphics::Rgba> AppDriverTest::tabBar(const Frame& frame) {
  std::vector<platform::graphics::Rgba> strip;
  if (!frame || frame->pixelHeight() < kTabBarPoints * 2) return strip;
  const int top = frame->pixelHeight() - kTabBarPoints * 2;
  // Five sixths of the width is the tab's middle. The dot covers 8 to 18 points right of it, and a
  // 4-point margin on both sides makes the gap 4 to 22, thus 18 wide. On a 360-point width that is
  // 304 to 322.
  const double dotLeft = kPointsWide - kPointsWide / 6.0 + 8 - 4;
  for (int y = top; y < frame->pixelHeight(); ++y) {
    for (int x = 0; x < frame->pixelWidth(); ++x) {
      const double px = x / 2.0, py = (y - top) / 2.0;
      // Leaves out the dot with its margin, down to 19 points below the bar's top, so the strip is
      // the same with and without the dot.
      if (px >= dotLeft && px < dotLeft + 18 && py < 5 + 10 + 4) continue;
      strip.push_back(frame->pixel(x, y));
    }
  }
  return strip;
}

std::string AppDriverTest::shownController(Child& app) {
  app.send("shown");
  auto answer = app.waitFor("shown ", kStepSeconds);
  return answer ? answer->substr(6) : "(no answer)";
}

::testing::AssertionResult AppDriverTest::showsScreen(Child& app, const std::string& controller,
                                                      const std::string& visible) {
  if (!settle(app)) return ::testing::AssertionFailure() << "no idle answer: " << busyReason(app);
  // What a screen shows may wait for work that is no motion (the run home's
  // start button waits for the first location fix): the controller and its
  // text get ten seconds, as a person gives them.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  std::string shown = shownController(app);
  while (shown != controller && Clock::now() < deadline) {
    ::usleep(250 * 1000);
    if (!settle(app)) return ::testing::AssertionFailure() << "no idle answer: " << busyReason(app);
    shown = shownController(app);
  }
  if (shown != controller) {
    return ::testing::AssertionFailure() << "in front: " << shown << ", not " << controller << app.recentLines();
  }
  // Controller and text share the ten seconds: a controller that came after 7 leaves 3 for the
  // text. With nothing left, whereIs still asks once.
  const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
  if (!whereIs(app, visible, std::max(left, 0.0))) {
    return ::testing::AssertionFailure() << controller << " shows no \"" << visible << "\"" << app.recentLines();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppDriverTest::openWorkout(Child& app, AppWindow& window, const std::string& training) {
  if (::testing::AssertionResult shown = showsScreen(app, "KVTrainingCenterViewController", training); !shown) {
    return shown;
  }
  if (!tapOn(app, window, training)) return ::testing::AssertionFailure() << "no " << training;
  if (::testing::AssertionResult shown = showsScreen(app, "KVTrainingDetailController", "开始训练"); !shown) {
    return shown;
  }
  if (!tapOn(app, window, "开始训练")) return ::testing::AssertionFailure() << "no start";
  // Asks for the controller directly, because showsScreen would first wait for the application to
  // become idle.
  const auto deadline = Clock::now() + std::chrono::duration<double>(kStepSeconds);
  while (shownController(app) != "KVTrainingPlayController" && Clock::now() < deadline) ::usleep(250 * 1000);
  if (shownController(app) != "KVTrainingPlayController") {
    return ::testing::AssertionFailure() << "no player" << app.recentLines();
  }
  // Height and width are swapped because the player is in landscape. The wait also updates the
  // stored size for later captures.
  if (!window.waitForSize(kPointsHigh * 2, kPointsWide * 2, kStepSeconds)) {
    return ::testing::AssertionFailure() << "the window turned to " << window.width() << " x " << window.height();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppDriverTest::quitWorkout(Child& app, AppWindow& window) {
  if (!tapOn(app, window, "play.back")) return ::testing::AssertionFailure() << "no back chevron";
  auto quit = whereIs(app, "放弃训练", kStepSeconds);
  if (!quit) return ::testing::AssertionFailure() << "no quit confirmation" << app.recentLines();
  // The window is still in landscape here, so its width is kPointsHigh points and a place at or
  // beyond that can't be clicked.
  if (quit->first >= kPointsHigh) return ::testing::AssertionFailure() << "the confirmation lies outside the window";
  if (!tapOn(app, window, "放弃训练")) return ::testing::AssertionFailure() << "no quit button";
  if (::testing::AssertionResult shown = showsScreen(app, "KVTrainingDetailController", "开始训练"); !shown) {
    return shown;
  }
  // The detail screen can be in front before the window has its portrait size again, so the turn
  // is awaited separately.
  if (!window.waitForSize(kPointsWide * 2, kPointsHigh * 2, kStepSeconds)) {
    return ::testing::AssertionFailure() << "the window did not turn back: " << window.width() << " x "
                                         << window.height();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace desktoptest
