/*
 * Converts run totals between the service's JSON and a plain struct that the statistic request and
 * the store row share.
 */
#include "sport/KVSportStatItem.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "sport/detail/JsonRead.h"

// Leaves type and source at their defaults; KVSportStatRequest sets both on the items it reads.
KVSportStatItem KVSportStatItem::initWithDict(const base::json& dictionary) {
  KVSportStatItem item;
  item.date = sport::detail::jsonText(dictionary, "date");
  item.run_time = sport::detail::jsonInteger(dictionary, "run_time");
  item.calorie = sport::detail::jsonInteger(dictionary, "calorie");
  item.dis = sport::detail::jsonInteger(dictionary, "dis");
  item.count = sport::detail::jsonInteger(dictionary, "count");
  return item;
}

base::json KVSportStatItem::dictionary() const {
  base::json out = base::json::object();
  // An absent date or source is left out rather than written as null, while the four totals are
  // written even when 0.
  if (date) out["date"] = *date;
  out["run_time"] = run_time;
  out["calorie"] = calorie;
  out["dis"] = dis;
  out["count"] = count;
  if (source) out["source"] = *source;
  return out;
}

std::string KVSportStatItem::description() const { return base::stringWithFormat("%@", dictionary()); }
