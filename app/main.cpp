// The tarlin executable: `tarlin demo [--verbose]` runs the application on
// the simulated band and scale and tells what happens; `tarlin gallery
// OUTDIR` draws the UI kit and the screens into PNG files there.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/Demo.h"
#include "app/Gallery.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: tarlin demo [--verbose]\n       tarlin gallery OUTDIR\n");
  return 2;
}

void sayLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);  // in order with the log lines echoed to standard error
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "gallery") == 0) return app::runGallery(argv[2], sayLine);
  if (argc < 2 || std::strcmp(argv[1], "demo") != 0) return usage();
  app::DemoOptions options;
  bool verbose = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--verbose") != 0) return usage();
    verbose = true;
  }
  options.logFile = (std::filesystem::temp_directory_path() / "tarlin-demo.log").string();
  options.say = sayLine;
  return app::runDemo(options, verbose);
}
