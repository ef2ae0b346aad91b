#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/Subscription.h"
#include "platform/ui/Geometry.h"
#include "platform/graphics/Image.h"
#include "screens/home/KVRotationViewHost.h"
#include "screens/home/KVStatusHeaderLayout.h"

class KVLimitTableView;
class KVRotationView;
class KVStatusBigCircleBackground;
class KVStatusBigCircleView;
class KVStatusGoalView;
class TLEnergyBar;
namespace platform::ui {
class Button;
class ImageView;
class Label;
class PageControl;
class ScrollView;
class View;
}  // namespace platform::ui

namespace screens::home::detail {

class OpenLatch;

// The home header's views from the interface file; any may be null but the
// root, the table, the header, the goal pages' scroll view and the swipe area.
struct StatusHeaderViews {
  std::shared_ptr<platform::ui::View> root;
  std::shared_ptr<KVLimitTableView> table;
  std::shared_ptr<platform::ui::View> header, goalClip, background, viewBottom;
  std::shared_ptr<platform::ui::ImageView> backgroundImage, blurImage;
  std::shared_ptr<platform::ui::ScrollView> goals, swipe;
  std::shared_ptr<platform::ui::Button> circleButton;
  std::shared_ptr<platform::ui::PageControl> pageControl;
};

// The home header: the step and calorie goal pages the swipe area pages
// between, with the big circle behind them showing the shown page's
// progress, the pull-to-sync ring and its percentage over the step page's
// title, the energy bar in the corner, and the collapse under the blurred
// top bar as the timeline scrolls. It makes the goal pages, the circle and
// the ring, and is the ring's host. The first progress animation waits for
// `latch`, which the screen opens on its first appearance. Main thread only.
class StatusHeaderPager : public KVRotationViewHost, public std::enable_shared_from_this<StatusHeaderPager> {
 public:
  static constexpr double kCircleFade = 0.6;
  // The rounded white strip along the header's bottom edge.
  static constexpr double kViewBottomHeight = 10;
  static constexpr const char* kGoalReachedMission = "1000001";

  struct Host {
    // Whether a synchronisation shows on the ring: a scroll then leaves the ring alone.
    std::function<bool()> isSyncing;
  };

  StatusHeaderPager(StatusHeaderViews views, KVStatusHeaderLayout layout, std::shared_ptr<OpenLatch> latch, Host host);
  ~StatusHeaderPager() override;

  // --- set-up, in this order
  // The table's pull limits and the header as the table's header.
  void configureForDifferentScreens();
  void initGoalViews();
  void initRotationView();
  void initProgressView();
  // Once the energy bar is in the header.
  void setEnergyBar(std::shared_ptr<TLEnergyBar> bar);

  std::shared_ptr<KVStatusGoalView> consumeGoalView() const { return consumeGoalView_; }
  const std::shared_ptr<KVRotationView>& rotationView() const { return rotationView_; }
  const std::shared_ptr<platform::ui::Label>& progressLabel() const { return progressLabel_; }
  const std::shared_ptr<KVStatusBigCircleView>& progressView() const { return progressView_; }
  const std::shared_ptr<KVStatusBigCircleBackground>& progressViewBackground() const { return progressViewBackground_; }
  const std::vector<std::shared_ptr<const platform::graphics::Image>>& blurImages() const { return blurImages_; }

  // --- the pages
  // 0 the step page, 1 the calorie page, by the goal pages' offset.
  size_t shownPage() const;
  void openPage(size_t page);
  // The pages snapped to the nearer one after the screen comes back.
  void restoreGoalPager();
  void setStepContainerAlpha(double alpha);
  // The calorie page's title and target, and the energy bar, follow the step page's.
  void mirrorStepPage();
  // The circle animated to the shown page's progress, once the latch opens.
  void loadProgress();
  // A goal reached finishes the mission; a changed goal animates its page from 0 again.
  void reloadStepsTargetSteps(int64_t steps, int64_t targetSteps);
  void reloadCalorieTargetcalorie(int64_t calories, int64_t targetCalorie);

  // --- scrolling
  void tableDidScroll(double y);
  void swipeDidScroll(platform::ui::ScrollView& swipe);
  void swipeDidEndDecelerating();
  // The collapse at the table's offset.
  void setHeadView();
  void layoutHeader();

  // --- the blurred top bar
  static std::optional<platform::graphics::Image> imageFromViewRect(platform::ui::View& view,
                                                                    const platform::ui::Rect& rect);
  // The bar's background once, then its blurred steps drawn off the main thread.
  void makeNavigationBackgroundImage();
  void switchImagesByContentOffsetY(double y);

  // --- KVRotationViewHost
  double getRotationViewAlpha() const override;
  double getLabelAlpha() const override;
  double tableViewContentOffsetY() const override;
  std::shared_ptr<KVStatusGoalView> stepGoalView() const override { return stepGoalView_; }

 private:
  // Where the goal pages and the circle and ring under them live: the clip
  // view below the top bar, else the header itself.
  std::shared_ptr<platform::ui::View> goalHolder() const { return views_.goalClip ? views_.goalClip : views_.header; }
  void fadeCircleToBackground();
  void onRealTimeProgress(double progress);

  StatusHeaderViews views_;
  const KVStatusHeaderLayout layout_;
  std::shared_ptr<OpenLatch> latch_;
  Host host_;
  std::shared_ptr<KVStatusGoalView> stepGoalView_, consumeGoalView_;
  std::shared_ptr<KVStatusBigCircleView> progressView_;
  std::shared_ptr<KVStatusBigCircleBackground> progressViewBackground_;
  std::shared_ptr<KVRotationView> rotationView_;
  std::shared_ptr<platform::ui::Label> progressLabel_;
  std::shared_ptr<TLEnergyBar> energyBar_;
  base::Subscription realTimeProgressDisposable_;
  // The background's height: stretched while the table is pulled down.
  double backgroundHeight_;
  bool isVerticalScroll_ = false;
  float progressOldOffsetProgress_ = 0;
  int64_t lastStepGoal_ = 0;
  int64_t lastConsumeGoal_ = 0;
  bool blurImagesRequested_ = false;
  std::vector<std::shared_ptr<const platform::graphics::Image>> blurImages_;
};

}  // namespace screens::home::detail
