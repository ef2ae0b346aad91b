/*
 * Checks a batch of list changes against the counts before and after it, and works out where each
 * surviving row ends up. Sections are settled first, into a map between old and new indices, which
 * the row checks, the row counts and the final pairing all read. Sections and rows are paired
 * alike: inserts and moves claim their new places, and the other survivors fill what is left in
 * their old order. The first failed check returns its message, and the plan is written only after
 * all have passed.
 */
#include "platform/ui/detail/ListUpdate.h"

#include <algorithm>
#include <ostream>

namespace platform::ui {

std::ostream& operator<<(std::ostream& out, const IndexPath& path) {
  return out << "[" << path.section << "," << path.row << "]";
}

}  // namespace platform::ui

namespace platform::ui::detail {

namespace {

std::string n(size_t value) { return std::to_string(value); }

std::string describe(const IndexPath& path, const std::string& noun) {
  return "section " + n(path.section) + " " + noun + " " + n(path.row);
}

// Where the old sections go: new index per old one (none: deleted), and per
// new section its old one (none: inserted). Reloaded sections keep a place.
struct SectionMap {
  std::vector<std::optional<size_t>> newOf;
  std::vector<std::optional<size_t>> oldOf;
};

std::optional<std::string> planSections(size_t before, size_t after, const ListUpdate& u, SectionMap& map) {
  // Old and new indices are tracked apart, because the same number may rightly name one section
  // before the batch and another after it.
  std::set<size_t> named, targets;
  const auto nameOld = [&](size_t s, const char* what) -> std::optional<std::string> {
    if (s >= before) {
      return std::string("attempt to ") + what + " section " + n(s) + ", but there are only " + n(before) +
             " sections before the update";
    }
    // One set serves deletes, reloads and move sources, so a section both deleted and reloaded is
    // caught here too.
    if (!named.insert(s).second) return "section " + n(s) + " is named by more than one delete, reload or move";
    return std::nullopt;
  };
  const auto nameNew = [&](size_t s, const char* what) -> std::optional<std::string> {
    if (s >= after) {
      return std::string("attempt to ") + what + " section " + n(s) + ", but there are only " + n(after) +
             " sections after the update";
    }
    if (!targets.insert(s).second) return "section " + n(s) + " is the target of more than one insert or move";
    return std::nullopt;
  };
  for (size_t s : u.sectionDeletes) {
    if (auto e = nameOld(s, "delete")) return e;
  }
  for (size_t s : u.sectionReloads) {
    if (auto e = nameOld(s, "reload")) return e;
  }
  for (const auto& [from, to] : u.sectionMoves) {
    if (auto e = nameOld(from, "move")) return e;
    if (auto e = nameNew(to, "move to")) return e;
  }
  for (size_t s : u.sectionInserts) {
    if (auto e = nameNew(s, "insert")) return e;
  }
  // Deletes are added on the left rather than subtracted on the right, so the unsigned sums cannot
  // drop below zero. With 3 sections, 1 deleted and 2 inserted, 4 must remain: 4 + 1 = 3 + 2.
  // Moves cancel out and reloads change no count.
  if (after + u.sectionDeletes.size() != before + u.sectionInserts.size()) {
    return "Invalid update: invalid number of sections. The number of sections contained after the update (" +
           n(after) + ") must be equal to the number of sections contained before the update (" + n(before) +
           "), plus or minus the number of sections inserted or deleted (" + n(u.sectionInserts.size()) +
           " inserted, " + n(u.sectionDeletes.size()) + " deleted).";
  }
  map.newOf.assign(before, std::nullopt);
  map.oldOf.assign(after, std::nullopt);
  std::map<size_t, size_t> movedTo;
  for (const auto& [from, to] : u.sectionMoves) movedTo[to] = from;
  size_t old = 0;
  // Moved sections are skipped as well as deleted ones: they are paired through movedTo and must
  // not be taken a second time in order.
  const auto skipped = [&](size_t s) {
    return u.sectionDeletes.count(s) ||
           std::any_of(u.sectionMoves.begin(), u.sectionMoves.end(), [s](const auto& m) { return m.first == s; });
  };
  // With 3 sections, section 0 deleted and one inserted at 2, new 0 takes old 1, new 1 takes old
  // 2, and new 2 has no old section.
  for (size_t s = 0; s < after; ++s) {
    if (u.sectionInserts.count(s)) continue;
    size_t from = 0;
    if (auto it = movedTo.find(s); it != movedTo.end()) {
      from = it->second;
    } else {
      while (skipped(old)) ++old;
      // The checks above leave exactly one unclaimed old section for each place that gets here, so
      // old stays below the count before the update.
      from = old++;
    }
    map.oldOf[s] = from;
    map.newOf[from] = s;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> planListUpdate(const std::vector<size_t>& before, const std::vector<size_t>& after,
                                          const ListUpdate& u, const std::string& noun, ListPlan& plan) {
  SectionMap sections;
  if (auto error = planSections(before.size(), after.size(), u, sections)) return error;
  // A section whose rows all come new: inserted, or reloaded.
  const auto whole = [&](size_t newSection) {
    const auto old = sections.oldOf[newSection];
    return !old || u.sectionReloads.count(*old) > 0;
  };
  // The same question asked from the old side. A reloaded section has a new place in the map, yet
  // its rows count as gone because none keeps its cell.
  const auto gone = [&](size_t oldSection) {
    return !sections.newOf[oldSection] || u.sectionReloads.count(oldSection) > 0;
  };
  std::set<IndexPath> named, targets;
  const auto nameOld = [&](const IndexPath& p, const char* what) -> std::optional<std::string> {
    // Applies to rows in deleted or reloaded sections too: they must exist, even though the count
    // check later passes over such sections.
    if (p.section >= before.size() || p.row >= before[p.section]) {
      return std::string("attempt to ") + what + " " + describe(p, noun) + ", which does not exist before the update";
    }
    if (!named.insert(p).second) return describe(p, noun) + " is named by more than one delete, reload or move";
    return std::nullopt;
  };
  const auto nameNew = [&](const IndexPath& p, const char* what) -> std::optional<std::string> {
    if (p.section >= after.size() || p.row >= after[p.section]) {
      return std::string("attempt to ") + what + " " + describe(p, noun) + ", which does not exist after the update";
    }
    if (!targets.insert(p).second) return describe(p, noun) + " is the target of more than one insert or move";
    return std::nullopt;
  };
  for (const auto& p : u.deletes) {
    if (auto e = nameOld(p, "delete")) return e;
  }
  for (const auto& p : u.reloads) {
    if (auto e = nameOld(p, "reload")) return e;
  }
  for (const auto& [from, to] : u.moves) {
    if (auto e = nameOld(from, "move")) return e;
    if (auto e = nameNew(to, "move to")) return e;
    // Both ends must lie in surviving sections, since a moved row keeps its cell while the rows of
    // a whole section all get new ones.
    if (gone(from.section) || whole(to.section)) {
      return "attempt to move " + describe(from, noun) + " to " + describe(to, noun) +
             " across a section that is inserted, deleted or reloaded";
    }
  }
  for (const auto& p : u.inserts) {
    if (auto e = nameNew(p, "insert")) return e;
  }
  const auto count = [](const auto& paths, auto pick) {
    return static_cast<size_t>(std::count_if(paths.begin(), paths.end(), pick));
  };
  for (size_t s = 0; s < after.size(); ++s) {
    // The rows of such a section are all new, so its count after the update is taken as it is.
    if (whole(s)) continue;
    const size_t old = *sections.oldOf[s];
    // Inserts are matched by the section's new index and deletes by its old one, which differ once
    // sections shift.
    const size_t inserted = count(u.inserts, [s](const IndexPath& p) { return p.section == s; });
    const size_t deleted = count(u.deletes, [old](const IndexPath& p) { return p.section == old; });
    const size_t movedIn = count(u.moves, [s](const auto& m) { return m.second.section == s; });
    const size_t movedOut = count(u.moves, [old](const auto& m) { return m.first.section == old; });
    // For 5 rows with 2 deleted, 1 inserted and 1 moved in, 5 must remain: 5 + 2 + 0 = 5 + 1 + 1.
    if (after[s] + deleted + movedOut != before[old] + inserted + movedIn) {
      return "Invalid update: invalid number of " + noun + "s in section " + n(s) + ". The number of " + noun +
             "s contained in an existing section after the update (" + n(after[s]) +
             ") must be equal to the number of " + noun + "s contained in that section before the update (" +
             n(before[old]) + "), plus or minus the number of " + noun + "s inserted or deleted from that section (" +
             n(inserted) + " inserted, " + n(deleted) + " deleted) and plus or minus the number of " + noun +
             "s moved into or out of that section (" + n(movedIn) + " moved in, " + n(movedOut) + " moved out).";
    }
  }
  plan = {};
  std::map<IndexPath, IndexPath> movedTo;
  for (const auto& [from, to] : u.moves) movedTo[to] = from;
  const auto leaves = [&](const IndexPath& p) {
    return u.deletes.count(p) ||
           std::any_of(u.moves.begin(), u.moves.end(), [&p](const auto& m) { return m.first == p; });
  };
  // Survivors keep their order around the rows inserted and moved in.
  for (size_t s = 0; s < after.size(); ++s) {
    if (whole(s)) {
      for (size_t row = 0; row < after[s]; ++row) plan.fresh.insert({s, row});
      continue;
    }
    const size_t section = *sections.oldOf[s];
    size_t old = 0;
    // With 4 rows, row 1 deleted and one inserted at 0, new row 0 is fresh and new rows 1, 2 and 3
    // take old rows 0, 2 and 3.
    for (size_t row = 0; row < after[s]; ++row) {
      const IndexPath to{s, row};
      if (u.inserts.count(to)) {
        plan.fresh.insert(to);
        continue;
      }
      IndexPath from;
      if (auto it = movedTo.find(to); it != movedTo.end()) {
        from = it->second;
      } else {
        while (leaves({section, old})) ++old;
        // The row count check guarantees an unclaimed old row here, so the search ends inside the
        // section.
        from = {section, old++};
      }
      // Reloads name old places, hence the lookup by from. A reloaded row still uses up its old
      // place, which keeps the rows after it paired correctly, but its new place needs a new cell.
      if (u.reloads.count(from)) {
        plan.fresh.insert(to);
      } else {
        // Rows that stay put are entered too, with equal old and new paths.
        plan.moved[from] = to;
      }
    }
  }
  return std::nullopt;
}

}  // namespace platform::ui::detail
