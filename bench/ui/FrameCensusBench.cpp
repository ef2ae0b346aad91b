// Every screen the gallery registers, opened on the development world (the
// demo user's synchronised week) on both phones: the first frame of each, cold
// (a fresh window: the build, its layout and a render at 2x; the data the
// entry sets up beforehand is not timed), and a steady
// frame once it has settled (a scroll step of its tallest scrolling view, or
// an animation step of 1/60 s when nothing scrolls; the middle of three).
//
// The table is the worst twenty of each kind, by entry and phone, and the
// median. The summary errs when a bound misses: every steady frame within one
// 60 Hz frame, every first frame within two and 95 % of them within one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchWorld.h"
#include "app/Screens.h"
#include "base/Format.h"
#include "devworld/DataWorld.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiPasses.h"
#include "platform/ui/Window.h"
#include "ui/Gallery.h"

namespace {

constexpr double kFrameScale = 2;
constexpr double kFrame = 1.0 / 60;
constexpr double kScrollStep = 8;
constexpr size_t kWorst = 20;

struct Sample {
  std::string subject;  // "<entry> <phone>"
  double first = 0;
  double steady = 0;
};

struct Census {
  std::unique_ptr<devworld::DataWorld> world;
  std::vector<Sample> samples;
  std::string failure;
};

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void settle() {
  platform::runUntilIdle();
  platform::ui::runPasses();
}

bool render() {
  auto image = platform::ui::Renderer::imageOfScreen(kFrameScale, platform::ui::currentMediaTime());
  benchmark::DoNotOptimize(image);
  return image.ok();
}

// The shown scrolling view with the most to scroll, or null.
std::shared_ptr<platform::ui::ScrollView> tallestScroller(const std::shared_ptr<platform::ui::View>& root) {
  std::shared_ptr<platform::ui::ScrollView> best;
  double most = 0;
  std::vector<std::shared_ptr<platform::ui::View>> todo{root};
  while (!todo.empty()) {
    auto view = todo.back();
    todo.pop_back();
    if (view->isHidden() || view->alpha() <= 0) continue;
    if (auto scroller = std::dynamic_pointer_cast<platform::ui::ScrollView>(view)) {
      const double spare = scroller->contentSize().height - scroller->bounds().size.height;
      if (spare > most) {
        most = spare;
        best = scroller;
      }
    }
    for (const auto& sub : view->subviews()) todo.push_back(sub);
  }
  return best;
}

double steadyFrame(const std::shared_ptr<platform::ui::Window>& window) {
  std::vector<double> times;
  for (int k = 0; k < 3; ++k) {
    auto scroller = tallestScroller(window);
    const auto start = std::chrono::steady_clock::now();
    if (scroller) {
      const double room = scroller->contentSize().height - scroller->bounds().size.height;
      const double y = scroller->contentOffset().y + kScrollStep;
      scroller->setContentOffset({scroller->contentOffset().x, y > room ? 0 : y});
    } else {
      platform::runFor(kFrame);
    }
    platform::ui::runPasses();
    render();
    times.push_back(seconds(start));
  }
  std::sort(times.begin(), times.end());
  return times[1];
}

Census& census() {
  static Census* made = [] {
    auto* c = new Census;
    c->world = startBenchWorld("en", c->failure);
    if (!c->world) return c;
    ui::Gallery gallery;
    if (base::Status added = app::addGalleryEntries(gallery); !added.ok()) {
      c->failure = added.error().message;
      return c;
    }
    // The signed-in tab bar stays below, hidden: each frame draws the subject alone.
    for (const auto& window : platform::ui::Window::windows()) window->setHidden(true);
    const platform::ui::DeviceProfile previous = platform::ui::DeviceProfile::current();
    for (const ui::Gallery::Profile& phone : ui::Gallery::profiles()) {
      platform::ui::DeviceProfile::install(phone.device);
      for (const ui::GalleryEntry& entry : gallery.entries()) {
        platform::runFor(2);  // what the entry before left running ends
        std::shared_ptr<void> data = entry.setUp ? entry.setUp() : nullptr;
        settle();
        auto start = std::chrono::steady_clock::now();
        auto window = platform::ui::Window::create();
        window->setBackgroundColor(platform::ui::Color::white());
        window->makeKeyAndVisible();
        std::shared_ptr<void> subject = entry.build(window);
        platform::ui::runPasses();
        const bool drawn = render();
        Sample sample{entry.name + " " + phone.name, seconds(start), 0};
        if (!drawn) {
          c->failure = sample.subject + " did not draw";
          break;
        }
        settle();
        platform::runFor(entry.instants.back());
        settle();
        sample.steady = steadyFrame(window);
        c->samples.push_back(std::move(sample));
        if (entry.tearDown) entry.tearDown();
        if (platform::ui::TextInput* input = platform::ui::TextInput::current()) input->resignFirstResponder();
        subject.reset();
        window->setHidden(true);
        window.reset();
        data.reset();
        platform::runFor(platform::ui::Keyboard::kAnimationDuration);
        settle();
      }
    }
    platform::ui::DeviceProfile::install(previous);
    return c;
  }();
  return *made;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The rank-th worst (from 1) first or steady frame, labelled with its subject.
void Worst(benchmark::State& state, bool first) {
  Census& c = census();
  if (!c.failure.empty()) return state.SkipWithError(c.failure.c_str());
  std::vector<const Sample*> order;
  for (const Sample& s : c.samples) order.push_back(&s);
  const auto time = [first](const Sample* s) { return first ? s->first : s->steady; };
  std::sort(order.begin(), order.end(), [&](const Sample* a, const Sample* b) { return time(a) > time(b); });
  const size_t rank = static_cast<size_t>(state.range(0));
  if (rank > order.size()) return state.SkipWithError("fewer subjects than the rank");
  const Sample* s = order[rank - 1];
  for (auto _ : state) state.SetIterationTime(time(s));
  state.SetLabel(s->subject);
}

void FirstFrameWorst(benchmark::State& state) { Worst(state, true); }
void SteadyFrameWorst(benchmark::State& state) { Worst(state, false); }

void Median(benchmark::State& state, bool first) {
  Census& c = census();
  if (!c.failure.empty()) return state.SkipWithError(c.failure.c_str());
  std::vector<double> times;
  for (const Sample& s : c.samples) times.push_back(first ? s.first : s.steady);
  const double middle = median(times);
  for (auto _ : state) state.SetIterationTime(middle);
  state.SetLabel(base::stringWithFormat("of %d", static_cast<int>(times.size())));
}

void FirstFrameMedian(benchmark::State& state) { Median(state, true); }
void SteadyFrameMedian(benchmark::State& state) { Median(state, false); }

// The bounds: errs naming how many miss and the worst of them.
void CensusBounds(benchmark::State& state) {
  Census& c = census();
  if (!c.failure.empty()) return state.SkipWithError(c.failure.c_str());
  constexpr double kOneFrame = 1.0 / 60;
  size_t firstOverOne = 0, firstOverTwo = 0, steadyOver = 0;
  for (const Sample& s : c.samples) {
    firstOverOne += s.first > kOneFrame;
    firstOverTwo += s.first > 2 * kOneFrame;
    steadyOver += s.steady > kOneFrame;
  }
  for (auto _ : state) state.SetIterationTime(0);
  const double n = static_cast<double>(c.samples.size());
  state.counters["subjects"] = n;
  state.counters["first_over_1"] = static_cast<double>(firstOverOne);
  state.counters["first_over_2"] = static_cast<double>(firstOverTwo);
  state.counters["steady_over_1"] = static_cast<double>(steadyOver);
  const bool held = steadyOver == 0 && firstOverTwo == 0 && static_cast<double>(firstOverOne) <= 0.05 * n;
  if (!held) {
    static std::string why;
    why = base::stringWithFormat("%d first frames over two frames, %d over one (bound %d), %d steady over one",
                                 static_cast<int>(firstOverTwo), static_cast<int>(firstOverOne),
                                 static_cast<int>(std::floor(0.05 * n)), static_cast<int>(steadyOver));
    state.SkipWithError(why.c_str());
  }
}

BENCHMARK(FirstFrameWorst)->DenseRange(1, kWorst)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FirstFrameMedian)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SteadyFrameWorst)->DenseRange(1, kWorst)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SteadyFrameMedian)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CensusBounds)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
