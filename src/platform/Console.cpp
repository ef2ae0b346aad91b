#include "platform/Console.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace platform {

struct ConsoleCapture::Sink {
  std::vector<std::string> lines;  // guarded by the console's mutex
};

namespace {

struct ConsoleState {
  std::mutex mutex;  // guards `captures` and the sinks' lines, and orders stderr writes
  std::vector<std::shared_ptr<ConsoleCapture::Sink>> captures;
};

ConsoleState& state() {
  static auto* s = new ConsoleState;  // never destroyed: threads may log during exit
  return *s;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (out.empty()) out.emplace_back();
  return out;
}

}  // namespace

void Console::write(std::string_view text) {
  ConsoleState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.captures.empty()) {
    std::vector<std::string> lines = splitLines(text);
    for (auto& sink : s.captures) sink->lines.insert(sink->lines.end(), lines.begin(), lines.end());
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
}

ConsoleCapture Console::capture() {
  auto sink = std::make_shared<ConsoleCapture::Sink>();
  ConsoleState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.captures.push_back(sink);
  return ConsoleCapture(sink);
}

ConsoleCapture::ConsoleCapture(std::shared_ptr<Sink> sink) : sink_(std::move(sink)) {}

ConsoleCapture::ConsoleCapture(ConsoleCapture&& other) noexcept = default;

ConsoleCapture::~ConsoleCapture() {
  if (!sink_) return;
  ConsoleState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), sink_), s.captures.end());
}

std::vector<std::string> ConsoleCapture::lines() const {
  std::lock_guard<std::mutex> lock(state().mutex);
  return sink_ ? sink_->lines : std::vector<std::string>{};
}

std::string ConsoleCapture::text() const {
  std::string out;
  for (const auto& line : lines()) out += line + "\n";
  return out;
}

}  // namespace platform
