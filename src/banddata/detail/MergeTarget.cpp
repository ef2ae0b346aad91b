#include "banddata/detail/MergeTarget.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "banddata/KVBandDataModel.h"
#include "base/Base64.h"
#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "foundation/KVProductCommon.h"
#include "platform/Files.h"

namespace banddata::detail {

namespace {

// Writes the row's minutes as they are stored to "BandData-<day>.corrupt-<n>"
// in the user's folder (the first free n, as damaged files are moved aside);
// answers that path.
base::Result<std::string> keepAside(const KVBandDataModel& row) {
  const std::string base = KVProductCommon::userHomePathWithFileName("BandData-" + row.dateText());
  std::string path;
  std::error_code ignored;
  for (int n = 1; path.empty() || std::filesystem::exists(path, ignored); ++n) {
    path = base + ".corrupt-" + std::to_string(n);
  }
  const base::json kept = {{"date", row.dateText()}, {"raw", base::base64Encode(row.dataOfBand->raw())}};
  base::Status written = platform::Files::writeFileAtomically(path, kept.dump(), 0600);
  if (!written.ok()) return written.error();
  return path;
}

}  // namespace

KVBandData& minutesToMergeInto(KVBandDataModel& row) {
  if (!row.dataOfBand) {
    row.dataOfBand = KVBandData();
  } else if (!row.dataOfBand->isWholeDay()) {
    // Failure policy: the stored minutes go to a file first. When even that
    // fails they go whole into the error line, so the fresh day loses nothing.
    base::Result<std::string> aside = keepAside(row);
    KVERR(base::stringWithFormat(
        "stored minutes of %@ unreadable (%d bytes, a day holds %d); kept in %@; replaced "
        "by an empty day",
        row.dateText(), static_cast<int64_t>(row.dataOfBand->raw().size()), static_cast<int64_t>(kDayBytes),
        aside.ok() ? aside.value()
                   : "this line (" + aside.error().toString() + "): " + base::base64Encode(row.dataOfBand->raw())));
    row.dataOfBand = KVBandData();
  }
  return *row.dataOfBand;
}

}  // namespace banddata::detail
