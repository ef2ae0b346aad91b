#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "banddata/MinuteSample.h"
#include "base/Bytes.h"
#include "base/Json.h"
#include "base/Result.h"

// The minutes of one day: 1,440 samples of 3 bytes from local midnight. The
// local JSON form is {"raw": base64}. A buffer read from a stored or cloud
// form may have any length; such a day is kept as it is, and every operation
// that reads or writes minutes refuses it (an error, nothing changed) unless
// it holds exactly 4,320 bytes, so nothing is read or written past its end.
class KVBandData {
 public:
  static constexpr const char* kErrorDomain = "banddata.minutes";

  // A fresh day: every minute without data (category 126).
  KVBandData();

  // A day from the first 4,320 bytes of `data`; an error when it is shorter.
  static base::Result<KVBandData> initWithRawData(const base::Bytes& data);
  // A text whose "raw" is not base64 (or no JSON object) gives an error and
  // leaves an empty buffer.
  static base::Result<KVBandData> initWithLocalJson(const std::string& text);
  base::Status setLocalJson(const std::string& text);
  std::string localJson() const;

  // Replaces minutes `from` to `to` (inclusive) with the first
  // (to - from + 1) samples of `samples`.
  base::Status setDataFromTo(std::span<const uint8_t> samples, int64_t from, int64_t to);
  // Merges samples for minutes `from` to `to`: the preferred copy (incoming
  // when isFromServer, else the stored one) keeps every minute that holds
  // data; its empty minutes (category 126 or 127) take the other copy's.
  base::Status mergeDataFromToIsFromServer(std::span<const uint8_t> samples, int64_t from, int64_t to,
                                           bool isFromServer);
  // Replaces one minute with the first 3 bytes of `sample`.
  base::Status setDataAtMinute(std::span<const uint8_t> sample, int64_t minute);
  // The whole day in the cloud's section form:
  // [{"start": 0, "stop": 1439, "value": base64 of the 4,320 bytes}].
  base::json forServer() const;

  const base::Bytes& raw() const { return raw_; }
  bool isWholeDay() const { return raw_.size() == banddata::kDayBytes; }
  // The sample of a minute of a whole day; an error otherwise.
  base::Result<MinuteSample> sampleAtMinute(int64_t minute) const;

  bool operator==(const KVBandData&) const = default;

 private:
  base::Status checkRange(int64_t from, int64_t to, size_t available) const;

  base::Bytes raw_;
};

// A day of heart-rate readings, one byte a minute; local form {"raw": base64}.
class KVHeartRateData {
 public:
  static constexpr size_t kDayBytes = 1440;

  // 1,440 zero bytes.
  KVHeartRateData();
  // From the first 1,440 bytes of `data`; an error when it is shorter.
  static base::Result<KVHeartRateData> initWithRawData(const base::Bytes& data);
  static base::Result<KVHeartRateData> initWithLocalJson(const std::string& text);
  base::Status setLocalJson(const std::string& text);
  std::string localJson() const;
  base::Status setDataAtMinute(uint8_t value, int64_t minute);

  const base::Bytes& raw() const { return raw_; }
  bool operator==(const KVHeartRateData&) const = default;

 private:
  base::Bytes raw_;
};

// A pair of minute indices, as {"startIndex", "stopIndex"}.
struct KVBandIndex {
  int64_t start = 0;
  int64_t end = 0;

  static KVBandIndex initWithStartEnd(int64_t start, int64_t end);
  static KVBandIndex initWithDictionary(const base::json& dictionary);
  base::json dictionary() const;
  bool operator==(const KVBandIndex&) const = default;
};

// A list of index pairs; local form: the JSON array of their dictionaries.
class KVBandIndices {
 public:
  static KVBandIndices initWithLocalJson(const std::string& text);
  void setLocalJson(const std::string& text);
  std::string localJson() const;
  void addIndex(const KVBandIndex& index) { indices_.push_back(index); }

  const std::vector<KVBandIndex>& indices() const { return indices_; }
  bool operator==(const KVBandIndices&) const = default;

 private:
  std::vector<KVBandIndex> indices_;
};

// Local form {"version", "manualCount"}.
struct KVHeartRateSummary {
  int64_t version = 1;
  int64_t manualCount = 0;

  static KVHeartRateSummary initWithLocalJson(const std::string& text);
  void setLocalJson(const std::string& text);
  std::string localJson() const;
  bool operator==(const KVHeartRateSummary&) const = default;
};
