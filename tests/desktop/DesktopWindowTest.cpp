#include "desktop/DesktopWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/NotificationCenter.h"
#include "desktop/DesktopControl.h"
#include "desktop/TouchClock.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/graphics/Path.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/LayerActivity.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "support/ui/RecordingController.h"
#include "support/ui/UiWorld.h"

namespace {

using desktop::DesktopWindow;
using desktop::Placement;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::TouchPhase;

// A drag whose events wait for one poll on a loaded machine keeps the
// spacing the display server gave them: held still before its lift, it
// lifts still, and a wheel does not fling.
TEST(TouchClockTest, TouchesKeepTheServersSpacingWithinAPress) {
  struct Event {
    std::optional<uint32_t> server;  // milliseconds
    double handled;                  // media seconds
    bool begins;
    double stamped;
  };
  struct Case {
    const char* what;
    std::vector<Event> events;
  };
  const Case cases[] = {
      {"handled as they came", {{1000, 5.0, true, 5.0}, {1040, 5.04, false, 5.04}, {1240, 5.24, false, 5.24}}},
      {"the last move and the lift handled together, late",
       {{1000, 5.0, true, 5.0}, {1480, 5.9, false, 5.48}, {1680, 5.9, false, 5.68}}},
      {"never later than handled", {{1000, 5.0, true, 5.0}, {3000, 5.5, false, 5.5}}},
      {"a press handled late: from its own handling",
       {{1000, 9.0, true, 9.0}, {1040, 9.0, false, 9.0}, {1100, 9.2, false, 9.1}}},
      {"the server's clock wrapping", {{4294967290u, 2.0, true, 2.0}, {30, 2.1, false, 2.036}}},
      {"never earlier than the touch before",
       {{1000, 5.0, true, 5.0}, {1500, 5.5, false, 5.5}, {1200, 5.6, false, 5.5}}},
      {"without the server's time: when handled",
       {{std::nullopt, 3.0, true, 3.0}, {std::nullopt, 3.0, false, 3.0}, {1000, 3.2, false, 3.2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop::TouchClock clock;
    for (const Event& e : c.events) EXPECT_NEAR(clock.stamp(e.server, e.handled, e.begins), e.stamped, 1e-9);
  }
}

TEST(PlacementTest, KeepsTheContentAtItsSizeInLargerWindowsAndFitsSmallerOnes) {
  struct Case {
    Size window;
    Rect expected;
  };
  const Size content{750, 1334};
  const std::vector<Case> cases = {
      {{750, 1334}, Rect::make(0, 0, 750, 1334)},
      {{1000, 1334}, Rect::make(125, 0, 750, 1334)},  // wider: bars left and right, 2x kept
      {{850, 1500}, Rect::make(50, 83, 750, 1334)},   // larger both ways: centred
      {{375, 1334}, Rect::make(0, 333, 375, 667)},    // narrower: halved, bars above and below
      {{750, 667}, Rect::make(187, 0, 375, 667)},     // lower: halved, bars at the sides
      {{0, 0}, Rect::make(0, 0, 0, 0)},               // a window with no pixels shows nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Placement::fit(c.window, content).content, c.expected) << c.window.width << "x" << c.window.height;
  }
  const Placement halved = Placement::fit({750, 667}, content);
  EXPECT_EQ(halved.toContent({187, 0}, content), (Point{0, 0}));
  EXPECT_EQ(halved.toContent({187 + 100, 50}, content), (Point{200, 100}));
  EXPECT_EQ(halved.toContent({186, 50}, content), std::nullopt) << "on the bar";
  EXPECT_EQ(halved.toContent({562, 50}, content), std::nullopt) << "past the right edge";
}

// A view that keeps every touch it was told of.
class TouchLog : public platform::ui::View {
 public:
  using View::View;
  struct Seen {
    TouchPhase phase;
    Point point;
  };
  std::vector<Seen> seen;

  void touchesBegan(const std::vector<platform::ui::Touch>& touches) override { keep(touches); }
  void touchesMoved(const std::vector<platform::ui::Touch>& touches) override { keep(touches); }
  void touchesEnded(const std::vector<platform::ui::Touch>& touches) override { keep(touches); }
  void touchesCancelled(const std::vector<platform::ui::Touch>& touches) override { keep(touches); }

 private:
  void keep(const std::vector<platform::ui::Touch>& touches) {
    for (const auto& touch : touches) seen.push_back({touch.phase, touch.locationInView(this)});
  }
};

// The window on SDL's dummy driver (the offscreen one loads a GL stack the
// leak checker cannot see into once unloaded) over a screen of a touch log, a
// button and a text field, polled by its timer on the virtual clock.
class DesktopWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    screen = platform::ui::ViewController::create();
    screen->loadViewIfNeeded();
    screen->view()->setBackgroundColor(platform::ui::Color::white());
    log = std::make_shared<TouchLog>(Rect::make(0, 300, 375, 300));
    log->setBackgroundColor(platform::ui::Color::white());
    button = platform::ui::Button::create();
    button->setFrame(Rect::make(20, 40, 100, 44));
    button->setTitle("Tap", platform::ui::ControlState::normal);
    button->addAction([this] { ++taps; });
    field = platform::ui::TextField::create(Rect::make(20, 120, 300, 40));
    for (const auto& view : std::initializer_list<std::shared_ptr<platform::ui::View>>{log, button, field}) {
      screen->view()->addSubview(view);
    }
    world.keyWindow()->setRootViewController(screen);
    world.settle();
    DesktopWindow::Options options;
    options.onClose = [this] { ++closes; };
    options.onFunctionKey = [this](int number) { functionKeys.push_back(number); };
    auto opened = DesktopWindow::open(options);
    ASSERT_TRUE(opened.ok()) << opened.error().toString();
    window = std::move(opened.value());
    window->start();
    world.advance(0.1);
  }
  void TearDown() override {
    window.reset();
    platform::runUntilIdle();
  }

  static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  // A mouse event at a point of the screen (pixels: twice the points).
  static void mouse(Uint32 type, Point point, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
      event.motion.x = int(point.x * 2);
      event.motion.y = int(point.y * 2);
      event.motion.state = SDL_BUTTON_LMASK;
    } else {
      event.button.button = button;
      event.button.x = int(point.x * 2);
      event.button.y = int(point.y * 2);
      event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    push(event);
  }
  static void windowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    push(event);
  }
  static void text(const char* typed) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::snprintf(event.text.text, sizeof event.text.text, "%s", typed);
    push(event);
  }
  static void key(SDL_Keycode code) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = code;
    push(event);
  }
  std::vector<TouchPhase> phases() const {
    std::vector<TouchPhase> list;
    for (const auto& s : log->seen) list.push_back(s.phase);
    return list;
  }

  tarlin::test::UiWorld world;
  std::shared_ptr<platform::ui::ViewController> screen;
  std::shared_ptr<TouchLog> log;
  std::shared_ptr<platform::ui::Button> button;
  std::shared_ptr<platform::ui::TextField> field;
  std::unique_ptr<DesktopWindow> window;
  int taps = 0;
  int closes = 0;
  std::vector<int> functionKeys;
};

TEST_F(DesktopWindowTest, AClickTapsTheButtonItLandsOnThroughHitTesting) {
  mouse(SDL_MOUSEBUTTONDOWN, {70, 62});
  mouse(SDL_MOUSEBUTTONUP, {70, 62});
  world.advance(0.05);
  EXPECT_EQ(taps, 1);

  // Beside the button, and with the right button: no tap.
  mouse(SDL_MOUSEBUTTONDOWN, {200, 62});
  mouse(SDL_MOUSEBUTTONUP, {200, 62});
  mouse(SDL_MOUSEBUTTONDOWN, {70, 62}, SDL_BUTTON_RIGHT);
  mouse(SDL_MOUSEBUTTONUP, {70, 62}, SDL_BUTTON_RIGHT);
  world.advance(0.05);
  EXPECT_EQ(taps, 1);
}

TEST_F(DesktopWindowTest, ADragIsATouchAtHalfThePixelPositionAndLeavingTheWindowCancelsIt) {
  mouse(SDL_MOUSEBUTTONDOWN, {100, 350});
  mouse(SDL_MOUSEMOTION, {120, 380});
  mouse(SDL_MOUSEBUTTONUP, {140, 400});
  world.advance(0.05);
  ASSERT_EQ(phases(), (std::vector<TouchPhase>{TouchPhase::began, TouchPhase::moved, TouchPhase::ended}));
  EXPECT_EQ(log->seen[0].point, (Point{100, 50})) << "in the log's own space";
  EXPECT_EQ(log->seen[2].point, (Point{140, 100}));

  // Each way out of a drag cancels it; what follows until the next press is dropped.
  for (Uint8 how : {Uint8(SDL_WINDOWEVENT_LEAVE), Uint8(SDL_WINDOWEVENT_FOCUS_LOST)}) {
    log->seen.clear();
    mouse(SDL_MOUSEBUTTONDOWN, {100, 350});
    mouse(SDL_MOUSEMOTION, {110, 360});
    windowEvent(how);
    mouse(SDL_MOUSEMOTION, {120, 370});
    mouse(SDL_MOUSEBUTTONUP, {120, 370});
    world.advance(0.05);
    EXPECT_EQ(phases(), (std::vector<TouchPhase>{TouchPhase::began, TouchPhase::moved, TouchPhase::cancelled}))
        << int(how);
  }
  // Dragged past the screen's edge (a motion the window still gets).
  log->seen.clear();
  mouse(SDL_MOUSEBUTTONDOWN, {100, 350});
  mouse(SDL_MOUSEMOTION, {100, 700});
  mouse(SDL_MOUSEBUTTONUP, {100, 700});
  world.advance(0.05);
  EXPECT_EQ(phases(), (std::vector<TouchPhase>{TouchPhase::began, TouchPhase::cancelled}));
}

TEST_F(DesktopWindowTest, ClicksFasterThanFramesAreEachDelivered) {
  for (int i = 0; i < 5; ++i) {
    mouse(SDL_MOUSEBUTTONDOWN, {70, 62});
    mouse(SDL_MOUSEBUTTONUP, {70, 62});
  }
  world.advance(DesktopWindow::kFrameSeconds);
  EXPECT_EQ(taps, 5);
}

TEST_F(DesktopWindowTest, TypedTextAndKeysGoToTheFirstResponder) {
  // No first responder: keys are dropped.
  text("x");
  key(SDLK_BACKSPACE);
  key(SDLK_RETURN);
  world.advance(0.05);
  EXPECT_EQ(field->text(), "");

  mouse(SDL_MOUSEBUTTONDOWN, {170, 140});
  mouse(SDL_MOUSEBUTTONUP, {170, 140});
  world.advance(0.05);
  ASSERT_TRUE(field->isFirstResponder()) << "the click focused the field";
  text("ab");
  text("\xC3\xA9");  // é, one character of two bytes
  key(SDLK_BACKSPACE);
  text("c");
  key(SDLK_a);  // a key that types comes as text; its key press alone adds nothing
  world.advance(0.05);
  EXPECT_EQ(field->text(), "abc");

  auto notes = platform::ui::TextView::create(Rect::make(20, 200, 300, 80));
  screen->view()->addSubview(notes);
  ASSERT_TRUE(notes->becomeFirstResponder());
  text("1");
  key(SDLK_RETURN);
  text("2");
  key(SDLK_KP_ENTER);
  world.advance(0.05);
  EXPECT_EQ(notes->text(), "1\n2\n");
  EXPECT_EQ(field->text(), "abc");
}

TEST_F(DesktopWindowTest, FunctionKeysGoToTheirHookAndNeverToTheFocusedField) {
  key(SDLK_F1);
  mouse(SDL_MOUSEBUTTONDOWN, {170, 140});
  mouse(SDL_MOUSEBUTTONUP, {170, 140});
  world.advance(0.05);
  ASSERT_TRUE(field->isFirstResponder());
  key(SDLK_F2);
  key(SDLK_F12);
  key(SDLK_F13);  // past the twelve
  world.advance(0.05);
  EXPECT_EQ(functionKeys, (std::vector<int>{1, 2, 12}));
  EXPECT_EQ(field->text(), "");
}

TEST_F(DesktopWindowTest, ClosingPostsWillTerminateOnceAndDropsWhatFollows) {
  int heard = 0;
  base::NotificationCenter::defaultCenter().addObserver(this, platform::ui::kApplicationWillTerminateNotification,
                                                        [&heard](const base::Notification&) { ++heard; });
  mouse(SDL_MOUSEBUTTONDOWN, {100, 350});
  windowEvent(SDL_WINDOWEVENT_CLOSE);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  mouse(SDL_MOUSEBUTTONUP, {70, 62});
  world.advance(0.05);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(window->isClosed());
  EXPECT_EQ(phases(), (std::vector<TouchPhase>{TouchPhase::began, TouchPhase::cancelled}))
      << "the touch under way ends with the window";
  EXPECT_EQ(taps, 0);
  const uint64_t frames = window->frameNumber();
  screen->view()->setBackgroundColor(platform::ui::Color::black());
  world.advance(0.5);
  EXPECT_EQ(window->frameNumber(), frames) << "no frame after the close";
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(DesktopWindowTest, PresentsAFrameOnlyWhenTheScreenChangesAndAtMostSixtyASecond) {
  ASSERT_EQ(window->frameNumber(), 1u) << "the first frame";
  ASSERT_TRUE(window->lastFrame());
  EXPECT_EQ(window->lastFrame()->pixelWidth(), 750);
  EXPECT_EQ(window->lastFrame()->pixelHeight(), 1334);
  world.advance(2);
  EXPECT_EQ(window->frameNumber(), 1u) << "nothing changed";

  // A change that asks for no pass is seen at the next recheck.
  screen->view()->setBackgroundColor(platform::ui::Color::black());
  world.advance(DesktopWindow::kRecheckSeconds + 0.05);
  EXPECT_EQ(window->frameNumber(), 2u);
  EXPECT_EQ(window->lastFrame()->pixel(700, 100), (platform::graphics::Rgba{0, 0, 0, 255}));

  // A second of a moving view: a frame a tick at most.
  platform::ui::View::animate(1, [this] { log->setAlpha(0.2); });
  world.advance(1.2);
  const uint64_t moving = window->frameNumber() - 2;
  EXPECT_GE(moving, 20u) << "frames whose pixels are the same as the last are not presented";
  EXPECT_LE(moving, 61u);
  EXPECT_FALSE(DesktopWindow::animationRuns());
  const uint64_t after = window->frameNumber();
  world.advance(1);
  EXPECT_EQ(window->frameNumber(), after) << "still once the animation ended";
}

TEST_F(DesktopWindowTest, AResizedWindowKeepsItsContentAtTwiceTheScaleAndMapsClicksThere) {
  // The dummy driver has no window manager: the size changes as asked.
  SDL_Window* sdlWindow = nullptr;
  for (Uint32 id = 1; id < 100 && sdlWindow == nullptr; ++id) sdlWindow = SDL_GetWindowFromID(id);
  ASSERT_NE(sdlWindow, nullptr);
  SDL_SetWindowSize(sdlWindow, 950, 1434);
  world.advance(0.1);
  EXPECT_EQ(window->placement().content, Rect::make(100, 50, 750, 1334));
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = 100 + 140;
  event.button.y = 50 + 124;
  push(event);
  event.type = SDL_MOUSEBUTTONUP;
  push(event);
  world.advance(0.05);
  EXPECT_EQ(taps, 1) << "the button at (70, 62) points";
}

TEST_F(DesktopWindowTest, TheWindowTurnsWithTheInterfaceAndBack) {
  SDL_Window* sdlWindow = nullptr;
  for (Uint32 id = 1; id < 100 && sdlWindow == nullptr; ++id) sdlWindow = SDL_GetWindowFromID(id);
  ASSERT_NE(sdlWindow, nullptr);
  // Past the portrait screen's width: only a landscape window reaches it.
  int wideTaps = 0;
  auto wide = platform::ui::Button::create();
  wide->setFrame(Rect::make(560, 300, 100, 44));
  wide->addAction([&wideTaps] { ++wideTaps; });
  screen->view()->addSubview(wide);

  using platform::ui::InterfaceOrientation;
  platform::ui::Orientation::forceInterfaceOrientation(InterfaceOrientation::landscapeRight);
  world.advance(0.1);
  ASSERT_TRUE(window->lastFrame());
  EXPECT_EQ(window->lastFrame()->pixelWidth(), 1334);
  EXPECT_EQ(window->lastFrame()->pixelHeight(), 750);
  int width = 0, height = 0;
  SDL_GetWindowSize(sdlWindow, &width, &height);
  EXPECT_EQ(width, 1334);
  EXPECT_EQ(height, 750);
  EXPECT_EQ(window->placement().content, Rect::make(0, 0, 1334, 750)) << "the frame fills the turned window";
  mouse(SDL_MOUSEBUTTONDOWN, {610, 322});
  mouse(SDL_MOUSEBUTTONUP, {610, 322});
  world.advance(0.05);
  EXPECT_EQ(wideTaps, 1) << "a click lands where the landscape screen shows the button";

  platform::ui::Orientation::forceInterfaceOrientation(InterfaceOrientation::portrait);
  world.advance(0.1);
  EXPECT_EQ(window->lastFrame()->pixelWidth(), 750);
  EXPECT_EQ(window->lastFrame()->pixelHeight(), 1334);
  SDL_GetWindowSize(sdlWindow, &width, &height);
  EXPECT_EQ(width, 750);
  EXPECT_EQ(height, 1334);
  mouse(SDL_MOUSEBUTTONDOWN, {70, 62});
  mouse(SDL_MOUSEBUTTONUP, {70, 62});
  world.advance(0.05);
  EXPECT_EQ(taps, 1);
  platform::ui::Orientation::reset();
}

// The control on a pipe, as `tarlin app --control` reads standard input.
class DesktopControlTest : public DesktopWindowTest {
 protected:
  void SetUp() override {
    DesktopWindowTest::SetUp();
    if (HasFatalFailure()) return;
    control =
        std::make_unique<desktop::DesktopControl>(*window, [this](const std::string& a) { answers.push_back(a); });
    ASSERT_EQ(::pipe(fds), 0);
    control->readFrom(fds[0]);
  }
  void TearDown() override {
    control.reset();
    ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
    DesktopWindowTest::TearDown();
  }
  void send(const std::string& text) { ASSERT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size())); }

  std::unique_ptr<desktop::DesktopControl> control;
  std::vector<std::string> answers;
  int fds[2] = {-1, -1};
};

TEST_F(DesktopControlTest, IdleWaitsForTheAnimationsAndGivesTheLastFrame) {
  log->layer()->name = "log";
  platform::ui::View::animate(0.5, [this] { log->setAlpha(0.2); });
  send("idle\n");
  world.advance(0.2);
  EXPECT_TRUE(answers.empty()) << "an animation runs";
  // What holds it back is named, without taking the idle request's place.
  control->handleLine("busy");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], "busy an animation runs on log (opacity)");
  answers.clear();
  world.advance(0.5);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], "idle " + std::to_string(window->frameNumber()));
  control->handleLine("busy");
  EXPECT_EQ(answers.back(), "busy none");
  answers.pop_back();

  // A change made just before is presented before the answer.
  screen->view()->setBackgroundColor(platform::ui::Color::black());
  const uint64_t before = window->frameNumber();
  control->handleLine("idle");
  EXPECT_EQ(answers.size(), 1u) << "answered at the next poll";
  world.advance(0.05);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1], "idle " + std::to_string(before + 1));

  // A pulse repeating forever never ends: it is drawn, but not waited for.
  auto pulse = platform::ui::BasicAnimation::withKeyPath("opacity");
  pulse->fromValue = 1.0;
  pulse->toValue = 0.0;
  pulse->duration = 0.5;
  pulse->repeatCount = platform::ui::Animation::kForever;
  log->layer()->addAnimation(pulse, "pulse");
  const uint64_t pulsing = window->frameNumber();
  send("idle\n");
  world.advance(0.2);
  ASSERT_EQ(answers.size(), 3u) << "a pulse is no animation to wait for";
  EXPECT_GT(window->frameNumber(), pulsing) << "but its frames are presented";
}

// A mask's animation is the view's too (a screen shrinking away behind a
// circle): its frames are presented and idle waits for its end.
TEST_F(DesktopControlTest, IdleWaitsForAnAnimatedMask) {
  auto mask = platform::ui::ShapeLayer::create();
  mask->name = "circle";
  log->setBackgroundColor(platform::ui::Color::black());  // so the circle shows on the white screen
  mask->setPath(platform::graphics::Path::ellipseInRect(Rect::make(0, 0, 200, 200)));
  log->layer()->setMask(mask);
  world.advance(0.05);
  auto shrink = platform::ui::BasicAnimation::withKeyPath("path");
  shrink->fromValue = platform::graphics::Path::ellipseInRect(Rect::make(0, 0, 200, 200));
  shrink->toValue = platform::graphics::Path::ellipseInRect(Rect::make(90, 90, 20, 20));
  shrink->duration = 0.5;
  mask->addAnimation(shrink, "shrink");
  EXPECT_TRUE(DesktopWindow::animationRuns());
  const uint64_t before = window->frameNumber();
  send("idle\n");
  world.advance(0.2);
  EXPECT_TRUE(answers.empty()) << "the mask still shrinks";
  EXPECT_GT(window->frameNumber(), before) << "its frames are presented";
  control->handleLine("busy");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], "busy an animation runs on circle (shrink)");
  answers.clear();
  world.advance(0.5);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].rfind("idle ", 0), 0u) << answers[0];
}

// A message that goes by itself on a timer (a toast) is waited for: a test
// that asks for idle reads the screen after it has gone, not under it.
TEST_F(DesktopControlTest, IdleWaitsForAChangeDueOnATimer) {
  auto note = platform::ui::Label::create();
  note->setFrame(Rect::make(20, 300, 100, 20));
  note->setText("Saved");
  screen->view()->addSubview(note);
  std::weak_ptr<platform::ui::Label> weak = note;
  auto timer = platform::ui::Timer::scheduled(
      2, false, note, [weak, pending = std::make_shared<platform::ui::PendingChange>()](platform::ui::Timer&) {
        if (auto shown = weak.lock()) shown->removeFromSuperview();
      });
  send("idle\n");
  world.advance(1);
  EXPECT_TRUE(answers.empty()) << "the note goes in a second";
  control->handleLine("busy");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], "busy 1 changes are due on a timer");
  answers.clear();
  world.advance(1.5);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].rfind("idle ", 0), 0u) << answers[0];
  control->handleLine("texts");
  EXPECT_EQ(answers.back(), R"(texts ["Tap"])");
}

// A click that reaches the window's connection just after the request was
// read is handled before the answer: a test clicks, then asks.
TEST_F(DesktopControlTest, IdleAnswersAfterTheInputThatArrivedWithTheRequest) {
  world.advance(0.05);
  std::vector<int> tapsAtAnswer;
  control.reset();  // its hook goes before the next one is installed
  control =
      std::make_unique<desktop::DesktopControl>(*window, [&](const std::string&) { tapsAtAnswer.push_back(taps); });
  control->handleLine("idle");
  mouse(SDL_MOUSEBUTTONDOWN, {70, 62});
  mouse(SDL_MOUSEBUTTONUP, {70, 62});
  world.advance(1);
  ASSERT_EQ(tapsAtAnswer.size(), 1u);
  EXPECT_EQ(tapsAtAnswer[0], 1);
}

TEST_F(DesktopControlTest, PngWritesThePresentedFrame) {
  const std::string path = platform::Files::root() + "/frame.png";
  send("png " + path + "\n");
  send("pn");  // half a line waits for its end
  world.advance(0.05);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], "png " + std::to_string(window->frameNumber()) + " " + path);
  auto written = platform::graphics::Image::readPngFile(path);
  ASSERT_TRUE(written.ok()) << written.error().toString();
  ASSERT_EQ(written.value().pixelWidth(), window->lastFrame()->pixelWidth());
  EXPECT_EQ(written.value().pixel(100, 100), window->lastFrame()->pixel(100, 100));

  send("g\n");
  send("wave\n");
  send("png " + path + "/under-a-file.png\n");
  world.advance(0.05);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[1], "error: png needs a path");
  EXPECT_EQ(answers[2], "error: unknown command \"wave\"");
  EXPECT_EQ(answers[3].rfind("error: ", 0), 0u) << answers[3];

  // The end of input ends the reading, not the window.
  ::close(fds[1]);
  fds[1] = -1;
  world.advance(0.05);
  EXPECT_FALSE(window->isClosed());
}

// "where" names a shown view by identifier or text, front-most first, in
// screen points; what is hidden, transparent or off the screen is not there.
TEST_F(DesktopControlTest, WhereAnswersTheCentreOfTheFrontMostShownView) {
  field->setText("typed");
  log->setAccessibilityIdentifier("touch.log");
  auto cover = platform::ui::Label::create();
  cover->setFrame(Rect::make(200, 500, 100, 20));
  cover->setText("Tap");  // in front of the button, which has the same title
  screen->view()->addSubview(cover);
  auto hidden = platform::ui::Label::create();
  hidden->setFrame(Rect::make(0, 0, 50, 20));
  hidden->setText("gone");
  hidden->setHidden(true);
  screen->view()->addSubview(hidden);
  auto below = platform::ui::Label::create();
  below->setFrame(Rect::make(0, 900, 50, 20));
  below->setText("below");
  screen->view()->addSubview(below);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"touch.log", "where touch.log 187.5 450.0"},  // by identifier
      {"typed", "where typed 170.0 140.0"},          // a text field's text
      {"Tap", "where Tap 250.0 510.0"},              // the front-most of two
      {"gone", "where gone none"},
      {"below", "where below none"},
      {"nothing", "where nothing none"},
  };
  for (const auto& [name, answer] : cases) control->handleLine("where " + name);
  ASSERT_EQ(answers.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(answers[i], cases[i].second);
  cover->removeFromSuperview();
  control->handleLine("where Tap");
  EXPECT_EQ(answers.back(), "where Tap 70.0 62.0") << "a button by its title";
}

// "text" reads what a view shows, by its identifier, where several views
// show the same figure.
TEST_F(DesktopControlTest, TextAnswersWhatTheNamedViewShows) {
  field->setText("5");
  field->setAccessibilityIdentifier("total");
  auto cover = platform::ui::Label::create();
  cover->setFrame(Rect::make(0, 300, 100, 20));
  cover->setText("5");  // in front, the same figure
  screen->view()->addSubview(cover);
  auto empty = platform::ui::View::create(Rect::make(0, 200, 50, 20));
  empty->setAccessibilityIdentifier("plain");
  screen->view()->addSubview(empty);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"total", "text total \"5\""},
      {"plain", "text plain none"},  // a view that shows no text
      {"nothing", "text nothing none"},
  };
  for (const auto& [name, answer] : cases) control->handleLine("text " + name);
  ASSERT_EQ(answers.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(answers[i], cases[i].second);
}

// "shown" names the controller a person sees: through what is presented,
// the selected tab and the top of its navigation stack.
TEST_F(DesktopControlTest, ShownNamesTheControllerInFront) {
  auto log = std::make_shared<tarlin::test::CallbackLog>();
  control->handleLine("shown");
  auto tabs = std::make_shared<platform::ui::TabBarController>();
  auto stack = platform::ui::NavigationController::withRootViewController(
      tarlin::test::RecordingController::make("Second", log));
  tabs->setViewControllers({tarlin::test::RecordingController::make("First", log), stack});
  tabs->setSelectedIndex(1);
  screen->presentViewController(tabs, false);
  world.settle();
  control->handleLine("shown");
  stack->pushViewController(tarlin::test::RecordingController::make("Third", log), false);
  world.settle();
  control->handleLine("shown");
  EXPECT_EQ(answers, (std::vector<std::string>{"shown ViewController", "shown Second", "shown Third"}));
}

// "texts" lists what a person may read and "placeholders" the crossed boxes
// of missing pictures shown, neither what is hidden, inside a hidden view or
// below the window.
TEST_F(DesktopControlTest, TextsAndPlaceholdersListOnlyWhatIsShown) {
  field->setText("typed");
  auto holder = platform::ui::View::create(Rect::make(0, 0, 100, 100));
  holder->setHidden(true);
  screen->view()->addSubview(holder);
  auto show = [&](const std::shared_ptr<platform::ui::View>& into, const char* text, const char* picture, Rect frame) {
    auto label = platform::ui::Label::create();
    label->setFrame(frame);
    label->setText(text);
    into->addSubview(label);
    auto image = std::make_shared<platform::ui::ImageView>(frame);
    image->setImage(platform::graphics::ImageCatalog::shared().named(picture, 2));
    into->addSubview(image);
  };
  show(screen->view(), "seen", "seen.icon", Rect::make(20, 200, 50, 20));
  show(holder, "inside hidden", "hidden.icon", Rect::make(0, 0, 50, 20));
  show(screen->view(), "below", "below.icon", Rect::make(0, 900, 50, 20));
  // An icon the catalog draws as a glyph is no crossed box.
  show(screen->view(), "glyph", "status_daytodaytask_icon", Rect::make(20, 240, 50, 20));
  auto drawn = std::make_shared<platform::ui::ImageView>(Rect::make(100, 200, 20, 20));
  auto filled = platform::graphics::Image::filled(platform::ui::Color::white(), {20, 20}, 2);
  ASSERT_TRUE(filled.ok());
  drawn->setImage(std::make_shared<platform::graphics::Image>(filled.value()));
  screen->view()->addSubview(drawn);
  control->handleLine("texts");
  control->handleLine("placeholders");
  EXPECT_EQ(answers,
            (std::vector<std::string>{R"(texts ["Tap","typed","seen","glyph"])", R"(placeholders ["seen.icon"])"}));
}

// "overflow" names each text drawn past its view with the controller
// holding it, in the pinned fonts the window draws with.
TEST_F(DesktopControlTest, OverflowListsTheTextsThatRunOutOfTheirViewsWithTheirController) {
  control->handleLine("overflow");
  auto label = [&](int lines, double y) {
    auto made = platform::ui::Label::create(Rect::make(20, y, 80, 20));
    made->setText("A sentence far longer than the label is wide");
    made->setNumberOfLines(lines);
    screen->view()->addSubview(made);
  };
  label(1, 200);  // cut with "…"
  label(0, 240);  // wrapped over three lines in the height of one
  control->handleLine("overflow");
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], "overflow []") << "the button's title and the field fit";
  auto listed = base::json::parse(answers[1].substr(answers[1].find('[')), nullptr, false);
  ASSERT_TRUE(listed.is_array() && listed.size() == 1) << answers[1];
  EXPECT_EQ(listed[0]["text"], "A sentence far longer than the label is wide");
  EXPECT_EQ(listed[0]["controller"], "ViewController");
  EXPECT_EQ(listed[0]["view"], "Label");
  EXPECT_EQ(listed[0]["frame"], base::json::array({20, 240, 80, 20}));
  EXPECT_EQ(listed[0]["visible"], base::json::array({20, 240, 80, 20}));
  const auto drawn = listed[0]["drawn"];
  ASSERT_TRUE(drawn.is_array() && drawn.size() == 4) << answers[1];
  EXPECT_LT(drawn[1].get<double>(), 240) << "above the label";
  EXPECT_GT(drawn[1].get<double>() + drawn[3].get<double>(), 260) << "and below it";
}

TEST_F(DesktopControlTest, AWorldsCommandAnswersWithItsArgumentsAndOthersStayUnknown) {
  control->addCommand("band alarms", [](const std::string& arguments) { return "alarms [" + arguments + "]"; });
  for (const char* line : {"band alarms", "band alarms  slot 2 ", "band alarmsx", "band"}) control->handleLine(line);
  EXPECT_EQ(answers,
            (std::vector<std::string>{"alarms []", "alarms [slot 2]", "error: unknown command \"band alarmsx\"",
                                      "error: unknown command \"band\""}));
}

}  // namespace
