/*
 * Puts one use of each wanted json operation into the body of a single inline function, so that
 * compiling this header makes the compiler instantiate the library templates behind them.
 */
#pragma once

// Instances of the JSON operations the code base uses, made once in the
// precompiled headers (see tarlin_pch_code) instead of in every source.
// Never called.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarlin_pch {

// The body counts for the types it names, not for what it would do when run: get<int>() on an
// object, for one, throws.
inline void jsonInstances() {
  using nlohmann::json;
  json o = json::object();
  json a = json::array();
  // With exceptions off, bad text gives a discarded value; the one-argument form below throws
  // instead.
  json parsed = json::parse(std::string("{}"), nullptr, false);
  json strict = json::parse("{}");
  // Each inner list is a pair starting with a string, so this becomes an object, not an array.
  json list = {{"a", 1}, {"b", "c"}, {"d", 2.5}, {"e", true}, {"f", nullptr}};
  o["s"] = std::string("x");
  o["c"] = "x";
  o["i"] = 1;
  o["i64"] = int64_t{1};
  o["u64"] = uint64_t{1};
  o["d"] = 1.5;
  o["b"] = true;
  o["j"] = list;
  o["p"] = parsed;
  o["q"] = strict;
  a.push_back(o);
  a.push_back(1);
  a.push_back("x");
  a.emplace_back(std::string("y"));
  a[0] = a[1];
  // Reading through a const reference selects the const overloads of operator[], at, find and the
  // iterators.
  const json& c = o;
  (void)c["s"];
  (void)c.at("s");
  (void)o.at("s");
  (void)c.value("s", std::string());
  (void)c.value("s", "");
  (void)c.value("i", 0);
  (void)c.value("i", int64_t{0});
  (void)c.value("i", uint64_t{0});
  (void)c.value("d", 0.0);
  (void)c.value("b", false);
  (void)c.contains("s");
  (void)c.find("s");
  (void)c.count("s");
  (void)c.get<std::string>();
  (void)c.get<int>();
  (void)c.get<int64_t>();
  (void)c.get<uint64_t>();
  (void)c.get<double>();
  (void)c.get<bool>();
  for (const auto& item : c.items()) (void)item.key();
  for (const auto& element : c) (void)element.is_null();
  (void)c.dump();
  (void)c.dump(2);
  (void)c.dump(-1, ' ', false, json::error_handler_t::replace);
  (void)(c == o);
  (void)c.size();
  (void)c.empty();
  o.erase("s");
  std::string text;
  c.at("s").get_to(text);
  const std::vector<std::string> texts = c.value("v", std::vector<std::string>());
  json fromTexts = texts;
  json fromMap = std::map<std::string, std::string>();
}

}  // namespace tarlin_pch
