/*
 * Turns a scroll offset into the scale, distance and alphas of the collapsing header. The
 * constructor converts the design tables once into offsetYs and bottomConstants; segmentOf then
 * finds the two breakpoints around an offset and how far between them it lies. stepAt,
 * rotationViewAlphaAt and labelAlphaAt all start from that segment, so they agree about the same
 * y. No method changes the lengths after construction, so a different screen needs a new object.
 */
#include "screens/home/KVStatusHeaderLayout.h"

#include <algorithm>
#include <cmath>

#include "ui/style/KVDeviceHelper.h"

namespace {

constexpr std::array<double, KVStatusHeaderLayout::kBreakpoints - 1> kDesignOffsets = {0,   51.5, 112.5, 164.5,
                                                                                       216, 270,  324};
constexpr std::array<double, KVStatusHeaderLayout::kBreakpoints> kDesignBottoms = {221.5, 198.25, 165.5, 135,
                                                                                   108,   54,     25,    0};
constexpr std::array<double, KVStatusHeaderLayout::kBreakpoints> kScales = {1, 0.88, 0.88, 0.88, 0.78, 0.78, 0.3, 0.3};

double unit(double value) { return std::clamp(value, 0.0, 1.0); }

}  // namespace

double KVStatusHeaderLayout::convertOnScreen(double designLength) {
  return KVDeviceHelper::deviceFloatWithFloat(designLength * kDesignScale);
}

KVStatusHeaderLayout KVStatusHeaderLayout::onScreen() { return KVStatusHeaderLayout(&convertOnScreen); }

KVStatusHeaderLayout::KVStatusHeaderLayout(const Convert& convert)
    : kImageOriginHeight(convert(kDesignHeaderHeight) - kReduceHeight),
      syncOffsetY(convert(kDesignSyncOffset) - kSyncOffsetReduction),
      distenceBetweenTwoGoal(convert(kDesignGoalDistance)),
      circleSide(convert(kDesignCircleSide)),
      energyInset(convert(kDesignEnergyInset)),
      energySide(convert(kDesignEnergySide)),
      scales(kScales) {
  // The first breakpoint stays 0 as the design has it, unconverted.
  offsetYs[0] = 0;
  // kDesignOffsets has one entry fewer than offsetYs, so the loop stops before the last
  // breakpoint, which the next line derives from the header's height.
  for (size_t i = 1; i + 1 < kBreakpoints; ++i) offsetYs[i] = convert(kDesignOffsets[i]);
  // This is kImageOriginHeight less the top bar, the offset at which just the bar's height is left
  // of the header. With lengths left unconverted: 432 - 64 - 44 = 324.
  offsetYs[kBreakpoints - 1] = convert(kDesignHeaderHeight) - kTopBarHeight - kReduceHeight;
  for (size_t i = 0; i < kBreakpoints; ++i) bottomConstants[i] = convert(kDesignBottoms[i]);
}

KVStatusHeaderLayout::Segment KVStatusHeaderLayout::segmentOf(double y) const {
  if (y <= 0) return {};
  size_t k = 0;
  for (size_t i = 0; i < kBreakpoints; ++i) {
    // A y equal to a breakpoint still belongs to the segment that ends there. With unconverted
    // lengths, y = 51.5 gives k = 0 and t = 1, and y = 82 gives k = 1 and t = 30.5 / 61 = 0.5.
    if (!(offsetYs[i] < y)) {
      k = i - 1;  // i > 0: offsetYs[0] is 0 and y is above it
      break;
    }
  }
  const double length = offsetYs[k + 1] - offsetYs[k];
  const double t = length > 0 ? unit((y - offsetYs[k]) / length) : 1;
  return {k, t};
}

KVStatusHeaderLayout::Step KVStatusHeaderLayout::stepAt(double y, bool syncShown, double ringAlpha) const {
  Step step;
  const Segment s = segmentOf(y);
  step.segment = s;
  const size_t k = s.k;
  const double t = s.t;
  if (y <= 0) {
    step.pageScale = 1;
    step.bottomDistance = bottomConstants[0];
  } else {
    // The step title goes to 0 first; its row may give it another value.
    step.stepTitleAlpha = 0;
    step.pageScale = scales[k] - t * (scales[k] - scales[k + 1]);
    step.bottomDistance = bottomConstants[k] - t * (bottomConstants[k] - bottomConstants[k + 1]);
  }
  // At rest with unconverted lengths this gives 221.5 - 54 = 167.5.
  step.bottomDistance -= kReduceHeight + kBottomReduction;
  step.circleScale = step.pageScale;
  switch (k) {
    case 0:
      step.circleAlpha = 1 - t / 2;
      // While a synchronisation shows, the title waits for the ring to fade: a ring alpha of 0.5
      // or more gives 0, and 0.25 gives 0.5. Without one, a pull below 0 sets no title alpha, so
      // the view keeps its own.
      if (syncShown) {
        step.stepTitleAlpha = unit(1 - 2 * ringAlpha);
      } else if (y >= 0) {
        step.stepTitleAlpha = 1;
      }
      step.ringAlpha = step.circleAlpha;
      step.goalTextAlpha = 1;
      step.stepContainerAlpha = 1;
      step.viewBottomAlpha = 1;
      break;
    case 1:
      step.circleAlpha = 0.5 - t / 2;
      if (syncShown) {
        step.stepTitleAlpha = unit((1 - t) * (1 - 2 * ringAlpha));
      } else if (y >= 0) {
        step.stepTitleAlpha = 1 - t;
      }
      step.ringAlpha = step.circleAlpha;
      step.goalTextAlpha = 1 - t;
      step.pageControlAlpha = 1;
      // The page scale stays at 0.88 in this segment, so the circle gets a formula of its own and
      // shrinks on to 0.78 while it fades out.
      step.circleScale = 0.88 - 0.1 * t;
      break;
    case 2:
      step.circleAlpha = 0;
      step.ringAlpha = 0;
      step.goalTextAlpha = 0;
      step.viewBottomAlpha = 1;
      step.pageControlAlpha = 0;
      break;
    case 3:
      step.goalTextAlpha = 0;
      step.viewBottomAlpha = 1 - 0.7 * t;
      break;
    case 4:
      step.goalTextAlpha = 0;
      step.stepContainerAlpha = 1;
      // Continues from the 0.3 that segment 3 ends with and reaches 0 at t = 0.15, early in the
      // segment.
      step.viewBottomAlpha = unit(0.3 - 2 * t);
      break;
    case 5:
      step.goalTextAlpha = 0;
      step.stepContainerAlpha = 1 - t;
      step.viewBottomAlpha = 0;
      break;
    default:
      step.goalTextAlpha = 0;
      step.stepContainerAlpha = 0;
      step.viewBottomAlpha = 0;
      break;
  }
  return step;
}

// Repeats the ringAlpha formulas of stepAt, as labelAlphaAt repeats its title alphas for when no
// synchronisation shows; change them together.
double KVStatusHeaderLayout::rotationViewAlphaAt(double y) const {
  if (y <= 0) return 1;
  const Segment s = segmentOf(y);
  if (s.k == 0) return 1 - s.t / 2;
  if (s.k == 1) return 0.5 - s.t / 2;
  return 0;
}

double KVStatusHeaderLayout::labelAlphaAt(double y) const {
  if (y <= 0) return 1;
  const Segment s = segmentOf(y);
  if (s.k == 0) return 1;
  if (s.k == 1) return 1 - s.t;
  return 0;
}

std::optional<size_t> KVStatusHeaderLayout::blurImageIndexAt(double y, size_t imageCount) const {
  const double last = offsetYs[kBreakpoints - 1];
  // The two checks protect the arithmetic below: y - last cannot be negative when cast to size_t,
  // and imageCount - 1 cannot wrap around. With last = 324, y = 331 gives 3.5 and so image 3, or
  // image 2 if there are three images.
  if (y < last || imageCount == 0) return std::nullopt;
  const double steps = std::floor((y - last) * kBlurStepsPerPoint);
  return std::min(static_cast<size_t>(steps), imageCount - 1);
}
