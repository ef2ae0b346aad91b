// The tarlin executable: `tarlin demo [--verbose]` runs the application on
// the simulated band and scale and tells what happens; `tarlin gallery
// OUTDIR [--profile 4in|4.7in] [--all-profiles] [--only NAME,...]` draws the
// UI kit and the screens into PNG files there (the 4.7-inch phone unless told);
// `tarlin app [--profile 4in|4.7in|5.5in] [--language zh-Hans|en]
// [--signed-out] [--band-unbound] [--older-firmware] [--without-social-apps] [--control]` shows the phone's
// display in a desktop window.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "demo/Demo.h"
#include "devworld/AppRun.h"
#include "devworld/GalleryRun.h"

namespace {

constexpr const char* kDefaultProfile = "4.7in";

int usage() {
  std::fprintf(stderr,
               "usage: tarlin demo [--verbose]\n"
               "       tarlin gallery OUTDIR [--profile 4in|4.7in] [--all-profiles] [--only NAME,...]\n"
               "       tarlin app [--profile 4in|4.7in|5.5in] [--language zh-Hans|en] [--signed-out] [--band-unbound]\n"
               "           [--older-firmware] [--without-social-apps] [--control]\n");
  return 2;
}

void sayLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);  // in order with the log lines echoed to standard error
}

int gallery(int argc, char** argv) {
  if (argc < 3) return usage();
  devworld::GalleryRunOptions options;
  options.folder = argv[2];
  bool allProfiles = false;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--all-profiles") {
      allProfiles = true;
    } else if ((arg == "--profile" || arg == "--only") && i + 1 < argc) {
      std::istringstream list(argv[++i]);
      for (std::string item; std::getline(list, item, ',');) {
        if (!item.empty()) (arg == "--profile" ? options.profiles : options.only).push_back(item);
      }
    } else {
      return usage();
    }
  }
  if (allProfiles) {
    options.profiles.clear();
  } else if (options.profiles.empty()) {
    options.profiles.push_back(kDefaultProfile);
  }
  return devworld::runGallery(options, sayLine);
}

void sayError(std::string_view line) { std::fprintf(stderr, "tarlin app: %.*s\n", int(line.size()), line.data()); }

int app(int argc, char** argv) {
  devworld::AppRunOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--signed-out") {
      options.signedOut = true;
    } else if (arg == "--band-unbound") {
      options.bandUnbound = true;
    } else if (arg == "--older-firmware") {
      options.olderFirmware = true;
    } else if (arg == "--control") {
      options.control = true;
    } else if (arg == "--without-social-apps") {
      options.withoutSocialApps = true;
    } else if ((arg == "--profile" || arg == "--language") && i + 1 < argc) {
      (arg == "--profile" ? options.profile : options.language) = argv[++i];
    } else {
      return usage();
    }
  }
  return devworld::runApp(options, sayLine, sayError);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "gallery") == 0) return gallery(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "app") == 0) return app(argc, argv);
  if (argc < 2 || std::strcmp(argv[1], "demo") != 0) return usage();
  demo::DemoOptions options;
  bool verbose = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--verbose") != 0) return usage();
    verbose = true;
  }
  options.logFile = (std::filesystem::temp_directory_path() / "tarlin-demo.log").string();
  options.say = sayLine;
  return demo::runDemo(options, verbose);
}
