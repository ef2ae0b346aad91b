// The run history with 1,000 runs over 84 months at 2x on the 4.7-inch
// phone: the first layout and render (the screen made, its live list read
// from the run store, every view laid out and drawn, the window rendered),
// and one scroll frame three rows further down; each beside the same texts
// and rectangles drawn straight into Cairo (counter "ratio", an error past 3;
// "shown_ms" is the part of the first frame spent making the screen and
// reading its list from the store).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "ReferenceCard.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "platform/Dispatch.h"
#include "platform/graphics/CairoContext.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "screens/run/KVRunHistoryViewController.h"
#include "screens/run/RunScreens.h"
#include "sport/KVSportModel.h"
#include "sport/KVSportPersistenceStack.h"
#include "sport/KVSportStatStore.h"
#include "sport/KVSportTrackStore.h"

namespace {

using namespace platform::graphics;

// Both benchmarks share this data set. Run k starts kSpacing seconds, about 2.5 days, before run k
// - 1, so the last one lies 999 * 220000 seconds or about 2,544 days before kNewest, and a month
// holds about 12 runs.
constexpr int kRuns = 1000;
constexpr int64_t kNewest = 1772431500;  // 2026-03-02
constexpr int64_t kSpacing = 220000;     // 1,000 runs over 84 months
constexpr double kLimit = 3;
constexpr Size kPhone{375, 667};
// Three rows in points. The scroll benchmark adds this to its resting offset on every second
// frame.
constexpr double kScroll = 3 * KVRunHistoryViewController::kRowHeight;
constexpr const char* kNumberFont = "AvenirNextCondensed-DemiBold";

// The signed-in user's run store in a fresh folder with the runs and each
// month's totals (so the month bars find them without the service).
void openStoreWithRuns() {
  // Both benchmarks call this, in whatever order the filter leaves them, and the store behind it
  // is a shared instance. The flag makes the second call a no-op, so the folder is made once and
  // the 1,000 runs are inserted once.
  static bool opened = false;
  if (opened) return;
  opened = true;
  // mkdtemp needs the six trailing X characters and writes the final name over them in place, so
  // the pattern is a mutable string and not a literal.
  std::string pattern = (std::filesystem::temp_directory_path() / "run-history-bench-XXXXXX").string();
  // The store's folder goes with the process.
  static struct Folder {
    std::string path;
    ~Folder() {
      std::error_code ec;
      // The destructor of a static runs at process exit, where a thrown exception would end the
      // program abnormally. The error_code overload reports a failed removal in ec, which is
      // ignored.
      std::filesystem::remove_all(path, ec);
    }
  } made{::mkdtemp(pattern.data())};
  const std::string& folder = made.path;
  // The store has to be set up on the new folder before the inserts below, which go through store
  // classes that are handed no path of their own.
  KVSportPersistenceStack::sharedInstance()->setupStoreDirectoryURLFileNameModelURL(folder, KVSportModel::kName,
                                                                                    KVSportModel::bundleModelURL());
  std::vector<KVSportRunSummaryItem> runs;
  std::set<std::string> months;
  for (int k = 0; k < kRuns; ++k) {
    KVSportRunSummaryItem run;
    // The id doubles as the run's time in seconds since 1970, as the month key below reads it.
    // Since the spacing is not zero, no two runs share an id, and they are generated from newest
    // to oldest.
    run.trackId = kNewest - k * kSpacing;
    // The remainders mix the kinds of row: k = 3, 10, 17 and so on come from the watch, and k = 5,
    // 16, 27 and so on are not synced.
    run.source = std::string(k % 7 == 3 ? KVSportWatchRunSource : KVSportPhoneRunSource);
    run.isSynced = k % 11 != 5;
    run.type = 1;
    // Distances run from 3000 to 11999 and wrap: k = 1 gives 3037, k = 243 gives 11991 and k = 244
    // gives 3028. The time is a third of the distance, which agrees with the pace of 0.33 set
    // below.
    run.dis = 3000 + (k * 37) % 9000;
    run.run_time = run.dis / 3;
    run.avg_pace = 0.33f;
    runs.push_back(run);
    // About a dozen runs fall in the same month, and the set reduces them to one key, such as
    // "202603" for the newest, so that each month gets one total below.
    months.insert(
        base::Calendar::format(base::Date::fromTimeIntervalSince1970(static_cast<double>(run.trackId)), "yyyyMM"));
  }
  KVSportTrackStore().insertSummaryItems(runs);
  std::vector<KVSportStatItem> totals;
  for (const std::string& month : months) {
    KVSportStatItem item;
    item.type = KVSportStatTypeMonth;
    item.source = std::string(KVSportPhoneRunSource);
    item.date = month;
    // The totals are fixed figures and not sums over the runs above. A check of the month bars
    // against the rows would therefore not add up; the bars only need something to show.
    item.dis = 42000;
    item.count = 12;
    totals.push_back(item);
  }
  KVSportStatStore().insertItems(totals);
  // Lets work queued by the setup finish here, so that it does not run inside a timed section
  // later.
  platform::runUntilIdle();
  // Other benchmarks linked into the same program may have registered the run screens already, so
  // the registry is asked first.
  if (!platform::ui::NibRegistry::shared().hasNib(KVRunHistoryViewController::kNibName)) {
    (void)screens::run::registerRunScreens();
  }
}

// Marks the whole tree, not just the root, so that the next passes lay out and draw each view
// again. Without it a repeated frame could profit from work kept from the frame before.
void markForDrawing(platform::ui::View& view) {
  view.setNeedsLayout();
  view.setNeedsDisplay();
  for (const auto& sub : view.subviews()) markForDrawing(*sub);
}

// The order matters: marking requests the work, the passes carry out layout and drawing, and only
// then is the layer tree rendered, into a new bitmap of 750 x 1334 pixels.
void render(platform::ui::Window& window) {
  markForDrawing(window);
  platform::ui::View::preparePassesForRendering(window);
  auto canvas = CairoContext::imageContext(kPhone, 2);
  platform::ui::Renderer::renderInContext(*window.layer(), *canvas.value(), platform::ui::currentMediaTime(), 2);
  benchmark::DoNotOptimize(canvas);
}

void text(GraphicsContext& c, const std::string& shown, const Font& font, const Rect& frame) {
  c.drawText(AttributedString(shown, {.font = font, .foregroundColor = Color::fromWhite(0, 0.87)}), frame);
}

// What the history shows below its bar from `offset` down: the totals
// header, month bars and rows, as texts and rectangles.
void drawStraight(double offset) {
  auto canvas = CairoContext::imageContext(kPhone, 2);
  GraphicsContext& c = *canvas.value();
  const double w = kPhone.width;
  c.setFillColor(Color::white());
  c.fillRect(Rect::make(0, 0, w, kPhone.height));
  text(c, "run_history_lbl_title", Font::boldSystemFontOfSize(17), Rect::make(80, 20, w - 160, 44));
  text(c, "run_history_sync_button_title", Font::systemFontOfSize(15), Rect::make(w - 76, 20, 72, 44));
  // y is the page position of the next piece of content. The bar ends at 64, so offset 0 puts the
  // header right under it. Content that ends above 64 is not drawn, but y and the row number still
  // advance past it, which keeps the later rows in their places.
  double y = 64 - offset;
  if (y + KVRunHistoryViewController::kHeaderHeight > 64) {
    c.setFillColor(Color{250 / 255.0, 93 / 255.0, 37 / 255.0, 1});
    c.fillRect(Rect::make(0, y, w, KVRunHistoryViewController::kHeaderHeight));
    text(c, "12345.67", Font::fontWithNameSize(kNumberFont, 48), Rect::make(0, y + 30, w, 56));
    for (int k = 0; k < 3; ++k) {
      text(c, "1234", Font::fontWithNameSize(kNumberFont, 20), Rect::make(k * w / 3, y + 110, w / 3, 24));
      text(c, "run_history_lbl_total", Font::systemFontOfSize(12), Rect::make(k * w / 3, y + 136, w / 3, 16));
    }
  }
  y += KVRunHistoryViewController::kHeaderHeight;
  // Only the bottom of the page ends the loop, not the number of runs. The largest offset used is
  // 43 row heights, far from the end of 1,000 rows.
  for (int row = 0; y < kPhone.height; ++row) {
    // A month bar before every twelfth row follows from the spacing of the stored runs, about 12
    // to a month.
    if (row % 12 == 0) {
      if (y + KVRunHistoryViewController::kSectionHeight > 64) {
        c.setFillColor(Color::fromWhite(0.96));
        c.fillRect(Rect::make(0, y, w, KVRunHistoryViewController::kSectionHeight));
        text(c, "2026-03", Font::systemFontOfSize(13), Rect::make(16, y + 8, 120, 16));
        text(c, "42.00 km", Font::systemFontOfSize(14), Rect::make(w - 136, y + 8, 120, 16));
      }
      y += KVRunHistoryViewController::kSectionHeight;
    }
    if (y + KVRunHistoryViewController::kRowHeight > 64) {
      // Three equal columns between margins of 16: (375 - 32) / 3 is about 114.3, so they start at
      // 16, about 130.3 and about 244.7.
      const double third = (w - 32) / 3;
      c.setFillColor(Color::white());
      c.fillRect(Rect::make(0, y, w, KVRunHistoryViewController::kRowHeight));
      c.fillRect(Rect::make(16, y + 14, 18, 18));
      text(c, "run_history_type_name_run", Font::systemFontOfSize(14), Rect::make(40, y + 14, 120, 18));
      text(c, "03-02 14:05", Font::systemFontOfSize(12), Rect::make(160, y + 14, w - 176, 18));
      // The number changes with the row, for example "3.15" for row 15, so neighbouring rows do
      // not repeat the same text.
      text(c, base::stringWithFormat("%d.%02d", row % 12, row % 100), Font::fontWithNameSize(kNumberFont, 30),
           Rect::make(16, y + 38, third, 34));
      text(c, "km", Font::systemFontOfSize(12), Rect::make(16, y + 70, third, 14));
      text(c, "00:25:13", Font::fontWithNameSize(kNumberFont, 16), Rect::make(16 + third, y + 46, third, 22));
      text(c, "05'30\"", Font::fontWithNameSize(kNumberFont, 16), Rect::make(16 + 2 * third, y + 46, third, 22));
      c.setFillColor(Color::fromWhite(0.86));
      // Half a point is one pixel at 2x. The line starts at the left margin and runs to the right
      // edge.
      c.fillRect(Rect::make(16, y + KVRunHistoryViewController::kRowHeight - 0.5, w - 16, 0.5));
    }
    y += KVRunHistoryViewController::kRowHeight;
  }
  benchmark::DoNotOptimize(canvas);
}

std::shared_ptr<KVRunHistoryViewController> showHistory(platform::ui::Window& window) {
  // The appearance flag has to be set before the screen becomes the window's root, because showing
  // it is what starts its loading. The queue is then drained, so callers can lay out the list or
  // count its sections straight away.
  auto screen = std::make_shared<KVRunHistoryViewController>();
  // The list is the store's: no first page from the service.
  screen->viewDidAppearOnce = true;
  window.setRootViewController(screen);
  platform::runUntilIdle();
  return screen;
}

void report(benchmark::State& state, double frame, double straight, size_t sections) {
  // frame and straight are sums of seconds over all iterations. With 2.4 s and 1 s over 100
  // iterations the counters read 24 ms, 10 ms and a ratio of 2.4, which passes. An empty list is
  // an error of its own, since it would be quick to draw and pass the ratio without measuring
  // anything.
  const double n = static_cast<double>(state.iterations());
  const double ratio = straight > 0 ? frame / straight : 0;
  state.counters["frame_ms"] = frame / n * 1e3;
  state.counters["straight_ms"] = straight / n * 1e3;
  state.counters["ratio"] = ratio;
  state.counters["sections"] = static_cast<double>(sections);
  if (sections == 0) state.SkipWithError("the history listed no runs");
  if (ratio > kLimit) state.SkipWithError("the history frame took more than 3 times the straight drawing");
}

void HistoryFirstLayoutAndRender(benchmark::State& state) {
  // install hands back the profile it replaces. It is put back at the end, so benchmarks that run
  // later in the process do not inherit this phone.
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  openStoreWithRuns();
  double frame = 0, straight = 0, shown = 0;
  size_t sections = 0;
  // Each call builds its own window and screen and drops them again, so taking them down is part
  // of the frame time too. The time spent in showHistory is also added to shown, which makes
  // shown_ms a part of frame_ms and not an addition to it.
  const auto firstFrame = [&] {
    auto window = platform::ui::Window::create();
    window->setBackgroundColor(Color::white());
    window->makeKeyAndVisible();
    std::shared_ptr<KVRunHistoryViewController> screen;
    shown += bench::secondsOf([&] { screen = showHistory(*window); });
    render(*window);
    sections = screen->historyHandle->sectionCount();
    window->setRootViewController(nullptr);
  };
  // Fonts, glyphs and images are loaded once per process, not per screen.
  firstFrame();
  drawStraight(0);
  // The warm-up call above has already added to shown; without this reset its cold start would be
  // spread over the timed iterations.
  shown = 0;
  for (auto _ : state) {
    frame += bench::secondsOf(firstFrame);
    straight += bench::secondsOf([] { drawStraight(0); });
  }
  report(state, frame, straight, sections);
  state.counters["shown_ms"] = shown / static_cast<double>(state.iterations()) * 1e3;
  platform::ui::DeviceProfile::install(previous);
}

void HistoryScrollFrame(benchmark::State& state) {
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  openStoreWithRuns();
  {
    // The inner block destroys the window and table before the previous device profile is
    // installed again.
    auto window = platform::ui::Window::create();
    window->setBackgroundColor(Color::white());
    window->makeKeyAndVisible();
    auto screen = showHistory(*window);
    auto table = screen->tableView.lock();
    const double start = 40 * KVRunHistoryViewController::kRowHeight;
    table->setContentOffset({0, start}, false);
    // Draws the resting position once, untimed, so the first timed iteration is a real move of
    // three rows from a list already on screen.
    render(*window);
    double frame = 0, straight = 0;
    bool down = true;
    for (auto _ : state) {
      // Alternating between two offsets makes each iteration a scroll of three rows while staying
      // near row 40, however many iterations run. The straight drawing gets the same offset.
      const double offset = down ? start + kScroll : start;
      down = !down;
      frame += bench::secondsOf([&] {
        table->setContentOffset({0, offset}, false);
        render(*window);
      });
      straight += bench::secondsOf([&] { drawStraight(offset); });
    }
    report(state, frame, straight, screen->historyHandle->sectionCount());
    window->setRootViewController(nullptr);
  }
  platform::ui::DeviceProfile::install(previous);
}

}  // namespace

// A fixed count, so that the bound is checked on a full sample: the
// framework's first round of one iteration would otherwise decide alone.
BENCHMARK(HistoryFirstLayoutAndRender)->Unit(benchmark::kMillisecond)->Iterations(100);
// An even count gives 100 steps down and 100 steps up.
BENCHMARK(HistoryScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(200);
