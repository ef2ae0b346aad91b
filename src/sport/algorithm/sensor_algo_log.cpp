/*
 * Formats a printf-style message, on the stack up to 255 characters and on the heap beyond that,
 * and hands it to a replaceable sink held in an atomic pointer that is never null.
 */
#include "sport/algorithm/sensor_algo_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/Console.h"

namespace {

void writeToConsole(std::string_view line) { platform::Console::write(line); }

std::atomic<SensorAlgoLogSink> gSink{&writeToConsole};

}  // namespace

void sensor_algo_setLogSink(SensorAlgoLogSink sink) { gSink.store(sink != nullptr ? sink : &writeToConsole); }

void sensor_algo_log(const char* format, ...) {
  char stackBuffer[256];
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf uses up args, so the second pass over a long line needs its own copy.
  va_copy(copy, args);
  const int needed = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, args);
  va_end(args);
  if (needed < 0) {
    va_end(copy);
    return;
  }
  if (static_cast<size_t>(needed) < sizeof stackBuffer) {
    va_end(copy);
    gSink.load()(std::string_view(stackBuffer, static_cast<size_t>(needed)));
    return;
  }
  std::string line(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(line.data(), line.size(), format, copy);
  va_end(copy);
  line.resize(static_cast<size_t>(needed));
  gSink.load()(line);
}
