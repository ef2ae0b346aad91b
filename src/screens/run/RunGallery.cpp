/*
 * Builds demonstration screens for the run feature and registers them with the gallery: a track
 * map, track thumbnails, camera stills and a movie frame. Each entry carries a factory that runs
 * when the entry is built, and the controller it makes becomes the window's root. The map and
 * thumbnail screens both draw on recordedRun, and without a run they keep their empty views. On
 * the map one TrackDrawer serves the map and the polyline manager alike, so the markers it makes
 * for the manager come back to it when the map wants their views.
 */
#include "screens/run/RunScreens.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Localization.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/maps/MapView.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/CaptureSession.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/run/detail/TrackMap.h"
#include "screens/run/track/FSPolyline.h"
#include "screens/run/track/KVSportPolylineManager.h"
#include "screens/run/KVSportTrackThumbnail.h"
#include "screens/run/track/KVTrackAnnotation.h"
#include "screens/run/gallery/RunScreenGallery.h"
#include "screens/run/gallery/WatermarkGallery.h"
#include "sport/KVSportDetailDecoder.h"
#include "sport/KVSportTrackStore.h"
#include "ui/Gallery.h"

namespace screens::run {

namespace {

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::maps::Coordinate2D;
using platform::ui::ImageView;
using platform::ui::View;
using platform::ui::ViewController;
using WindowPtr = std::shared_ptr<platform::ui::Window>;

// Colour components run from 0 to 1, so byte values are divided by 255.0: 250 becomes about 0.98.
// An integer 255 would truncate the quotient to 0.
const Color kTrackColor{250 / 255.0, 93 / 255.0, 37 / 255.0, 1};
const Color kStartColor{35 / 255.0, 117 / 255.0, 252 / 255.0, 1};
const Color kEndColor{249 / 255.0, 97 / 255.0, 47 / 255.0, 1};
// The map screens show no marker for a pause or a resume; the gallery does,
// to show where the drawer puts them.
const Color kPauseColor{0.55, 0.55, 0.55, 1};
const Color kResumeColor{76 / 255.0, 175 / 255.0, 80 / 255.0, 1};
// One identifier for every kind of marker, so all their views share one reuse pool.
constexpr const char* kMarkerIdentifier = "track";
constexpr const char* kFinishIcon = "run_map_finish_icon";

// What the screens need of a run: the thumbnails are made from the detail, the map from the points
// and the region.
struct RecordedRun {
  KVSportRunDetailItem detail;
  std::vector<KVSportActivityDataItem> points;
  KVSportCoordinateRegion region;
};

// The newest run the phone recorded, decoded.
std::optional<RecordedRun> recordedRun() {
  // The id range runs from 0 to the largest 64-bit value, so no run is left out for its id. The
  // newest is whichever the store lists first; nothing here sorts.
  KVSportTrackStore store;
  const std::vector<KVSportRunSummaryItem> runs =
      store.fetchSummaryItemsFromTrackIdToTrackIdSource(0, std::numeric_limits<int64_t>::max(), KVSportPhoneRunSource);
  if (runs.empty()) return std::nullopt;
  // No runs, no stored detail and a failed decode all end as nullopt, which leaves callers a
  // single check. The decoder needs the summary along with the detail, so runs must stay alive
  // until it returns.
  std::optional<KVSportRunDetailItem> detail =
      store.detailItemFetchByTrackIdSource(runs.front().trackId, KVSportPhoneRunSource);
  if (!detail) return std::nullopt;
  base::Result<KVSportDetailDecoder::Decoded> decoded = KVSportDetailDecoder::decodeDetailTexts(*detail, runs.front());
  if (!decoded.ok()) return std::nullopt;
  return RecordedRun{*detail, decoded->points, decoded->region};
}

// The map screens' answers to the drawer and the map, with every kind of
// marker shown.
class TrackDrawer : public detail::TrackMapDelegate {
 public:
  explicit TrackDrawer(std::shared_ptr<platform::maps::MapView> map) : map_(std::move(map)) {}

  // Makes the marker and notes whether it is the finish. Only start and end get a title; a pause
  // or a resume differs by colour alone.
  std::shared_ptr<platform::maps::Annotation> kvSportAnnotationWithCurrentCoordinatePointStatus(
      Coordinate2D coordinate, KVSportPointStatus status) override {
    auto marker = KVTrackAnnotation::initWithCoordinate(coordinate);
    // This is the base value that mapViewViewForAnnotation later multiplies by 3.
    marker->setPulseScaleFactor(1);
    switch (status) {
      case KVSportPointStatusStart:
        marker->setTitle(base::localized("run_detail_annotation_startLocation", "RunLocalizable"));
        marker->setAnnotationColor(kStartColor);
        break;
      case KVSportPointStatusEnd:
        marker->setTitle(base::localized("run_detail_annotation_endLocation", "RunLocalizable"));
        marker->setAnnotationColor(kEndColor);
        break;
      case KVSportPointStatusPause:
        marker->setAnnotationColor(kPauseColor);
        break;
      case KVSportPointStatusResume:
        marker->setAnnotationColor(kResumeColor);
        break;
    }
    // The map later asks for a view with the annotation alone, without the status, so the finish
    // is remembered here under the marker's address.
    ends_[marker.get()] = status == KVSportPointStatusEnd;
    return marker;
  }

  // Each call yields a separate two-point line, so a track is a chain of short overlays. The type
  // records whether the piece was optimized, but the renderer below doesn't read it: both kinds
  // look the same.
  std::shared_ptr<platform::maps::Overlay> kvSportPloylineWithFirstCoordinateSecondCoordinateIsOptimized(
      Coordinate2D first, Coordinate2D second, bool isOptimized) override {
    auto segment = FSPolyline::polylineWithCoordinates({first, second});
    segment->setType(isOptimized ? 1 : 0);
    return segment;
  }

  std::shared_ptr<platform::maps::OverlayRenderer> mapViewRendererForOverlay(
      platform::maps::MapView&, const std::shared_ptr<platform::maps::Overlay>& overlay) override {
    // An overlay that isn't a polyline gets no renderer from here.
    auto line = std::dynamic_pointer_cast<platform::maps::Polyline>(overlay);
    if (!line) return nullptr;
    auto renderer = std::make_shared<platform::maps::PolylineRenderer>(line);
    renderer->strokeColor = kTrackColor;
    renderer->lineWidth = 7;
    return renderer;
  }

  std::shared_ptr<platform::maps::AnnotationView> mapViewViewForAnnotation(
      platform::maps::MapView& map, const std::shared_ptr<platform::maps::Annotation>& annotation) override {
    auto marker = std::dynamic_pointer_cast<KVTrackAnnotation>(annotation);
    if (!marker) return nullptr;
    // Takes a queued view if there is one of the right class and makes a new one otherwise. A
    // queued view may have served another marker, so colour and pulse scale are set on both paths.
    auto view = std::dynamic_pointer_cast<platform::maps::PulsingAnnotationView>(
        map.dequeueReusableAnnotationViewWithIdentifier(kMarkerIdentifier));
    if (!view) view = std::make_shared<platform::maps::PulsingAnnotationView>(annotation, kMarkerIdentifier);
    view->setAnnotationColor(marker->annotationColor());
    // The floor of 1 keeps the pulse from shrinking below its own size: a marker factor of 1 gives
    // 3, while 0.2 would give 0.6 and is raised to 1.
    view->setPulseScaleFactor(std::max(1.0, marker->pulseScaleFactor() * 3));
    // The lookup inserts false for a marker this drawer didn't make, so such a marker gets no
    // finish icon.
    if (ends_[marker.get()]) {
      view->setImage(
          platform::graphics::ImageCatalog::shared().named(kFinishIcon, platform::ui::Screen::main().scale()));
    }
    view->setCanShowCallout(true);
    return view;
  }

 private:
  std::shared_ptr<platform::maps::MapView> trackMap() const override { return map_; }

  std::shared_ptr<platform::maps::MapView> map_;
  // Keyed by raw address and used for lookup only; the map neither owns the markers nor reads
  // through the pointers.
  std::map<const platform::maps::Annotation*, bool> ends_;
};

// A full-screen map with the run drawn on it, as it would be live: the
// points handed over one by one, a pause where a stretch closes and, once
// finished, the stop at the very end; mid-run the last fix is the latest one.
class TrackMapScreen : public ViewController {
 public:
  explicit TrackMapScreen(bool finished) : finished_(finished) {}
  const char* className() const override { return "TrackMapScreen"; }

 protected:
  // The drawer is connected to the map and the manager before the first point is handed over,
  // because feeding points is what makes the manager ask for lines and markers. The whole run is
  // fed in one pass, without waiting between points.
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    auto map = platform::maps::MapView::create(view()->bounds());
    map->setAccessibilityIdentifier("run.track.map");
    view()->addSubview(map);
    drawer_ = std::make_shared<TrackDrawer>(map);
    map->setDelegate(drawer_);
    manager_ = KVSportPolylineManager::init();
    manager_->setDataSource(drawer_);
    manager_->setDelegate(drawer_);
    const std::optional<RecordedRun> run = recordedRun();
    if (!run) return;
    const KVSportCoordinateRegion& region = run->region;
    // Widens the span by 30 percent around the same centre, so the track doesn't touch the edges:
    // 0.010 degrees become 0.013, which leaves 0.0015 free on each side.
    map->setRegion(
        {{region.center.latitude, region.center.longitude}, {region.latitudeDelta * 1.3, region.longitudeDelta * 1.3}});
    const size_t count = run->points.size();
    for (size_t i = 0; i < count; ++i) {
      const KVSportActivityDataItem& point = run->points[i];
      manager_->startRecevieOriginDataItem(point);
      // The last point never leads to a pause, even if it is marked as one. With three points, the
      // second and third being pauses, the manager is paused after the second; after the third it
      // is stopped if the run is finished and otherwise left receiving.
      if (i + 1 == count) {
        if (finished_) manager_->stopRecevie();
      } else if (point.isPause()) {
        manager_->pauseRecevie();
      }
    }
  }

 private:
  bool finished_;
  // Members, so that the drawer and the manager outlast viewDidLoad and can go on answering while
  // the screen is shown.
  std::shared_ptr<TrackDrawer> drawer_;
  std::shared_ptr<KVSportPolylineManager> manager_;
};

// Returns the screen so that the gallery entry's build can hand it on as its result.
std::shared_ptr<ViewController> rootIn(const WindowPtr& window, std::shared_ptr<ViewController> screen) {
  window->setRootViewController(screen);
  return screen;
}

std::shared_ptr<ImageView> pictureView(const Rect& frame, const Color& background) {
  auto view = ImageView::create(frame);
  view->setBackgroundColor(background);
  // Centring leaves the picture at its own size instead of stretching it to the panel.
  view->setContentMode(platform::ui::ContentsGravity::center);
  return view;
}

std::shared_ptr<platform::ui::Label> caption(const std::string& text, const Rect& frame, const Color& color) {
  auto label = platform::ui::Label::create(frame);
  label->setText(text);
  label->setTextColor(color);
  label->setFont(platform::graphics::Font::systemFontOfSize(14));
  label->setTextAlignment(platform::ui::TextAlignment::center);
  return label;
}

// The two pictures of the track, the white one on a dark panel and the black
// one on a light panel.
class ThumbnailScreen : public ViewController {
 public:
  const char* className() const override { return "TrackThumbnailScreen"; }

 protected:
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    const Rect box = view()->bounds();
    // The panels split the height evenly: at 800 points the white picture's panel covers 0 to 400
    // and the black one's 400 to 800.
    const double half = box.size.height / 2;
    auto white = pictureView(Rect::make(0, 0, box.size.width, half), Color{0.16, 0.18, 0.22, 1});
    auto black = pictureView(Rect::make(0, half, box.size.width, half), Color{0.93, 0.93, 0.91, 1});
    white->setAccessibilityIdentifier("run.thumbnail.white");
    black->setAccessibilityIdentifier("run.thumbnail.black");
    view()->addSubview(white);
    view()->addSubview(black);
    const std::optional<RecordedRun> run = recordedRun();
    if (!run) return;
    // The finish block may run after the screen has gone, so it holds the views weakly and skips
    // one that no longer exists.
    std::weak_ptr<ImageView> whiteView = white, blackView = black;
    // The order of the colours fixes the order of the images: index 0 is the white track, index 1
    // the black. Swapping the colours would put each track on the panel it barely shows against.
    thumbnail_.trackThumbnailWithRunDetailItemLineColorsFinishBlock(
        run->detail, {Color::white(), Color::black()},
        [whiteView, blackView](const KVSportTrackThumbnail::Images& images, const auto&, const auto& error) {
          // Both images are required before either index is read; otherwise the two panels stay
          // without a picture.
          if (error || images.size() != 2) return;
          if (auto shown = whiteView.lock()) shown->setImage(images[0]);
          if (auto shown = blackView.lock()) shown->setImage(images[1]);
        });
  }

 private:
  // A member rather than a local, so that it still exists if the images are finished after
  // viewDidLoad returns.
  KVSportTrackThumbnail thumbnail_;
};

// A still from each camera, taken through a session, shown upright.
class CameraStillsScreen : public ViewController {
 public:
  const char* className() const override { return "CameraStillsScreen"; }

 protected:
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    using namespace platform::media;
    view()->setBackgroundColor(Color::black());
    const Rect box = view()->bounds();
    const double half = box.size.width / 2;
    // This changes shared state that outlives the screen, and it comes before any input is
    // requested. The gallery entry's tearDown resets the hardware afterwards.
    CaptureHardware::shared().setAuthorizationStatus(platform::media::AuthorizationStatus::authorized);
    for (const auto& camera : CaptureDevice::devices()) {
      // The front camera takes the right half and any other position the left. At a width of 400
      // the front still starts at 204 and is 192 wide, which leaves a margin of 4 on either side.
      const double x = camera->position() == CaptureDevicePosition::front ? half : 0;
      auto still = ImageView::create(Rect::make(x + 4, 60, half - 8, box.size.height - 120));
      still->setContentMode(platform::ui::ContentsGravity::resizeAspect);
      still->setAccessibilityIdentifier(std::string("run.camera.") + positionName(camera->position()));
      view()->addSubview(still);
      view()->addSubview(
          caption(camera->localizedName(), Rect::make(x, box.size.height - 50, half, 20), Color::white()));
      base::Result<std::shared_ptr<CaptureDeviceInput>> input = CaptureDeviceInput::deviceInputWithDevice(camera);
      // The view and the caption are already added, so a camera that can't be opened shows as an
      // empty, named half and the loop goes on to the next.
      if (!input.ok()) continue;
      // The input and the output must both be in the session before the output has a video
      // connection to ask for, and the session must be running before a still is taken.
      auto session = CaptureSession::create();
      auto output = StillImageOutput::create();
      session->setSessionPreset(kCaptureSessionPresetPhoto);
      session->addInput(*input);
      session->addOutput(output);
      session->startRunning();
      // The capture finishes later, so the session is kept with the screen; a local one would be
      // released at the end of this pass of the loop.
      sessions_.push_back(session);
      std::weak_ptr<ImageView> shown = still;
      output->captureStillImageAsynchronouslyFromConnection(
          output->connectionWithMediaType(MediaType::video),
          [shown](std::optional<std::string> jpeg, std::optional<base::Error>) {
            if (!jpeg) return;
            base::Result<platform::graphics::Image> image = platform::graphics::Image::fromCameraStillData(*jpeg);
            if (!image.ok()) return;
            auto picture = std::make_shared<const platform::graphics::Image>(std::move(image).value());
            // Decoding happens where the capture calls back, but views belong to the main queue,
            // so only the finished picture is sent there. The view is locked there too, as it may
            // have gone in the meantime.
            platform::mainQueue().async([shown, picture] {
              if (auto view = shown.lock()) view->setImage(picture);
            });
          });
    }
  }

 private:
  std::vector<std::shared_ptr<platform::media::CaptureSession>> sessions_;
};

// The demonstration movie's first frame, turned as the movie asks.
class MovieFrameScreen : public ViewController {
 public:
  const char* className() const override { return "MovieFrameScreen"; }

 protected:
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    using namespace platform::media;
    view()->setBackgroundColor(Color::black());
    auto frame = ImageView::create(view()->bounds().inset({20, 40, 20, 40}));
    frame->setContentMode(platform::ui::ContentsGravity::resizeAspect);
    frame->setAccessibilityIdentifier("run.movie.frame");
    view()->addSubview(frame);
    AssetImageGenerator generator(PlayerItem::itemWithBundleResource("training-demo", "mp4"));
    // Has to be set before the copy, which would otherwise return the frame as it is stored,
    // without the movie's rotation.
    generator.appliesPreferredTrackTransform = true;
    // Copies the frame at time 0 before viewDidLoad returns. If that fails, the image view stays
    // empty on the black background.
    base::Result<platform::graphics::Image> still = generator.copyImageAtTime(0);
    if (still.ok()) frame->setImage(std::make_shared<const platform::graphics::Image>(std::move(still).value()));
  }
};

// Fills in what the run entries have in common, so that each caller gives just its names and a
// factory. The factory moves into the build closure and is called anew on each build, so no screen
// instance is reused.
ui::GalleryEntry onRun(std::string name, std::string screen, std::string state,
                       std::function<std::shared_ptr<ViewController>()> make) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = std::move(screen);
  entry.state = std::move(state);
  entry.opensOnDataWorld = true;
  entry.build = [make = std::move(make)](const WindowPtr& window) -> std::shared_ptr<void> {
    return rootIn(window, make());
  };
  return entry;
}

}  // namespace

// Collects all the entries first and then adds them in order. The first one refused ends the work
// and its status is returned; those added before it stay in the gallery.
base::Status addRunGalleryEntries(ui::Gallery& gallery) {
  std::vector<ui::GalleryEntry> entries;
  entries.push_back(onRun("run-track-live-midway", "run-track-map", "drawn live, before the stop",
                          [] { return std::make_shared<TrackMapScreen>(false); }));
  entries.push_back(onRun("run-track-live-finished", "run-track-map", "drawn live, finished",
                          [] { return std::make_shared<TrackMapScreen>(true); }));
  entries.push_back(onRun("run-track-thumbnails", "run-track-thumbnails", "white and black",
                          [] { return std::make_shared<ThumbnailScreen>(); }));
  auto cameras = onRun("run-camera-stills", "run-camera", "a still from each camera",
                       [] { return std::make_shared<CameraStillsScreen>(); });
  // Undoes the authorization that CameraStillsScreen sets on the shared hardware, so that it
  // doesn't carry over to entries opened later.
  cameras.tearDown = [] { platform::media::CaptureHardware::shared().reset(); };
  entries.push_back(std::move(cameras));
  entries.push_back(onRun("run-movie-first-frame", "run-movie", "the first frame, turned",
                          [] { return std::make_shared<MovieFrameScreen>(); }));
  // Both calls get the same vector, ahead of the loop, so what they append is added and checked
  // like the entries above.
  gallery::addRunScreenEntries(entries);
  gallery::addWatermarkEntries(entries);
  for (ui::GalleryEntry& entry : entries) {
    // The entry is moved from, so the vector's elements mustn't be used after this loop.
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return base::Status{};
}

}  // namespace screens::run
