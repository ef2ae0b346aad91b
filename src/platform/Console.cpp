#include "platform/Console.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <iterator>
#include <mutex>

namespace platform {

struct ConsoleCapture::Sink {
  explicit Sink(bool keeps) : keeps(keeps) {}
  const bool keeps;  // false for a silence
  // Guarded by the console's mutex. A deque: a long capture grows without
  // moving what it holds.
  std::deque<std::string> lines;
};

namespace {

struct ConsoleState {
  std::mutex mutex;  // guards `captures` and the sinks' lines, and orders the stream's writes
  std::vector<std::shared_ptr<ConsoleCapture::Sink>> captures;  // the keeping ones only
  int silences = 0;                                             // guarded by `mutex`
  // Read without the mutex by takesLines: no capture and a silence.
  std::atomic<bool> dropping{false};
  std::FILE* stream = stderr;
};

ConsoleState& state() {
  static auto* s = new ConsoleState;  // never destroyed: threads may log during exit
  return *s;
}

// Appends the lines of `prefix` + `text` to `lines`, as if split at each
// newline (a final newline ends the last line; nothing written is one empty
// line). `prefix` holds no newline.
void appendLines(std::deque<std::string>& lines, std::string_view prefix, std::string_view text) {
  size_t end = std::min(text.find('\n'), text.size());
  std::string& first = lines.emplace_back();
  first.reserve(prefix.size() + end);
  first.append(prefix).append(text.substr(0, end));
  for (size_t start = end + 1; start < text.size(); start = end + 1) {
    end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
  }
}

void writeLocked(ConsoleState& s, std::string_view prefix, std::string_view text) {
  std::FILE* out = s.stream;
  if (s.captures.empty() && s.silences > 0) return;
  if (!s.captures.empty()) {
    std::deque<std::string>& first = s.captures.front()->lines;
    const size_t from = first.size();
    appendLines(first, prefix, text);
    for (size_t c = 1; c < s.captures.size(); ++c) {
      std::deque<std::string>& other = s.captures[c]->lines;
      other.insert(other.end(), first.begin() + static_cast<std::ptrdiff_t>(from), first.end());
    }
    return;
  }
  const std::string_view last = text.empty() ? prefix : text;
  const bool newline = last.empty() || last.back() != '\n';
  // Standard error is unbuffered: a line of usual length goes in one write.
  char joined[4096];
  const size_t size = prefix.size() + text.size() + (newline ? 1 : 0);
  if (size <= sizeof joined) {
    std::copy(prefix.begin(), prefix.end(), joined);
    std::copy(text.begin(), text.end(), joined + prefix.size());
    if (newline) joined[size - 1] = '\n';
    std::fwrite(joined, 1, size, out);
  } else {
    std::fwrite(prefix.data(), 1, prefix.size(), out);
    std::fwrite(text.data(), 1, text.size(), out);
    if (newline) std::fputc('\n', out);
  }
  std::fflush(out);
}

}  // namespace

void Console::write(std::string_view text) { write(std::string_view(), text); }

void Console::write(std::string_view prefix, std::string_view text) {
  if (prefix.find('\n') != std::string_view::npos) {
    // Rare: the prefix itself breaks lines; split the whole.
    std::string joined;
    joined.reserve(prefix.size() + text.size());
    joined.append(prefix).append(text);
    write(std::string_view(), joined);
    return;
  }
  ConsoleState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  writeLocked(s, prefix, text);
}

bool Console::writeToFile(const std::string& path) {
  std::FILE* file = path.empty() ? stderr : std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  ConsoleState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.stream != stderr) std::fclose(s.stream);
  s.stream = file;
  return true;
}

namespace {

void updateDropping(ConsoleState& s) { s.dropping.store(s.captures.empty() && s.silences > 0); }

std::shared_ptr<ConsoleCapture::Sink> startSink(bool keeps) {
  auto sink = std::make_shared<ConsoleCapture::Sink>(keeps);
  ConsoleState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (keeps) {
    s.captures.push_back(sink);
  } else {
    ++s.silences;
  }
  updateDropping(s);
  return sink;
}

}  // namespace

ConsoleCapture Console::capture() { return ConsoleCapture(startSink(true)); }

ConsoleCapture Console::silence() { return ConsoleCapture(startSink(false)); }

bool Console::takesLines() { return !state().dropping.load(std::memory_order_relaxed); }

ConsoleCapture::ConsoleCapture(std::shared_ptr<Sink> sink) : sink_(std::move(sink)) {}

ConsoleCapture::ConsoleCapture(ConsoleCapture&& other) noexcept = default;

ConsoleCapture::~ConsoleCapture() {
  if (!sink_) return;
  ConsoleState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (sink_->keeps) {
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), sink_), s.captures.end());
  } else {
    --s.silences;
  }
  updateDropping(s);
}

std::vector<std::string> ConsoleCapture::lines() const {
  std::lock_guard<std::mutex> lock(state().mutex);
  return sink_ ? std::vector<std::string>(sink_->lines.begin(), sink_->lines.end()) : std::vector<std::string>{};
}

std::vector<std::string> ConsoleCapture::takeLines() {
  std::lock_guard<std::mutex> lock(state().mutex);
  if (!sink_) return {};
  std::vector<std::string> taken(std::make_move_iterator(sink_->lines.begin()),
                                 std::make_move_iterator(sink_->lines.end()));
  sink_->lines.clear();
  return taken;
}

std::string ConsoleCapture::text() const {
  std::lock_guard<std::mutex> lock(state().mutex);
  std::string out;
  if (!sink_) return out;
  size_t size = 0;
  for (const std::string& line : sink_->lines) size += line.size() + 1;
  out.reserve(size);
  for (const std::string& line : sink_->lines) out.append(line).append("\n");
  return out;
}

}  // namespace platform
