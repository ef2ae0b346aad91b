#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "platform/objectstore/ObjectModel.h"

namespace platform::objectstore {

// A small predicate language over one entity's attributes:
//   comparison := attribute op placeholder      op: == = != < <= > >=
//   term       := comparison | "(" expression ")"
//   expression := term {("AND" | "&&" | "OR" | "||") term}   (AND binds tighter)
// Placeholders (%@ %d %i %ld %lld %u %lu %llu %f) take the given values in
// order; a value never becomes part of the text: the store binds it, and the
// in-memory test compares it. Each value is converted to its attribute's kind.
// Comparing with none: "==" holds only for an unset attribute, "!=" only for
// a set one, the orderings never.
class Predicate {
 public:
  // Checks the format against the entity of `model`: attribute names known,
  // as many values as placeholders.
  static base::Result<Predicate> make(const Model& model, const std::string& entity, const std::string& format,
                                      std::vector<Value> arguments);

  bool evaluate(const Values& values) const;
  // The comparisons "attribute == value" (value set) that every match must
  // hold: those joined to the whole by AND alone.
  std::vector<std::pair<std::string, Value>> requiredEqualities() const;
  // The SQL condition (columns quoted, "?" per value) and its values in order.
  void appendSql(std::string& clause, std::vector<Value>& bound) const;
  const std::string& format() const { return format_; }

  struct Node;

 private:
  Predicate(std::string format, std::shared_ptr<const Node> root)
      : format_(std::move(format)), root_(std::move(root)) {}
  std::string format_;
  std::shared_ptr<const Node> root_;
};

}  // namespace platform::objectstore
