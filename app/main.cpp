// The tarlin executable: `tarlin demo` runs the application's demo on the
// simulated band and scale.
#include <cstdio>
#include <cstring>

#include "base/Bytes.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: tarlin demo\n");
  return 2;
}

int runDemo() {
  base::Bytes probe = base::ByteWriter().u16le(0xFEE0).take();
  std::printf("[base] byte codec ready (%zu bytes for a 16-bit UUID)\n", probe.size());
  std::printf("demo finished\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  if (std::strcmp(argv[1], "demo") == 0) return runDemo();
  return usage();
}
