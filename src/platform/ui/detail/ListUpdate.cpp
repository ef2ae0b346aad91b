#include "platform/ui/detail/ListUpdate.h"

#include <algorithm>

namespace platform::ui::detail {

namespace {

std::string n(size_t value) { return std::to_string(value); }

std::string describe(const IndexPath& path, const std::string& noun) {
  return "section " + n(path.section) + " " + noun + " " + n(path.row);
}

size_t inSection(const std::set<IndexPath>& paths, size_t section) {
  return static_cast<size_t>(
      std::count_if(paths.begin(), paths.end(), [section](const IndexPath& p) { return p.section == section; }));
}

}  // namespace

std::optional<std::string> planListUpdate(const std::vector<size_t>& before, const std::vector<size_t>& after,
                                          const ListUpdate& update, const std::string& noun,
                                          std::map<IndexPath, IndexPath>& moved) {
  for (const auto* paths : {&update.deletes, &update.reloads}) {
    for (const auto& p : *paths) {
      if (p.section >= before.size() || p.row >= before[p.section]) {
        return "attempt to update " + describe(p, noun) + ", which does not exist before the update";
      }
    }
  }
  if (after.size() != before.size()) {
    return "Invalid update: invalid number of sections. The number of sections after the update (" + n(after.size()) +
           ") must be equal to the number before the update (" + n(before.size()) + ")";
  }
  for (size_t s = 0; s < before.size(); ++s) {
    const size_t inserted = inSection(update.inserts, s), deleted = inSection(update.deletes, s);
    if (after[s] != before[s] + inserted - deleted) {
      return "Invalid update: invalid number of " + noun + "s in section " + n(s) + ". The number of " + noun +
             "s contained in an existing section after the update (" + n(after[s]) +
             ") must be equal to the number of " + noun + "s contained in that section before the update (" +
             n(before[s]) + "), plus or minus the number of " + noun + "s inserted or deleted from that section (" +
             n(inserted) + " inserted, " + n(deleted) + " deleted).";
    }
  }
  for (const auto& p : update.inserts) {
    if (p.section >= after.size() || p.row >= after[p.section]) {
      return "attempt to insert " + describe(p, noun) + ", which does not exist after the update";
    }
  }
  moved.clear();
  // Survivors keep their order around the inserted rows.
  for (size_t s = 0; s < after.size(); ++s) {
    size_t old = 0;
    for (size_t row = 0; row < after[s]; ++row) {
      if (update.inserts.count({s, row})) continue;
      while (update.deletes.count({s, old})) ++old;
      moved[{s, old}] = {s, row};
      ++old;
    }
  }
  return std::nullopt;
}

}  // namespace platform::ui::detail
