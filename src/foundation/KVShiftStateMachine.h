#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

// A small state machine that any object owns as a member; its blocks receive
// that object. Each key of the block table holds at most one entry, and
// registering again replaces it.
//
// Changing the state from O to N runs, in order: the "ShiftToKey" entry when
// its "from" is O and its "to" is N; the "ShiftBeforeKey" block; the state
// change; the "ShiftOnKey" and "ShiftAfterKey" blocks; the "ShiftFromKey"
// entry when its "to" is O and its "from" is N. States compare by value and
// an absent state never matches.
template <typename Object>
class KVShiftStateMachine {
 public:
  using Block = std::function<void(Object&)>;
  struct Entry {
    std::optional<std::string> from;
    std::optional<std::string> to;
    Block block;
  };
  // Keyed by "ShiftBeforeKey", "ShiftOnKey", "ShiftAfterKey", "ShiftToKey", "ShiftFromKey".
  using BlockTable = std::map<std::string, Entry>;

  static constexpr const char* kBeforeKey = "ShiftBeforeKey";
  static constexpr const char* kOnKey = "ShiftOnKey";
  static constexpr const char* kAfterKey = "ShiftAfterKey";
  static constexpr const char* kToKey = "ShiftToKey";
  static constexpr const char* kFromKey = "ShiftFromKey";

  explicit KVShiftStateMachine(Object& object) : object_(object) {}
  KVShiftStateMachine(const KVShiftStateMachine&) = delete;
  KVShiftStateMachine& operator=(const KVShiftStateMachine&) = delete;

  const std::optional<std::string>& shiftState() const { return state_; }

  void setShiftState(std::optional<std::string> next) {
    const std::optional<std::string> old = state_;
    // Blocks are copied before they run: a block may register another.
    if (auto to = entry(kToKey); to && matches(to->from, old) && matches(to->to, next)) run(to->block);
    if (auto before = entry(kBeforeKey)) run(before->block);
    state_ = next;
    if (auto on = entry(kOnKey)) run(on->block);
    if (auto after = entry(kAfterKey)) run(after->block);
    if (auto from = entry(kFromKey); from && matches(from->to, old) && matches(from->from, next)) run(from->block);
  }

  const BlockTable& stateBlocks() const { return blocks_; }
  void setStateBlocks(BlockTable blocks) { blocks_ = std::move(blocks); }

  // The state argument is not consulted: these blocks run on every change.
  void beforeDo(const std::string& /*state*/, Block block) { blocks_[kBeforeKey] = Entry{{}, {}, std::move(block)}; }
  void onDo(const std::string& /*state*/, Block block) { blocks_[kOnKey] = Entry{{}, {}, std::move(block)}; }
  void afterDo(const std::string& /*state*/, Block block) { blocks_[kAfterKey] = Entry{{}, {}, std::move(block)}; }
  // Runs `block` before a change from `from` to `to`.
  void whenTransitionsToDo(const std::string& from, const std::string& to, Block block) {
    blocks_[kToKey] = Entry{from, to, std::move(block)};
  }
  // Runs `block` after a change from `x` to `y` (stored as "to" x, "from" y).
  void whenTransitionsFromDo(const std::string& x, const std::string& y, Block block) {
    blocks_[kFromKey] = Entry{y, x, std::move(block)};
  }

 private:
  std::optional<Entry> entry(const char* key) const {
    auto it = blocks_.find(key);
    if (it == blocks_.end()) return std::nullopt;
    return it->second;
  }
  static bool matches(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a && b && *a == *b;
  }
  void run(const Block& block) {
    if (block) block(object_);
  }

  Object& object_;
  std::optional<std::string> state_;
  BlockTable blocks_;
};
