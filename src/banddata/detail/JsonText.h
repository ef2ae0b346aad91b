#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// JSON text of the stored and cloud forms written straight from values,
// without building a JSON tree and printing it: byte for byte the compact
// text nlohmann::json (keys in map order) prints for the same members.
namespace banddata::detail {

// An object's members, written out in the library's key order (plain byte
// order) whatever order they were added in. Keys are the forms' own ASCII
// names, which need no escaping.
class ObjectText {
 public:
  ObjectText& addInt(std::string_view key, int64_t value);
  ObjectText& addBool(std::string_view key, bool value);
  // As the library prints a real: shortest digits that read back, "null"
  // when not finite.
  ObjectText& addReal(std::string_view key, double value);
  // `json` is already JSON text (an object or an array written here).
  ObjectText& addJson(std::string_view key, std::string_view json);
  std::string text();

 private:
  struct Member {
    std::string_view key;
    size_t at = 0;  // where its value's text starts in values_
    size_t size = 0;
  };
  ObjectText& add(std::string_view key, size_t at);

  std::vector<Member> members_;
  std::string values_;  // the values' texts, back to back
};

// "[e1,e2,...]" of JSON texts.
std::string arrayText(const std::vector<std::string>& elements);

// Appends `value` as the library prints a real: shortest digits that read
// back, "null" when not finite.
void appendReal(std::string& out, double value);

// An object written straight onto the end of `out`, with no member list to
// sort: the caller adds the members in the library's key order (plain byte
// order of the keys, which are the forms' own ASCII names). For the forms
// written most often; ObjectText takes members in any order.
class SortedObjectText {
 public:
  explicit SortedObjectText(std::string& out) : out_(out) { out_ += '{'; }
  SortedObjectText(const SortedObjectText&) = delete;
  SortedObjectText& operator=(const SortedObjectText&) = delete;
  ~SortedObjectText() { out_ += '}'; }

  SortedObjectText& addInt(std::string_view key, int64_t value);
  SortedObjectText& addBool(std::string_view key, bool value);
  SortedObjectText& addReal(std::string_view key, double value);
  // An array of objects, each written by `write(SortedObjectText&, element)`.
  template <typename List, typename Write>
  SortedObjectText& addObjects(std::string_view key, const List& elements, Write write) {
    addKey(key);
    out_ += '[';
    bool first = true;
    for (const auto& element : elements) {
      if (!first) out_ += ',';
      first = false;
      SortedObjectText object(out_);
      write(object, element);
    }
    out_ += ']';
    return *this;
  }

 private:
  void addKey(std::string_view key);

  std::string& out_;
  bool first_ = true;
};

// `text` as a JSON string, quoted and escaped as the library prints it.
std::string stringText(std::string_view text);
// What stands between its quotes, appended to `out`. For UTF-8 texts A and B
// the escape of A + B is the escape of A, then of B.
void appendEscapedText(std::string& out, std::string_view text);

}  // namespace banddata::detail
