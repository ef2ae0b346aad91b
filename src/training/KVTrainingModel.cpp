/*
 * Holds one catalogue training as loose JSON values and converts a raw reply item into what the
 * list shows. A single key table drives reading, writing and bulk filling by key, while a separate
 * list names the fields for the archive. The conversion first copies the item as sent, then
 * overwrites the display fields. It derives them from the untouched item and not from the model,
 * so a field already rewritten cannot feed a later step.
 */
#include "training/KVTrainingModel.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "training/TrainingValues.h"
#include "training/detail/ArchiveFields.h"
#include "training/detail/KeyValueFields.h"

namespace {

// Binds each reply key to its member. The single-key accessors and the bulk fill share this table,
// so a new field needs a row here to be reachable by key, and its own row in kvArchiveVariables to
// be archived.
const training::detail::KeyField<KVTrainingModel> kFields[] = {
    {"id", &KVTrainingModel::id},
    {"name", &KVTrainingModel::name},
    {"listPageIllustrated", &KVTrainingModel::listPageIllustrated},
    {"detailsPageIllustrated", &KVTrainingModel::detailsPageIllustrated},
    {"introduction", &KVTrainingModel::introduction},
    {"consumption", &KVTrainingModel::consumption},
    {"participantNumber", &KVTrainingModel::participantNumber},
    {"difficultyDegree", &KVTrainingModel::difficultyDegree},
    {"instrument", &KVTrainingModel::instrument},
    {"suitableGender", &KVTrainingModel::suitableGender},
    {"coachGender", &KVTrainingModel::coachGender},
    {"location", &KVTrainingModel::location},
    {"function", &KVTrainingModel::function},
    {"time", &KVTrainingModel::time},
    {"content", &KVTrainingModel::content},
    {"status", &KVTrainingModel::status},
    {"updateTime", &KVTrainingModel::updateTime},
};

}  // namespace

base::json* KVTrainingModel::field(const std::string& key) { return training::detail::fieldNamed(*this, kFields, key); }

void KVTrainingModel::setValueForKey(const base::json& value, const std::string& key) {
  if (base::json* target = field(key)) *target = value;
}

base::json KVTrainingModel::valueForKey(const std::string& key) const {
  // field() is non-const because setValueForKey writes through its pointer. The cast only reuses
  // that lookup; the value is copied out and the model stays unchanged.
  const base::json* found = const_cast<KVTrainingModel*>(this)->field(key);
  return found ? *found : base::json();
}

void KVTrainingModel::setValuesForKeysWithDictionary(const base::json& dict) {
  training::detail::setFieldsFromDictionary(*this, kFields, dict);
}

std::vector<KVArchiveVariable> KVTrainingModel::kvArchiveVariables() {
  using training::detail::archived;
  // These underscored names are the archive's keys and are independent of the reply keys in
  // kFields, so renaming one changes the archived form.
  return {archived("_id", id),
          archived("_name", name),
          archived("_listPageIllustrated", listPageIllustrated),
          archived("_detailsPageIllustrated", detailsPageIllustrated),
          archived("_introduction", introduction),
          archived("_consumption", consumption),
          archived("_participantNumber", participantNumber),
          archived("_difficultyDegree", difficultyDegree),
          archived("_instrument", instrument),
          archived("_suitableGender", suitableGender),
          archived("_coachGender", coachGender),
          archived("_location", location),
          archived("_function", function),
          archived("_time", time),
          archived("_content", content),
          archived("_status", status),
          archived("_updateTime", updateTime)};
}

namespace {

// The "name" of a field's JSON text; null when it has none.
base::json nameOf(const base::json& text) {
  std::optional<base::json> parsed = training::parsedTextValue(text);
  // Text that parses to an array or a bare value counts as having no name, as does a "name" that
  // is not a string.
  if (!parsed || !parsed->is_object()) return base::json();
  auto name = parsed->find("name");
  return name != parsed->end() && name->is_string() ? *name : base::json();
}

// Cuts at each comma without trimming and keeps empty parts: "0,1" gives "0" and "1", "1," gives
// "1" and an empty part, and an empty text gives one empty part.
std::vector<std::string> splitCodes(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

}  // namespace

KVTrainingModel KVTrainingModel::catalogueModelWithItem(const base::json& item) {
  KVTrainingModel model;
  model.setValuesForKeysWithDictionary(item);
  // A non-object item is replaced by an empty object, so the lookups below find nothing instead of
  // failing.
  const base::json& source = item.is_object() ? item : base::json::object();
  // The contains check is required: nlohmann's const operator[] must not be used with an absent
  // key.
  auto raw = [&source](const char* key) { return source.contains(key) ? source[key] : base::json(); };

  model.instrument = nameOf(raw("instrument"));
  base::json names = base::json::array();
  if (std::optional<base::json> parts = training::parsedTextValue(raw("location")); parts && parts->is_array()) {
    // Two parts give both names, three give only the first, and none gives an empty list.
    const size_t count = parts->size() == 2 ? 2 : std::min<size_t>(parts->size(), 1);
    for (size_t i = 0; i < count; ++i) {
      const base::json& part = (*parts)[i];
      if (part.is_object() && part.contains("name") && part["name"].is_string()) names.push_back(part["name"]);
    }
  }
  model.location = names;
  model.function = nameOf(raw("function"));
  std::optional<base::json> durations = training::parsedTextValue(raw("time"));
  // The gender here is the item's coach gender, not the user's, so the time shown matches the
  // coach's version.
  std::optional<base::json> duration =
      durations ? training::genderEntry(*durations, training::coachPicksMale(source)) : std::nullopt;
  // Only a real number is accepted; a duration sent as text becomes null.
  model.time = duration && duration->is_number() ? base::json(training::integerValue(*duration)) : base::json();

  base::json suitable = base::json::array();
  // Codes sent as a number or missing skip this block: the list stays empty and the picture stays
  // as sent.
  if (raw("suitableGender").is_string()) {
    const std::vector<std::string> codes = splitCodes(raw("suitableGender").get<std::string>());
    auto has = [&codes](const char* code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    std::optional<base::json> pictures = training::parsedTextValue(raw("listPageIllustrated"));
    auto picture = [&pictures](bool male) {
      std::optional<base::json> entry = pictures ? training::genderEntry(*pictures, male) : std::nullopt;
      return entry && entry->is_string() ? *entry : base::json();
    };
    // Two separate tests, not an either-or: "0,1" adds both texts, and the male picture, set
    // second, is the one that remains. A code whose picture cannot be read sets null over the
    // picture as sent.
    if (has("0")) {
      model.listPageIllustrated = picture(false);
      suitable.push_back("适合女性");
    }
    if (has("1")) {
      model.listPageIllustrated = picture(true);
      suitable.push_back("适合男性");
    }
  }
  model.suitableGender = suitable;
  return model;
}
