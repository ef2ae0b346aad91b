// KVLogger::dump: a readable multi-line text of nested values.
#include "foundation/KVLoggerDump.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "foundation/KVLogger.h"

namespace {

// Containers are expanded down to this level; deeper values show as their
// quoted description so a large graph stays readable.
constexpr int kMaxExpandedLevel = 2;

std::string indent(int level) { return std::string(static_cast<size_t>(level) * 2, ' '); }
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Declared ahead because dumpField and dumpAt reach each other: an object's field may hold another
// node with fields of its own.
std::string dumpAt(const KVDumpNode& node, int level);

// Shared by dictionaries and objects: "{\n", one "name : value" line each, "}".
template <typename Items, typename WriteValue>
std::string dumpBraced(const Items& items, int level, WriteValue writeValue) {
  // The brace carries its own indent, so a nested caller has to break the line first. With no
  // items the result is still two lines, the opening and the closing brace.
  std::string out = indent(level) + "{\n";
  for (size_t k = 0; k < items.size(); ++k) {
    out += indent(level + 1);
    out += writeValue(items[k]);
    if (k + 1 < items.size()) out += ",";
    out += "\n";
  }
  out += indent(level) + "}";
  return out;
}

// Writes the part after "name : ". The type decides which member of the field is read, and level
// is that of the object holding the field, so a nested object is dumped one level deeper.
std::string dumpField(const KVDumpField& f, int level, unsigned bitPosition) {
  using T = KVDumpField::Type;
  switch (f.type) {
    case T::Object:
      // A null object still tells its type and place: class Foo at address 0x10 gives "<Foo
      // 0x10>", in quotes.
      if (!f.object) return quoted(base::stringWithFormat("<%@ 0x%lX>", f.declaredClass, f.address));
      return dumpAt(*f.object, level + 1);
    case T::Bool:
      return f.b ? "true" : "false";
    case T::Char:
      return base::stringWithFormat("%c", static_cast<int>(f.i));
    case T::UChar:
    case T::Short:
    case T::UShort:
    case T::Int:
      return base::stringWithFormat("%d", static_cast<int>(f.i));
    case T::UInt:
      return base::stringWithFormat("%u", static_cast<unsigned>(f.u));
    case T::Long:
      return base::stringWithFormat("%ld", static_cast<long>(f.i));
    case T::ULong:
      return base::stringWithFormat("%lu", static_cast<unsigned long>(f.u));
    case T::LongLong:
      return base::stringWithFormat("%lld", static_cast<long long>(f.i));
    case T::ULongLong:
      return base::stringWithFormat("%llu", static_cast<unsigned long long>(f.u));
    case T::Float:
      return base::stringWithFormat("%f", f.d);
    case T::Double:
      return base::stringWithFormat("%lf", f.d);
    case T::BitField:
      // Shows where the bits lie, not their value: position in the unit, width, then the unit's
      // address. Position 3 and width 5 at 0x10 give "3 5 - <0x10>".
      return base::stringWithFormat("%d %d - <0x%lX>", bitPosition, f.width, f.address);
    case T::Other:
      break;
  }
  return quoted(base::stringWithFormat("%c - <0x%lX>", f.typeCode, f.address));
}

std::string dumpObject(const KVDumpNode& node, int level) {
  // Without fields there is nothing to expand, so the description appears bare, without quotes or
  // braces.
  if (node.fields.empty()) return node.description;
  // A bit field's position is counted from the first bit field of its unit.
  std::vector<unsigned> positions(node.fields.size(), 0);
  // Widths 3, 5 and 2 in one storage unit get the positions 0, 3 and 8; a bit field with another
  // storageOffset starts again at 0.
  bool inUnit = false;
  size_t unitOffset = 0;
  unsigned running = 0;
  for (size_t k = 0; k < node.fields.size(); ++k) {
    const KVDumpField& f = node.fields[k];
    // Other fields keep position 0 and do not end the unit, so bit fields around them with the
    // same storageOffset go on counting.
    if (f.type != KVDumpField::Type::BitField) continue;
    if (!inUnit || f.storageOffset != unitOffset) {
      inUnit = true;
      unitOffset = f.storageOffset;
      running = 0;
    }
    positions[k] = running;
    running += f.width;
  }
  // dumpBraced calls the lambda exactly once per field and in order, which keeps k in step with
  // positions. A second call or another order would pair fields with the wrong positions.
  size_t k = 0;
  std::string out = dumpBraced(node.fields, level, [&](const KVDumpField& f) {
    return quoted(f.name) + " : " + dumpField(f, level, positions[k++]);
  });
  if (out.empty() || out == "{}") return node.description;
  return out;
}

std::string dumpAt(const KVDumpNode& node, int level) {
  using K = KVDumpNode::Kind;
  // Levels 0 and 1 are expanded. The check comes before the kind is looked at, so plain values are
  // quoted here too: in {"a":{"b":5}} the 5 sits at level 2 and is written as "5", while a 5
  // directly in the root stays unquoted.
  if (level >= kMaxExpandedLevel) return quoted(node.describe());
  switch (node.kind) {
    case K::Array: {
      std::string out = indent(level) + "[";
      for (size_t k = 0; k < node.elements.size(); ++k) {
        // Elements share one line, but a dictionary or object among them begins with its own line
        // break.
        if (k > 0) out += ", ";
        out += dumpAt(node.elements[k], level + 1);
      }
      return out + "]";
    }
    case K::Dictionary:
      // A nested dictionary follows "name : " or a bracket, so it moves to a new line where its
      // indent lines up; the root needs no leading break.
      return (level != 0 ? "\n" : "") + dumpBraced(node.entries, level, [&](const auto& entry) {
               return quoted(entry.first) + " : " + dumpAt(entry.second, level + 1);
             });
    case K::String:
    case K::Date:
      return quoted(node.text);
    case K::Number:
      return node.text;
    case K::Null:
      return "null";
    case K::Object:
      return (level != 0 ? "\n" : "") + dumpObject(node, level);
  }
  // Every enumerator returns above, so this is reached only when kind holds a value outside the
  // enum.
  return node.describe();
}

}  // namespace

// Copies the JSON tree recursively into nodes that no longer depend on value. Booleans take the
// last branch with the numbers, so they are shown without quotes.
KVDumpNode KVDumpNode::fromJson(const base::json& value) {
  KVDumpNode n;
  if (value.is_array()) {
    n.kind = Kind::Array;
    for (const auto& e : value) n.elements.push_back(fromJson(e));
  } else if (value.is_object()) {
    n.kind = Kind::Dictionary;
    for (auto it = value.begin(); it != value.end(); ++it) n.entries.emplace_back(it.key(), fromJson(it.value()));
  } else if (value.is_string()) {
    n.kind = Kind::String;
    n.text = value.get<std::string>();
  } else if (value.is_null()) {
    n.kind = Kind::Null;
  } else {
    n.kind = Kind::Number;
    n.text = base::stringWithFormat("%@", value);
  }
  return n;
}

KVDumpNode KVDumpNode::string(std::string text) {
  KVDumpNode n;
  n.kind = Kind::String;
  n.text = std::move(text);
  return n;
}

KVDumpNode KVDumpNode::date(std::string description) {
  KVDumpNode n;
  n.kind = Kind::Date;
  n.text = std::move(description);
  return n;
}

KVDumpNode KVDumpNode::object(std::string description, std::vector<KVDumpField> fields) {
  KVDumpNode n;
  n.kind = Kind::Object;
  n.description = std::move(description);
  n.fields = std::move(fields);
  return n;
}

std::string KVDumpNode::describe() const {
  // Containers read as compact JSON, as "%@" writes JSON values everywhere.
  auto inner = [](const KVDumpNode& n) {
    // Inside a container, text needs JSON quotes and escapes, while describe on a lone string
    // returns it bare. The replace handler substitutes U+FFFD for invalid UTF-8, where the default
    // handler would throw in the middle of a log call.
    return n.kind == Kind::String || n.kind == Kind::Date || n.kind == Kind::Object
               ? base::json(n.describe()).dump(-1, ' ', false, base::json::error_handler_t::replace)
               : n.describe();
  };
  switch (kind) {
    case Kind::Array: {
      std::string out = "[";
      for (size_t k = 0; k < elements.size(); ++k) out += (k > 0 ? "," : "") + inner(elements[k]);
      return out + "]";
    }
    case Kind::Dictionary: {
      std::string out = "{";
      for (size_t k = 0; k < entries.size(); ++k) {
        // The key is wrapped in a String node to get the same escaping as the values: a with 1 and
        // b with the text x give {"a":1,"b":"x"}.
        out += (k > 0 ? "," : "") + inner(string(entries[k].first)) + ":" + inner(entries[k].second);
      }
      return out + "}";
    }
    case Kind::String:
    case Kind::Date:
    case Kind::Number:
      return text;
    case Kind::Null:
      return "null";
    case Kind::Object:
      return description;
  }
  return text;
}

std::string KVLogger::dump(const KVDumpNode& object) {
  std::string out = dumpAt(object, 0);
  if (out.empty() || out == "{}") return object.describe();
  return out;
}

std::string KVLogger::dump(const base::json& object) { return dump(KVDumpNode::fromJson(object)); }
