/*
 * Converts a personal best from the service's JSON or a stored object to the plain struct, and
 * from the struct back to JSON under the same keys.
 */
#include "sport/KVSportPersonalBestItem.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "sport/KVSportPersonBest.h"
#include "sport/detail/JsonRead.h"

KVSportPersonalBestItem KVSportPersonalBestItem::initWithDict(const base::json& d) {
  KVSportPersonalBestItem item;
  item.trackId = sport::detail::jsonInteger(d, "trackid");
  item.pb_type = sport::detail::jsonInteger(d, "pb_type");
  item.pb_data = sport::detail::jsonText(d, "pb_data");
  item.pb_item = sport::detail::jsonText(d, "pb_item");
  item.run_time = sport::detail::jsonInteger(d, "run_time");
  item.dis = sport::detail::jsonInteger(d, "dis");
  // The cast drops digits beyond single precision although the field is a double: 0.1 is held as
  // about 0.10000000149, and dictionary() writes that value out.
  item.pace = static_cast<float>(sport::detail::jsonNumber(d, "pace"));
  return item;
}

KVSportPersonalBestItem KVSportPersonalBestItem::initWithPersonBest(const KVSportPersonBest& personBest) {
  return personBest.personalBestItem();
}

base::json KVSportPersonalBestItem::dictionary() const {
  base::json out = base::json::object();
  out["trackid"] = trackId;
  out["pb_type"] = pb_type;
  // Numbers are written even when 0, so only the two texts can be absent from the result.
  if (pb_data) out["pb_data"] = *pb_data;
  if (pb_item) out["pb_item"] = *pb_item;
  out["run_time"] = run_time;
  out["dis"] = dis;
  out["pace"] = pace;
  return out;
}

std::string KVSportPersonalBestItem::description() const { return base::stringWithFormat("%@", dictionary()); }
