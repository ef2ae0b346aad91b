/*
 * Drives a state machine that belongs to another object and runs registered blocks around each
 * state change. Door records every block together with the state at that moment, so the log shows
 * both the order of the blocks and whether the change had already happened. Blocks live in one
 * table by kind, and a block may alter that table while it runs.
 */
#include "foundation/KVShiftStateMachine.h"

#include <gtest/gtest.h>

#include "support/CallRecorder.h"

namespace {

// Any object can own a machine; its blocks receive that object.
struct Door {
  KVShiftStateMachine<Door> shift{*this};
  tarlin::test::CallRecorder log;

  // Reads the state at the time of the call: "to:A" therefore proves that the block ran before the
  // state became B.
  void note(const std::string& what) { log.add(what + ":" + shift.shiftState().value_or("nil")); }
};

TEST(KVShiftStateMachineTest, TransitionBlocksRunBeforeAndAfterTheChange) {
  Door door;
  door.shift.setShiftState("A");
  door.shift.whenTransitionsToDo("A", "B", [](Door& d) { d.note("to"); });
  door.shift.whenTransitionsFromDo("A", "B", [](Door& d) { d.note("from"); });
  door.shift.setShiftState("B");
  EXPECT_EQ(door.log.calls(), (std::vector<std::string>{"to:A", "from:B"}));
  door.log.clear();
  // B to A is not the registered pair, so neither block runs.
  door.shift.setShiftState("A");
  EXPECT_TRUE(door.log.calls().empty());
}

TEST(KVShiftStateMachineTest, EveryChangeRunsBeforeOnAfterInOrder) {
  Door door;
  // The name does not filter anything: the blocks run for "open" although they were registered
  // under "ignored".
  door.shift.beforeDo("ignored", [](Door& d) { d.note("before"); });
  door.shift.onDo("ignored", [](Door& d) { d.note("on"); });
  door.shift.afterDo("ignored", [](Door& d) { d.note("after"); });
  door.shift.setShiftState("open");
  EXPECT_EQ(door.log.calls(), (std::vector<std::string>{"before:nil", "on:open", "after:open"}));
}

TEST(KVShiftStateMachineTest, RegisteringAgainReplacesAndNilNeverMatches) {
  Door door;
  door.shift.afterDo("", [](Door& d) { d.note("first"); });
  door.shift.afterDo("", [](Door& d) { d.note("second"); });
  door.shift.whenTransitionsToDo("A", "B", [](Door& d) { d.note("to"); });
  // Setting nil over nil still runs the after block, hence the entry "second:nil".
  door.shift.setShiftState(std::nullopt);
  door.shift.setShiftState("B");  // from nil: the A->B entry does not match
  EXPECT_EQ(door.log.calls(), (std::vector<std::string>{"second:nil", "second:B"}));
  EXPECT_EQ(door.shift.stateBlocks().size(), 2u);
  EXPECT_EQ(door.shift.stateBlocks().count("ShiftAfterKey"), 1u);
  EXPECT_EQ(*door.shift.stateBlocks().at("ShiftToKey").from, "A");
}

TEST(KVShiftStateMachineTest, ABlockMayReplaceTheTableWhileRunning) {
  Door door;
  // The block empties the table that holds it, so the machine must keep the running block alive
  // apart from the table. The after block is gone by the time its turn comes, even within this
  // same change to "x".
  door.shift.onDo("", [](Door& d) {
    d.note("on");
    d.shift.setStateBlocks({});
  });
  door.shift.afterDo("", [](Door& d) { d.note("after"); });
  door.shift.setShiftState("x");
  door.shift.setShiftState("y");
  EXPECT_EQ(door.log.calls(), (std::vector<std::string>{"on:x"}));
}

}  // namespace
