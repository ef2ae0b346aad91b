/*
 * Draws a fixed card into whatever graphics context it is given, and uses its replay as the unit
 * of cost for a window's frame. The card is recorded once, then window frame and replay are timed
 * in turn within each iteration, so a slower machine weighs on both. The ratio of the two sums is
 * what gets judged against the caller's limit.
 */
#include "ReferenceCard.h"

#include "platform/graphics/CairoContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVMDStyleHelper.h"

namespace bench {

using namespace platform::graphics;

void drawReferenceCard(GraphicsContext& c) {
  c.setFillColor(KVAppColor::kvLightWhiteBackgroundColor());
  c.fillRect(Rect::make(0, 0, 320, 200));
  // The saved state confines the shadow to the panel; without the restore the chart line and
  // labels would be drawn with it too.
  c.saveGState();
  c.setShadow(Shadow{{0, 2}, 6, KVAppColor::kvAlertViewShadowColor()});
  c.setFillColor(Color::white());
  c.fillPath(Path::roundedRect(Rect::make(10, 10, 300, 180), 8));
  c.restoreGState();
  c.saveGState();
  // Width and cap must be set before the clip, which is made from the path's stroke: radius 45 and
  // width 10 leave a band from 40 to 50 around the centre. Only the restore lifts that clip again.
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
  // The remainder makes a fixed zigzag: i = 1 gives (153, 113), i = 2 gives (166, 76), i = 3 gives
  // (179, 129).
  for (int i = 1; i <= 12; ++i) chart.lineTo({140.0 + i * 13, 150.0 - (i * 37 % 90)});
  c.setStrokeColor(KVAppColor::kvFatScaleDeepGreenColor());
  c.setLineWidth(2);
  c.strokePath(chart);
  c.drawText(KVMDStyleHelper::stepCountAttributedStringWithStepsStyle(8456, 0), Rect::make(140, 20, 160, 30));
  c.drawText(AttributedString("Last night 7 h 30 min", KVMDStyleHelper::multiLineStyleAttributes()),
             Rect::make(140, 160, 160, 30));
}

namespace {

// Marks the whole tree, since a view left unmarked could keep its earlier layout and drawing and
// make the frame look cheaper than a full one.
void markForDrawing(platform::ui::View& view) {
  view.setNeedsLayout();
  view.setNeedsDisplay();
  for (const auto& sub : view.subviews()) markForDrawing(*sub);
}

}  // namespace

void renderOneFrame(platform::ui::Window& window) {
  markForDrawing(window);
  platform::ui::View::preparePassesForRendering(window);
  // The bitmap takes the window's own size, so a 375 by 130 window renders into 750 by 260 pixels.
  // Making it is part of the timed frame.
  auto canvas = CairoContext::imageContext(window.bounds().size, 2);
  platform::ui::Renderer::renderInContext(*window.layer(), *canvas.value(), platform::ui::currentMediaTime(), 2);
  benchmark::DoNotOptimize(canvas);
}

// Runs the whole loop of `state`, so a caller prepares its window before the call and adds its own
// counters after it.
void frameAgainstReferenceReplay(benchmark::State& state, platform::ui::Window& window, double limit) {
  RecordingContext card;
  drawReferenceCard(card);
  // Once before timing: the first frame fills the font, text and image
  // caches, which the steady frames this compares do not pay for, and a lone
  // cold first iteration would be the whole judged run.
  renderOneFrame(window);
  {
    auto canvas = CairoContext::imageContext({320, 200}, 2);
    card.replay(*canvas.value());
  }
  double frame = 0, replay = 0;
  for (auto _ : state) {
    frame += secondsOf([&] { renderOneFrame(window); });
    replay += secondsOf([&] {
      // The replay also pays for a new bitmap each time, as the frame does.
      auto canvas = CairoContext::imageContext({320, 200}, 2);
      card.replay(*canvas.value());
      benchmark::DoNotOptimize(canvas.value()->image());
    });
  }
  const double n = static_cast<double>(state.iterations());
  // Sums of 0.3 s and 0.2 s give 1.5, within a limit of 2.
  const double ratio = replay > 0 ? frame / replay : 0;
  state.counters["frame_ms"] = frame / n * 1e3;
  state.counters["replay_ms"] = replay / n * 1e3;
  state.counters["ratio"] = ratio;
  if (ratio > limit) state.SkipWithError("the frame took longer than its share of the reference replay");
}

}  // namespace bench
