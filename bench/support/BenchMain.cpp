// The main of every benchmark: the table on standard output is all a run
// shows. Console lines (the application's log echo, the layout engine's
// complaints) go to <program>.log beside the program, where a slow frame's
// cause can still be read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/Console.h"

int main(int argc, char** argv) {
  const std::string log = std::string(argv[0]) + ".log";
  if (!platform::Console::writeToFile(log)) std::fprintf(stderr, "cannot write %s: the log stays here\n", log.c_str());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
