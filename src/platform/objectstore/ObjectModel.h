#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Result.h"

// The object store's values and model: entities with typed attributes, an
// abstract parent whose attributes its children inherit, and a version that
// the store file records so an older file can be migrated.
namespace platform::objectstore {

// An attribute value: none (unset), a whole number, a double or a text.
// Booleans are whole numbers 0 and 1.
using Value = std::variant<std::monostate, int64_t, double, std::string>;

enum class AttributeKind { Integer, Double, String };

struct Attribute {
  std::string name;
  AttributeKind kind = AttributeKind::Integer;
  bool indexed = false;  // the store keeps an index on it (fetch keys)
};

struct Entity {
  std::string name;
  std::string parent;  // "" for none
  bool abstract = false;
  std::vector<Attribute> attributes;  // its own, not the parent's
};

bool isNone(const Value& value);
// Numbers as double (texts parsed, none 0), for comparisons and readers.
double numberOf(const Value& value);
int64_t integerOf(const Value& value);
std::string textOf(const Value& value);
// The value converted to the attribute's kind (a text "12" to 12 for a whole
// number); none stays none.
Value coerce(const Value& value, AttributeKind kind);
// -1, 0 or 1; none sorts first; numbers numerically, texts byte-wise.
int compareValues(const Value& a, const Value& b);
std::string describe(const Value& value);

// A set of entities. Check with validate() after building: names unique,
// parents known and abstract, attribute names unique along the chain.
class Model {
 public:
  Model(std::string name, int version) : name_(std::move(name)), version_(version) {}

  Model& add(Entity entity);
  base::Status validate() const;

  const std::string& name() const { return name_; }
  int version() const { return version_; }
  const Entity* entity(const std::string& name) const;
  // The entity's attributes, the parent chain's first.
  std::vector<Attribute> allAttributes(const std::string& entity) const;
  const Attribute* attribute(const std::string& entity, const std::string& attribute) const;
  // The entity itself (when not abstract) and every concrete descendant.
  std::vector<std::string> concreteEntities(const std::string& entity) const;
  std::vector<std::string> concreteEntities() const;

 private:
  std::string name_;
  int version_;
  std::vector<Entity> entities_;
};

// One object's values by attribute name.
using Values = std::map<std::string, Value>;

// An object's identity in one store: its entity and a number unique in the
// store across entities.
struct ObjectID {
  std::string entity;
  int64_t key = 0;
  bool operator==(const ObjectID&) const = default;
  bool operator<(const ObjectID& other) const { return key < other.key; }
};

}  // namespace platform::objectstore
