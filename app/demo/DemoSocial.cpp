/*
 * Shares one drawn picture to five platforms, plays the answer of each and tells the states heard
 * and the usage event recorded. Four platforms go through the common share handler and are
 * answered with a URL, as if their app had returned. Twitter uses a handler of its own and is
 * answered by a tap on the compose sheet. The shares run one after another, and the calling thread
 * waits for each while the main queue does the screen work.
 */
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DemoSteps.h"
#include "base/Format.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/graphics/Image.h"
#include "platform/social/ComposeSheet.h"
#include "platform/social/FacebookSDK.h"
#include "platform/social/QQSDK.h"
#include "platform/social/WeChatSDK.h"
#include "platform/social/WeiboSDK.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "social/HandlerClassRegistry.h"
#include "social/ZRSocialShareHandler.h"
#include "social/ZRStat.h"

namespace demo {
namespace {

using namespace platform::social;

// Used separately for the sheet's appearance and for the end of a share, so a Twitter share can
// take up both.
constexpr double kWaitLimitSeconds = 10;
// The share's block records under this name, and the loop finds its own events by it.
constexpr const char* kShareEvent = "demo_share";
// The longest story line the platforms' parts are packed into.
constexpr size_t kStoryWidth = 140;

// The day's picture the demo shares: a gradient with a band of bars.
class DemoImage final : public ZRSocialShareImageProtocol {
 public:
  std::string zrShareImageWithTitle() override { return "A week of steps"; }
  std::optional<base::Bytes> zrShareImageWithImageData() override {
    platform::graphics::Image picture = platform::graphics::Image::blank(600, 400).value();
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 600; ++x) {
        // Columns are 86 pixels wide with a gap of 17 on the left, so 600 pixels hold seven. Bars
        // grow by 40 a column: in the first, y must exceed 400 - 40 = 360, in the seventh 400 -
        // 280 = 120.
        const bool bar = y > 400 - 40 * (1 + (x / 86) % 7) && x % 86 > 16;
        // Off the bars, red rises with y from 30 at the top to 30 + 399 / 4 = 129 at the bottom,
        // within the range of a byte.
        picture.setPixel(x, y,
                         bar ? platform::graphics::Rgba{255, 140, 40, 255}
                             : platform::graphics::Rgba{static_cast<uint8_t>(30 + y / 4), 90, 160, 255});
      }
    }
    const std::string jpeg = picture.jpegData(0.85).value();
    return base::Bytes(jpeg.begin(), jpeg.end());
  }
  std::string zrShareImageWithDescription() override { return "68,412 steps this week"; }
  std::string zrShareImageWithWebpageUrl() override { return "https://example.com/week"; }
  std::optional<std::string> zrShareImageText() override { return "68,412 steps this week"; }
};

// What one share's block heard.
struct Heard {
  // Set by the first state other than started, whatever the outcome. The states list tells which
  // one it was.
  platform::Event ended;
  std::mutex mutex;  // guards states
  std::vector<uint64_t> states;
};

// The platform numbers are the ones the keys are registered under, and they also choose the way of
// answering, so a new entry needs both. The scene goes along with the share and comes back to the
// block for the event.
struct Target {
  const char* name;
  uint64_t platform;
  uint64_t scene;
};

}  // namespace

// True if the Twitter handler was made and each share started and ended in time. An ending other
// than success also counts as ended; the told states show the difference.
bool shareToPlatforms(Stage& stage) {
  const Target targets[] = {
      {"WeChat Moments", 1, 1}, {"QQ", 2, 2}, {"Weibo", 3, 4}, {"Facebook", 6, 7}, {"Twitter", 7, 8}};
  auto content = std::make_shared<DemoImage>();
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<platform::ui::ViewController> screen;
  std::shared_ptr<ZRSocialHandlerProtocol> twitter;
  // Each platform's app is on the phone and registered with the demo's ids;
  // Twitter's handler is made apart, as the application never registers it.
  platform::mainQueue().sync([&] {
    // The app id and the URL check are in place before the platforms are registered. The check
    // accepts only addresses that begin with "fbauth2:".
    platform::BundleInfo::setValueForKey(FacebookSDK::kAppIdKey, "100000000000001");
    platform::ui::Application::sharedApplication().setCanOpenURLHandler(
        [](const std::string& url) { return url.rfind("fbauth2:", 0) == 0; });
    for (SdkRecorder* recorder : {&WeChatSDK::shared()->recorder(), &QQSDK::shared()->recorder(),
                                  &WeiboSDK::shared()->recorder(), &FacebookSDK::shared()->recorder()}) {
      recorder->setInstalled(true);
    }
    ComposeSheet::setAvailableForServiceType(ComposeSheet::kServiceTypeTwitter, true);
    auto hub = social::ZRSocialShareHandler::sharedInstance();
    hub->registerPlatformAppKey(1, "wx0000000000000001");
    hub->registerPlatformAppKey(2, "1100000001");
    hub->registerPlatformAppKey(3, "2000000001");
    hub->registerPlatformAppKey(6, "100000000000001");
    // The class is looked up by name. If it is not found, twitter stays null, its share does not
    // start and the step returns false, while the other platforms are still tried.
    if (auto handlerClass = social::HandlerClassRegistry::shared().classNamed("ZRTwitterHandler")) {
      twitter = handlerClass->make();
      twitter->registerWithAppKeyAppSecretRedirectURLAppDescription("demo-key", "demo-secret", "", "");
    }
    window = platform::ui::Window::create(platform::ui::Screen::main().bounds());
    screen = platform::ui::ViewController::create();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
  });
  bool ok = twitter != nullptr;
  std::vector<std::string> told;
  for (const Target& target : targets) {
    // A new object for each share, owned by the block too, so a late answer neither touches freed
    // memory nor mixes into the next platform's states.
    auto heard = std::make_shared<Heard>();
    ZRShareHandler block = [heard](uint64_t, uint64_t scene, uint64_t state, const std::optional<base::Error>&) {
      {
        std::lock_guard lock(heard->mutex);
        heard->states.push_back(state);
      }
      // The event is logged before the wait is released, so the waiting thread finds it in the
      // list. In the other order it could read the events too early.
      if (state == ZRSocialEventStateSucceeded) ZRStat::logShareActionWithScene(kShareEvent, scene);
      if (state != ZRSocialEventStateStarted) heard->ended.set();
    };
    // Events from here on belong to this share, as the shares do not overlap. Earlier ones under
    // the same name are left out by position.
    const size_t eventsBefore = platform::analytics::UsageAnalytics::shared()->events().size();
    bool started = false;
    platform::mainQueue().sync([&] {
      // A Twitter handler that is missing or gives no answer counts as a share not started.
      started = target.platform == 7
                    ? twitter && twitter
                                     ->shareWithControllerShareSceneContentTypeProtocolHandler(
                                         screen.get(), target.scene, ZRShareContentTypeImage, content, block)
                                     .value_or(false)
                    : social::ZRSocialShareHandler::sharedInstance()
                          ->shareWithPlatformControllerShareSceneContentTypeProtocolHandler(
                              target.platform, screen.get(), target.scene, ZRShareContentTypeImage, content, block);
    });
    // The platform answers: its app through the opened URL, or the user posts the sheet.
    if (started && target.platform == 7) {
      auto sheet = std::dynamic_pointer_cast<ComposeSheet>(screen->presentedViewController());
      // The tap waits until the sheet has finished appearing, checked every 0.05 s. Without a
      // sheet the loop is skipped, nothing is posted and the wait for the end runs out.
      for (double waited = 0; sheet && waited < kWaitLimitSeconds; waited += 0.05) {
        bool shown = false;
        platform::mainQueue().sync(
            [&] { shown = sheet->appearanceState() == platform::ui::ViewController::AppearanceState::appeared; });
        if (shown) break;
        platform::Clock::current().sleepFor(0.05);
      }
      platform::mainQueue().sync([&] {
        if (!sheet) return;
        auto post = platform::ui::outlet<platform::ui::Button>(sheet->view(), ComposeSheet::kPostIdentifier);
        if (post) post->sendActionsForControlEvents(platform::ui::kTouchUpInside);
      });
    } else if (started) {
      platform::mainQueue().sync([&] {
        std::string url;
        // Platform 7 took the other branch, so only Facebook reaches the default. Each case builds
        // the platform's own form of a successful answer.
        switch (target.platform) {
          case 1:
            url = WeChatSDK::shared()->urlForResponse(WeChatSDK::SendMessageResponse{0, ""});
            break;
          case 2:
            url = QQSDK::shared()->urlForResponse({"0", ""});
            break;
          case 3:
            url = WeiboSDK::shared()->urlForResponse(WeiboSDK::SendMessageResponse{0});
            break;
          default:
            url = FacebookSDK::shared()->urlForShare(FacebookSDK::ShareAnswer::completed({{"postId", "1_1"}}));
        }
        // The answer enters where the application receives opened URLs, so the handler's own
        // parsing leads to the block.
        social::ZRSocialShareHandler::sharedInstance()->applicationOpenURLOptions(
            platform::ui::Application::sharedApplication(), url, base::json::object());
      });
    }
    // A share that did not start is not waited for, which saves the full 10 s.
    const bool ended = started && heard->ended.waitFor(kWaitLimitSeconds);
    std::string states;
    {
      // After a timeout the block may still be adding a state, so the list is read under its lock.
      std::lock_guard lock(heard->mutex);
      for (uint64_t state : heard->states) states += (states.empty() ? "" : " ") + std::to_string(state);
    }
    // The event the block recorded on success, with the scene's label.
    std::string event = "none";
    const auto events = platform::analytics::UsageAnalytics::shared()->events();
    // The last matching event wins. With none, the text stays "none"; an event with an empty label
    // adds nothing to the line.
    for (size_t at = eventsBefore; at < events.size(); ++at) {
      if (events[at].name == kShareEvent) {
        event = events[at].label;
      }
    }
    told.push_back(base::stringWithFormat("%@ %@%@", target.name, states, event.empty() ? std::string() : " " + event));
    // One failure keeps the result false, but the loop goes on so that the remaining platforms are
    // told too.
    ok = ok && ended;
  }
  // As few lines as the platforms fill.
  std::string line = "Shares of the week's picture (states, the event's label):";
  for (const std::string& part : told) {
    // The 2 counts the space and the semicolon added with a part: at 120 characters a part of 18
    // still fits, one of 19 makes 141 and starts a new line. A part is not split, even if it is
    // longer than the width.
    if (line.size() + part.size() + 2 > kStoryWidth) {
      stage.story.say(line);
      line = " ";
    }
    line += " " + part + ";";
  }
  stage.story.say(line);
  // The screen and its window are released on the main queue, where they were made.
  platform::mainQueue().sync([&] {
    screen.reset();
    window.reset();
  });
  return ok;
}

}  // namespace demo
