// A page of about 100 KB (200 paragraphs, a table of 40 rows and 20 pictures)
// in the old engine's web view on the 4.7-inch phone at 2x:
//  - LayOutThePage: one layout of the parsed page at the view's width
//    (an error past 10 ms); ParseThePage beside it, for the record;
//  - FirstFrameOfThePage: a frame of a part of the page not drawn before
//    (its tiles drawn from the page's display list, then the window
//    rendered; an error past 8 ms); FirstDrawAfterALayout: the walk that
//    fills the display list, once per layout;
//  - ScrollingThePage: a frame of a scroll of 10 points, as a finger moves
//    the page at 600 points a second (an error past 4 ms).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/Dispatch.h"
#include "platform/graphics/CairoContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/web/ClassicWebView.h"
#include "platform/web/WebDocument.h"
#include "platform/web/WebImageCache.h"

namespace {

using namespace platform;

constexpr graphics::Size kPhone{375, 667};
constexpr const char* kBase = "https://pages.example/bench/";
constexpr double kLayoutLimitMs = 10;
constexpr double kFrameLimitMs = 8;
constexpr double kScrollLimitMs = 4;

template <class Work>
double millisecondsOf(const Work& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Prose from a vocabulary of a few hundred words, as text repeats them.
std::string benchPage() {
  static const char* const kWords[] = {
      "the",   "band",    "records", "your",   "steps",   "and",    "sleep",   "through",  "day",    "night",
      "when",  "you",     "open",    "app",    "syncs",   "latest", "minutes", "by",       "itself", "a",
      "run",   "with",    "phone",   "keeps",  "track",   "of",     "pace",    "distance", "heart",  "rate",
      "goal",  "reached", "energy",  "points", "mall",    "weekly", "summary", "shows",    "how",    "far",
      "light", "deep",    "awake",   "hours",  "battery", "charge", "twenty",  "days",     "strap",  "colour"};
  std::string html =
      "<!DOCTYPE html><html><head><title>Bench</title><style>"
      "body{font-family:sans-serif;margin:0;line-height:1.5} .page{padding:16px} h2{color:#ff7521}"
      "td,th{border:1px solid #ddd;padding:4px} table{border-collapse:collapse;width:100%}"
      "img{display:block;margin:8px 0}</style></head><body><div class=\"page\"><h1>A long page</h1>";
  unsigned seed = 7;
  for (int p = 0; p < 200; ++p) {
    if (p % 10 == 0) {
      html += "<h2>Section " + std::to_string(p / 10 + 1) + "</h2><img src=\"pic-" + std::to_string(p / 10) +
              ".png\" width=\"343\" height=\"120\">";
    }
    html += "<p>";
    for (int w = 0; w < 78; ++w) {
      seed = seed * 1103515245 + 12345;
      html += kWords[(seed >> 16) % std::size(kWords)];
      html += w % 13 == 12 ? ". " : " ";
    }
    html += "<a href=\"more-" + std::to_string(p) + ".html\">more</a></p>";
  }
  html += "<table><tr><th>Day</th><th>Steps</th><th>Sleep</th><th>Energy</th></tr>";
  for (int r = 0; r < 40; ++r) {
    html += "<tr><td>Day " + std::to_string(r + 1) + "</td><td>" + std::to_string(6000 + r * 37) + "</td><td>" +
            std::to_string(6 + r % 3) + " h</td><td>" + std::to_string(r % 70) + "</td></tr>";
  }
  return html + "</table></div></body></html>";
}

void storePictures() {
  for (int i = 0; i < 20; ++i) {
    auto picture = graphics::Image::filled({0.2 + i * 0.03, 0.5, 0.8, 1}, {343, 120});
    web::WebImageCache::shared().storeImage(std::make_shared<graphics::Image>(std::move(picture.value())),
                                            std::string(kBase) + "pic-" + std::to_string(i) + ".png");
  }
}

struct Shown {
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<web::ClassicWebView> view;
};

Shown show() {
  storePictures();
  Shown shown;
  shown.window = ui::Window::create();
  shown.window->makeKeyAndVisible();
  shown.view = web::ClassicWebView::create(graphics::Rect::make(0, 0, kPhone.width, kPhone.height));
  shown.window->addSubview(shown.view);
  shown.view->loadHTMLStringBaseURL(benchPage(), kBase);
  runUntilIdle();
  ui::View::preparePassesForRendering(*shown.window);
  return shown;
}

void render(ui::Window& window) {
  ui::View::preparePassesForRendering(window);
  auto canvas = graphics::CairoContext::imageContext(kPhone, 2);
  ui::Renderer::renderInContext(*window.layer(), *canvas.value(), ui::currentMediaTime(), 2);
  benchmark::DoNotOptimize(canvas);
}

void ParseThePage(benchmark::State& state) {
  const std::string html = benchPage();
  for (auto _ : state) {
    auto document = web::WebDocument::parse(html, kBase);
    benchmark::DoNotOptimize(document);
  }
  state.counters["bytes"] = static_cast<double>(html.size());
}
BENCHMARK(ParseThePage)->Unit(benchmark::kMillisecond);

void LayOutThePage(benchmark::State& state) {
  storePictures();
  const std::string html = benchPage();
  auto document = web::WebDocument::parse(html, kBase).value();
  document->layout(kPhone);
  double total = 0;
  for (auto _ : state) {
    document->setNeedsLayout();
    total += millisecondsOf([&] { document->layout(kPhone); });
  }
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["layout_ms"] = mean;
  state.counters["height"] = document->size().height;
  if (html.size() < 95 * 1024) state.SkipWithError("the page is smaller than 100 KB");
  if (mean > kLayoutLimitMs) {
    state.SkipWithError(("a layout of the 100 KB page took " + std::to_string(mean) + " ms, more than 10").c_str());
  }
}
// Fixed counts for the cases with a bound: past it the first iteration's
// error would end the run, and the figure would be that one iteration's.
BENCHMARK(LayOutThePage)->Unit(benchmark::kMillisecond)->Iterations(40);

void FirstDrawAfterALayout(benchmark::State& state) {
  storePictures();
  auto document = web::WebDocument::parse(benchPage(), kBase).value();
  for (auto _ : state) {
    state.PauseTiming();
    document->setNeedsLayout();
    document->layout(kPhone);
    state.ResumeTiming();
    graphics::RecordingContext nothing;
    document->draw(nothing, graphics::Rect::make(0, 0, 1, 1));
  }
}
BENCHMARK(FirstDrawAfterALayout)->Unit(benchmark::kMillisecond);

void FirstFrameOfThePage(benchmark::State& state) {
  const auto previous = ui::DeviceProfile::install(ui::DeviceProfile::phone4Point7Inch());
  {
    Shown shown = show();
    const double height = shown.view->scrollView()->contentSize().height;
    double offset = 0;
    double total = 0;
    render(*shown.window);
    for (auto _ : state) {
      // Far from every part drawn lately: its tiles are new.
      offset += 2 * kPhone.height;
      if (offset > height - kPhone.height) offset = 0;
      shown.view->scrollView()->setContentOffset({0, offset});
      total += millisecondsOf([&] { render(*shown.window); });
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["frame_ms"] = mean;
    if (mean > kFrameLimitMs) {
      state.SkipWithError(
          ("a first frame of the 100 KB page took " + std::to_string(mean) + " ms, more than 8").c_str());
    }
  }
  ui::DeviceProfile::install(previous);
}
BENCHMARK(FirstFrameOfThePage)->Unit(benchmark::kMillisecond)->Iterations(40);

void ScrollingThePage(benchmark::State& state) {
  const auto previous = ui::DeviceProfile::install(ui::DeviceProfile::phone4Point7Inch());
  {
    Shown shown = show();
    const double height = shown.view->scrollView()->contentSize().height;
    double offset = 0;
    double total = 0;
    render(*shown.window);
    for (auto _ : state) {
      offset += 10;
      if (offset > height - kPhone.height) offset = 0;
      shown.view->scrollView()->setContentOffset({0, offset});
      total += millisecondsOf([&] { render(*shown.window); });
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["frame_ms"] = mean;
    if (mean > kScrollLimitMs) {
      state.SkipWithError(
          ("a scrolling frame of the 100 KB page took " + std::to_string(mean) + " ms, more than 4").c_str());
    }
  }
  ui::DeviceProfile::install(previous);
}
BENCHMARK(ScrollingThePage)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
