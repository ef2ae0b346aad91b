#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ConsoleCapture;

// Where the process's console lines go (the logger writes there too): standard
// error (or the file given to writeToFile), unless a capture is active, in which
// case every active capture gets the lines and the stream stays quiet. Callable
// from any thread; each call is written whole.
class Console {
 public:
  // Writes `text`; a missing final newline is added. A text of several lines
  // counts as several lines for captures.
  static void write(std::string_view text);
  // Writes `prefix` followed by `text` exactly as write(prefix + text) would,
  // without putting the two together first (log messages run to megabytes).
  static void write(std::string_view prefix, std::string_view text);
  // From now on, lines no capture takes go to the file at `path` (made or
  // emptied) instead of standard error: a benchmark's console is its table.
  // An empty path returns them to standard error. False, with the stream
  // kept, when the file cannot be opened.
  static bool writeToFile(const std::string& path);
  // Starts capturing until the returned object is destroyed.
  static ConsoleCapture capture();
  // Until the returned object is destroyed, lines no capture keeps are
  // dropped: a fuzz target runs quiet without paying for texts no one reads.
  static ConsoleCapture silence();
  // Whether a line written now would go anywhere: false only while silenced
  // with no capture active. A caller may skip putting a line together when
  // not (the answer may change as soon as it is given; a line written after
  // it changed is written as usual).
  static bool takesLines();
};

class ConsoleCapture {
 public:
  ConsoleCapture(ConsoleCapture&&) noexcept;
  ConsoleCapture& operator=(ConsoleCapture&&) = delete;
  ConsoleCapture(const ConsoleCapture&) = delete;
  ~ConsoleCapture();

  // The lines written since the capture started, without their newlines
  // (none for a silence).
  std::vector<std::string> lines() const;
  // The same lines joined, each followed by a newline.
  std::string text() const;
  // The lines written since the capture started or since the last take, which
  // the capture then forgets: a long watch need not copy what it has seen.
  std::vector<std::string> takeLines();

  struct Sink;

 private:
  friend class Console;
  explicit ConsoleCapture(std::shared_ptr<Sink> sink);
  std::shared_ptr<Sink> sink_;
};

}  // namespace platform
