/*
 * Checks the list of hooks that clear and reload per-user stores: the order in which they run,
 * which lists install() refuses, and that a running hook may call back into the list. The hooks
 * here only record or do nothing, so the order of calls is what is observed.
 */
#include "shell/UserStoreHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shell::UserStoreHook;
using shell::UserStoreHooks;

TEST(UserStoreHooksTest, RunsByRankThenInTheOrderGiven) {
  std::vector<std::string> record;
  // The name is copied into both closures because the parameter is gone when they run; record is
  // held by reference and must outlive hooks.
  auto hook = [&record](std::string name, int rank) {
    return UserStoreHook{name, rank, [&record, name] { record.push_back("clear " + name); },
                         [&record, name] { record.push_back("reload " + name); }};
  };
  UserStoreHooks hooks;
  // watch and band share rank 300 and keep the order given, so the sort has to be stable.
  // Reloading uses the same order as clearing, not the reverse.
  ASSERT_TRUE(hooks.install({hook("energy", 1100), hook("profile", 100), hook("watch", 300), hook("band", 300)}).ok());
  EXPECT_EQ(hooks.names(), (std::vector<std::string>{"profile", "watch", "band", "energy"}));
  hooks.clearAll();
  hooks.reloadAll();
  EXPECT_EQ(record, (std::vector<std::string>{"clear profile", "clear watch", "clear band", "clear energy",
                                              "reload profile", "reload watch", "reload band", "reload energy"}));
}

TEST(UserStoreHooksTest, ARefusedListLeavesTheInstalledOne) {
  auto noop = [] {};
  UserStoreHooks hooks;
  ASSERT_TRUE(hooks.install({{"profile", 100, noop, noop}}).ok());
  // One fault in each row. The repeated name has two different ranks, so the name alone must be
  // unique.
  const std::vector<std::pair<std::string, std::vector<UserStoreHook>>> refused = {
      {"no name", {{"", 1, noop, noop}}},
      {"no clear", {{"a", 1, nullptr, noop}}},
      {"no reload", {{"a", 1, noop, nullptr}}},
      {"a name twice", {{"a", 1, noop, noop}, {"a", 2, noop, noop}}},
  };
  for (const auto& [why, list] : refused) {
    EXPECT_FALSE(hooks.install(list).ok()) << why;
    EXPECT_EQ(hooks.names(), std::vector<std::string>{"profile"}) << why;
  }
}

// A hook may read the list while it runs (no lock is held).
TEST(UserStoreHooksTest, AHookMayReadTheList) {
  UserStoreHooks hooks;
  size_t seen = 0;
  // names() is called from inside clearAll(); a plain mutex held while hooks run would block here
  // for good.
  ASSERT_TRUE(hooks.install({{"a", 1, [&] { seen = hooks.names().size(); }, [] {}}}).ok());
  hooks.clearAll();
  EXPECT_EQ(seen, 1u);
}

}  // namespace
