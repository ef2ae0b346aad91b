#include "platform/objectstore/ObjectModel.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace platform::objectstore {

bool isNone(const Value& value) {
  return std::holds_alternative<std::monostate>(value);
}

double numberOf(const Value& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  if (const auto* s = std::get_if<std::string>(&value)) return std::strtod(s->c_str(), nullptr);
  return 0;
}

int64_t integerOf(const Value& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return *i;
  if (const auto* s = std::get_if<std::string>(&value)) return std::strtoll(s->c_str(), nullptr, 10);
  double d = numberOf(value);
  if (!std::isfinite(d)) return 0;
  if (d >= 9.2e18) return INT64_MAX;
  if (d <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(d);
}

std::string textOf(const Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (isNone(value)) return {};
  return describe(value);
}

Value coerce(const Value& value, AttributeKind kind) {
  if (isNone(value)) return value;
  switch (kind) {
    case AttributeKind::Integer:
      if (std::holds_alternative<double>(value)) {
        double d = std::get<double>(value);
        // A fraction stays a double, as the store's numeric column would keep it.
        if (d != std::trunc(d)) return value;
      }
      return integerOf(value);
    case AttributeKind::Double:
      return numberOf(value);
    case AttributeKind::String:
      return textOf(value);
  }
  return value;
}

int compareValues(const Value& a, const Value& b) {
  bool noneA = isNone(a), noneB = isNone(b);
  if (noneA || noneB) return noneA == noneB ? 0 : (noneA ? -1 : 1);
  bool textA = std::holds_alternative<std::string>(a), textB = std::holds_alternative<std::string>(b);
  if (textA && textB) {
    int c = std::get<std::string>(a).compare(std::get<std::string>(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (textA != textB) return textA ? 1 : -1;  // numbers before texts, as SQLite orders them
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
  out.precision(17);
  out << std::get<double>(value);
  return out.str();
}

Model& Model::add(Entity entity) {
  entities_.push_back(std::move(entity));
  return *this;
}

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
    for (const Attribute& a : allAttributes(e.name)) {
      if (a.name.empty() || a.name == "Z_PK" || !attributes.insert(a.name).second) {
        return base::Error{"ObjectModel", 3, "entity " + e.name + ": attribute \"" + a.name + "\" repeated or reserved"};
      }
    }
  }
  return {};
}

const Entity* Model::entity(const std::string& name) const {
  for (const Entity& e : entities_) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

std::vector<Attribute> Model::allAttributes(const std::string& name) const {
  std::vector<const Entity*> chain;
  for (const Entity* e = entity(name); e && chain.size() <= entities_.size(); e = entity(e->parent)) {
    chain.push_back(e);
  }
  std::vector<Attribute> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    out.insert(out.end(), (*it)->attributes.begin(), (*it)->attributes.end());
  }
  return out;
}

const Attribute* Model::attribute(const std::string& entityName, const std::string& attributeName) const {
  std::string current = entityName;
  for (size_t depth = 0; depth <= entities_.size(); ++depth) {
    const Entity* e = entity(current);
    if (!e) return nullptr;
    for (const Attribute& a : e->attributes) {
      if (a.name == attributeName) return &a;
    }
    current = e->parent;
  }
  return nullptr;
}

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
