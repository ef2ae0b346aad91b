#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace demo {

// `tarlin demo`: the application on a simulated band and scale and the
// loopback development cloud, told as a short story. Each step says in a line
// or two what happened (a progress line for the synchronisation, one line per
// synchronised day); the full log, request bodies and byte dumps included,
// goes to the log file, whose path the story names first.
struct DemoOptions {
  // Receives the story, a line at a time without its newline; the progress
  // line arrives once, when it is complete.
  std::function<void(std::string_view line)> say;
  // The log file; it is replaced at the start.
  std::string logFile;
};

// Starts the demo's steps on a queue of their own; the main thread must pump
// the main queue meanwhile (the replies arrive there). `finished` runs on the
// steps' queue once, with whether every step succeeded.
void startDemo(DemoOptions options, std::function<void(bool ok)> finished);

// The executable's form: starts the demo, runs the main loop until it ends,
// and answers the process's exit status (0 when every step succeeded). The
// log is echoed on the console when `verbose`; otherwise the console stays
// quiet (the console is the process's, so this is the caller's choice).
int runDemo(DemoOptions options, bool verbose);

}  // namespace demo
