#pragma once

#include <cstdint>
#include <memory>

class KVScaleTipPopView;
class KVScaleWeightKidPopView;
class KVScaleWeightOldPersonPrompteView;
class KVScaleWeightOnlyPromptView;
class KVScaleWeightUnstabilizedView;

// The owner of the weighing's pop-ups, so any part of the flow raises one by
// number without holding it. Made on first use, it builds one of each with
// the screen's bounds and keeps them: 0 the body-index pop-up, 1 the child
// notice, 2 the elderly notice, 3 the weight-only notice, 7 the
// unstable-reading notice; any other number shows nothing. Main thread.
class KVScalePopViewManager {
 public:
  static constexpr int64_t kTipPopView = 0;
  static constexpr int64_t kKidPopView = 1;
  static constexpr int64_t kOldPersonPopView = 2;
  static constexpr int64_t kWeightOnlyPopView = 3;
  static constexpr int64_t kUnstabilizedPopView = 7;

  // Forgotten between tests with the other shared instances.
  static std::shared_ptr<KVScalePopViewManager> defaultManager();

  void showPopViewWithType(int64_t type);

  const std::shared_ptr<KVScaleTipPopView>& tipPopView() const { return tipPopView_; }
  const std::shared_ptr<KVScaleWeightKidPopView>& kidPopView() const { return kidPopView_; }
  const std::shared_ptr<KVScaleWeightOldPersonPrompteView>& oldPersonPopView() const { return oldPersonPopView_; }
  const std::shared_ptr<KVScaleWeightOnlyPromptView>& weightOnlyPopView() const { return weightOnlyPopView_; }
  const std::shared_ptr<KVScaleWeightUnstabilizedView>& unstabilizedPopView() const { return unstabilizedPopView_; }

  KVScalePopViewManager();

 private:
  std::shared_ptr<KVScaleTipPopView> tipPopView_;
  std::shared_ptr<KVScaleWeightKidPopView> kidPopView_;
  std::shared_ptr<KVScaleWeightOldPersonPrompteView> oldPersonPopView_;
  std::shared_ptr<KVScaleWeightOnlyPromptView> weightOnlyPopView_;
  std::shared_ptr<KVScaleWeightUnstabilizedView> unstabilizedPopView_;
};
