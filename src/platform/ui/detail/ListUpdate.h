#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"

namespace platform::ui::detail {

// One batch of changes to the rows (or items) of a list: deletes and reloads
// name rows before the batch, inserts rows after it.
struct ListUpdate {
  std::set<IndexPath> deletes, inserts, reloads;
  bool empty() const { return deletes.empty() && inserts.empty() && reloads.empty(); }
};

// Checks `update` against the counts per section before and after it. On
// success fills `moved` with where each surviving row goes (reloaded rows
// included) and returns none; otherwise the reason, naming rows by `noun`.
std::optional<std::string> planListUpdate(const std::vector<size_t>& before, const std::vector<size_t>& after,
                                          const ListUpdate& update, const std::string& noun,
                                          std::map<IndexPath, IndexPath>& moved);

}  // namespace platform::ui::detail
