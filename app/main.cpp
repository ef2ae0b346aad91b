// The tarlin executable: `tarlin demo` runs the application's demo on the
// simulated band and scale.
#include <cstdio>
#include <cstring>

#include "BandDemo.h"
#include "BleDemo.h"
#include "CloudDemo.h"
#include "Demo.h"
#include "platform/Dispatch.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: tarlin demo\n");
  return 2;
}

int runDemo() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // keep our lines in order with the logger's console lines
  int status = 0;
  // The steps run on a queue of their own, as the application's start-up work
  // does; the main loop meanwhile delivers replies and callbacks, and ends
  // once the steps are done.
  auto steps = platform::DispatchQueue::create("demo.steps");
  steps->async([&status] {
    bool ok = demo::setUpHome() && demo::startCloud() && demo::signInDemoUser() && demo::analyseDay() &&
              demo::measureBody() && demo::exploreBluetooth() && demo::bindBand() &&
              demo::synchroniseBand(demo::developmentCloud());
    demo::tearDown();
    std::printf(ok ? "demo finished\n" : "demo failed\n");
    status = ok ? 0 : 1;
    platform::stopMainLoop();
  });
  platform::runMainLoop();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  if (std::strcmp(argv[1], "demo") == 0) return runDemo();
  return usage();
}
