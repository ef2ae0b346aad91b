// Feeds arbitrary bytes as what the cloud and the store hand the band data:
// day summaries (cloud and stored forms), the stored minutes, indices and
// heart-rate records, and a day's minute blob merged from the cloud and the band.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "banddata/KVBandData.h"
#include "banddata/KVBandSummary.h"
#include "base/Bytes.h"
#include "support/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  KVBandSummary server = KVBandSummary::initWithServerJson(text);
  (void)KVBandSummary::initWithLocalJson(server.localJson());
  (void)KVBandSummary::initWithLocalJson(text);
  (void)server.serverJsonWithDate(base::Date{1772409600});

  if (base::Result<KVBandData> day = KVBandData::initWithLocalJson(text); day.ok()) {
    (void)day->sampleAtMinute(0);
    (void)day->sampleAtMinute(1439);
  }
  (void)KVBandIndices::initWithLocalJson(text);
  (void)KVHeartRateData::initWithLocalJson(text);
  (void)KVHeartRateSummary::initWithLocalJson(text);

  // A blob as the cloud's detail carries it: a whole day merges, anything else is refused.
  const base::Bytes blob(data, data + size);
  base::Result<KVBandData> whole = KVBandData::initWithRawData(blob);
  check(whole.ok() == (size >= banddata::kDayBytes));
  KVBandData day;
  (void)day.mergeDataFromToIsFromServer(std::span<const uint8_t>(blob), 0, 1439, true);
  if (size >= 3) {
    const int64_t from = data[0] % 1440;
    const int64_t to = from + static_cast<int64_t>((size - 1) / 3) - 1;
    (void)day.mergeDataFromToIsFromServer(std::span<const uint8_t>(blob).subspan(1), from, to, false);
  }
  return 0;
}
