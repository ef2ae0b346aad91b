/*
 * Runs a count from 0 to the number in the label's own text on a repeating timer. Starting reads
 * the target before the first tick overwrites the text and fixes the number of steps; each tick
 * then shows one step, and the tick after the last step stops the timer.
 */
#include "ui/views/KVAnimationLabel.h"

#include <cmath>
#include <limits>
#include <string>

int64_t KVAnimationLabel::integerValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Tested before multiplying, so value cannot overflow: after 922337203685477580 a digit 7
    // still fits, while 8 returns the limit at once.
    if (value > (kMax - digit) / 10) return negative ? std::numeric_limits<int64_t>::min() : kMax;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

void KVAnimationLabel::startAnimation() {
  if (text().empty()) return;
  stopAnimation();
  index_ = 0;
  target_ = integerValue(text());
  const double steps = animationDuration_ * 20;
  // The bounds keep the cast defined for infinite, NaN or huge durations. A duration of 1 gives 20
  // steps; 0.04 gives 0.8, cut to 0, and no timer starts.
  steps_ = std::isfinite(steps) && steps > 0 && steps < 1e9 ? static_cast<int64_t>(steps) : 0;
  if (steps_ == 0) return;
  auto weak = weakSelfAs<KVAnimationLabel>();
  timer_ = platform::ui::Timer::scheduled(kTickInterval, true, weak, [weak](platform::ui::Timer& timer) {
    if (auto self = weak.lock()) self->tick(timer);
  });
}

void KVAnimationLabel::stopAnimation() {
  if (timer_) timer_->invalidate();
  timer_ = nullptr;
}

void KVAnimationLabel::tick(platform::ui::Timer&) {
  // Step steps_ itself is still shown, so 20 steps take 21 ticks and the 22nd stops. With target
  // 50, step 7 shows 350 / 20, cut to 17.
  if (index_ > steps_) {
    stopAnimation();
    return;
  }
  // In 128 bits, so that a large target times the step cannot overflow.
  const auto shown = static_cast<int64_t>(static_cast<__int128>(index_) * target_ / steps_);
  setText(std::to_string(shown));
  ++index_;
}
