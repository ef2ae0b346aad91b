#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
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
  // Indexes over several attributes, in order (the parent's may be named): a
  // fetch that reads no others walks such an index and never the rows.
  std::vector<std::vector<std::string>> indexes = {};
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
  // The name index points into this model's own entities.
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  Model& add(Entity entity);
  base::Status validate() const;

  const std::string& name() const { return name_; }
  int version() const { return version_; }
  const Entity* entity(const std::string& name) const;
  // The entity's attributes, the parent chain's first.
  std::vector<Attribute> allAttributes(const std::string& entity) const;
  const Attribute* attribute(const std::string& entity, const std::string& attribute) const;
  // The same from an entity of this model.
  const Attribute* attribute(const Entity& entity, const std::string& attribute) const;
  // The entity itself (when not abstract) and every concrete descendant.
  std::vector<std::string> concreteEntities(const std::string& entity) const;
  std::vector<std::string> concreteEntities() const;

 private:
  std::string name_;
  int version_;
  std::deque<Entity> entities_;                            // a deque: adding one moves none of the others
  std::unordered_map<std::string, const Entity*> byName_;  // the first of a name (validate refuses repeats)
};

// One object's values by attribute name, kept as a short list sorted by
// name and shared between copies until one of them changes: the stores copy
// an object's values at every level a change passes (thousands in a batch),
// and mostly only read them. The part of a map's interface the object store
// uses; the non-const accessors make the list this copy's own first. Like a
// map, one Values object is not for concurrent use; copies are independent.
class Values {
 public:
  using value_type = std::pair<std::string, Value>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  Values() = default;
  // From a list of entries (sorted here; of a repeated name the last counts).
  explicit Values(std::vector<value_type> entries);
  Values(std::initializer_list<value_type> entries) : Values(std::vector<value_type>(entries)) {}

  iterator begin() { return own().begin(); }
  iterator end() { return own().end(); }
  const_iterator begin() const { return entries().begin(); }
  const_iterator end() const { return entries().end(); }
  size_t size() const { return entries().size(); }
  bool empty() const { return entries().empty(); }

  iterator find(const std::string& name);
  const_iterator find(const std::string& name) const;
  size_t count(const std::string& name) const { return find(name) == end() ? 0 : 1; }
  // Throws std::out_of_range for a name that is not there.
  const Value& at(const std::string& name) const;
  Value& operator[](const std::string& name);
  bool operator==(const Values& other) const { return entries_ == other.entries_ || entries() == other.entries(); }

 private:
  const std::vector<value_type>& entries() const;
  std::vector<value_type>& own();

  std::shared_ptr<std::vector<value_type>> entries_;  // sorted by name, names unique; null when empty
};

// An entity's name as objects and changes carry it: kept once per process,
// so copying one (with every object and every change of it) copies a pointer.
class EntityName {
 public:
  EntityName();
  explicit EntityName(const std::string& name);
  const std::string& str() const { return *name_; }
  operator const std::string&() const { return *name_; }
  bool operator==(const EntityName& other) const { return name_ == other.name_; }

 private:
  const std::string* name_;
};

// An object's identity in one store: its entity and a number unique in the
// store across entities.
struct ObjectID {
  EntityName entity;
  int64_t key = 0;
  ObjectID() = default;
  ObjectID(EntityName entityName, int64_t objectKey) : entity(entityName), key(objectKey) {}
  ObjectID(const std::string& entityName, int64_t objectKey) : entity(entityName), key(objectKey) {}
  bool operator==(const ObjectID&) const = default;
  bool operator<(const ObjectID& other) const { return key < other.key; }
};

}  // namespace platform::objectstore
