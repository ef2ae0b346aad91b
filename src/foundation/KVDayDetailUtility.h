#pragma once

#include <optional>
#include <string>

#include "base/Json.h"

class KVSuggestion;

// Texts of the day-detail advice as they are kept in the day rows. Under any
// interface language but simplified Chinese an apostrophe is kept as the
// marker "a-彩蛋-b"; reading turns every marker back into an apostrophe, so a
// stored text reads back as it was picked. Values reach SQL bound, so the
// marker is a storage form only, kept for the rows stored so far.
class KVDayDetailUtility {
 public:
  static constexpr const char* kApostropheMarker = "a-彩蛋-b";

  static std::string transferredMeaningForSql(const std::string& text);
  static std::string transferredMeaningFromSql(const std::string& text);
  // {"title", "content"} of an advice; nothing when either is absent.
  static std::optional<base::json> transforSuggestionToDictionary(const KVSuggestion& suggestion);
};
