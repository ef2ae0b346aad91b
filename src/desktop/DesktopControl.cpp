#include "desktop/DesktopControl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Json.h"
#include "desktop/DesktopWindow.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/Files.h"
#include "platform/ui/ShownViews.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace desktop {

namespace {

std::string trimmed(const std::string& line) {
  const size_t begin = line.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  const size_t end = line.find_last_not_of(" \t\r");
  return line.substr(begin, end - begin + 1);
}

std::string where(const std::string& name) {
  // A view a click would not reach (a page still under the one closing over
  // it) is not there yet for the one asking where to click.
  const auto shown = platform::ui::frontMostShownView(name);
  if (!shown || !platform::ui::touchReaches(*shown)) return "where " + name + " none";
  char text[64];
  std::snprintf(text, sizeof text, " %.1f %.1f", shown->frameOnScreen.midX(), shown->frameOnScreen.midY());
  return "where " + name + text;
}

// A figure is read where it is shown: several views may show "5", one of
// them the total.
std::string textOf(const std::string& name) {
  const auto shown = platform::ui::frontMostShownView(name);
  const auto text = shown ? platform::ui::shownText(*shown->view) : std::nullopt;
  return "text " + name + " " + (text ? base::json(*text).dump() : std::string("none"));
}

std::string shown() {
  const auto controller = platform::ui::frontMostShownController();
  return std::string("shown ") + (controller ? controller->className() : "none");
}

// The shown texts, or the names of the shown stand-in pictures, as a JSON
// array after the command's name.
std::string texts() {
  base::json list = base::json::array();
  for (const auto& shown : platform::ui::shownViews()) {
    // A button's title is drawn by its label, which comes next.
    if (dynamic_cast<const platform::ui::Button*>(shown.view.get()) != nullptr) continue;
    const auto text = platform::ui::shownText(*shown.view);
    if (text && !text->empty()) list.push_back(*text);
  }
  return "texts " + list.dump();
}

// Only the crossed boxes: a glyph standing in for an icon reads as one.
std::string placeholders() {
  const std::vector<std::string> boxed = platform::graphics::ImageCatalog::shared().boxedNames();
  base::json list = base::json::array();
  for (const auto& shown : platform::ui::shownViews()) {
    const auto& contents = shown.view->layer()->contents();
    if (contents && contents->isPlaceholder() && std::binary_search(boxed.begin(), boxed.end(), contents->name())) {
      list.push_back(contents->name());
    }
  }
  return "placeholders " + list.dump();
}

// The controller whose view holds `view`: the nearest one up its holders.
std::string controllerOf(const platform::ui::View& view) {
  for (const platform::ui::View* at = &view; at != nullptr; at = at->superview().get()) {
    if (const auto controller = at->viewController()) return controller->className();
  }
  return "none";
}

base::json rectangle(const platform::ui::Rect& rect) {
  const auto tenth = [](double v) { return std::round(v * 10) / 10; };
  return base::json::array(
      {tenth(rect.origin.x), tenth(rect.origin.y), tenth(rect.size.width), tenth(rect.size.height)});
}

// Each text running out of its view, with its controller, the view's frame,
// where its letters are drawn and what of the view they may take (screen
// points, x y width height).
std::string overflow() {
  base::json list = base::json::array();
  for (const auto& found : platform::ui::overflowingTexts()) {
    list.push_back({{"text", found.text},
                    {"controller", controllerOf(*found.shown.view)},
                    {"view", found.shown.view->className()},
                    {"frame", rectangle(found.shown.frameOnScreen)},
                    {"drawn", rectangle(found.textOnScreen)},
                    {"visible", rectangle(found.visibleOnScreen)}});
  }
  return "overflow " + list.dump();
}

}  // namespace

DesktopControl::DesktopControl(DesktopWindow& window, std::function<void(const std::string&)> answer)
    : window_(window), answer_(std::move(answer)) {
  // A request read in one round is answered in a later one, after that
  // round's events: input a test sent before asking has reached the window's
  // own connection by then, though it may not have at the moment of reading.
  window_.setAfterPoll([this] {
    poll();
    if (fd_ >= 0) readFrom(fd_);
  });
}

DesktopControl::~DesktopControl() { window_.setAfterPoll(nullptr); }

void DesktopControl::readFrom(int fd) {
  if (fd < 0) return;
  if (fd_ != fd) {
    fd_ = fd;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      partial_.append(buffer, size_t(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) fd_ = -1;  // the end of input: nothing more will come
    break;
  }
  for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
    std::string line = partial_.substr(0, end);
    partial_.erase(0, end + 1);
    handleLine(line);
  }
}

void DesktopControl::handleLine(const std::string& raw) {
  const std::string line = trimmed(raw);
  if (line.empty()) return;
  if (line == "idle") {
    ++idleWaiting_;
    return;
  }
  if (line == "png" || line.rfind("png ", 0) == 0) {
    const std::string path = trimmed(line.substr(3));
    const auto& frame = window_.lastFrame();
    if (path.empty()) return answer_("error: png needs a path");
    if (!frame) return answer_("error: no frame was presented yet");
    auto png = frame->pngData();
    if (!png.ok()) return answer_("error: " + png.error().message);
    if (base::Status written = platform::Files::writeFileAtomically(path, png.value()); !written.ok()) {
      return answer_("error: " + written.error().message);
    }
    return answer_("png " + std::to_string(window_.frameNumber()) + " " + path);
  }
  if (line.rfind("where ", 0) == 0) return answer_(where(trimmed(line.substr(6))));
  if (line.rfind("text ", 0) == 0) return answer_(textOf(trimmed(line.substr(5))));
  if (line == "shown") return answer_(shown());
  if (line == "busy") return answer_("busy " + DesktopWindow::unsettledReason());
  if (line == "texts") return answer_(texts());
  if (line == "placeholders") return answer_(placeholders());
  if (line == "overflow") return answer_(overflow());
  for (const auto& [name, command] : commands_) {
    if (line == name) return answer_(command(""));
    if (line.rfind(name + " ", 0) == 0) return answer_(command(trimmed(line.substr(name.size()))));
  }
  answer_("error: unknown command \"" + line + "\"");
}

void DesktopControl::addCommand(std::string name, std::function<std::string(const std::string& arguments)> answer) {
  commands_.emplace_back(std::move(name), std::move(answer));
}

void DesktopControl::poll() {
  if (idleWaiting_ == 0 || window_.isClosed() || !DesktopWindow::isSettled()) return;
  // What changed since the last frame is shown before the answer; drawing
  // may start work of its own, then the answer waits for that too.
  window_.presentIfChanged(true);
  if (!DesktopWindow::isSettled()) return;
  for (; idleWaiting_ > 0; --idleWaiting_) answer_("idle " + std::to_string(window_.frameNumber()));
}

}  // namespace desktop
