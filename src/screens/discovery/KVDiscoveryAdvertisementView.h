#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/KVDiscoveryBannerItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace platform::ui {
class ImageView;
class NavigationController;
class Timer;
}  // namespace platform::ui
class KVDiscoveryWebViewController;
class UIDiscoveryPageControl;

// The banner carousel of the discovery screen: the cached banners one page
// at a time, looping both ways with three page views whatever the list's
// length (pages (n+i-1, i, i+1) mod n around the position i, recentred after
// every move), a move to the next page every 5 s on the main run loop (a
// 0.4 s scroll), paging by the user's drags, the highlight while a banner is
// pressed, and a tap that records "DiscoveryAd" {"id"} and pushes the
// banner's page (KVDiscoveryWebViewController, one kept and reused) when it
// has an address. The position is one process-wide number; a new list
// reduces it modulo its length. Pictures are asked for only when cached or
// the network is reachable. Content from the interface file
// "KVDiscoveryAdvertisementView". Main thread only.
class KVDiscoveryAdvertisementView : public platform::ui::View,
                                     public platform::ui::ScrollViewDelegate,
                                     public platform::ui::GestureRecognizerDelegate {
 public:
  UI_VIEW_CLASS(KVDiscoveryAdvertisementView, platform::ui::View)
  static constexpr const char* kNibName = "KVDiscoveryAdvertisementView";
  static constexpr const char* kScrollId = "discovery.ad.scroll";
  static constexpr const char* kAlphaId = "discovery.ad.alpha";
  static constexpr const char* kPageControlId = "discovery.ad.dots";
  static constexpr const char* kDefaultImage = "discovery_default";
  static constexpr const char* kEventId = "DiscoveryAd";
  static constexpr double kTimerInterval = 5.0;
  static constexpr double kScrollDuration = 0.4;
  // Design lengths of the dots.
  static constexpr double kDotGap = 16;
  static constexpr double kDotSize = 7;
  static constexpr double kDotsHeight = 20;
  static constexpr double kDotsBottom = 1;

  // Use create(), which sets the view up once.
  explicit KVDiscoveryAdvertisementView(const platform::ui::Rect& frame) : View(frame) {}
  ~KVDiscoveryAdvertisementView() override;
  static std::shared_ptr<KVDiscoveryAdvertisementView> create(const platform::ui::Rect& frame = {});
  // The interface file: a paging scroll view and the hidden highlight over it.
  static std::shared_ptr<platform::ui::View> buildContentView();

  // The process-wide position.
  static int64_t position();

  bool showAlphaView() const { return showAlphaView_; }
  void setShowAlphaView(bool show);
  const std::vector<KVDiscoveryBannerItem>& dataArrays() const { return dataArrays_; }
  // A missing list counts as an empty one.
  void setDataArrays(std::vector<KVDiscoveryBannerItem> banners);
  void setNavViewController(const std::shared_ptr<platform::ui::NavigationController>& navigation) {
    navViewController = navigation;
  }

  std::weak_ptr<platform::ui::NavigationController> navViewController;
  const std::shared_ptr<platform::ui::View>& contentView() const { return contentView_; }
  std::weak_ptr<platform::ui::ScrollView> adScrollView;
  std::weak_ptr<platform::ui::View> alphaView;
  const std::shared_ptr<UIDiscoveryPageControl>& pageController() const { return pageController_; }
  const std::shared_ptr<platform::ui::Timer>& timer() const { return timer_; }
  const std::shared_ptr<KVDiscoveryWebViewController>& kvDiscoveryWebViewController() const { return webPage_; }
  const std::shared_ptr<platform::ui::ImageView>& leftImageView() const { return leftImageView_; }
  const std::shared_ptr<platform::ui::ImageView>& centerImageView() const { return centerImageView_; }
  const std::shared_ptr<platform::ui::ImageView>& rightImageView() const { return rightImageView_; }

  // With two or more banners and no timer running: the 5 s repeating timer.
  void timerStart();
  void timerInvalidate();
  static bool shouldLoadImageWithUrl(const std::optional<std::string>& url);

  void setImageViewDisplayImages();
  void displayScrollviewContentCurrentView();
  void timerRun();
  void longPressGestureRecognized(platform::ui::GestureRecognizer& recognizer);
  void tapGestureRecognized(platform::ui::GestureRecognizer& recognizer);

  void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDraggingWillDecelerate(platform::ui::ScrollView& scrollView, bool decelerate) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;

 protected:
  void layoutSubviews() override;

 private:
  void setupView();
  void placePages();

  bool showAlphaView_ = false;
  std::vector<KVDiscoveryBannerItem> dataArrays_;
  std::shared_ptr<platform::ui::View> contentView_;
  std::shared_ptr<UIDiscoveryPageControl> pageController_;
  std::shared_ptr<platform::ui::Timer> timer_;
  std::shared_ptr<KVDiscoveryWebViewController> webPage_;
  std::shared_ptr<platform::ui::ImageView> leftImageView_;
  std::shared_ptr<platform::ui::ImageView> centerImageView_;
  std::shared_ptr<platform::ui::ImageView> rightImageView_;
  double laidOutWidth_ = -1;
};
