#include "foundation/KVDayDetailUtility.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/KVAPPLanguage.h"
#include "foundation/KVSuggestion.h"

namespace {

// The marker is this prefix and "-b". A text's own copy of the prefix is kept as
// the prefix and "蛋", so a text that already holds the marker reads back as it was.
constexpr std::string_view kPrefix = "a-彩蛋";
constexpr std::string_view kApostropheTail = "-b";
constexpr std::string_view kPrefixTail = "蛋";

}  // namespace

std::string KVDayDetailUtility::transferredMeaningForSql(const std::string& text) {
  if (KVAPPLanguage::isSimplifiedChinese()) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\'') {
      out.append(kPrefix).append(kApostropheTail);
      ++i;
    } else if (text.compare(i, kPrefix.size(), kPrefix) == 0) {
      out.append(kPrefix).append(kPrefixTail);
      i += kPrefix.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

std::string KVDayDetailUtility::transferredMeaningFromSql(const std::string& text) {
  if (KVAPPLanguage::isSimplifiedChinese()) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, kPrefix.size(), kPrefix) != 0) {
      out.push_back(text[i++]);
      continue;
    }
    i += kPrefix.size();
    if (text.compare(i, kApostropheTail.size(), kApostropheTail) == 0) {
      out.push_back('\'');
      i += kApostropheTail.size();
    } else {
      out.append(kPrefix);
      if (text.compare(i, kPrefixTail.size(), kPrefixTail) == 0) i += kPrefixTail.size();
    }
  }
  return out;
}

std::optional<base::json> KVDayDetailUtility::transforSuggestionToDictionary(const KVSuggestion& suggestion) {
  if (!suggestion.title() || !suggestion.content()) return std::nullopt;
  return base::json{{"title", *suggestion.title()}, {"content", *suggestion.content()}};
}
