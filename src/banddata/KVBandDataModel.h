#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "banddata/KVBandData.h"
#include "banddata/KVBandSummary.h"
#include "base/Date.h"
#include "base/Result.h"

// One calendar day of band data: a row of table "BandData" (primary key
// "date", "yyyy-MM-dd") in the signed-in user's "data.s3db". The object
// columns hold each object's local JSON form, "" when the object is missing.
// Rows are plain values; each caller works on its own copies.
//
// Marks: `state` 0 new, 1 to be uploaded, 2 in step with the cloud;
// `qqHealthState` 1 to be sent, 2 sent; `hkUnsynced` while stages may still
// have to go to the health store.
class KVBandDataModel {
 public:
  static constexpr const char* kTableName = "BandData";
  static constexpr int64_t kSourceCloud = 0;
  static constexpr int64_t kSourceBand = 6;
  static constexpr int64_t kSourcePhone = 7;
  static constexpr const char* kErrorDomain = "banddata.day";

  KVBandDataModel() = default;
  explicit KVBandDataModel(base::Date day);

  // Queries: fresh row objects, or the database's error.
  static base::Result<std::optional<KVBandDataModel>> modelOfDate(base::Date date);
  // Monday to Sunday of the date's week, by date, at most 7.
  static base::Result<std::vector<KVBandDataModel>> modelsOfWeek(base::Date date);
  // The "yyyy-MM-dd" of every stored day from `first` to `last`, ascending;
  // reads the dates alone.
  static base::Result<std::vector<std::string>> storedDaysFromTo(base::Date first, base::Date last);
  static base::Result<std::vector<KVBandDataModel>> srvUnsynchronizedModels();
  static base::Result<std::vector<KVBandDataModel>> qqHealthUnsynchronizedModels();
  static base::Result<std::vector<KVBandDataModel>> hkUnsynchronizedModels();

  // Rows a caller holds exactly as they are stored, by "yyyy-MM-dd".
  using HeldRows = std::map<std::string, const KVBandDataModel*>;
  // The same three queries, answering a copy of the held row for a day the
  // caller holds instead of reading and decoding the stored one.
  static base::Result<std::vector<KVBandDataModel>> srvUnsynchronizedModels(const HeldRows& held);
  static base::Result<std::vector<KVBandDataModel>> qqHealthUnsynchronizedModels(const HeldRows& held);
  // The stored rows hkUnsynchronizedModels() answers, less the days in
  // `newer`: a caller about to save newer copies of those days reads only
  // the others.
  static base::Result<std::vector<KVBandDataModel>> hkUnsynchronizedModelsBesides(const HeldRows& newer);
  static base::Result<std::vector<KVBandDataModel>> allModels();

  // Inserts the row, or replaces the row of the same date.
  base::Status save() const;
  // Saves every row in one transaction: all of them or none.
  static base::Status saveModels(std::span<const KVBandDataModel> rows);
  // After an upload: each listed day whose stored row is still the listed
  // one is marked in step with the cloud (state 2, newDataStartIndex moved to
  // newDataEndIndex); a day changed or gone since is left alone. One
  // transaction, so no writer slips in between the check and the mark.
  static base::Status markInStepIfUnchanged(std::span<const KVBandDataModel> listed);

  // Analyses the day with its stored neighbours into summaryOfBand, sets
  // state and qqHealthState to 1 and deviceid to the bound band's. Does not
  // save. A day without minutes, or whose minutes are not exactly 4,320
  // bytes, is refused with an error and the row is left unchanged.
  base::Status process();
  // As process(), taking a neighbour from `held` when it is there (a batch
  // that has just merged those days, saved or not yet) and from the database
  // otherwise.
  base::Status process(const HeldRows& held);

  // "yyyy-MM-dd" of `date`.
  std::string dateText() const;

  // Tests: forgets the database handle.
  static void resetForTesting();

  base::Date date;  // local midnight
  std::optional<KVBandIndices> indicesOfBand;
  std::optional<KVBandData> dataOfBand;
  std::optional<KVBandSummary> summaryOfBand;
  std::optional<KVHeartRateData> dataOfHeartRate;
  std::optional<KVHeartRateSummary> summaryOfHeartRate;
  int64_t source = 0;
  std::string deviceid;
  int64_t newDataStartIndex = 0;
  int64_t newDataEndIndex = 0;
  int64_t state = 0;
  int64_t qqHealthState = 0;
  bool hkUnsynced = false;

  bool operator==(const KVBandDataModel&) const = default;
};
