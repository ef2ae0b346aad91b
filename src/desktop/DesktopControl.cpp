#include "desktop/DesktopControl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "desktop/DesktopWindow.h"
#include "platform/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"

namespace desktop {

namespace {

std::string trimmed(const std::string& line) {
  const size_t begin = line.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  const size_t end = line.find_last_not_of(" \t\r");
  return line.substr(begin, end - begin + 1);
}

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::View;

std::optional<std::string> shownText(const View& view) {
  if (const auto* label = dynamic_cast<const platform::ui::Label*>(&view)) return label->text();
  if (const auto* button = dynamic_cast<const platform::ui::Button*>(&view)) return button->currentTitle();
  if (const auto* input = dynamic_cast<const platform::ui::TextInput*>(&view)) return input->text();
  return std::nullopt;
}

// The front-most match under `view` (later subviews are in front), in the
// window's coordinates; hidden or transparent views and what they hold are skipped.
std::optional<Rect> find(const View& view, const std::string& name, const View& window) {
  if (view.isHidden() || view.alpha() <= 0.01) return std::nullopt;
  const auto& subviews = view.subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (auto found = find(**it, name, window)) return found;
  }
  if (view.accessibilityIdentifier() != name && shownText(view) != name) return std::nullopt;
  const Rect inWindow = view.convertRectToView(view.bounds(), &window);
  if (!window.bounds().contains(Point{inWindow.midX(), inWindow.midY()})) return std::nullopt;
  return inWindow;
}

std::string where(const std::string& name) {
  const auto windows = platform::ui::Window::windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    const auto& window = *it;
    if (window->isHidden()) continue;
    if (auto found = find(*window, name, *window)) {
      const Point centre{window->frame().origin.x + found->origin.x + found->size.width / 2,
                         window->frame().origin.y + found->origin.y + found->size.height / 2};
      char text[64];
      std::snprintf(text, sizeof text, " %.1f %.1f", centre.x, centre.y);
      return "where " + name + text;
    }
  }
  return "where " + name + " none";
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
  answer_("error: unknown command \"" + line + "\"");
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
