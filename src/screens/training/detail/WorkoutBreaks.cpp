/*
 * Builds the screens that interrupt or end a workout and keeps the record of trainings that were
 * quit. A quit goes through reportQuit: offline the training's id goes straight into the stored
 * unfinished list, online the server is told first and its reply decides whether the id is added
 * or removed. The functions share no state of their own; that list, held by the training data
 * manager under one key, is what ties them together.
 */
#include "screens/training/detail/WorkoutBreaks.h"

#include <algorithm>

#include "foundation/KVLogger.h"
#include "platform/Reachability.h"
#include "platform/ui/NavigationController.h"
#include "screens/training/KVTrainingRestController.h"
#include "screens/training/KVTrainingShareController.h"
#include "training/KVTrainingActionModel.h"
#include "training/KVTrainingCenterNetwork.h"
#include "training/KVTrainingDataManager.h"
#include "ui/dialogs/KVAlertView.h"

namespace screens::training::detail {

namespace {

// A summary that is no object, or has no "id", gives a null json, which the callers pass on
// unchecked.
base::json trainingIdOf(const base::json& summary) {
  return summary.is_object() && summary.contains("id") ? summary["id"] : base::json();
}

// Appends the training to the unfinished list, once.
void keepUnfinishedId(const base::json& id) {
  auto data = KVTrainingDataManager::shareInstance();
  auto list =
      data->getTrainingDataKey<base::json>(KVTrainingDataManager::kUnUploadUnFinishKey).value_or(base::json::array());
  // A stored value of another shape is replaced by an empty array, because the search and
  // push_back below work on a list of ids.
  if (!list.is_array()) list = base::json::array();
  const bool kept = std::any_of(list.begin(), list.end(), [&id](const base::json& entry) {
    return KVTrainingDataManager::sameIdentifier(entry, id);
  });
  // An id already in the list is not added again, so quitting the same training twice leaves one
  // entry; the list is saved either way.
  if (!kept) list.push_back(id);
  if (!data->saveTrainingDataKey(list, KVTrainingDataManager::kUnUploadUnFinishKey)) {
    KVERR("the unfinished training was not kept");
  }
}

}  // namespace

std::shared_ptr<KVTrainingRestController> WorkoutBreaks::restScreen(int64_t rest, const KVTrainingActionModel& next,
                                                                    std::function<void()> dismissed) {
  auto screen = std::make_shared<KVTrainingRestController>();
  screen->restTime = rest;
  screen->nextActionVideoName = next.actionName();
  screen->nextActionVideoPath = next.actionVideoPath();
  screen->restViewDismissCompletion(std::move(dismissed));
  return screen;
}

std::shared_ptr<KVAlertView> WorkoutBreaks::askToQuit(const std::shared_ptr<platform::ui::View>& view,
                                                      const std::shared_ptr<KVAlertViewDelegate>& delegate) {
  auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(kQuitTitle, "", delegate,
                                                                                           kQuitCancel, {kQuitConfirm});
  alert->showInView(view);
  return alert;
}

void WorkoutBreaks::showFinish(platform::ui::ViewController& player, const base::json& summary) {
  auto share = std::make_shared<KVTrainingShareController>();
  share->trainingDic = summary;
  // Held weakly because the completion runs later, when the navigation may be gone; then there is
  // nothing to pop.
  std::weak_ptr<platform::ui::NavigationController> navigation = player.navigationController();
  player.presentViewController(share, true, [navigation] {
    auto stack = navigation.lock();
    if (!stack) return;
    // Searches from the bottom of the stack and pops to the first training centre. If none is
    // there, the stack stays as it is.
    for (const auto& screen : stack->viewControllers()) {
      if (screen->isKindOfClass(kCenterClassName)) {
        stack->popToViewController(screen, true);
        return;
      }
    }
  });
}

void WorkoutBreaks::reportQuit(const base::json& summary) {
  // Without a network no request is tried, so no reply could record the quit; the id is kept here
  // instead.
  if (!platform::Reachability::sharedManager().isReachable()) {
    keepUnfinished(summary);
    return;
  }
  const base::json id = trainingIdOf(summary);
  // The report outlives the screen: it keeps what it needs.
  (void)KVTrainingCenterNetwork::defaultNetWorkTask()->saveUserTrainigsTrainingIdIsFinishedCompeletion(
      id, false, [id](const base::json& /*reply*/, const std::optional<base::Error>& error) {
        if (error) {
          keepUnfinishedId(id);
        } else {
          // The server now knows of the quit, so an entry left by an earlier failed report of this
          // training goes too.
          KVTrainingDataManager::shareInstance()->removeSavedTrainingDataTrainingIdKey(
              id, KVTrainingDataManager::kUnUploadUnFinishKey);
        }
      });
}

void WorkoutBreaks::keepUnfinished(const base::json& summary) { keepUnfinishedId(trainingIdOf(summary)); }

void WorkoutBreaks::forgetUnfinished(const base::json& summary) {
  KVTrainingDataManager::shareInstance()->removeSavedTrainingDataTrainingIdKey(
      trainingIdOf(summary), KVTrainingDataManager::kUnUploadUnFinishKey);
}

}  // namespace screens::training::detail
