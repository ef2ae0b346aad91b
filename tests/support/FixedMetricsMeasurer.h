#pragma once

#include "platform/graphics/TextMeasurer.h"

namespace tarlin::test {

// Simple metrics for tests that check layout arithmetic rather than fonts:
// every character (code point) is half its font's point size wide and a line
// is 1.2 times the largest point size on it. Paragraphs split at "\n" (a final
// "\n" opens an empty line); a paragraph wraps after as many characters as
// fit in the width, at least one. Line spacing and line-height limits follow
// the shared rule of TextMeasurer.
class FixedMetricsMeasurer : public platform::graphics::TextMeasurer {
 public:
  std::vector<platform::graphics::TextLine> lines(const platform::graphics::AttributedString& text,
                                                  double width) const override;
};

// Installs a FixedMetricsMeasurer for the life of the object and puts the
// previous measurer back afterwards.
class ScopedFixedMetrics {
 public:
  ScopedFixedMetrics();
  ~ScopedFixedMetrics();
  ScopedFixedMetrics(const ScopedFixedMetrics&) = delete;
  ScopedFixedMetrics& operator=(const ScopedFixedMetrics&) = delete;

 private:
  std::shared_ptr<const platform::graphics::TextMeasurer> previous_;
};

}  // namespace tarlin::test
