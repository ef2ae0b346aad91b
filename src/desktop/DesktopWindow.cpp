#include "desktop/DesktopWindow.h"
#include "desktop/ServerTime.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/MainQueueIdle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerActivity.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace desktop {

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

bool windowOpen = false;  // main thread

double now() { return platform::Clock::current().monotonicSeconds(); }

// A layer's sublayers and its mask: a mask's animation changes what the
// layer shows (a screen shrinking away behind a circle).
std::vector<const platform::ui::Layer*> layersUnder(const platform::ui::Layer& layer) {
  std::vector<const platform::ui::Layer*> under;
  under.reserve(layer.sublayers().size() + 1);
  if (layer.mask()) under.push_back(layer.mask().get());
  for (const auto& sublayer : layer.sublayers()) under.push_back(sublayer.get());
  return under;
}

bool layerAnimates(const platform::ui::Layer& layer, bool endingOnly) {
  if (layer.isHidden()) return false;
  if (platform::ui::layerHasRunningAnimation(layer) && (!endingOnly || layer.hasEndingAnimation())) return true;
  const auto under = layersUnder(layer);
  return std::any_of(under.begin(), under.end(),
                     [endingOnly](const platform::ui::Layer* below) { return layerAnimates(*below, endingOnly); });
}

// The name (or the animation keys) of the first layer with an ending animation.
std::string endingAnimationAt(const platform::ui::Layer& layer) {
  if (layer.isHidden()) return {};
  if (platform::ui::layerHasRunningAnimation(layer) && layer.hasEndingAnimation()) {
    std::string keys;
    for (const auto& key : layer.animationKeys()) keys += (keys.empty() ? "" : ",") + key;
    return (layer.name.empty() ? std::string("a layer") : layer.name) + " (" + keys + ")";
  }
  for (const platform::ui::Layer* below : layersUnder(layer)) {
    if (auto found = endingAnimationAt(*below); !found.empty()) return found;
  }
  return {};
}

bool anyWindowAnimates(bool endingOnly) {
  for (const auto& window : platform::ui::Window::windows()) {
    if (!window->isHidden() && layerAnimates(*window->layer(), endingOnly)) return true;
  }
  return false;
}

// The front shown window that takes a touch at `point` (screen points).
std::shared_ptr<platform::ui::Window> windowAt(const Point& point) {
  const auto windows = platform::ui::Window::windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    const auto& window = *it;
    if (window->isHidden() || !window->frame().contains(point)) continue;
    const Point inWindow{point.x - window->frame().origin.x, point.y - window->frame().origin.y};
    if (window->hitTest(inWindow)) return window;
  }
  return nullptr;
}

}  // namespace

Placement Placement::fit(const Size& window, const Size& content) {
  Placement placed;
  if (content.width <= 0 || content.height <= 0 || window.width <= 0 || window.height <= 0) return placed;
  const double scale = std::min({1.0, window.width / content.width, window.height / content.height});
  // Whole pixels, so the content at its own size is copied pixel for pixel.
  const double width = std::floor(content.width * scale);
  const double height = std::floor(content.height * scale);
  placed.content =
      Rect::make(std::floor((window.width - width) / 2), std::floor((window.height - height) / 2), width, height);
  return placed;
}

std::optional<Point> Placement::toContent(const Point& windowPixel, const Size& contentSize) const {
  if (!content.contains(windowPixel)) return std::nullopt;
  return Point{(windowPixel.x - content.origin.x) * contentSize.width / content.size.width,
               (windowPixel.y - content.origin.y) * contentSize.height / content.size.height};
}

struct DesktopWindow::Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  ~Sdl() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

// The touch the mouse is making: its id and the window it began in.
struct DesktopWindow::Drag {
  int id = 0;
  std::weak_ptr<platform::ui::Window> window;
};

DesktopWindow::DesktopWindow(Options options) : options_(std::move(options)) {}

base::Result<std::unique_ptr<DesktopWindow>> DesktopWindow::open(Options options) {
  if (windowOpen) return base::Error{kErrorDomain, kErrorWindow, "a desktop window is open already"};
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const bool named = driver != nullptr && *driver != '\0';
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Without a display SDL would try the console's frame buffer: refused before.
  if (!named && (display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) {
    return base::Error{kErrorDomain, kErrorNoDisplay, "no display: DISPLAY is not set"};
  }
  if (options.points.width <= 0 || options.points.height <= 0) {
    options.points = platform::ui::Screen::main().bounds().size;
  }
  std::unique_ptr<DesktopWindow> made(new DesktopWindow(std::move(options)));
  // SDL's own signal handlers stay: an interrupt is a close, so it ends as one.
  // A drag that leaves the window is to be told, not captured.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return base::Error{kErrorDomain, kErrorNoDisplay, std::string("no display: ") + SDL_GetError()};
  }
  // The window system's own events come before SDL's of the same event:
  // they carry the time the display server gave the pointer's events.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  made->sdl_ = std::make_unique<Sdl>();
  Sdl& sdl = *made->sdl_;
  const int width = static_cast<int>(std::lround(made->options_.points.width * kScale));
  const int height = static_cast<int>(std::lround(made->options_.points.height * kScale));
  made->contentPixels_ = Size{double(width), double(height)};
  sdl.window = SDL_CreateWindow(made->options_.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                height, SDL_WINDOW_RESIZABLE);
  if (sdl.window == nullptr)
    return base::Error{kErrorDomain, kErrorWindow, std::string("no window: ") + SDL_GetError()};
  sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
  if (sdl.renderer == nullptr) {
    return base::Error{kErrorDomain, kErrorWindow, std::string("no renderer: ") + SDL_GetError()};
  }
  // Bytes red, green, blue, alpha: the image's own order, copied as is.
  sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (sdl.texture == nullptr) {
    return base::Error{kErrorDomain, kErrorWindow, std::string("no texture: ") + SDL_GetError()};
  }
  SDL_SetTextureBlendMode(sdl.texture, SDL_BLENDMODE_NONE);
  SDL_StartTextInput();
  windowOpen = true;
  return made;
}

DesktopWindow::~DesktopWindow() {
  stop();
  if (sdl_) {
    SDL_StopTextInput();
    sdl_.reset();
    windowOpen = false;
  }
}

void DesktopWindow::start() {
  if (started_) return;
  started_ = true;
  // The timer holds the tick weakly: a stopped or destroyed window's timer
  // does nothing. The next poll is set once this one ran, so a slow frame
  // never piles up timers.
  tick_ = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> weak = tick_;
  auto schedule = [weak](double seconds) {
    platform::mainQueue().after(seconds, [weak] {
      if (auto tick = weak.lock()) (*tick)();
    });
  };
  *tick_ = [this, schedule] {
    poll();
    if (!closed_ && started_) schedule(kFrameSeconds);
  };
  schedule(0);
}

void DesktopWindow::stop() {
  started_ = false;
  tick_.reset();
}

void DesktopWindow::poll() {
  if (closed_) return;
  SDL_Event event;
  while (!closed_ && SDL_PollEvent(&event) != 0) handle(&event);
  if (closed_) return;
  const double at = now();
  const bool due = inputSeen_ || platform::ui::passesRun() != passesSeen_ || animationRuns() || lastCheck_ < 0 ||
                   at - lastCheck_ >= kRecheckSeconds;
  if (due) presentIfChanged();
  if (afterPoll_ && !closed_) afterPoll_();
}

bool DesktopWindow::presentIfChanged(bool force) {
  if (closed_) return false;
  const double at = now();
  if (!force && lastPresent_ >= 0 && at - lastPresent_ < kFrameSeconds) return false;
  auto image = platform::ui::Renderer::imageOfScreen(kScale, platform::ui::currentMediaTime());
  // Drawing ran the passes the tree needed: they are part of this frame.
  passesSeen_ = platform::ui::passesRun();
  inputSeen_ = false;
  lastCheck_ = at;
  if (!image.ok()) {
    platform::Console::write("desktop: the screen could not be drawn: " + image.error().message);
    return false;
  }
  const platform::graphics::Image& drawn = image.value();
  if (drawn.pixelWidth() != int(contentPixels_.width) || drawn.pixelHeight() != int(contentPixels_.height)) {
    turnTo(Size{double(drawn.pixelWidth()), double(drawn.pixelHeight())});
  }
  if (lastFrame_ && drawn.pixelWidth() == lastFrame_->pixelWidth() &&
      drawn.pixelHeight() == lastFrame_->pixelHeight() &&
      std::memcmp(drawn.rgbaBytes(), lastFrame_->rgbaBytes(), size_t(drawn.pixelWidth()) * drawn.pixelHeight() * 4) ==
          0) {
    return false;
  }
  lastFrame_ = std::move(image.value());
  ++frameNumber_;
  lastPresent_ = at;
  present();
  return true;
}

void DesktopWindow::present() {
  if (!sdl_ || !lastFrame_) return;
  Sdl& sdl = *sdl_;
  if (lastFrame_->pixelWidth() == int(contentPixels_.width) &&
      lastFrame_->pixelHeight() == int(contentPixels_.height)) {
    SDL_UpdateTexture(sdl.texture, nullptr, lastFrame_->rgbaBytes(), lastFrame_->pixelWidth() * 4);
  }
  SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl.renderer);
  const Rect placed = placement().content;
  const SDL_Rect target{int(placed.origin.x), int(placed.origin.y), int(placed.size.width), int(placed.size.height)};
  SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &target);
  SDL_RenderPresent(sdl.renderer);
}

void DesktopWindow::turnTo(const Size& pixels) {
  // The screen turned with the interface (a landscape screen in front, or
  // back to portrait): the window turns with it, as a phone held sideways.
  // A touch begun in the former shape has no place in the new one.
  cancelTouch();
  contentPixels_ = pixels;
  if (!sdl_) return;
  Sdl& sdl = *sdl_;
  if (sdl.texture != nullptr) SDL_DestroyTexture(sdl.texture);
  sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, int(pixels.width),
                                  int(pixels.height));
  if (sdl.texture == nullptr) {
    platform::Console::write(std::string("desktop: no texture for the turned screen: ") + SDL_GetError());
    return;
  }
  SDL_SetTextureBlendMode(sdl.texture, SDL_BLENDMODE_NONE);
  SDL_SetWindowSize(sdl.window, int(pixels.width), int(pixels.height));
  // Turned about its middle, as a phone is: the window stays on the display.
  SDL_SetWindowPosition(sdl.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

Placement DesktopWindow::placement() const {
  int width = 0, height = 0;
  if (sdl_) SDL_GetRendererOutputSize(sdl_->renderer, &width, &height);
  return Placement::fit(Size{double(width), double(height)}, contentPixels_);
}

bool DesktopWindow::animationRuns() { return platform::ui::motionsRunning() > 0 || anyWindowAnimates(false); }

// A pulse or a spinner that repeats forever never settles: it is left out.
bool DesktopWindow::isSettled() {
  return platform::ui::motionsRunning() == 0 && platform::ui::pendingChanges() == 0 && !anyWindowAnimates(true) &&
         platform::mainQueueIsIdle();
}

std::string DesktopWindow::unsettledReason() {
  std::string reason;
  auto add = [&reason](const std::string& part) { reason += (reason.empty() ? "" : "; ") + part; };
  if (const int motions = platform::ui::motionsRunning(); motions > 0) add(std::to_string(motions) + " motions run");
  if (const int changes = platform::ui::pendingChanges(); changes > 0) {
    add(std::to_string(changes) + " changes are due on a timer");
  }
  for (const auto& window : platform::ui::Window::windows()) {
    if (window->isHidden()) continue;
    if (auto layer = endingAnimationAt(*window->layer()); !layer.empty()) add("an animation runs on " + layer);
  }
  if (!platform::mainQueueIsIdle()) add("the main queue is busy");
  return reason.empty() ? "none" : reason;
}

void DesktopWindow::handle(const void* raw) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
  if (event.type == SDL_SYSWMEVENT) {
    serverTime_ = pointerServerTime(raw);
    return;
  }
  // The server's time told just before belongs to this event alone.
  const std::optional<uint32_t> serverTime = std::exchange(serverTime_, std::nullopt);
  switch (event.type) {
    case SDL_QUIT:
      close();
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          close();
          return;
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
          cancelTouch();
          return;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // The same frame in its new place; no new frame.
          present();
          return;
        default:
          return;
      }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) return;
      mouse(event.type == SDL_MOUSEBUTTONDOWN ? int(platform::ui::TouchPhase::began)
                                              : int(platform::ui::TouchPhase::ended),
            event.button.x, event.button.y, serverTime);
      return;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return;
      mouse(int(platform::ui::TouchPhase::moved), event.motion.x, event.motion.y, serverTime);
      return;
    case SDL_TEXTINPUT:
      text(event.text.text);
      return;
    case SDL_KEYDOWN:
      key(event.key.keysym.sym);
      return;
    default:
      return;
  }
}

void DesktopWindow::mouse(int phaseValue, double x, double y, std::optional<uint32_t> serverTime) {
  using platform::ui::TouchPhase;
  const auto phase = static_cast<TouchPhase>(phaseValue);
  if (phase != TouchPhase::began && !drag_) return;  // a move with no button held
  inputSeen_ = true;
  const std::optional<Point> pixel = placement().toContent(Point{x, y}, contentPixels_);
  if (!pixel) {
    // Off the phone's screen mid-drag: the finger left it.
    if (phase != TouchPhase::began) cancelTouch();
    return;
  }
  const Point point{pixel->x / kScale, pixel->y / kScale};
  if (phase == TouchPhase::began) {
    cancelTouch();  // a press with no release seen (the release went elsewhere)
    auto window = windowAt(point);
    if (!window) return;
    drag_ = std::make_unique<Drag>();
    drag_->id = nextTouch_++;
    drag_->window = window;
  }
  auto window = drag_->window.lock();
  const int id = drag_->id;
  if (phase == TouchPhase::ended) drag_.reset();
  if (!window) {
    drag_.reset();
    return;
  }
  platform::ui::Touch touch;
  touch.id = id;
  touch.phase = phase;
  touch.locationInWindow = Point{point.x - window->frame().origin.x, point.y - window->frame().origin.y};
  touch.timestamp = touchClock_.stamp(serverTime, platform::ui::currentMediaTime(), phase == TouchPhase::began);
  window->sendTouch(touch);
}

void DesktopWindow::cancelTouch() {
  if (!drag_) return;
  inputSeen_ = true;
  auto window = drag_->window.lock();
  platform::ui::Touch touch;
  touch.id = drag_->id;
  touch.phase = platform::ui::TouchPhase::cancelled;
  touch.timestamp = touchClock_.stamp(std::nullopt, platform::ui::currentMediaTime(), false);
  drag_.reset();
  if (window) window->sendTouch(touch);
}

void DesktopWindow::key(int keycode) {
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) {
    if (!options_.onFunctionKey) return;
    inputSeen_ = true;
    options_.onFunctionKey(keycode - SDLK_F1 + 1);
    return;
  }
  platform::ui::TextInput* input = platform::ui::TextInput::current();
  if (input == nullptr) return;
  if (keycode == SDLK_BACKSPACE) {
    inputSeen_ = true;
    input->deleteBackward();
  } else if (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) {
    inputSeen_ = true;
    input->insertReturn();
  }
}

void DesktopWindow::text(const char* utf8) {
  platform::ui::TextInput* input = platform::ui::TextInput::current();
  if (input == nullptr || utf8 == nullptr || *utf8 == '\0') return;
  inputSeen_ = true;
  input->insertText(utf8);
}

void DesktopWindow::close() {
  if (closed_) return;
  cancelTouch();
  closed_ = true;
  stop();
  platform::ui::Application::sharedApplication().post(platform::ui::Application::Notice::willTerminate);
  if (options_.onClose) {
    options_.onClose();
  } else {
    platform::stopMainLoop();
  }
}

}  // namespace desktop
