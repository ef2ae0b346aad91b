#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "platform/ui/Geometry.h"
#include "social/ZRSocialHandlerProtocol.h"

namespace platform::ui {
class Button;
class ViewController;
class Label;
class ProgressView;
class Timer;
class View;
}  // namespace platform::ui

// What the service, discovery and authorisation pages share: the simulated
// load progress (a repeating timer of 1/60 s moving a 2-point bar that waits
// at 0.95 until the load ends), the failure view with its message and reload
// button, and the picture of the page that sharing sends. Main thread.
namespace web {

inline constexpr double kProgressTimerInterval = 0.01667;
inline constexpr double kProgressHold = 0.95;
inline constexpr double kProgressBarHeight = 2;

// Stops `timer` (when one runs) and starts a repeating one of
// kProgressTimerInterval that calls `tick` while `owner` lives.
void restartProgressTimer(std::shared_ptr<platform::ui::Timer>& timer, std::weak_ptr<void> owner,
                          std::function<void()> tick);
void stopProgressTimer(std::shared_ptr<platform::ui::Timer>& timer);
// The bar in front of its siblings at 0, shown.
void showProgressFromZero(platform::ui::ProgressView& bar);
// Adds `step`, never past kProgressHold.
void climbProgress(platform::ui::ProgressView& bar, double step);
// A load's state on a page: finished hides the bar, shows the page (when
// given) and stops the timer; not finished shows the bar from 0 and
// restarts the timer calling `tick`.
void applyLoadProgress(bool finished, platform::ui::ProgressView* bar, platform::ui::View* page,
                       std::shared_ptr<platform::ui::Timer>& timer, std::weak_ptr<void> owner,
                       std::function<void()> tick);
// `work` on a later turn of the main queue, while `owner` lives.
void laterOnMain(std::weak_ptr<void> owner, std::function<void()> work);

// Whether the network counts as reachable for a page: every status of the
// shared monitor but "not reachable" (one not yet determined included).
bool isNetworkReachable();

// A hidden white failure view of `frame` holding a centred message label and,
// under it, a "retry" button; the three carry the given identifiers.
std::shared_ptr<platform::ui::View> buildFailView(const platform::ui::Rect& frame, const std::string& viewId,
                                                  const std::string& labelId, const std::string& reloadId);
// A 2-point bar along the top of `width` at `top`, hidden at 0, that the
// pages' timers move.
std::shared_ptr<platform::ui::ProgressView> buildProgressBar(double top, double width, const std::string& id);

// PNG bytes of `view` as drawn now; none when it cannot be drawn.
std::optional<base::Bytes> pngOfView(platform::ui::View& view);

// A page shared as a web page: object id "5", and as a picture in scene 4
// (Weibo) only. The page answers the rest.
class WebPageShareContent : public ZRSocialShareWebPageProtocol {
 public:
  static constexpr const char* kObjectID = "5";
  static constexpr uint64_t kPictureScene = 4;
  std::string zrShareWebPageWithObjectID() override { return kObjectID; }
  std::optional<bool> zrShareWebPageByImageWithScence(uint64_t scene) override { return scene == kPictureScene; }
};

// Opens the share sheet over `page` for `content` as a web page (content
// type 2), with an event block that does nothing.
void shareWebPage(platform::ui::ViewController& page, const std::shared_ptr<ZRSocialShareContentProtocol>& content);

}  // namespace web
