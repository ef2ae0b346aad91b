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

// `text` as a JSON string, quoted and escaped as the library prints it.
std::string stringText(std::string_view text);
// What stands between its quotes, appended to `out`. For UTF-8 texts A and B
// the escape of A + B is the escape of A, then of B.
void appendEscapedText(std::string& out, std::string_view text);

}  // namespace banddata::detail
