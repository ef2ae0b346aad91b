// The tarlin executable: `tarlin demo [--verbose]` runs the application on
// the simulated band and scale and tells what happens.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/Demo.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: tarlin demo [--verbose]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "demo") != 0) return usage();
  app::DemoOptions options;
  bool verbose = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--verbose") != 0) return usage();
    verbose = true;
  }
  options.logFile = (std::filesystem::temp_directory_path() / "tarlin-demo.log").string();
  options.say = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);  // in order with the log lines echoed to standard error
  };
  return app::runDemo(options, verbose);
}
