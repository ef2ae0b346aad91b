#pragma once

#include <optional>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"

namespace platform::graphics {

// The path as a fill or an undashed stroke shows it inside `visible`, where
// its ink reaches at most `reach` beyond its lines (none for a fill, half the
// width for a stroke, more at mitres and square caps): every run of segments
// lying wholly beyond one side of `visible` widened by `reach` becomes one
// line between the run's ends. Such a run and its line lie in one half-plane
// clear of `visible`, so every point there is covered, and wound, as by the
// whole path: a long chart scrolled to a few of its points costs those
// points. Null when no segment lies beyond.
std::optional<Path> visiblePart(const Path& path, const Rect& visible, double reach);

}  // namespace platform::graphics
