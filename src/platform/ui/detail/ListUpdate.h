#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/IndexPath.h"

namespace platform::ui::detail {

// One batch of changes to the sections and rows (or items) of a list, as
// the platform names them: deletes, reloads and the sources of moves name
// places before the batch; inserts and the targets of moves places after it.
struct ListUpdate {
  std::set<IndexPath> deletes, inserts, reloads;
  std::vector<std::pair<IndexPath, IndexPath>> moves;
  std::set<size_t> sectionDeletes, sectionInserts, sectionReloads;
  std::vector<std::pair<size_t, size_t>> sectionMoves;
  bool empty() const {
    return deletes.empty() && inserts.empty() && reloads.empty() && moves.empty() && sectionDeletes.empty() &&
           sectionInserts.empty() && sectionReloads.empty() && sectionMoves.empty();
  }
};

// What a valid batch does to the list.
struct ListPlan {
  // Where each row that keeps its cell goes: every row before the batch that
  // is not deleted, reloaded or in a deleted or reloaded section.
  std::map<IndexPath, IndexPath> moved;
  // The rows after the batch that need a new cell: inserted, reloaded, or in
  // an inserted or reloaded section.
  std::set<IndexPath> fresh;
};

// Checks `update` against the counts per section before and after it, as the
// platform does: every place in range, no place named twice, the number of
// sections and, in each section that survives, the number of rows adding
// up. Row changes inside a deleted, inserted or reloaded section go with the
// section. Returns the reason a batch is refused (rows named by `noun`), or
// none with `plan` filled.
std::optional<std::string> planListUpdate(const std::vector<size_t>& before, const std::vector<size_t>& after,
                                          const ListUpdate& update, const std::string& noun, ListPlan& plan);

}  // namespace platform::ui::detail
