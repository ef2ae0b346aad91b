#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "platform/graphics/GraphicsContext.h"

namespace platform::ui {
class Window;
}

namespace bench {

// A card as a screen draws it: background, rounded panel with shadow, a ring
// clipped to its stroke with a gradient, a chart line and two labels. The
// yardstick other frames are measured against (ReplayRecordingIntoCairo).
void drawReferenceCard(platform::graphics::GraphicsContext& c);

template <class Work>
double secondsOf(const Work& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One frame of `window`: every view laid out and drawn again, then rendered
// at 2x into a new bitmap.
void renderOneFrame(platform::ui::Window& window);

// Times one frame of `window` (every view laid out and drawn again, then
// rendered at 2x into a new bitmap) against one replay of the reference card
// in each iteration; counters "frame_ms", "replay_ms" and "ratio", and an
// error when the ratio passes `limit`.
void frameAgainstReferenceReplay(benchmark::State& state, platform::ui::Window& window, double limit);

}  // namespace bench
