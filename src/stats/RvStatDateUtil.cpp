#include "stats/RvStatDateUtil.h"

#include <cmath>
#include <memory>
#include <mutex>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {

// One formatter for the process, made on first use and never released (it
// may be used until exit); the lock keeps its calendar to one caller.
struct SharedFormatter {
  std::mutex mutex;  // guards formatter
  std::unique_ptr<icu::SimpleDateFormat> formatter;
};

SharedFormatter& shared() {
  static auto* made = [] {
    auto* s = new SharedFormatter;
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8("yyyy'-'MM'-'dd'T'HH':'mm':'ss'Z'"), icu::Locale("zh_Hans"), status);
    if (U_SUCCESS(status)) {
      formatter->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
      s->formatter = std::move(formatter);
    }
    return s;
  }();
  return *made;
}

}  // namespace

std::optional<std::string> RvStatDateUtil::stringFromDate(base::Date date) {
  if (!std::isfinite(date.secondsSince1970)) return std::nullopt;
  SharedFormatter& s = shared();
  std::lock_guard lock(s.mutex);
  if (!s.formatter) return std::nullopt;
  icu::UnicodeString text;
  s.formatter->format(date.secondsSince1970 * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<std::string> RvStatDateUtil::stringFromTTL(double secondsSince1970) {
  return stringFromDate(base::Date{secondsSince1970});
}
