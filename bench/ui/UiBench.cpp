// Labels measured per second with the pinned fonts (Latin, CJK, wrapped), and
// a recorded screen drawing replayed into a Cairo bitmap.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/graphics/CairoContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextMeasurer.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"

namespace {

using namespace platform::graphics;

AttributedString label(const std::string& text, double size) {
  return AttributedString(text, {.font = KVAppFonts::systemFontOfSize(size)});
}

void measure(benchmark::State& state, const AttributedString& text, double width) {
  const PangoTextMeasurer measurer;
  for (auto _ : state) benchmark::DoNotOptimize(measurer.sizeFor(text, width));
  state.SetItemsProcessed(state.iterations());
}

void LatinLabel(benchmark::State& state) { measure(state, label("Steps today", 17), 0); }
void CjkLabel(benchmark::State& state) { measure(state, label("今日步数与睡眠时长", 17), 0); }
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

// A card as a screen draws it: background, rounded panel with shadow, a ring
// clipped to its stroke with a gradient, a chart line and two labels.
void drawCard(GraphicsContext& c) {
  c.setFillColor(KVAppColor::kvLightWhiteBackgroundColor());
  c.fillRect(Rect::make(0, 0, 320, 200));
  c.saveGState();
  c.setShadow(Shadow{{0, 2}, 6, KVAppColor::kvAlertViewShadowColor()});
  c.setFillColor(Color::white());
  c.fillPath(Path::roundedRect(Rect::make(10, 10, 300, 180), 8));
  c.restoreGState();
  c.saveGState();
  c.setLineWidth(10);
  c.setLineCap(LineCap::round);
  Path ring;
  ring.addArc({70, 100}, 45, -1.57, 3.5, true);
  c.clipToStrokedPath(ring);
  c.drawLinearGradient({{KVAppColor::kvProgressGradientStartColor(), KVAppColor::kvProgressGradientMiddleColor(),
                         KVAppColor::kvProgressGradientStopColor()},
                        {}},
                       {25, 55}, {115, 145}, true, true);
  c.restoreGState();
  Path chart;
  chart.moveTo({140, 150});
  for (int i = 1; i <= 12; ++i) chart.lineTo({140.0 + i * 13, 150.0 - (i * 37 % 90)});
  c.setStrokeColor(KVAppColor::kvFatScaleDeepGreenColor());
  c.setLineWidth(2);
  c.strokePath(chart);
  c.drawText(KVMDStyleHelper::stepCountAttributedStringWithStepsStyle(8456, 0), Rect::make(140, 20, 160, 30));
  c.drawText(AttributedString("Last night 7 h 30 min", KVMDStyleHelper::multiLineStyleAttributes()),
             Rect::make(140, 160, 160, 30));
}

void ReplayRecordingIntoCairo(benchmark::State& state) {
  RecordingContext recording;
  drawCard(recording);
  for (auto _ : state) {
    auto canvas = CairoContext::imageContext({320, 200}, 2);
    recording.replay(*canvas.value());
    benchmark::DoNotOptimize(canvas.value()->image());
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(LatinLabel);
BENCHMARK(CjkLabel);
BENCHMARK(WrappedParagraph);
BENCHMARK(StyledNumber);
BENCHMARK(ReplayRecordingIntoCairo)->Unit(benchmark::kMillisecond);
