#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

// The home header's geometry and its collapse as the timeline scrolls: the
// design lengths for the 375-point phone converted to the screen, the eight
// scroll breakpoints with the goal pages' bottom distance and scale at each,
// and what one scroll offset y sets. Between two breakpoints every value is
// interpolated linearly. Pure: no views, any thread.
//
// The segment of y > 0 is k, one less than the index of the first breakpoint
// not below y, and k = 0 when y lies above all of them; t = (y - offsetYs[k]) /
// (offsetYs[k+1] - offsetYs[k]), kept within 0 to 1 so that no value leaves
// the range of its two breakpoints (past the last breakpoint, and where the
// 4-inch phone's last breakpoint lies below the one before it); a segment of
// no length gives t = 1. Alphas are kept within 0 to 1, as views take them.
class KVStatusHeaderLayout {
 public:
  static constexpr size_t kBreakpoints = 8;
  static constexpr double kReduceHeight = 44;
  // The top bar's height, status bar included.
  static constexpr double kTopBarHeight = 64;
  // The float nearest 320 / 375.
  static constexpr double kDesignScale = static_cast<float>(320.0 / 375.0);
  static constexpr double kDesignHeaderHeight = 432;
  static constexpr double kDesignSyncOffset = 62;
  static constexpr double kSyncOffsetReduction = 15;
  static constexpr double kDesignGoalDistance = 56;
  static constexpr double kDesignCircleSide = 244;
  static constexpr double kDesignEnergyInset = 21;
  static constexpr double kDesignEnergySide = 48;
  // The goal pages' bottom constraints lie this much below J - reduceHeight.
  static constexpr double kBottomReduction = 10;
  // Table scroll steps per blurred image past the last breakpoint.
  static constexpr double kBlurStepsPerPoint = 0.5;

  // What one design length becomes on the screen.
  using Convert = std::function<double(double designLength)>;
  // The current screen's: × kDesignScale, then the screen-width factor
  // (KVDeviceHelper::deviceFloatWithFloat). Main thread (it reads the
  // installed device profile).
  static double convertOnScreen(double designLength);

  explicit KVStatusHeaderLayout(const Convert& convert);
  // With convertOnScreen. Main thread.
  static KVStatusHeaderLayout onScreen();

  double kImageOriginHeight;      // the header's height
  double syncOffsetY;             // the pull that starts a synchronisation
  double distenceBetweenTwoGoal;  // the pager's travel
  double circleSide;
  double energyInset;  // the energy bar's right and bottom inset
  double energySide;
  std::array<double, kBreakpoints> offsetYs;
  std::array<double, kBreakpoints> bottomConstants;
  std::array<double, kBreakpoints> scales;

  struct Segment {
    size_t k = 0;
    double t = 0;
  };
  Segment segmentOf(double y) const;

  // What setHeadView sets for the offset y; an empty value leaves the view's
  // alpha as it is.
  struct Step {
    Segment segment;
    double pageScale = 1;       // M, both goal pages' containers
    double bottomDistance = 0;  // J - reduceHeight - 10, both goal pages
    std::optional<double> circleAlpha, stepTitleAlpha, ringAlpha, goalTextAlpha, stepContainerAlpha, viewBottomAlpha,
        pageControlAlpha;
    double circleScale = 1;
  };
  // `syncShown`: a synchronisation is shown as running; `ringAlpha`: the
  // ring's alpha before this step.
  Step stepAt(double y, bool syncShown, double ringAlpha) const;

  // What the ring asks: its own alpha and the step title's.
  double rotationViewAlphaAt(double y) const;
  double labelAlphaAt(double y) const;

  // The top bar's background for the offset y: none below the last
  // breakpoint (hidden, image 0), else the blurred image
  // ⌊(y - offsetYs[7]) × 0.5⌋, at most the last of `imageCount`.
  std::optional<size_t> blurImageIndexAt(double y, size_t imageCount) const;
};
