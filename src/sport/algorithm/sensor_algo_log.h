#pragma once

#include <string_view>

// Where the run algorithms print their debug and failure lines. The algorithms
// run on the thread that drives the run; the sink is set before a run starts
// (tests capture the lines, the benchmark silences them) and by default writes
// to the process's console, one line each.
using SensorAlgoLogSink = void (*)(std::string_view line);

// Installs a sink; nullptr restores the console.
void sensor_algo_setLogSink(SensorAlgoLogSink sink);

// printf-style line to the current sink.
void sensor_algo_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
