#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Date.h"
#include "base/Json.h"
#include "base/Result.h"

class BandRawData;

// One upload section: a run of minutes of one day exactly as the band sent
// them, a row of table "SectionalData" (no primary key: every save inserts)
// in the signed-in user's "data.s3db". date, peripheralId and data are kept
// as texts ("yyyy-MM-dd", the id, base64), "" for a missing value.
class KVSectionalData {
 public:
  static constexpr const char* kTableName = "SectionalData";
  static constexpr int64_t kPeripheralTypeBand = 0;
  static constexpr int64_t kPeripheralSourceBand = 6;

  // Inserts a new row.
  base::Status save() const;
  // The upload form {"start", "stop", "value" (base64), "source",
  // "deviceid" (absent for no id or the empty id)}.
  base::json uploadDictionary() const;

  std::optional<base::Date> date;  // local midnight
  int64_t peripheralType = 0;
  int64_t peripheralSource = 0;
  std::optional<std::string> peripheralId;
  std::optional<base::Bytes> data;
  int64_t startTime = 0;
  int64_t endTime = 0;
  bool uploaded = false;
  bool fused = false;

  bool operator==(const KVSectionalData&) const = default;
};

// The upload sections of band synchronisations. Runs on the caller's thread.
class KVSectionalDataHandler {
 public:
  // Cuts every block at local midnights into sections of the bound band and
  // saves them all in one transaction: all are stored or, on a failure,
  // none (the error goes back so the blocks can be kept for a retry). A
  // block without minutes gives none; a header that names no moment fails
  // the whole batch.
  [[nodiscard]] static base::Status generateSectionalDataWithBandRawDataArray(const std::vector<BandRawData>& blocks);
  // The upload forms of the day's sections not yet uploaded, in the order
  // they were saved.
  static base::Result<base::json> sectionalDatasUploadedForServerWithDate(const std::string& day);
  // What the upload form of a section needs, with its row, so that exactly
  // what went out can be marked after the cloud accepted it. `value` is the
  // stored base64 text as it is when it is what the encoder writes, else the
  // encoding of the bytes it decodes to ("" for none, or for a text that is
  // no base64, which is logged): the form's "value" either way.
  struct PendingSection {
    int64_t row = 0;
    int64_t startTime = 0;
    int64_t endTime = 0;
    int64_t peripheralSource = 0;
    std::string peripheralId;  // "" for none
    std::string value;
  };
  // For each of `days` ("yyyy-MM-dd"), in their order, the day's sections
  // not yet uploaded in the order they were saved; read in one go.
  static base::Result<std::vector<std::vector<PendingSection>>> pendingSectionsForServerWithDates(
      const std::vector<std::string>& days);
  // Marks the given section rows uploaded; other rows stay as they are.
  [[nodiscard]] static base::Status updateUploadedOfSectionalDataRows(const std::vector<int64_t>& rows);
  // Marks every section of the day that is not yet uploaded as uploaded.
  [[nodiscard]] static base::Status updateUploadedOfSectionalDatas(base::Date day);
  [[nodiscard]] static base::Status deleteUploadedAndFusedData();

  // Every section, in the order saved.
  static base::Result<std::vector<KVSectionalData>> allSections();
  // Tests: forgets the database handle.
  static void resetForTesting();
};
