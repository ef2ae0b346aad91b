/*
 * Chooses an encouragement row for a reached value and turns it into styled text. A row's unit is
 * what the value is divided by; caculateWithValue stores the quotient as x, pickFrom selects a row
 * by it, and contentOfEncourage prints it into the row's title. So x must be computed before the
 * text is made. Two further checks accept colour strings and web addresses by their form alone.
 */
#include "screens/home/KVGoalEncourageRule.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/Random.h"
#include "ui/style/KVAppFonts.h"

namespace KVGoalEncourageRule {

namespace {

// A missing unit counts as 0, so pickFrom drops such rows along with zero and negative ones.
bool usable(const KVGoalEncourage& row) { return row.unit().value_or(0) > 0; }

std::string printed(const char* format, double value) {
  // The first call only measures. The buffer then gets one more byte for the terminating zero,
  // which the final resize cuts off again.
  const int length = std::snprintf(nullptr, 0, format, value);
  if (length <= 0) return "";
  std::string out(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, value);
  out.resize(static_cast<size_t>(length));
  return out;
}

void eraseFirst(std::string& text, const std::string& part) {
  if (auto at = text.find(part); at != std::string::npos) text.erase(at, part.size());
}

}  // namespace

void caculateWithValue(KVGoalEncourage& row, uint64_t value) {
  const int32_t unit = row.unit().value_or(0);
  // 12000 with a unit of 8000 gives 1.5; without a positive unit x becomes 0 rather than a
  // division by zero.
  row.setX(unit > 0 ? static_cast<float>(value) / static_cast<float>(unit) : 0);
}

std::string TOString(float factor) {
  if (!std::isfinite(factor)) return "0";
  const std::string oneDecimal = printed("%.1f", static_cast<double>(factor));
  // Checked after rounding, so 2 prints as "2", 1.04 becomes "1.0" and then "1", while 1.5 stays
  // "1.5".
  if (oneDecimal.size() >= 2 && oneDecimal.compare(oneDecimal.size() - 2, 2, ".0") == 0) {
    return oneDecimal.substr(0, oneDecimal.size() - 2);
  }
  return oneDecimal;
}

Text nummberAttribute(const std::string& number) {
  return Text(number, {.font = KVAppFonts::avenirNextCondensedDemiBoldOfScaledSize(24),
                       .foregroundColor = platform::graphics::Color::white()});
}

Text contentOfEncourage(const KVGoalEncourage& row) {
  const std::string number = TOString(row.x());
  std::string format = row.title().value_or("");
  // The marks are removed only when both are present, and just the first of each; a lone mark
  // stays in the text.
  if (format.find("<hl>") != std::string::npos && format.find("</hl>") != std::string::npos) {
    eraseFirst(format, "<hl>");
    eraseFirst(format, "</hl>");
  }
  // The server's title is text, never a format: only its first "%s" takes the number.
  std::string sentence = format;
  if (auto at = sentence.find("%s"); at != std::string::npos) sentence.replace(at, 2, number);
  const auto found = Text(sentence).rangeOfString(number);
  // A title without "%s" that doesn't contain the number either yields an empty text, not an
  // unhighlighted sentence.
  if (!found) return Text();
  Text text(sentence,
            {.font = KVAppFonts::systemFontOfSize(14), .foregroundColor = platform::graphics::Color::white()});
  (void)text.setAttributes(nummberAttribute(number).runs().front().attributes, *found);
  return text;
}

template <class Row>
std::optional<Row> pickFrom(std::vector<Row> rows, uint64_t value) {
  std::erase_if(rows, [](const Row& row) { return !usable(row); });
  // Must come before the draw, which takes a remainder by the row count.
  if (rows.empty()) return std::nullopt;
  Row chosen = rows[base::Random::next() % rows.size()];
  caculateWithValue(chosen, value);
  // A random row wins only if the value reaches its unit at least once. Otherwise the row with the
  // largest x is taken, the earlier one on a tie: for 4000 and units 8000 and 2000, drawing the
  // first gives 0.5, so the second is returned with 2.
  if (chosen.x() >= 1) return chosen;
  std::optional<Row> best;
  for (Row& row : rows) {
    caculateWithValue(row, value);
    if (!best || row.x() > best->x()) best = row;
  }
  return best;
}

// The template's body is in this source file, so other files can link only against the row types
// instantiated here.
template std::optional<KVGoalEncourageStep> pickFrom(std::vector<KVGoalEncourageStep>, uint64_t);
template std::optional<KVGoalEncourageCalory> pickFrom(std::vector<KVGoalEncourageCalory>, uint64_t);

bool isHexColour(const std::string& text) {
  // One leading '#' is optional: "#FFAA00" and "FFAA00" both pass, while "#FFF" fails on its
  // length.
  const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (digits.size() != 6) return false;
  for (char c : digits) {
    // The cast is needed because isxdigit is undefined for negative char values.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// rfind from position 0 can match only at the very start, which makes this a case-sensitive prefix
// test.
bool isWebAddress(const std::string& text) { return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0; }

}  // namespace KVGoalEncourageRule
