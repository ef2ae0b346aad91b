/*
 * Checks slots that make a shared instance on first use and keep it until a reset, and the hooks
 * that run when all slots are reset together. Slots, counters and hooks outlive the single test,
 * so the tests compare differences or clear the state first, which also lets them be repeated in
 * one process.
 */
#include "base/SharedInstance.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// Counts constructions over the whole process, so a test compares with the count it read at its
// start.
struct Counted {
  static inline int made = 0;
  Counted() { ++made; }
};

// Slots live for the whole process, as in the code that uses them: the test
// main resets them after each test.
base::SharedInstance<Counted>& countedSlot() {
  static auto* slot = new base::SharedInstance<Counted>;
  return *slot;
}

base::SharedInstance<std::string>& registeredSlot() {
  // With a null maker, get() has nothing to build and returns null until something is set.
  static auto* slot = new base::SharedInstance<std::string>(nullptr);
  return *slot;
}

TEST(SharedInstanceTest, MakesOnFirstUseAndKeepsTheInstanceUntilReset) {
  base::SharedInstance<Counted>& slot = countedSlot();
  slot.reset();
  int before = Counted::made;
  // current() only looks, while get() makes the instance; calling get() here would spoil the
  // count.
  EXPECT_EQ(slot.current(), nullptr);
  auto first = slot.get();
  EXPECT_EQ(slot.get(), first);
  EXPECT_EQ(Counted::made, before + 1);

  slot.reset();
  EXPECT_EQ(slot.current(), nullptr);
  auto second = slot.get();
  // As first is still held, its memory cannot be reused, so a different address does prove a new
  // instance.
  EXPECT_NE(second, first);  // the holder of the forgotten one keeps it
  EXPECT_EQ(Counted::made, before + 2);
}

TEST(SharedInstanceTest, ASlotWithoutMakerHoldsWhatWasRegistered) {
  base::SharedInstance<std::string>& slot = registeredSlot();
  // Needs an empty slot, which the reset after each test provides.
  EXPECT_EQ(slot.get(), nullptr);
  slot.set(std::make_shared<std::string>("hub"));
  ASSERT_NE(slot.get(), nullptr);
  EXPECT_EQ(*slot.get(), "hub");
}

// The set-up step may use the getter: it runs outside the slot's lock, once per made instance.
TEST(SharedInstanceTest, SetUpAfterMakingMayUseTheGetter) {
  struct Linked {
    std::shared_ptr<Linked> self;
  };
  // Static, like the slot, so that the lambdas can use both without capturing them.
  static int setUps = 0;
  static base::SharedInstance<Linked>* slot =
      new base::SharedInstance<Linked>([] { return std::make_shared<Linked>(); },
                                       [](const std::shared_ptr<Linked>& made) {
                                         ++setUps;
                                         // The new instance is already in the slot at this point,
                                         // so the getter returns it instead of making another.
                                         made->self = slot->get();
                                       });
  slot->reset();
  setUps = 0;
  auto linked = slot->get();
  EXPECT_EQ(linked->self, linked);
  slot->get();
  EXPECT_EQ(setUps, 1);
  // The object holds a shared pointer to itself, so its count would not reach zero unless this
  // link is cut.
  linked->self.reset();
}

TEST(SharedInstanceTest, ResetForgetsEveryRegisteredInstance) {
  auto counted = countedSlot().get();
  registeredSlot().set(std::make_shared<std::string>("hub"));
  base::resetSharedInstances();
  EXPECT_EQ(countedSlot().current(), nullptr);
  EXPECT_EQ(registeredSlot().current(), nullptr);
}

TEST(SharedInstanceTest, HooksRunNewestFirstAndMayRegisterMoreHooks) {
  // The hooks stay registered after the test ends and run at later resets, so what they write to
  // must outlive it. The flag keeps a repeated run from adding them twice.
  static auto* order = new std::vector<std::string>;
  static bool registered = false;
  order->clear();
  if (!registered) {
    registered = true;
    base::registerResetHook([] { order->push_back("older"); });
    base::registerResetHook([] {
      order->push_back("newer");
      static bool nested = false;
      // Without this guard each reset would add one more nested hook.
      if (!nested) {
        nested = true;
        base::registerResetHook([] { order->push_back("nested"); });
      }
    });
  }
  base::resetSharedInstances();
  // A repeated run already has the nested hook and logs three entries, hence at least two.
  ASSERT_GE(order->size(), 2u);
  std::vector<std::string> seen(order->begin(), order->end());
  auto newer = std::find(seen.begin(), seen.end(), "newer");
  auto older = std::find(seen.begin(), seen.end(), "older");
  ASSERT_NE(newer, seen.end());
  ASSERT_NE(older, seen.end());
  EXPECT_LT(newer, older);

  // Cleared so that the front entry comes from the second reset.
  order->clear();
  base::resetSharedInstances();  // the hook added during the last reset runs now, before the others
  ASSERT_FALSE(order->empty());
  EXPECT_EQ(order->front(), "nested");
}

}  // namespace
