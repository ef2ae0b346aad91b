/*
 * Builds the gallery entries for the watermarked run photo, each a name, a state and a build
 * closure that puts one screen on a given window. What a build closure returns owns what the
 * screen needs, so helpers that nothing else holds are returned along with it. The styles screen
 * and the editor take their texts from a recorded run, which arrive through a callback and are
 * absent when no run is stored; the share screen makes its own texts and needs no run. Language,
 * region, camera permission and installed apps are process-wide state: a build sets them before it
 * makes its screen, and the entry's tearDown puts them back.
 */
#include "screens/run/gallery/WatermarkGallery.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/Calendar.h"
#include "base/Localization.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "platform/graphics/Image.h"
#include "platform/media/CaptureDevice.h"
#include "platform/social/FacebookSDK.h"
#include "platform/social/QQSDK.h"
#include "platform/social/WeChatSDK.h"
#include "platform/social/WeiboSDK.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/run/KVLocalStyleThreeView.h"
#include "screens/run/KVLocalWatermarkView.h"
#include "screens/run/KVMakeWatermarkViewController.h"
#include "screens/run/KVRunCameraViewController.h"
#include "screens/run/KVRunDetailBasicViewController.h"
#include "screens/run/KVSportTrackThumbnail.h"
#include "screens/run/KVWatermarkShareViewController.h"
#include "screens/run/gallery/RunScreenGallery.h"
#include "screens/run/detail/ShareInfo.h"
#include "sport/KVSportTrackStore.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVNavigationController.h"

namespace screens::run::gallery {

namespace {

using platform::graphics::Image;
using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::ViewController;
using WindowPtr = std::shared_ptr<platform::ui::Window>;
using ShareInfo = KVRunCameraInputs::ShareInfo;

// Preference holding the ordered list of interface languages. useLanguage writes it and
// restoreLanguage removes it, so both must use this same key.
constexpr const char* kLanguagesKey = "AppleLanguages";
constexpr const char* kLongPlace =
    "Shanghai Municipality, Huangpu District, the People's Square by the museum and the long west gate";

// Reads and decodes the file anew at each call. A failed read gives null, which the callers pass
// on as the image without a check.
std::shared_ptr<const Image> fixturePhoto() {
  base::Result<Image> photo = Image::readFile(platform::Files::bundleResourceDirectory() + "/photos/square.jpg");
  if (!photo.ok()) return nullptr;
  return std::make_shared<const Image>(std::move(photo).value());
}

// The newest phone run's share info as its detail screen makes it, handed to
// `then` once its track pictures are drawn; nothing without a recorded run.
class RecordedShareInfo {
 public:
  // Looks up the run and its detail at once, then leaves the drawing to thumbnail_. `then` is not
  // called when there is no run or no detail for it, so a caller must already be presentable
  // without the info. A second load replaces the thumbnail maker of the first.
  void load(std::function<void(const ShareInfo&)> then) {
    KVSportTrackStore store;
    // The range from 0 to the largest int64 takes in every non-negative track id, so only the
    // source narrows the result.
    const auto runs = store.fetchSummaryItemsFromTrackIdToTrackIdSource(0, std::numeric_limits<int64_t>::max(),
                                                                        KVSportPhoneRunSource);
    if (runs.empty()) return;
    // The first item counts as the newest, which rests on the order the store returns.
    const KVSportRunSummaryItem summary = runs.front();
    const auto detail = store.detailItemFetchByTrackIdSource(summary.trackId, KVSportPhoneRunSource);
    if (!detail) return;
    thumbnail_ = std::make_shared<KVSportTrackThumbnail>();
    // The summary and `then` are captured by value because both locals are gone once load returns.
    // The error argument is unnamed and unused: the share info is built from whatever pictures and
    // location come with it.
    thumbnail_->trackThumbnailWithRunDetailItemLineColorsFinishBlock(
        *detail, {Color::white(), Color::black()},
        [summary, then = std::move(then)](const KVSportTrackThumbnail::Images& images,
                                          const std::optional<platform::location::Location>& location,
                                          const std::optional<base::Error>&) {
          then(KVRunDetailBasicViewController::shareInfoWithSummaryImagesLocation(summary, images, location));
        });
  }

 private:
  // A member rather than a local, so that the maker outlives load. Whoever calls load must
  // therefore keep this object until `then` has run.
  std::shared_ptr<KVSportTrackThumbnail> thumbnail_;
};

// The fixture photo under every style, style 2 three times: with a place,
// a long one and none; inverted when asked.
class StylesScreen : public ViewController {
 public:
  explicit StylesScreen(bool inverted) : inverted_(inverted) {}
  const char* className() const override { return "WatermarkStylesScreen"; }

 protected:
  // Puts up the photo first and the marks when the share info comes, so the marks lie above it.
  // Without a recorded run the photo stays alone.
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    const Rect box = view()->bounds();
    auto photo = platform::ui::ImageView::create(box);
    photo->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
    photo->setImage(fixturePhoto());
    // Aspect fill scales the photo until it covers the box, so one side may stick out; the mask
    // cuts that off.
    photo->layer()->setMasksToBounds(true);
    view()->addSubview(photo);
    // Needs the screen to be owned by a shared_ptr already, which holds here but would not in the
    // constructor. The capture is weak because the screen owns info_, and a strong one could close
    // a ring of owners.
    std::weak_ptr<StylesScreen> weak = std::static_pointer_cast<StylesScreen>(shared_from_this());
    info_.load([weak](const ShareInfo& info) {
      if (auto self = weak.lock()) self->show(detail::shareInfoJson(info));
    });
  }

 private:
  // Stacks the marks from the top, each centred across the view. With a view 375 wide, a first
  // mark of 300 by 60 lands at x 37.5, y 24, and the next one starts at 24 + 60 + 14 = 98.
  void show(const base::json& info) {
    const double w = view()->bounds().size.width;
    double y = 24;
    // One row for each mark, top to bottom. Only the first two rows of style 2 name a place; the
    // others pass an empty one.
    const struct {
      int64_t type;
      const char* place;
    } rows[] = {{0, ""}, {1, ""}, {2, "Shenzhen Nanshan"}, {2, kLongPlace}, {2, ""}, {3, ""}};
    for (const auto& row : rows) {
      auto container = KVLocalWatermarkView::create();
      // The place is set before the mark is built and the colours are turned after it, so that the
      // turn meets the finished mark. The frame is read last because the position depends on the
      // size the style gave it.
      container->locationStr = row.place;
      container->markViewWithTypeInfo(row.type, info);
      if (inverted_) container->reverseColor();
      const Rect frame = container->frame();
      container->setFrame(Rect::make((w - frame.size.width) / 2, y, frame.size.width, frame.size.height));
      view()->addSubview(container);
      y += frame.size.height + 14;
    }
  }

  bool inverted_;
  RecordedShareInfo info_;
};

// Shared base of the entries here. It leaves tearDown unset, so a caller that changes process-wide
// state has to add its own.
ui::GalleryEntry onDataWorld(std::string name, std::string screen, std::string state, std::vector<double> instants,
                             std::function<std::shared_ptr<void>(const WindowPtr&)> build) {
  ui::GalleryEntry made;
  made.name = std::move(name);
  made.screen = std::move(screen);
  made.state = std::move(state);
  made.opensOnDataWorld = true;
  made.instants = std::move(instants);
  made.build = std::move(build);
  return made;
}

std::shared_ptr<platform::ui::NavigationController> inNavigation(const WindowPtr& window,
                                                                 const std::shared_ptr<ViewController>& screen) {
  // The root is a blank controller and the screen is pushed on top of it, so the screen has
  // something beneath it to go back to. The push is not animated, so no transition is running when
  // the entry is shown.
  auto navigation =
      platform::ui::NavigationController::withRootViewController<KVNavigationController>(ViewController::create());
  navigation->setNavigationBarHidden(true);
  window->setRootViewController(navigation);
  navigation->pushViewController(screen, false);
  return navigation;
}

// The interface language and its string tables for one entry.
void useLanguage(const std::string& language) {
  // Both are needed: the preference serves code that reads the language list, the second call
  // switches the string tables. The preference takes an array even for a single language.
  platform::Preferences::standard().setObjectForKey(base::json::array({language}), kLanguagesKey);
  base::setLocalizationLanguage(language);
}
// Removes the preference instead of storing "en", so no override stays behind for the next entry;
// the string tables go back to English.
void restoreLanguage() {
  platform::Preferences::standard().removeObjectForKey(kLanguagesKey);
  base::setLocalizationLanguage("en");
}

// The editor on the fixture photo with the recorded run's share info, opened
// as the camera opens it; `then` once it shows.
ui::GalleryEntry editor(std::string name, std::string state, const char* language,
                        std::function<void(KVMakeWatermarkViewController&, const WindowPtr&)> then = {}) {
  // The closure runs later than this function, so it keeps `language` as a bare pointer and the
  // argument must be a string that lives on, such as a literal.
  auto made = onDataWorld(std::move(name), "run-watermark-editor", std::move(state), {1.5},
                          [language, then](const WindowPtr& window) -> std::shared_ptr<void> {
                            // Comes before any controller is made, so texts looked up while the
                            // screens are built are already in this language.
                            useLanguage(language);
                            // A plain controller takes the place of the camera. Once the info is
                            // there the stack is the blank root, this controller and the editor.
                            auto navigation = inNavigation(window, std::make_shared<ViewController>());
                            auto info = std::make_shared<RecordedShareInfo>();
                            std::weak_ptr<platform::ui::NavigationController> weakNavigation = navigation;
                            std::weak_ptr<platform::ui::Window> weakWindow = window;
                            // Holds the navigation and the window weakly, so a drawing that ends
                            // after the entry has closed finds no stack and pushes nothing.
                            info->load([weakNavigation, weakWindow, then](const ShareInfo& shared) {
                              auto stack = weakNavigation.lock();
                              if (!stack) return;
                              auto screen = std::make_shared<KVMakeWatermarkViewController>();
                              // The info, photo and place are all set before the push, so the
                              // editor has them when its view is loaded.
                              screen->setShareInfo(detail::shareInfoJson(shared));
                              screen->setSquareImg(fixturePhoto());
                              screen->setLocationStr("Shanghai Huangpu");
                              stack->pushViewController(screen, false);
                              if (!then) return;
                              std::weak_ptr<KVMakeWatermarkViewController> weak = screen;
                              // The 0.3 seconds count from the push, not from the build. For the
                              // change to show at 1.5, the share info has to arrive within about
                              // 1.2 seconds.
                              platform::mainQueue().after(0.3, [weak, weakWindow, then] {
                                auto shown = weak.lock();
                                auto host = weakWindow.lock();
                                if (shown && host) then(*shown, host);
                              });
                            });
                            // The pair keeps the share info loader alive beside the navigation.
                            // The callback holds neither of them, so returning the navigation
                            // alone would destroy the loader and its thumbnail maker as the build
                            // ends.
                            return std::make_shared<std::pair<decltype(navigation), decltype(info)>>(navigation, info);
                          });
  made.tearDown = &restoreLanguage;
  return made;
}

// A finger on the watermark, moved up and left and still held.
void holdDragged(KVMakeWatermarkViewController& screen, const WindowPtr& window) {
  // Without a mark on the editor there is nothing to hold, and no touch is sent.
  if (!screen.tmView) return;
  const auto& frame = screen.tmView;
  // A null target view means window coordinates, which is what the touch expects.
  const platform::ui::Point start =
      frame->convertPointToView({frame->bounds().size.width / 2, frame->bounds().size.height / 2}, nullptr);
  platform::ui::Touch touch;
  touch.id = 1;
  touch.locationInWindow = start;
  window->sendTouch(touch);
  // Each step is measured from the start and not from the step before, so the last one lies 36
  // left and 150 up: a touch begun at (200, 500) ends at (164, 350). The id stays 1, so it is one
  // finger, and no ending touch follows, which leaves the mark held.
  for (int step = 1; step <= 6; ++step) {
    touch.phase = platform::ui::TouchPhase::moved;
    touch.locationInWindow = {start.x - 6.0 * step, start.y - 25.0 * step};
    window->sendTouch(touch);
  }
}

// The refusal alerts an entry raised, each in a window of its own.
void dismissAlerts() {
  // Goes depth first through a view and its subviews. The closure refers to itself by reference,
  // which holds because it is called only while this function runs. At a visible alert it presses
  // button 0 without animation and does not go deeper; siblings are still searched.
  std::function<void(const std::shared_ptr<platform::ui::View>&)> walk = [&walk](const auto& view) {
    if (auto alert = std::dynamic_pointer_cast<KVAlertView>(view); alert && alert->isVisible()) {
      alert->dismissWithClickedButtonIndexAnimated(0, false);
      return;
    }
    for (const auto& sub : view->subviews()) walk(sub);
  };
  for (const auto& window : platform::ui::Window::windows()) walk(window);
}

// The camera as the run detail opens it, after `then` (a tap of its own).
ui::GalleryEntry camera(
    std::string name, std::string state, std::function<void(KVRunCameraViewController&)> then = {},
    platform::media::AuthorizationStatus status = platform::media::AuthorizationStatus::authorized) {
  // The permission is set before the controller is made, so the camera meets it from the start. An
  // empty `then` makes `later` schedule nothing; a given one runs at 0.5, a second before the 1.5
  // of the entry.
  auto made = onDataWorld(std::move(name), "run-camera", std::move(state), {1.5},
                          [then, status](const WindowPtr& window) -> std::shared_ptr<void> {
                            platform::media::CaptureHardware::shared().setAuthorizationStatus(status);
                            auto screen = std::make_shared<KVRunCameraViewController>();
                            screen->setType(0);
                            auto navigation = inNavigation(window, screen);
                            later(screen, 0.5, then);
                            return navigation;
                          });
  // The alerts have windows of their own and would stay after the entry's window is gone, so they
  // are closed here and not only the hardware reset.
  made.tearDown = [] {
    dismissAlerts();
    platform::media::CaptureHardware::shared().reset();
  };
  return made;
}

// The fixture photo signed with style 0 at the bottom centre, as the editor
// finishes it.
std::shared_ptr<const Image> signedPhoto() {
  // The picture is a square as wide as the main screen, with the mark resting on its lower edge.
  // At a width of 375, a mark 60 high is centred at y 345 and ends at 375.
  const double w = platform::ui::Screen::main().bounds().size.width;
  auto frame = platform::ui::View::create(Rect::make(0, 0, w, w));
  auto photo = platform::ui::ImageView::create(frame->bounds());
  photo->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  photo->setImage(fixturePhoto());
  frame->addSubview(photo);
  auto mark = KVLocalWatermarkView::create();
  // Fixed texts instead of a recorded run, so the image is finished when the function returns and
  // does not depend on stored data.
  KVRunCameraInputs::ShareInfo texts;
  for (const auto& [key, text] : {std::pair{detail::kDistanceKey, "5.23"}, std::pair{detail::kRunPaceKey, "05'30''"},
                                  std::pair{detail::kSpentTimeKey, "00:28:45"}}) {
    KVRunCameraInputs::ShareEntry entry;
    entry.key = key;
    entry.text = text;
    texts.push_back(std::move(entry));
  }
  // Has to come before the centring below, which uses the height of the built mark.
  mark->markViewWithTypeInfo(0, detail::shareInfoJson(texts));
  mark->setCenter({w / 2, w - mark->frame().size.height / 2});
  frame->addSubview(mark);
  return KVMakeWatermarkViewController::imageFromView(*frame);
}

// Which platforms' apps the phone has.
void installApps(bool installed) {
  // The flags sit on the shared SDK objects and last until they are set again, so an entry that
  // sets them must also clear them.
  platform::social::WeChatSDK::shared()->recorder().setInstalled(installed);
  platform::social::QQSDK::shared()->recorder().setInstalled(installed);
  platform::social::WeiboSDK::shared()->recorder().setInstalled(installed);
  platform::social::FacebookSDK::shared()->recorder().setInstalled(installed);
}

// `region` is kept as a bare pointer until the build runs, so it too must outlive this call. No
// track has to be drawn first, and the entry gets by with 0.8 seconds.
ui::GalleryEntry share(std::string name, std::string state, const char* region, bool installed) {
  auto made = onDataWorld(std::move(name), "run-watermark-share", std::move(state), {0.8},
                          [region, installed](const WindowPtr& window) -> std::shared_ptr<void> {
                            base::Calendar::setDefaultLocale(region);
                            installApps(installed);
                            auto screen = std::make_shared<KVWatermarkShareViewController>();
                            // Given before the push, so the screen has its image when the view is
                            // loaded.
                            screen->image = signedPhoto();
                            return inNavigation(window, screen);
                          });
  // Puts back US English and no installed apps, whatever the entry had chosen.
  made.tearDown = [] {
    base::Calendar::setDefaultLocale("en_US");
    installApps(false);
  };
  return made;
}

}  // namespace

// Only describes the entries and appends them in this order; no screen is made until an entry's
// build is called.
void addWatermarkEntries(std::vector<ui::GalleryEntry>& entries) {
  entries.push_back(onDataWorld("run-watermark-styles", "run-watermark-styles", "white", {1},
                                [](const WindowPtr& window) -> std::shared_ptr<void> {
                                  auto screen = std::make_shared<StylesScreen>(false);
                                  window->setRootViewController(screen);
                                  return screen;
                                }));
  entries.push_back(onDataWorld("run-watermark-styles-inverted", "run-watermark-styles", "inverted", {1},
                                [](const WindowPtr& window) -> std::shared_ptr<void> {
                                  auto screen = std::make_shared<StylesScreen>(true);
                                  window->setRootViewController(screen);
                                  return screen;
                                }));
  entries.push_back(editor("run-watermark-editor-four", "four styles (simplified Chinese)", "zh-Hans"));
  entries.push_back(editor("run-watermark-editor-three", "three styles (English)", "en"));
  entries.push_back(editor("run-watermark-editor-dragged", "style 2 dragged, held, inverted", "en",
                           [](KVMakeWatermarkViewController& screen, const WindowPtr& window) {
                             // The strip is held weakly by the editor, so it may be gone. The tap
                             // takes the third item of the first section, and it comes before the
                             // colour change and the drag so that both act on the chosen style.
                             auto strip = screen.collectionView.lock();
                             if (strip) strip->userTappedItem({0, 2});
                             screen.onConvertColorBtn();
                             holdDragged(screen, window);
                           }));
  entries.push_back(camera("run-camera-back", "back camera, flash off"));
  entries.push_back(
      camera("run-camera-flash", "flash on", [](KVRunCameraViewController& screen) { screen.onFlashBtn(); }));
  // The tap comes before the turn, so the focus is set while the back camera is still showing.
  entries.push_back(camera("run-camera-front", "front camera, focus tapped", [](KVRunCameraViewController& screen) {
    screen.tapped({80, 90});
    screen.onoOverturnBtn();
  }));
  // Takes no touch of its own: the denied status alone brings up the alert, which tearDown then
  // closes.
  entries.push_back(
      camera("run-camera-refused", "the camera refused", {}, platform::media::AuthorizationStatus::denied));
  // Region and installed apps change together in these two entries, so the pair shows the two
  // extremes and not each effect alone.
  entries.push_back(share("run-watermark-share-china", "region China, every app installed", "zh_CN", true));
  entries.push_back(share("run-watermark-share-greyed", "elsewhere, apps missing", "en_US", false));
}

}  // namespace screens::run::gallery
