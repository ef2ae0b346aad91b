// Feeds arbitrary bytes to the home timeline's stored texts: up to three lines, a
// greeting's start and end seconds and a goal row's date. Checks that a time reads only as
// a number that writes back to itself, that a greeting never applies outside the open
// span of its two times, and that the goal row's date column takes a text exactly when it
// reads as a date (or is empty) and writes back a text that reads as the same minute.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "activity/KVReachGoalRows.h"
#include "base/Calendar.h"
#include "foundation/KVActivityfeedsGreetings.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

std::vector<std::string> lines(const uint8_t* data, size_t size) {
  std::vector<std::string> out(1);
  for (size_t k = 0; k < size && out.size() <= 3; ++k) {
    if (data[k] == '\n') {
      out.emplace_back();
    } else {
      out.back().push_back(static_cast<char>(data[k]));
    }
  }
  out.resize(3);
  return out;
}

void checkTime(const std::string& text) {
  std::optional<int64_t> seconds = KVActivityfeedsGreetings::secondsFromText(text);
  if (!seconds) return;
  check(KVActivityfeedsGreetings::secondsFromText(std::to_string(*seconds)) == seconds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool zoned = base::Calendar::setDefaultTimeZone("Asia/Shanghai");
  check(zoned);
  const std::vector<std::string> parts = lines(data, size);
  checkTime(parts[0]);
  checkTime(parts[1]);

  auto greeting = KVActivityfeedsGreetings::initWithDictionary({{"starttime", parts[0]}, {"endtime", parts[1]}});
  check(greeting.ok());
  std::optional<int64_t> start = KVActivityfeedsGreetings::secondsFromText(parts[0]);
  std::optional<int64_t> end = KVActivityfeedsGreetings::secondsFromText(parts[1]);
  for (int64_t now : {INT64_MIN, int64_t{-1}, int64_t{0}, int64_t{1772409600}, INT64_MAX, start.value_or(0),
                      end.value_or(0), start.value_or(0) + (start && *start < INT64_MAX ? 1 : 0)}) {
    const bool valid = greeting.value().isValidAt(now);
    check(!valid || (start && end && *start < now && now < *end));
  }

  KVStepReachGoal row;
  const foundation::ModelColumn& dateColumn = KVStepReachGoal::columns().front();
  const bool taken = dateColumn.set(row, base::json(parts[2]));
  std::optional<base::Date> read = KVReachGoalRow::dateFromText(parts[2]);
  check(taken == (read.has_value() || parts[2].empty()));
  check(row.date().has_value() == read.has_value());
  if (read) {
    const std::string written = dateColumn.get(row).get<std::string>();
    check(written.size() == 16);
    std::optional<base::Date> again = KVReachGoalRow::dateFromText(written);
    check(again.has_value());
    check(KVReachGoalRow::dateText(*again) == written);
  } else {
    check(dateColumn.get(row) == base::json(""));
  }
  return 0;
}
