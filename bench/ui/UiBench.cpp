// Labels measured per second with the pinned fonts (Latin, CJK, wrapped), a
// recorded screen drawing replayed into a Cairo bitmap, and one frame of a
// list screen (200 rows, the visible ones laid out, drawn and rendered at 2x
// on the 4.7-inch phone) with and without a blur view over it, beside the
// same texts and rectangles drawn straight into Cairo.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/graphics/CairoContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"
#include "ReferenceCard.h"
#include "ui/lists/SampleRunRows.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"

namespace {

using namespace platform::graphics;

// Sets only the font, so a measurement covers plain text without paragraph attributes.
AttributedString label(const std::string& text, double size) {
  return AttributedString(text, {.font = KVAppFonts::systemFontOfSize(size)});
}

// The text and the measurer are made before the loop, so only sizeFor is timed. The one-line
// labels pass a width of 0 and the paragraph passes 280 to make it wrap. The items counter turns
// the result into labels per second.
void measure(benchmark::State& state, const AttributedString& text, double width) {
  const PangoTextMeasurer measurer;
  for (auto _ : state) benchmark::DoNotOptimize(measurer.sizeFor(text, width));
  state.SetItemsProcessed(state.iterations());
}

void LatinLabel(benchmark::State& state) { measure(state, label("Steps today", 17), 0); }
void CjkLabel(benchmark::State& state) { measure(state, label("今日步数与睡眠时长", 17), 0); }
// Latin and Chinese text share one string, so line breaking and the change of script are measured
// together.
void WrappedParagraph(benchmark::State& state) {
  measure(state,
          AttributedString("Your band keeps the last seven days of steps and sleep; open the application at least "
                           "once a week so that nothing is lost. 手环保存最近七天的数据。",
                           KVMDStyleHelper::multiLineStyleAttributes()),
          280);
}
void StyledNumber(benchmark::State& state) {
  measure(state, KVMDStyleHelper::stepCountAttributedStringWithStepsStyle(12345, 0), 0);
}

// The card is recorded once, before timing; an iteration replays it into a new 640 x 400 pixel
// bitmap. Unlike the list frames below, it also asks for the finished image, so the two kinds of
// figure should not be compared directly.
void ReplayRecordingIntoCairo(benchmark::State& state) {
  RecordingContext recording;
  bench::drawReferenceCard(recording);
  for (auto _ : state) {
    auto canvas = CairoContext::imageContext({320, 200}, 2);
    recording.replay(*canvas.value());
    benchmark::DoNotOptimize(canvas.value()->image());
  }
  state.SetItemsProcessed(state.iterations());
}

constexpr platform::ui::Size kPhone{375, 667};

// Reaches every subview, so that a frame repeats the layout and drawing of the full tree and not
// just of the views that the reload touched.
void markForDrawing(platform::ui::View& view) {
  view.setNeedsLayout();
  view.setNeedsDisplay();
  for (const auto& sub : view.subviews()) markForDrawing(*sub);
}

// A frame from scratch: the rows reloaded, every view laid out and drawn
// again, then the window rendered into a new bitmap (not read back, as the
// straight drawing is not).
void listFrame(benchmark::State& state, bool blurred) {
  // Keeps the replaced profile for the last line, which restores it for later benchmarks. The
  // block between them destroys the window first.
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  {
    auto window = platform::ui::Window::create();
    window->setBackgroundColor(Color::white());
    // The local pointer keeps the rows alive until the loop has ended, however the table itself
    // holds its data source.
    auto runs = std::make_shared<ui::SampleRunRows>();
    auto table = platform::ui::TableView::create(Rect::make(0, 0, kPhone.width, kPhone.height));
    table->dataSource = runs;
    window->addSubview(table);
    if (blurred) {
      // Added after the table, so it lies above it and has rows behind it to blur. It covers the
      // lower half, from 333.5 points down.
      window->addSubview(platform::ui::VisualEffectView::create(
          {}, Rect::make(0, kPhone.height / 2, kPhone.width, kPhone.height / 2)));
    }
    window->makeKeyAndVisible();
    for (auto _ : state) {
      // The reload goes before the marking, so the marking walks the tree as the reload leaves it.
      // Marking first could miss views that the reload brings in.
      table->reloadData();
      markForDrawing(*window);
      platform::ui::View::preparePassesForRendering(*window);
      auto canvas = CairoContext::imageContext(kPhone, 2);
      platform::ui::Renderer::renderInContext(*window->layer(), *canvas.value(), platform::ui::currentMediaTime(), 2);
      benchmark::DoNotOptimize(canvas);
    }
    // Lets a reader check that the table showed rows, and compare their number with the rows drawn
    // in the straight version.
    state.counters["rowsShown"] = static_cast<double>(table->visibleCells().size());
  }
  platform::ui::DeviceProfile::install(previous);
}

void ListFrameThroughTheViewTree(benchmark::State& state) { listFrame(state, false); }
void ListFrameWithBlurOverHalf(benchmark::State& state) { listFrame(state, true); }

// The same texts and rectangles drawn straight, with no views.
void ListFrameStraightIntoCairo(benchmark::State& state) {
  using Rows = ui::SampleRunRows;
  // Rounds up so that a row cut off by the bottom edge is drawn too: a row height of 60, for
  // instance, would give 667 / 60 = 11.1 and so 12 rows.
  const size_t shown = static_cast<size_t>(std::ceil(kPhone.height / Rows::kRowHeight));
  for (auto _ : state) {
    auto canvas = CairoContext::imageContext(kPhone, 2);
    GraphicsContext& c = *canvas.value();
    c.setFillColor(Color::white());
    c.fillRect(Rect::make(0, 0, kPhone.width, kPhone.height));
    for (size_t row = 0; row < shown; ++row) {
      const double top = static_cast<double>(row) * Rows::kRowHeight;
      // The rectangles in SampleRunRows are relative to their row. This moves one down to the
      // row's place on the page and leaves x and the size alone.
      const auto at = [top](const Rect& r) {
        return Rect::make(r.minX(), top + r.minY(), r.size.width, r.size.height);
      };
      c.setFillColor(Color::white());
      c.fillRect(Rect::make(0, top, kPhone.width, Rows::kRowHeight));
      c.setFillColor(Rows::badgeColour(row));
      c.fillRect(at(Rows::kBadge));
      // Texts, fonts, colours and places come from the class that also feeds the table, so a
      // change made there reaches both sides of the comparison. Copying values into this loop
      // would let them drift apart.
      c.drawText(AttributedString(Rows::title(row), {.font = Rows::titleFont()}), at(Rows::kTitle));
      c.drawText(
          AttributedString(Rows::detail(row), {.font = Rows::detailFont(), .foregroundColor = Rows::detailColour()}),
          at(Rows::kDetail));
    }
    benchmark::DoNotOptimize(canvas);
  }
}

}  // namespace

BENCHMARK(LatinLabel);
BENCHMARK(CjkLabel);
BENCHMARK(WrappedParagraph);
BENCHMARK(StyledNumber);
BENCHMARK(ReplayRecordingIntoCairo)->Unit(benchmark::kMillisecond);
// These three are meant to be read side by side. No ratio is computed and no bound is enforced, so
// a slowdown shows only in the reported times.
BENCHMARK(ListFrameStraightIntoCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(ListFrameThroughTheViewTree)->Unit(benchmark::kMillisecond);
BENCHMARK(ListFrameWithBlurOverHalf)->Unit(benchmark::kMillisecond);
