// `tarlin app`'s start as a person meets it, signed in: from the start of the
// session (the window already open, here on SDL's offscreen driver) to the
// home screen shown in the window and settled, with the band's week, the
// scale's weighings and the recorded run in the world. Bound: 5 s on the
// development machine. Once per process (the session installs its clock and
// starts the application).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "banddata/KVBandDataModel.h"
#include "desktop/DesktopWindow.h"
#include "devworld/AppRun.h"
#include "devworld/DataWorld.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/ui/ShownViews.h"
#include "platform/ui/ViewController.h"
#include "scalecontrol/KVBodyfatHandler.h"

namespace {

constexpr double kBoundSeconds = 5;
// Beyond this the home screen is taken as never shown.
constexpr double kGiveUpSeconds = 120;
constexpr const char* kHome = "KVStatusViewController";  // the home tab, in front

void StartToHomeScreen(benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto opened = desktop::DesktopWindow::open({});
  if (!opened.ok()) return state.SkipWithError(opened.error().message.c_str());
  std::unique_ptr<desktop::DesktopWindow> window = std::move(opened.value());
  std::string home = (std::filesystem::temp_directory_path() / "tarlin-start-bench-XXXXXX").string();
  if (::mkdtemp(home.data()) == nullptr) return state.SkipWithError("no home folder");
  bool ran = false;
  bool recorded = false;
  for (auto _ : state) {
    if (ran) break;
    ran = true;
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    auto session = devworld::AppSession::start({}, home, [&recorded](std::string_view line) {
      if (line.rfind("Run recorded", 0) == 0) recorded = true;
    });
    if (!session.ok()) return state.SkipWithError(session.error().message.c_str());
    window->start();
    auto shown = [] {
      auto front = platform::ui::frontMostShownController();
      return front ? std::string(front->className()) : std::string();
    };
    while ((window->frameNumber() == 0 || !desktop::DesktopWindow::isSettled() || shown() != kHome) &&
           seconds() < kGiveUpSeconds) {
      platform::runFor(window->kFrameSeconds);
    }
    const double took = seconds();
    state.SetIterationTime(took);
    if (shown() != kHome) return state.SkipWithError(("the home screen was not shown: " + shown()).c_str());
    auto days = KVBandDataModel::allModels();
    const size_t weighings = KVBodyfatHandler::bodyfatsWithMemberID(KVUserInfo::defaultUserInfo()->getUserId()).size();
    state.counters["days"] = days ? double(days->size()) : 0;
    state.counters["weighings"] = double(weighings);
    if (!days || days->size() < 7 || weighings < 2 || !recorded) {
      return state.SkipWithError("the world lacks the week, the weighings or the run");
    }
    if (took > kBoundSeconds) state.SkipWithError("the home screen took longer than 5 s to show and settle");
    window->stop();
  }
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
}

BENCHMARK(StartToHomeScreen)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
