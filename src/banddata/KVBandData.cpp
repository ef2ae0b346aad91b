/*
 * Holds a day of minute samples or heart-rate bytes in memory and converts it to and from stored
 * JSON text, next to small index and summary records. Both day classes load through readRaw and
 * write through rawJson. A load takes over whatever length was decoded, so a day may not be whole
 * afterwards. Minute edits, merges and single-sample reads therefore pass checkRange before they
 * touch the buffer, while the heart-rate setter tests against the buffer's present size. The index
 * and summary loaders return no status.
 */
#include "banddata/KVBandData.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <nlohmann/json.hpp>

#include "banddata/detail/JsonRead.h"
#include "base/Base64.h"
#include "base/Format.h"
#include "base/JsonParse.h"

namespace {

using base::base64Decode;
using base::base64Encode;
using base::json;

// Codes tell the failures apart: 1 for unreadable text, 2 for too little raw data, 3 for a day
// that is not whole, 4 for a minute or range outside the day, 5 for too few samples.
base::Error minutesError(long code, const std::string& message) {
  return base::Error{KVBandData::kErrorDomain, code, message};
}

// rawJson writes these two pieces and readRaw looks for exactly them. If they stop matching the
// stored text, days are still read, but through the slower parser.
constexpr std::string_view kRawOpen = "{\"raw\":\"";
constexpr std::string_view kRawClose = "\"}";

// The bytes of {"raw": base64}; an error names what is wrong with the text.
base::Result<base::Bytes> readRaw(const std::string& text) {
  // Every day row is read, often many at once: the form written below is
  // decoded without building a JSON value; any other text goes through the
  // parser.
  std::string_view view(text);
  // The length test must come first. The nine characters {"raw":"} pass both the prefix and the
  // suffix test because the two share a quote, and the body length 9 - 8 - 2 would then wrap round
  // to a huge unsigned number.
  if (view.size() >= kRawOpen.size() + kRawClose.size() && view.starts_with(kRawOpen) && view.ends_with(kRawClose)) {
    std::string_view body = view.substr(kRawOpen.size(), view.size() - kRawOpen.size() - kRawClose.size());
    // A quote or backslash in the body means an escape or a further member, as in
    // {"raw":"AA","x":"b"}, which has the same opening and ending. Such text has to go to the
    // parser.
    if (body.find_first_of("\"\\") == std::string_view::npos) {
      std::optional<base::Bytes> bytes = base64Decode(body);
      if (!bytes) return minutesError(1, "minute data \"raw\" is not base64");
      return std::move(*bytes);
    }
  }
  json d = base::parseJson(text);
  if (!d.is_object()) return minutesError(1, "minute data is not a JSON object");
  const std::string* raw = banddata::detail::readText(d, "raw");
  if (raw == nullptr) return minutesError(1, "minute data has no \"raw\" text");
  std::optional<base::Bytes> bytes = base64Decode(*raw);
  if (!bytes) return minutesError(1, "minute data \"raw\" is not base64");
  return std::move(*bytes);
}

// What the JSON writer makes of {"raw": base64} (base64 needs no escapes),
// without building the value.
std::string rawJson(const base::Bytes& raw) {
  std::string text(kRawOpen);
  text += base64Encode(raw);
  text += kRawClose;
  return text;
}

}  // namespace

KVBandData::KVBandData() : raw_(banddata::kDayBytes, 0) {
  // Marks the first byte of each sample, at offsets 0, 3, 6 up to 4317, and leaves the other two
  // at zero. With a zero category the minutes would count as data, and a merge from the band would
  // keep them instead of taking its samples.
  for (size_t i = 0; i < raw_.size(); i += MinuteSample::kBytes) raw_[i] = MinuteSample::kNoDataCategory;
}

base::Result<KVBandData> KVBandData::initWithRawData(const base::Bytes& data) {
  if (data.size() < banddata::kDayBytes) {
    return minutesError(
        2, base::stringWithFormat("a day needs %d bytes, the data holds %d", static_cast<int64_t>(banddata::kDayBytes),
                                  static_cast<int64_t>(data.size())));
  }
  KVBandData day;
  std::copy_n(data.begin(), banddata::kDayBytes, day.raw_.begin());
  return day;
}

base::Result<KVBandData> KVBandData::initWithLocalJson(const std::string& text) {
  // The load works on a local day, so on failure the caller receives only the error and not the
  // emptied object that setLocalJson leaves behind.
  KVBandData day;
  base::Status status = day.setLocalJson(text);
  if (!status.ok()) return status.error();
  return day;
}

base::Status KVBandData::setLocalJson(const std::string& text) {
  base::Result<base::Bytes> raw = readRaw(text);
  if (!raw.ok()) {
    // The old minutes are dropped rather than kept beside a failed load. The day is then no longer
    // whole, and later edits are refused with code 3 until a whole day is loaded.
    raw_.clear();
    return raw.error();
  }
  // The decoded length is not checked here; checkRange does that when minutes are used.
  raw_ = std::move(raw.value());
  return {};
}

std::string KVBandData::localJson() const { return rawJson(raw_); }

// After this passes, callers do pointer arithmetic on raw_ without further tests, so it has to run
// before any access. `available` is the number of bytes the caller brings.
base::Status KVBandData::checkRange(int64_t from, int64_t to, size_t available) const {
  if (!isWholeDay()) {
    return minutesError(
        3, base::stringWithFormat("the day holds %d bytes of minutes, not %d", static_cast<int64_t>(raw_.size()),
                                  static_cast<int64_t>(banddata::kDayBytes)));
  }
  if (from < 0 || to >= banddata::kMinutesPerDay || from > to) {
    return minutesError(4, base::stringWithFormat("minutes %d to %d are not a range of the day", from, to));
  }
  // The range test above makes the count 1 to 1440, so the cast cannot wrap. Minutes 10 to 19 need
  // 30 bytes.
  size_t needed = static_cast<size_t>(to - from + 1) * MinuteSample::kBytes;
  if (available < needed) {
    return minutesError(5, base::stringWithFormat("minutes %d to %d need %d bytes, %d given", from, to,
                                                  static_cast<int64_t>(needed), static_cast<int64_t>(available)));
  }
  return {};
}

base::Status KVBandData::setDataFromTo(std::span<const uint8_t> samples, int64_t from, int64_t to) {
  base::Status ok = checkRange(from, to, samples.size());
  if (!ok.ok()) return ok;
  size_t n = static_cast<size_t>(to - from + 1) * MinuteSample::kBytes;
  std::copy_n(samples.begin(), n, raw_.begin() + from * MinuteSample::kBytes);
  return {};
}

base::Status KVBandData::mergeDataFromToIsFromServer(std::span<const uint8_t> samples, int64_t from, int64_t to,
                                                     bool isFromServer) {
  base::Status ok = checkRange(from, to, samples.size());
  if (!ok.ok()) return ok;
  uint8_t* stored = raw_.data() + from * MinuteSample::kBytes;
  const uint8_t* incoming = samples.data();
  // The preferred copy keeps the minute unless it is empty there: stored
  // minutes with data win over the band's, the cloud's win over stored ones.
  auto takeIncoming = [&](size_t m) {
    // The category byte decides for all three bytes of a minute, so a sample is never mixed from
    // two copies.
    return isFromServer ? !MinuteSample::isEmptyForMerge(incoming[m * MinuteSample::kBytes])
                        : MinuteSample::isEmptyForMerge(stored[m * MinuteSample::kBytes]);
  };
  // Minutes taken come in runs (a new day takes all of them): each run is
  // copied at once.
  const size_t count = static_cast<size_t>(to - from + 1);
  // The inner loops advance m, which is why the header has no step. For four minutes judged no,
  // yes, yes, no, the first pass copies 6 bytes from minute 1; the second finds nothing, ends with
  // first at 4 and copies zero bytes. Each minute is judged before it is overwritten. As memcpy is
  // used, `samples` must not overlap this day's own buffer.
  for (size_t m = 0; m < count;) {
    while (m < count && !takeIncoming(m)) ++m;
    const size_t first = m;
    while (m < count && takeIncoming(m)) ++m;
    std::memcpy(stored + first * MinuteSample::kBytes, incoming + first * MinuteSample::kBytes,
                (m - first) * MinuteSample::kBytes);
  }
  return {};
}

base::Status KVBandData::setDataAtMinute(std::span<const uint8_t> sample, int64_t minute) {
  // A range of one minute: a sample shorter than 3 bytes fails with code 5, and extra bytes are
  // ignored.
  return setDataFromTo(sample, minute, minute);
}

base::json KVBandData::forServer() const {
  return json::array({json{{"start", 0}, {"stop", banddata::kMinutesPerDay - 1}, {"value", base64Encode(raw_)}}});
}

base::Result<MinuteSample> KVBandData::sampleAtMinute(int64_t minute) const {
  // Nothing is brought in, so one sample's size is passed to satisfy the byte test; only the
  // whole-day and range tests can fail.
  base::Status ok = checkRange(minute, minute, MinuteSample::kBytes);
  if (!ok.ok()) return ok.error();
  const uint8_t* s = raw_.data() + minute * MinuteSample::kBytes;
  return MinuteSample{s[0], s[1], s[2]};
}

KVHeartRateData::KVHeartRateData() : raw_(kDayBytes, 0) {}

base::Result<KVHeartRateData> KVHeartRateData::initWithRawData(const base::Bytes& data) {
  if (data.size() < kDayBytes) {
    return minutesError(2, base::stringWithFormat("a day of heart rates needs %d bytes, the data holds %d",
                                                  static_cast<int64_t>(kDayBytes), static_cast<int64_t>(data.size())));
  }
  KVHeartRateData day;
  std::copy_n(data.begin(), kDayBytes, day.raw_.begin());
  return day;
}

base::Result<KVHeartRateData> KVHeartRateData::initWithLocalJson(const std::string& text) {
  KVHeartRateData day;
  base::Status status = day.setLocalJson(text);
  if (!status.ok()) return status.error();
  return day;
}

base::Status KVHeartRateData::setLocalJson(const std::string& text) {
  base::Result<base::Bytes> raw = readRaw(text);
  if (!raw.ok()) {
    raw_.clear();
    return raw.error();
  }
  raw_ = std::move(raw.value());
  return {};
}

std::string KVHeartRateData::localJson() const { return rawJson(raw_); }

base::Status KVHeartRateData::setDataAtMinute(uint8_t value, int64_t minute) {
  // The limit is the buffer's present length, not 1440: a day loaded with 60 bytes accepts minutes
  // 0 to 59, and after a failed load each minute is refused.
  if (minute < 0 || static_cast<size_t>(minute) >= raw_.size()) {
    return minutesError(4, base::stringWithFormat("minute %d lies outside the %d heart-rate bytes", minute,
                                                  static_cast<int64_t>(raw_.size())));
  }
  raw_[static_cast<size_t>(minute)] = value;
  return {};
}

KVBandIndex KVBandIndex::initWithStartEnd(int64_t start, int64_t end) { return KVBandIndex{start, end}; }

KVBandIndex KVBandIndex::initWithDictionary(const base::json& dictionary) {
  return KVBandIndex{banddata::detail::readInt(dictionary, "startIndex"),
                     banddata::detail::readInt(dictionary, "stopIndex")};
}

base::json KVBandIndex::dictionary() const { return json{{"startIndex", start}, {"stopIndex", end}}; }

KVBandIndices KVBandIndices::initWithLocalJson(const std::string& text) {
  KVBandIndices indices;
  indices.setLocalJson(text);
  return indices;
}

void KVBandIndices::setLocalJson(const std::string& text) {
  // Cleared before parsing, so a load replaces the list instead of adding to it, and text that is
  // not an array leaves it empty.
  indices_.clear();
  json list = base::parseJson(text);
  if (!list.is_array()) return;
  for (const json& e : list) {
    // Elements that are not objects are skipped, so they are also missing from the text localJson
    // writes next.
    if (e.is_object()) indices_.push_back(KVBandIndex::initWithDictionary(e));
  }
}

std::string KVBandIndices::localJson() const {
  json list = json::array();
  for (const KVBandIndex& index : indices_) list.push_back(index.dictionary());
  return banddata::detail::serialise(list);
}

KVHeartRateSummary KVHeartRateSummary::initWithLocalJson(const std::string& text) {
  KVHeartRateSummary summary;
  summary.setLocalJson(text);
  return summary;
}

void KVHeartRateSummary::setLocalJson(const std::string& text) {
  json d = banddata::detail::parseObject(text);
  // Both fields are assigned from the parsed object alone, so the defaults or earlier values of
  // this summary do not serve as a fallback.
  version = banddata::detail::readInt(d, "version");
  manualCount = banddata::detail::readInt(d, "manualCount");
}

std::string KVHeartRateSummary::localJson() const {
  return banddata::detail::serialise(json{{"version", version}, {"manualCount", manualCount}});
}
