#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/Json.h"

namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui
class KVAlertView;
class KVAlertViewDelegate;
class KVTrainingActionModel;
class KVTrainingRestController;

namespace screens::training::detail {

// Where a workout stops for a while or for good: the rest screen before the
// next action, the quit question and what a quit leaves behind, and the
// finish page. The training is named by the summary's "id"; a quit is
// reported to the server, or kept once in the unfinished list when that
// fails or there is no network, and a finish takes it off that list.
// Main thread only; the report's reply may come on any thread.
class WorkoutBreaks {
 public:
  static constexpr const char* kCenterClassName = "KVTrainingCenterViewController";
  static constexpr const char* kQuitTitle = "放弃训练将不保存本次训练记录，确认放弃吗？";
  static constexpr const char* kQuitCancel = "继续训练";
  static constexpr const char* kQuitConfirm = "放弃训练";

  // `rest` seconds before `next`; `dismissed` when the rest screen goes.
  static std::shared_ptr<KVTrainingRestController> restScreen(int64_t rest, const KVTrainingActionModel& next,
                                                              std::function<void()> dismissed);
  // The question over the whole of `view`: inside the video's view the
  // panel and the top bar would cover it. Button 1 quits.
  static std::shared_ptr<KVAlertView> askToQuit(const std::shared_ptr<platform::ui::View>& view,
                                                const std::shared_ptr<KVAlertViewDelegate>& delegate);
  // The finish page presented over `player`, then the stack back to the
  // training centre under it.
  static void showFinish(platform::ui::ViewController& player, const base::json& summary);

  static void reportQuit(const base::json& summary);
  static void keepUnfinished(const base::json& summary);
  static void forgetUnfinished(const base::json& summary);
};

}  // namespace screens::training::detail
