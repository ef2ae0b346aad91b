/*
 * Keeps the body-fat advice rows in a local table and answers the advice lists' queries over it.
 * Start-up hands rowsForCondition to the lists; it takes their condition text apart and passes the
 * two facts in it to rowsOfLanguage, which builds its own SQL. Writes go the other way through
 * rowOf, either appended row by row or as a full replacement.
 */
#include "scalecontrol/KVBodyfatSuggestionTable.h"

#include <regex>

#include "foundation/ModelColumns.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"

namespace {

using Store = foundation::ModelStore<KVBodyfatSuggestionTable>;

// The two conditions the advice lists send, with the language as digits.
const std::regex& listCondition() {
  // Group 1 is the language, capped at 19 digits so that std::stoull cannot throw out of range:
  // 9999999999999999999 is still below 2^64. Group 2 takes part in the match only when the text
  // says "not ".
  static const std::regex kCondition(R"(^languageType = (\d{1,19}) and value (not )?like '%,%'$)");
  return kCondition;
}

}  // namespace

const std::vector<foundation::ModelColumn>& KVBodyfatSuggestionTable::columns() {
  // Built on first use and never freed, so the returned reference stays valid during program exit
  // too.
  static const auto* c = new std::vector<foundation::ModelColumn>{
      foundation::column("metric", &KVBodyfatSuggestionTable::metric_),
      foundation::column("value", &KVBodyfatSuggestionTable::value_),
      foundation::column("suggestionId", &KVBodyfatSuggestionTable::suggestionId_),
      foundation::column("suggestionV", &KVBodyfatSuggestionTable::suggestionV_),
      foundation::column("title", &KVBodyfatSuggestionTable::title_),
      foundation::column("content", &KVBodyfatSuggestionTable::content_),
      foundation::column("languageType", &KVBodyfatSuggestionTable::languageType_),
      foundation::column("selectedIndex", &KVBodyfatSuggestionTable::selectedIndex_),
      foundation::column("isLoad", &KVBodyfatSuggestionTable::isLoad_),
  };
  return *c;
}

void KVBodyfatSuggestionTable::registerAtStartUp() {
  KVDayDetailSuggestPercentDispose::setSuggestionQuery(&KVBodyfatSuggestionTable::rowsForCondition);
}

std::vector<KVBodyfatSuggestion> KVBodyfatSuggestionTable::rowsForCondition(const std::string& where) {
  std::smatch match;
  if (!std::regex_match(where, match, listCondition())) return {};
  // "languageType = 2 and value not like '%,%'" gives language 2 and, because group 2 matched,
  // withComma false.
  uint64_t language = std::stoull(match[1].str());
  return rowsOfLanguage(language, !match[2].matched);
}

std::vector<KVBodyfatSuggestion> KVBodyfatSuggestionTable::rowsOfLanguage(uint64_t languageType, bool withComma) {
  // Only the word "not " varies in the SQL text; the language and the pattern fill the two
  // placeholders in this order.
  foundation::SqlWhere where{std::string("languageType = ? and value ") + (withComma ? "" : "not ") + "like ?",
                             {static_cast<int64_t>(languageType), std::string("%,%")}};
  auto rows = Store::searchWithWhere(where, {{"rowid"}});
  std::vector<KVBodyfatSuggestion> out;
  if (!rows.ok()) return out;
  for (const KVBodyfatSuggestionTable& row : rows.value()) {
    KVBodyfatSuggestion s;
    // A NULL column reads as an empty text, 0 or false.
    s.metric = row.metric_.value_or("");
    s.value = row.value_.value_or("");
    s.suggestionId = row.suggestionId_.value_or("");
    s.suggestionV = row.suggestionV_.value_or("");
    s.title = row.title_.value_or("");
    s.content = row.content_.value_or("");
    s.languageType = row.languageType_.value_or(0);
    s.selectedIndex = row.selectedIndex_.value_or(0);
    s.isLoad = row.isLoad_.value_or(false);
    out.push_back(std::move(s));
  }
  return out;
}

KVBodyfatSuggestionTable KVBodyfatSuggestionTable::rowOf(const KVBodyfatSuggestion& s) {
  KVBodyfatSuggestionTable row;
  row.metric_ = s.metric;
  row.value_ = s.value;
  row.suggestionId_ = s.suggestionId;
  row.suggestionV_ = s.suggestionV;
  row.title_ = s.title;
  row.content_ = s.content;
  row.languageType_ = s.languageType;
  row.selectedIndex_ = s.selectedIndex;
  row.isLoad_ = s.isLoad;
  return row;
}

bool KVBodyfatSuggestionTable::insertRows(const std::vector<KVBodyfatSuggestion>& rows) {
  for (const KVBodyfatSuggestion& s : rows) {
    // This loop opens no transaction of its own: rows saved before a failing one are not taken
    // back here.
    KVBodyfatSuggestionTable row = rowOf(s);
    if (!Store::saveToDB(row).ok()) return false;
  }
  return true;
}

bool KVBodyfatSuggestionTable::replaceRows(const std::vector<KVBodyfatSuggestion>& rows) {
  std::vector<KVBodyfatSuggestionTable> stored;
  stored.reserve(rows.size());
  for (const KVBodyfatSuggestion& s : rows) stored.push_back(rowOf(s));
  return Store::saveAllToDB(stored, true).ok();
}
