/*
 * Holds the value rules, the attribute lists and the entity lookups that the object store rests
 * on. Values are converted to an attribute's kind by coerce and ordered by compareValues, and both
 * lean on the same small number and text conversions. A Values is one list sorted by name, shared
 * between copies and cloned by the first writer, so lookups are binary searches and every
 * insertion has to keep the order. The Model is filled through add, checked by validate, and then
 * answers questions by walking from an entity up its parents.
 */
#include "platform/objectstore/ObjectModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace platform::objectstore {

bool isNone(const Value& value) { return std::holds_alternative<std::monostate>(value); }

// Text counts by its leading number, so "2.5kg" gives 2.5 and "abc" gives 0, as does none.
double numberOf(const Value& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  if (const auto* s = std::get_if<std::string>(&value)) return std::strtod(s->c_str(), nullptr);
  return 0;
}

// Integers and texts are read directly, without a detour through double that would round large
// ones. Doubles near or past the int64 limits are clamped, because casting one out of range is
// undefined; NaN and infinities give 0.
int64_t integerOf(const Value& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return *i;
  if (const auto* s = std::get_if<std::string>(&value)) return std::strtoll(s->c_str(), nullptr, 10);
  double d = numberOf(value);
  if (!std::isfinite(d)) return 0;
  if (d >= 9.2e18) return INT64_MAX;
  if (d <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(d);
}

// Unlike describe(), none becomes an empty text here, not "nil".
std::string textOf(const Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (isNone(value)) return {};
  return describe(value);
}

Value coerce(const Value& value, AttributeKind kind) {
  // An unset value stays unset for every kind, so it never turns into 0 or an empty text.
  if (isNone(value)) return value;
  switch (kind) {
    case AttributeKind::Integer:
      if (std::holds_alternative<double>(value)) {
        double d = std::get<double>(value);
        // A fraction stays a double, as the store's numeric column would keep it.
        if (d != std::trunc(d)) return value;
      }
      // Double 2.0 becomes integer 2, while 2.5 was returned above; the text "2.5" does get here
      // and becomes 2, since parsing stops at the point.
      return integerOf(value);
    case AttributeKind::Double:
      return numberOf(value);
    case AttributeKind::String:
      return textOf(value);
  }
  return value;
}

// A total of three ranks: none first, then numbers, then texts by their bytes. Integer 3 and
// double 3.0 compare equal, so the context's overlay index files them under one key.
int compareValues(const Value& a, const Value& b) {
  bool noneA = isNone(a), noneB = isNone(b);
  if (noneA || noneB) return noneA == noneB ? 0 : (noneA ? -1 : 1);
  bool textA = std::holds_alternative<std::string>(a), textB = std::holds_alternative<std::string>(b);
  if (textA && textB) {
    int c = std::get<std::string>(a).compare(std::get<std::string>(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (textA != textB) return textA ? 1 : -1;  // numbers before texts, as SQLite orders them
  // Two integers are compared as such: beyond 2^53 neighbours such as 9007199254740992 and
  // 9007199254740993 would become the same double.
  if (std::holds_alternative<int64_t>(a) && std::holds_alternative<int64_t>(b)) {
    int64_t x = std::get<int64_t>(a), y = std::get<int64_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  double x = numberOf(a), y = numberOf(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

std::string describe(const Value& value) {
  if (isNone(value)) return "nil";
  if (const auto* i = std::get_if<int64_t>(&value)) return std::to_string(*i);
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  std::ostringstream out;
  // 17 significant digits are enough to read the same double back; 0.1 prints as
  // 0.10000000000000001.
  out.precision(17);
  out << std::get<double>(value);
  return out.str();
}

Model& Model::add(Entity entity) {
  entities_.push_back(std::move(entity));
  // The index keeps the address of the stored entity, so elements of entities_ must stay in place
  // as more are added. A repeated name keeps its first entry here, and validate() reports the
  // repeat.
  byName_.emplace(entities_.back().name, &entities_.back());
  return *this;
}

// Stops at the first problem found. Names are checked in a pass of their own, so the lookups by
// name in the second pass are unambiguous.
base::Status Model::validate() const {
  std::set<std::string> names;
  for (const Entity& e : entities_) {
    if (e.name.empty() || !names.insert(e.name).second) {
      return base::Error{"ObjectModel", 1, "entity name empty or repeated: \"" + e.name + "\""};
    }
  }
  for (const Entity& e : entities_) {
    if (!e.parent.empty()) {
      const Entity* parent = entity(e.parent);
      if (!parent || !parent->abstract) {
        return base::Error{"ObjectModel", 2, "entity " + e.name + ": parent " + e.parent + " unknown or not abstract"};
      }
    }
    std::set<std::string> attributes;
    // Inherited attributes are in this list, so redeclaring one of a parent's is refused as a
    // repeat, and an index may name a parent's attribute.
    for (const Attribute& a : allAttributes(e.name)) {
      if (a.name.empty() || a.name == "Z_PK" || !attributes.insert(a.name).second) {
        return base::Error{"ObjectModel", 3,
                           "entity " + e.name + ": attribute \"" + a.name + "\" repeated or reserved"};
      }
    }
    for (const std::vector<std::string>& index : e.indexes) {
      const bool known = !index.empty() && std::all_of(index.begin(), index.end(), [&](const std::string& name) {
        return attributes.count(name) > 0;
      });
      if (!known) return base::Error{"ObjectModel", 4, "entity " + e.name + ": an index over no or unknown attributes"};
    }
  }
  return {};
}

namespace {

bool byName(const Values::value_type& entry, const std::string& name) { return entry.first < name; }

// Names are few and never dropped; node-based, so the strings stay put.
std::mutex& internMutex() {
  // Never freed, so names can still be interned while static objects are destroyed at exit.
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::unordered_set<std::string>& interned() {  // guarded by internMutex()
  static auto* names = new std::unordered_set<std::string>;
  return *names;
}
// Equal names give the same address. The lock covers only the lookup and insertion; the string
// itself never changes afterwards and can be read without it.
const std::string* intern(const std::string& name) {
  std::lock_guard lock(internMutex());
  return &*interned().insert(name).first;
}

}  // namespace

Values::Values(std::vector<value_type> entries) {
  if (entries.empty()) return;
  auto before = [](const value_type& a, const value_type& b) { return a.first < b.first; };
  // Looks for a neighbour pair not strictly ascending, so a repeated name also leads to the slow
  // path.
  if (std::adjacent_find(entries.begin(), entries.end(), [](const value_type& a, const value_type& b) {
        return !(a.first < b.first);
      }) == entries.end()) {
    // Sorted already, names unique: taken as it is.
    entries_ = std::make_shared<std::vector<value_type>>(std::move(entries));
    return;
  }
  // The sort must be stable for the last of equal names to stay last: b=1, a=2, b=3 sorts to a=2,
  // b=1, b=3 and ends as a=2, b=3.
  std::stable_sort(entries.begin(), entries.end(), before);
  // Of a repeated name the last entry counts.
  std::vector<value_type> unique;
  unique.reserve(entries.size());
  for (value_type& entry : entries) {
    if (!unique.empty() && unique.back().first == entry.first) {
      unique.back().second = std::move(entry.second);
    } else {
      unique.push_back(std::move(entry));
    }
  }
  entries_ = std::make_shared<std::vector<value_type>>(std::move(unique));
}

EntityName::EntityName() {
  static const std::string* none = intern("");
  name_ = none;
}

EntityName::EntityName(const std::string& name) : name_(intern(name)) {}

const std::vector<Values::value_type>& Values::entries() const {
  static const std::vector<value_type> kNone;
  return entries_ ? *entries_ : kNone;
}

// Every write goes through here: a list shared with another Values is cloned first, so the other
// side keeps its entries.
std::vector<Values::value_type>& Values::own() {
  if (!entries_) {
    entries_ = std::make_shared<std::vector<value_type>>();
  } else if (entries_.use_count() > 1) {
    entries_ = std::make_shared<std::vector<value_type>>(*entries_);
  }
  return *entries_;
}

// Detaches a shared list even when the name is missing, since the iterator allows writing; look up
// through a const Values to avoid that copy.
Values::iterator Values::find(const std::string& name) {
  std::vector<value_type>& list = own();
  auto it = std::lower_bound(list.begin(), list.end(), name, byName);
  return it != list.end() && it->first == name ? it : list.end();
}

Values::const_iterator Values::find(const std::string& name) const {
  const std::vector<value_type>& list = entries();
  auto it = std::lower_bound(list.begin(), list.end(), name, byName);
  return it != list.end() && it->first == name ? it : list.end();
}

const Value& Values::at(const std::string& name) const {
  auto it = find(name);
  if (it == end()) throw std::out_of_range("no value for \"" + name + "\"");
  return it->second;
}

// A missing name is inserted as none at its sorted place. The reference holds only until the next
// insertion, which may move the entries.
Value& Values::operator[](const std::string& name) {
  std::vector<value_type>& list = own();
  auto it = std::lower_bound(list.begin(), list.end(), name, byName);
  if (it == list.end() || it->first != name) it = list.insert(it, value_type{name, Value{}});
  return it->second;
}

const Entity* Model::entity(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

std::vector<Attribute> Model::allAttributes(const std::string& name) const {
  std::vector<const Entity*> chain;
  // A chain without repeats has at most entities_.size() members, so the bound ends the walk even
  // if parents form a loop.
  for (const Entity* e = entity(name); e && chain.size() <= entities_.size(); e = entity(e->parent)) {
    chain.push_back(e);
  }
  std::vector<Attribute> out;
  // Outermost parent first, so inherited attributes precede the entity's own.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    out.insert(out.end(), (*it)->attributes.begin(), (*it)->attributes.end());
  }
  return out;
}

const Attribute* Model::attribute(const std::string& entityName, const std::string& attributeName) const {
  const Entity* e = entity(entityName);
  return e ? attribute(*e, attributeName) : nullptr;
}

// Searches the nearest entity first, then its parents. The pointer refers into the model and lives
// no longer than it.
const Attribute* Model::attribute(const Entity& start, const std::string& attributeName) const {
  const Entity* e = &start;
  for (size_t depth = 0; e && depth <= entities_.size(); ++depth) {
    for (const Attribute& a : e->attributes) {
      if (a.name == attributeName) return &a;
    }
    e = e->parent.empty() ? nullptr : entity(e->parent);
  }
  return nullptr;
}

// Includes the named entity itself when it is concrete, in the order entities were added; an
// unknown name gives an empty list.
std::vector<std::string> Model::concreteEntities(const std::string& name) const {
  std::vector<std::string> out;
  const Entity* root = entity(name);
  if (!root) return out;
  for (const Entity& e : entities_) {
    if (e.abstract) continue;
    // Walk up from e to see whether it descends from the root.
    const Entity* up = &e;
    for (size_t depth = 0; up && depth <= entities_.size(); ++depth) {
      if (up->name == name) {
        out.push_back(e.name);
        break;
      }
      up = entity(up->parent);
    }
  }
  return out;
}

std::vector<std::string> Model::concreteEntities() const {
  std::vector<std::string> out;
  for (const Entity& e : entities_) {
    if (!e.abstract) out.push_back(e.name);
  }
  return out;
}

}  // namespace platform::objectstore
