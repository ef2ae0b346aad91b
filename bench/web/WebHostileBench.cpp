// Hostile pages, each run in a process of its own so that its peak memory
// can be read (counter "engine_MB": the peak above what the process held
// with the page's bytes in hand, the kernel's peak started over once they
// were made; an error past 100 MB; a crash is an error):
//  - a page nesting 100,000 elements deep, refused before it is parsed;
//  - a page of 50 MB, refused by its size;
//  - a picture declaring 65,500 x 65,500 pixels, which no decoder takes, and
//    a page placing it at that size, laid out and drawn where it shows;
//  - a style sheet of 100,000 rules, read up to the container's limits.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/web/WebDocument.h"

namespace {

using namespace platform;

constexpr double kMemoryLimitMB = 100;

// Resident memory now and at its peak since the last reset, from the
// kernel's account of the process.
double statusMB(const char* field) {
  double kilobytes = 0;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::strncmp(line, field, length) == 0) kilobytes = std::atof(line + length);
    }
    std::fclose(status);
  }
  return kilobytes / 1024;
}

// Starts the peak over from what the process holds now.
void resetPeak() {
  if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}

struct Outcome {
  double engineMB = 0;
  double milliseconds = 0;
  int refused = 0;  // the document refused the page
};

// Runs `prepare` (the page's bytes) then `work` in a child; none when it crashed.
std::optional<Outcome> inChild(const std::function<std::string()>& prepare,
                               const std::function<bool(const std::string&)>& work) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    const std::string input = prepare();
    resetPeak();
    const double before = statusMB("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const bool refused = work(input);
    Outcome outcome;
    outcome.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    outcome.engineMB = statusMB("VmHWM:") - before;
    outcome.refused = refused ? 1 : 0;
    (void)!::write(pipeEnds[1], &outcome, sizeof outcome);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  Outcome outcome;
  const bool read = ::read(pipeEnds[0], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return outcome;
}

bool parseAndShow(const std::string& html, web::WebDocument::Resources resources = {}) {
  auto document = web::WebDocument::parse(html, "https://pages.example/", std::move(resources));
  if (!document.ok()) return true;
  document.value()->layout({375, 667});
  graphics::RecordingContext recording;
  document.value()->draw(recording, graphics::Rect::make(0, 0, 375, 667));
  return false;
}

void report(benchmark::State& state, const std::function<std::string()>& prepare,
            const std::function<bool(const std::string&)>& work, bool mustRefuse) {
  std::optional<Outcome> last;
  for (auto _ : state) {
    last = inChild(prepare, work);
    if (!last) break;
  }
  if (!last) {
    state.SkipWithError("the page crashed the process");
    return;
  }
  state.counters["engine_MB"] = last->engineMB;
  state.counters["work_ms"] = last->milliseconds;
  state.counters["refused"] = last->refused;
  if (last->engineMB > kMemoryLimitMB) state.SkipWithError("the page took more than 100 MB");
  if (mustRefuse && last->refused == 0) state.SkipWithError("the page was not refused");
}

void NestingOneHundredThousandDeep(benchmark::State& state) {
  report(
      state,
      [] {
        std::string html;
        for (int i = 0; i < 100000; ++i) html += "<div>";
        return html + "deep";
      },
      [](const std::string& html) { return parseAndShow(html); }, true);
}
BENCHMARK(NestingOneHundredThousandDeep)->Unit(benchmark::kMillisecond)->Iterations(3);

void AFiftyMegabytePage(benchmark::State& state) {
  report(
      state, [] { return "<p>" + std::string(50 << 20, 'x') + "</p>"; },
      [](const std::string& html) { return parseAndShow(html); }, true);
}
BENCHMARK(AFiftyMegabytePage)->Unit(benchmark::kMillisecond)->Iterations(3);

// A PNG whose header declares 65,500 x 65,500 RGBA pixels, with a little data.
std::string hugePng() {
  auto be32 = [](std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  auto chunk = [&](std::string& out, const char* type, const std::string& data) {
    be32(out, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
  };
  std::string header;
  be32(header, 65500);
  be32(header, 65500);
  header += std::string("\x08\x06\x00\x00\x00", 5);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", std::string(1024, '\0'));
  chunk(png, "IEND", "");
  return png;
}

void APictureDeclaringSixtyFiveThousandPixelsASide(benchmark::State& state) {
  report(
      state, [] { return hugePng(); },
      [](const std::string& png) {
        auto decoded = graphics::Image::fromData(png);
        if (decoded.ok()) return false;
        // The page places the picture, which did not decode, at that size.
        const auto stand =
            std::make_shared<const graphics::Image>(graphics::Image::filled({1, 0, 0, 1}, {8, 8}).value());
        web::WebDocument::Resources resources;
        resources.image = [stand](const std::string&) { return stand; };
        parseAndShow("<img src=\"huge.png\" width=\"65500\" height=\"65500\"><p>after</p>", resources);
        return true;
      },
      true);
}
BENCHMARK(APictureDeclaringSixtyFiveThousandPixelsASide)->Unit(benchmark::kMillisecond)->Iterations(3);

void AStyleSheetOfOneHundredThousandRules(benchmark::State& state) {
  report(
      state,
      [] {
        std::string css;
        for (int i = 0; i < 100000; ++i)
          css += ".rule" + std::to_string(i) + " { color: #" + std::to_string(100000 + i) + "; }\n";
        return css;
      },
      [](const std::string& css) {
        web::WebDocument::Resources resources;
        resources.styleSheet = [&css](const std::string&) { return std::optional<std::string>(css); };
        std::string html = "<link rel=\"stylesheet\" href=\"rules.css\">";
        for (int i = 0; i < 200; ++i)
          html += "<p class=\"rule" + std::to_string(i) + "\">text " + std::to_string(i) + "</p>";
        return parseAndShow(html, resources);
      },
      false);
}
BENCHMARK(AStyleSheetOfOneHundredThousandRules)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
