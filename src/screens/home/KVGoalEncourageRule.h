#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KVGoalEncourage.h"
#include "platform/graphics/AttributedString.h"

// The goal-reached card's comparison ("相当于 <hl>%s</hl> 个虾饺"): which row
// of KVGoalEncourageStep or KVGoalEncourageCalory describes today's value,
// its factor and its sentence. KVGoalEncourage's own operations; they live
// here because they need the random source and the UI kit's fonts, which the
// row's layer lies below. Rows whose unit is 0 or less are never chosen.
// Main thread (the sentence is measured with the UI kit's fonts).
namespace KVGoalEncourageRule {

using Text = platform::graphics::AttributedString;

// value / unit, both as floats; 0 for a unit of 0 or less.
void caculateWithValue(KVGoalEncourage& row, uint64_t value);
// "%.1f", or the whole number when that ends in ".0" (3.0 → "3", 2.46 →
// "2.5", 12.04 → "12"); any size, no fixed buffer.
std::string TOString(float factor);
// The number highlighted: the condensed demi-bold face at scaled size 24, white.
Text nummberAttribute(const std::string& number);
// The title without its first "<hl>" and "</hl>" (when it has both), its
// first "%s" replaced by the factor's text (the title is never used as a
// format), white system 14, the first occurrence of the number highlighted;
// empty when the number does not occur (a title without "%s").
Text contentOfEncourage(const KVGoalEncourage& row);

// A random row when its factor is 1 or more, else the row of the largest
// factor (the first among equals; the first row when every factor is 0);
// nothing without usable rows.
template <class Row>
std::optional<Row> pickFrom(std::vector<Row> rows, uint64_t value);

// pickFrom over every stored row of the table.
template <class Row>
std::optional<Row> encourageItem(uint64_t value) {
  auto rows = Row::searchAll();
  if (!rows.ok()) return std::nullopt;
  return pickFrom(std::move(rows.value()), value);
}

// Whether a text is a six-digit hex colour ("1662C7", an optional "#").
bool isHexColour(const std::string& text);
// Whether a text is an http or https address.
bool isWebAddress(const std::string& text);

}  // namespace KVGoalEncourageRule
