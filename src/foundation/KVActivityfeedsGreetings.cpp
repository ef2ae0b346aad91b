/*
 * Picks the home timeline greeting whose time span contains the current second, from rows kept in
 * the model store. OnlineGreetings lets SQL discard rows that have not started, then applies the
 * strict check of isValidAt to each remaining row in row id order and stops at the first match.
 * Times stay as text in the row and are parsed at each check, so a malformed time disables its row
 * without making the whole query fail.
 */
#include "foundation/KVActivityfeedsGreetings.h"

#include <charconv>
#include <cmath>

#include "foundation/KVLogger.h"
#include "foundation/ModelColumns.h"
#include "platform/Clock.h"

// Built on the first call and never freed, so the returned reference stays usable even while the
// process exits.
const std::vector<foundation::ModelColumn>& KVActivityfeedsGreetings::columns() {
  static const auto* c = new std::vector<foundation::ModelColumn>{
      foundation::column("title", &KVActivityfeedsGreetings::title_),
      foundation::column("starttime", &KVActivityfeedsGreetings::starttime_),
      foundation::column("endtime", &KVActivityfeedsGreetings::endtime_),
  };
  return *c;
}

base::Result<KVActivityfeedsGreetings> KVActivityfeedsGreetings::initWithDictionary(const base::json& dictionary) {
  KVActivityfeedsGreetings row;
  if (base::Status mapped = row.mergeFromDictionary(dictionary); !mapped.ok()) return mapped.error();
  return row;
}

base::Result<std::vector<KVActivityfeedsGreetings>> KVActivityfeedsGreetings::searchAll() {
  return foundation::ModelStore<KVActivityfeedsGreetings>::searchWithWhere();
}

std::optional<std::string> KVActivityfeedsGreetings::OnlineGreetings() {
  // Rounding down to a whole second fits the strict comparisons: a start of 1000 is not yet passed
  // at 1000.5 and first applies at 1001.
  const auto now = static_cast<int64_t>(std::floor(platform::Clock::current().now().timeIntervalSince1970()));
  // The start is compared as a number, bound as 64 bits; the text is checked
  // strictly below, since SQLite reads "12abc" as 12.
  auto rows = foundation::ModelStore<KVActivityfeedsGreetings>::searchWithWhere(
      {"CAST(starttime AS INTEGER) < ?", {now}}, {{"rowid"}});
  if (!rows.ok()) {
    KVERR("greetings not read: " + rows.error().message);
    return std::nullopt;
  }
  for (const KVActivityfeedsGreetings& row : rows.value()) {
    // A matching row without a title ends the search with "", which callers can tell from nothing,
    // the answer when no row applies.
    if (row.isValidAt(now)) return row.title_.value_or("");
  }
  return std::nullopt;
}

std::optional<int64_t> KVActivityfeedsGreetings::secondsFromText(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  int64_t value = 0;
  // from_chars takes no leading space or plus sign and reports overflow as an error. For "12abc"
  // it stops at "a", so end differs from last and the text is refused.
  auto [end, error] = std::from_chars(first, last, value);
  if (first == last || error != std::errc() || end != last) return std::nullopt;
  return value;
}

// A missing or unparsable time makes the row invalid. With start "900" and end "1000", 901 to 999
// are valid, while 900 and 1000 are not.
bool KVActivityfeedsGreetings::isValidAt(int64_t now) const {
  std::optional<int64_t> start = starttime_ ? secondsFromText(*starttime_) : std::nullopt;
  std::optional<int64_t> end = endtime_ ? secondsFromText(*endtime_) : std::nullopt;
  return start && end && *start < now && now < *end;
}
