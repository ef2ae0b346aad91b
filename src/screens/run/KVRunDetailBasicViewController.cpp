/*
 * Shows one run as summary values under a darkened map with its track, and leads on to splits,
 * help, sharing and the run camera. viewWillAppear takes the summary it was given or fetches one
 * by trackId, and settles the source that loadDetail needs, which viewDidAppear calls once. The
 * decoded detail gives the map its region and polyLinemanager its points; the line segments and
 * their renderers come from methods of this class. Callbacks that use the screen hold it weakly,
 * since results can arrive after it has closed. runDetailItem and defaultCoordinateRegion are
 * filled only once the detail has come.
 */
#include "screens/run/KVRunDetailBasicViewController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include "base/Calendar.h"
#include "base/Format.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVUserInfo.h"
#include "foundation/NSDateKVLib.h"
#include "platform/maps/AnnotationView.h"
#include "platform/maps/OverlayRenderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/run/KVRunDetailMoreViewController.h"
#include "screens/run/KVRunUnitManager.h"
#include "screens/run/KVSportHelpContentViewController.h"
#include "screens/run/KVSportTrackThumbnail.h"
#include "screens/run/track/KVTrackAnnotation.h"
#include "screens/run/detail/IconTitleButton.h"
#include "screens/run/detail/RunLook.h"
#include "social/KVShareButton.h"
#include "social/KVShareOperation.h"
#include "social/ZRStat.h"
#include "sport/KVSportRecordManager.h"
#include "sport/KVSportUnitsTool.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVViewControllerTransitioning.h"
#include "ui/views/KVAppAvatar.h"
#include "ui/views/UIViewSnapshots.h"
#include "ui/navigation/OpenScreen.h"

using platform::maps::Coordinate2D;
using platform::ui::Color;
using platform::ui::Font;
using platform::ui::Rect;
using screens::run::detail::iconButton;
using screens::run::detail::label;
using screens::run::detail::rgb;
using screens::run::detail::runText;

namespace {

constexpr Color kValueColor = Color::fromWhite(0, 0.87);
constexpr Color kTitleColor = Color::fromWhite(0, 0.54);
constexpr const char* kNumberFont = "AvenirNextCondensed-DemiBold";
constexpr double kBottomHeight = 80;
constexpr double kHeadSide = 64;
// Step from one row of values to the next. A cell with a help button reaches down to y + 56, which
// leaves 6 points before the next row.
constexpr double kValueRow = 62;

// A value over its title in a third of the width; `help` adds a help button
// beside the title.
void addValue(platform::ui::View& root, double x, double y, double width, const char* valueId, const char* titleId,
              const char* helpId = nullptr) {
  root.addSubview(label(Rect::make(x, y, width, 30), Font::fontWithNameSize(kNumberFont, 24), kValueColor, valueId));
  // The title starts 2 points under the value and is inset by 4 on each side, so titles in
  // neighbouring cells keep 8 points between them.
  root.addSubview(label(Rect::make(x + 4, y + 32, width - 8, 18), Font::systemFontOfSize(12), kTitleColor, titleId));
  if (!helpId) return;
  // The button's centre, y + 41, is also the title's. Its horizontal place is provisional:
  // placeTitleWithHelp moves it beside the text once the texts are known.
  root.addSubview(iconButton(Rect::make(x + width - 30, y + 26, 30, 30), "run_detail_help_icon", helpId));
}

// A title with its help button: the title's text and the help glyph after
// it, together in the middle of the title's column. A title too long for
// both takes smaller type, down to 9 points, then gives up characters at
// its end, so the glyph never covers it.
void placeTitleWithHelp(platform::ui::Label& title, platform::ui::Button& help) {
  constexpr double kGap = 3;
  constexpr double kSmallest = 9;
  // The column is taken from the title's present frame, which is narrowed further down. This
  // therefore has to run once on a fresh layout; a second run would take the narrowed frame for
  // the column.
  const Rect column = title.frame();
  const auto image = help.currentImage();
  const double glyph = image ? image->size().width : 0;
  const double room = std::max(0.0, column.size.width - kGap - glyph);
  // Measured with unlimited width, so this is the full length of the text in the present font and
  // not the width it would be cut to.
  auto textWidth = [&] { return title.sizeThatFits({std::numeric_limits<double>::max(), column.size.height}).width; };
  // The type shrinks half a point at a time and max stops it at 9, so the loop ends even for a
  // text that does not fit: from 12 points after 6 steps at most.
  while (textWidth() > room && title.font().pointSize > kSmallest) {
    title.setFont(Font::systemFontOfSize(std::max(kSmallest, title.font().pointSize - 0.5)));
  }
  const double width = std::min(textWidth(), room);
  // Text, gap and glyph are centred as one group. In a column 117 wide, with a text of 60 and a
  // glyph of 14, the text starts (117 - 60 - 3 - 14) / 2 = 20 points into the column.
  const double left = column.origin.x + (column.size.width - width - kGap - glyph) / 2;
  title.setFrame(Rect::make(left, column.origin.y, width, column.size.height));
  const Rect button = help.frame();
  // The button may be wider than its glyph, so it is placed by its centre. In the same example the
  // glyph starts at 83 and its middle is at 90, so a button 30 wide starts at 75.
  help.setFrame(Rect::make(left + width + kGap + glyph / 2 - button.size.width / 2,
                           column.midY() - button.size.height / 2, button.size.width, button.size.height));
}

// The world veil covers every point of the map, so it fills all the map
// draws: projected at a run's zoom its corners lie far past what the
// drawing's fixed-point coordinates hold (and longitudes -180 and 180 meet).
class VeilRenderer final : public platform::maps::PolygonRenderer {
 public:
  static constexpr double kFar = 100000;
  using PolygonRenderer::PolygonRenderer;
  // The projection is left unused, so the path is the same square at each zoom, 200000 units wide
  // about the origin. The overlay's own coordinates have no effect on what is filled.
  platform::graphics::Path createPath(const Projection&) const override {
    platform::graphics::Path all;
    all.addRect(platform::graphics::Rect::make(-kFar, -kFar, 2 * kFar, 2 * kFar));
    return all;
  }
};

// A region with all fields zero stands for none known yet; onUpdateLocationBtn relies on this.
bool isZero(const KVSportCoordinateRegion& region) { return region == KVSportCoordinateRegion{}; }

platform::maps::CoordinateRegion mapRegion(const KVSportCoordinateRegion& region) {
  return {{region.center.latitude, region.center.longitude}, {region.latitudeDelta, region.longitudeDelta}};
}

// Compares class names, so the album screens need not be included here. A null controller matches
// no name.
bool named(const std::shared_ptr<platform::ui::ViewController>& controller, const char* name) {
  return controller && std::strcmp(controller->className(), name) == 0;
}

}  // namespace

std::shared_ptr<platform::ui::View> KVRunDetailBasicViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  const double h = screen.size.height;
  // The rest of the layout follows from this height. On a 375 x 667 screen the map is 280 high,
  // the head picture covers 248 to 312, the date starts at 316, the distance at 336, the value
  // rows at 408 and 470, and the bottom strip at 587.
  const double mapHeight = std::round(h * 0.42);
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(Color::white());
  auto map = platform::maps::MapView::create(Rect::make(0, 0, w, mapHeight));
  map->setAccessibilityIdentifier(kMapId);
  root->addSubview(map);
  root->addSubview(iconButton(Rect::make(4, 20, 44, 44), "run_detail_back_icon", kBackId));
  auto locateView = platform::ui::View::create(Rect::make(w - 56, mapHeight - 88, 40, 40));
  locateView->setBackgroundColor(Color::white());
  locateView->layer()->setCornerRadius(4);
  locateView->setAccessibilityIdentifier(kLocateViewId);
  locateView->addSubview(iconButton(Rect::make(0, 0, 40, 40), "run_map_location_icon", kLocateId));
  root->addSubview(locateView);
  // The picture straddles the lower edge of the map, half above and half below, and is added after
  // the map so that it lies on top.
  auto head = platform::ui::ImageView::create(
      Rect::make(w / 2 - kHeadSide / 2, mapHeight - kHeadSide / 2, kHeadSide, kHeadSide));
  head->layer()->setCornerRadius(kHeadSide / 2);
  head->layer()->setBorderWidth(2);
  head->layer()->setBorderColor(Color::white());
  head->setClipsToBounds(true);
  head->setAccessibilityIdentifier(kHeadId);
  root->addSubview(head);
  double y = mapHeight + kHeadSide / 2 + 4;
  root->addSubview(label(Rect::make(0, y, w, 18), Font::systemFontOfSize(13), kTitleColor, kDateId));
  y += 20;
  root->addSubview(label(Rect::make(40, y, w - 80, 64), Font::systemFontOfSize(14), Color::black(), kDistanceId));
  // A button without title or image over the whole distance row: the label beneath shows the text,
  // and a tap anywhere in the row counts. updateUIWithItem turns it off for short runs.
  auto more = platform::ui::Button::create(Rect::make(0, y, w, 64));
  more->setAccessibilityIdentifier(kMoreId);
  root->addSubview(more);
  auto arrows = platform::ui::ImageView::create(Rect::make(w - 40, y + 22, 20, 20));
  arrows->setImage(screens::run::detail::image("run_detail_arrow_icon"));
  arrows->setContentMode(platform::ui::ContentsGravity::center);
  arrows->setAccessibilityIdentifier(kArrowsId);
  root->addSubview(arrows);
  y += 72;
  const double third = w / 3;
  addValue(*root, 0, y, third, kTimeId, kTimeTitleId);
  addValue(*root, third, y, third, kPaceId, kPaceTitleId);
  addValue(*root, 2 * third, y, third, kCalorieId, kCalorieTitleId);
  y += kValueRow;
  addValue(*root, 0, y, third, kStepsId, kStepsTitleId, kStepsHelpId);
  addValue(*root, third, y, third, kHeartRateId, kHeartRateTitleId, kHeartRateHelpId);
  addValue(*root, 2 * third, y, third, kSpeedId, kSpeedTitleId);

  auto bottom = platform::ui::View::create(Rect::make(0, h - kBottomHeight, w, kBottomHeight));
  bottom->setAccessibilityIdentifier(kBottomId);
  root->addSubview(bottom);
  auto separator = platform::ui::View::create(Rect::make(w / 2 - 0.25, 28, 0.5, 24));
  separator->setBackgroundColor(Color::fromWhite(0, 0.12));
  bottom->addSubview(separator);
  // Each button takes half of the strip's width. IconTitleButton matters here, because
  // setButtonInsetsWithButtonOffset adjusts the spacing of that kind alone.
  for (const auto& [x, identifier, imageName] :
       {std::tuple{0.0, kShareId, "run_detail_share_icon"}, std::tuple{w / 2, kCameraId, "run_detail_camera_icon"}}) {
    auto button = screens::run::detail::IconTitleButton::create(Rect::make(x, 18, w / 2, 44));
    button->setImage(screens::run::detail::image(imageName), platform::ui::ControlState::normal);
    button->setTitleColor(kValueColor, platform::ui::ControlState::normal);
    button->setTitleColor(kTitleColor, platform::ui::ControlState::highlighted);
    button->titleLabel()->setFont(Font::systemFontOfSize(15));
    button->setAccessibilityIdentifier(identifier);
    bottom->addSubview(button);
  }
  // Shown only in the shared picture, over the buttons.
  auto icon = platform::ui::ImageView::create(Rect::make(0, 0, w, kBottomHeight));
  icon->setBackgroundColor(rgb(249, 251, 252));
  // Stays hidden in normal use; zrShareImageWithImageData shows it for the length of the snapshot.
  icon->setHidden(true);
  icon->setAccessibilityIdentifier(kBottomIconId);
  auto appIcon = platform::ui::ImageView::create(Rect::make(w / 2 - 90, 22, 36, 36));
  appIcon->setImage(screens::run::detail::image("about_app_icon"));
  appIcon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  appIcon->layer()->setCornerRadius(8);
  appIcon->setClipsToBounds(true);
  icon->addSubview(appIcon);
  auto from = label(Rect::make(w / 2 - 46, 22, 150, 36), Font::systemFontOfSize(14), kTitleColor, kBottomTitleId);
  from->setTextAlignment(platform::ui::TextAlignment::left);
  icon->addSubview(from);
  // Added last, so that it covers the buttons and the separator when it is shown.
  bottom->addSubview(icon);
  return root;
}

KVRunDetailBasicViewController::~KVRunDetailBasicViewController() {
  // Unlinks the map in case something else holds it longer than this screen lives. The outlet is
  // empty if the view was not loaded.
  if (auto map = mapView.lock()) map->setDelegate({});
}

void KVRunDetailBasicViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  polyLinemanager = KVSportPolylineManager::init();
  // Both links must be in place before loadDetail hands the manager any points, as it turns to its
  // data source for the line segments.
  polyLinemanager->setDataSource(as<KVSportPolylineManagerDataSource>());
  polyLinemanager->setDelegate(as<KVSportPolylineManagerDelegate>());
  recordManager_ = KVSportRecordManager::create();

  const auto& root = view();
  using platform::ui::outlet;
  // These fields have to be filled before setUpLocalizedString and the calls after it, which reach
  // their views through them. A part missing from the layout leaves its field empty and is then
  // passed over.
  headImgView = outlet<platform::ui::ImageView>(root, kHeadId);
  mapView = outlet<platform::maps::MapView>(root, kMapId);
  distanceLbl = outlet<platform::ui::Label>(root, kDistanceId);
  takeTimeLbl = outlet<platform::ui::Label>(root, kTimeId);
  paceLbl = outlet<platform::ui::Label>(root, kPaceId);
  calorieLbl = outlet<platform::ui::Label>(root, kCalorieId);
  averageStepsLbl = outlet<platform::ui::Label>(root, kStepsId);
  heartRateLabel = outlet<platform::ui::Label>(root, kHeartRateId);
  prestissimoLbl = outlet<platform::ui::Label>(root, kSpeedId);
  dateLbl = outlet<platform::ui::Label>(root, kDateId);
  takeTimeTitleLbl = outlet<platform::ui::Label>(root, kTimeTitleId);
  paceTitleLbl = outlet<platform::ui::Label>(root, kPaceTitleId);
  calorieTitleLbl = outlet<platform::ui::Label>(root, kCalorieTitleId);
  realStepsTitleLbl = outlet<platform::ui::Label>(root, kStepsTitleId);
  heartRateUnitLabel = outlet<platform::ui::Label>(root, kHeartRateTitleId);
  prestissimoTitleLbl = outlet<platform::ui::Label>(root, kSpeedTitleId);
  buttomTitleLbl = outlet<platform::ui::Label>(root, kBottomTitleId);
  arrowsImgView = outlet<platform::ui::ImageView>(root, kArrowsId);
  goDetailMoreBtn = outlet<platform::ui::Button>(root, kMoreId);
  buttomView = outlet<platform::ui::View>(root, kBottomId);
  buttomIconView = outlet<platform::ui::ImageView>(root, kBottomIconId);
  shareBtn = outlet<platform::ui::Button>(root, kShareId);
  cameraBtn = outlet<platform::ui::Button>(root, kCameraId);
  backButton = outlet<platform::ui::Button>(root, kBackId);
  updateLocationButton = outlet<platform::ui::Button>(root, kLocateId);
  updateLocationView = outlet<platform::ui::View>(root, kLocateViewId);

  auto weak = weakSelfAs<KVRunDetailBasicViewController>();
  // Finds the button by identifier instead of by field, so the two help buttons, which have no
  // field, are connected the same way. The action holds the screen weakly, because the screen's
  // own view owns the button.
  const auto wire = [&](const char* identifier, void (KVRunDetailBasicViewController::*action)()) {
    if (auto button = outlet<platform::ui::Button>(root, identifier)) {
      button->addAction([weak, action] {
        if (auto self = weak.lock()) ((*self).*action)();
      });
    }
  };
  wire(kBackId, &KVRunDetailBasicViewController::onBackBtn);
  wire(kMoreId, &KVRunDetailBasicViewController::onGoDetailMoreBtn);
  wire(kCameraId, &KVRunDetailBasicViewController::onGoWatermarkBtn);
  wire(kStepsHelpId, &KVRunDetailBasicViewController::onWhatStepsBtn);
  wire(kHeartRateHelpId, &KVRunDetailBasicViewController::heartRateHelpButtonAction);
  wire(kShareId, &KVRunDetailBasicViewController::onShareBtn);
  wire(kLocateId, &KVRunDetailBasicViewController::onUpdateLocationBtn);

  setUpLocalizedString();
  if (auto button = shareBtn.lock()) setButtonInsetsWithButtonOffset(*button, kButtonOffset);
  if (auto button = cameraBtn.lock()) setButtonInsetsWithButtonOffset(*button, kButtonOffset);
  if (auto map = mapView.lock()) {
    map->setRotateEnabled(false);
    // The delegate has to be set before overPolygon adds the veil, because the map turns to it for
    // the overlay's renderer.
    map->setDelegate(as<platform::maps::MapViewDelegate>());
  }
  overPolygon();
  KVAppAvatar::setImageViewAvatar(headImgView.lock());
}

void KVRunDetailBasicViewController::setUpLocalizedString() {
  const auto set = [](const std::weak_ptr<platform::ui::Label>& weak, const std::string& text) {
    if (auto shown = weak.lock()) shown->setText(text);
  };
  set(takeTimeTitleLbl, runText("run_detail_lbl_time"));
  set(heartRateUnitLabel, runText("run_detail_lbl_avg_heartrate"));
  // Miles only for the unit 1, as the unit labels choose.
  set(paceTitleLbl,
      runText(KVUserInfo::defaultUserInfo()->getUserDistanceUnit() == KVDistanceUnit::mile ? "run_detail_lbl_pace_mile"
                                                                                           : "run_detail_lbl_pace"));
  set(calorieTitleLbl, runText("run_detail_lbl_burn"));
  set(realStepsTitleLbl, runText("run_detail_lbl_spm"));
  // The speed has no unit of its own beside it: the title names it.
  set(prestissimoTitleLbl, runText(KVUserInfo::defaultUserInfo()->getUserDistanceUnit() == KVDistanceUnit::mile
                                       ? "run_detail_lbl_HighestSpeed_mile"
                                       : "run_detail_lbl_HighestSpeed"));
  set(buttomTitleLbl, runText("run_detail_lbl_fromTarlin"));
  for (const auto& [weak, key] :
       {std::pair{shareBtn, "run_detail_btn_share"}, std::pair{cameraBtn, "run_detail_btn_watermark"}}) {
    auto button = weak.lock();
    if (!button) continue;
    button->setTitle(runText(key), platform::ui::ControlState::normal);
    button->setTitle(runText(key), platform::ui::ControlState::highlighted);
  }
  // Must follow the texts above, since placeTitleWithHelp measures them to find the place of the
  // glyph.
  for (const auto& [weak, helpId] :
       {std::pair{realStepsTitleLbl, kStepsHelpId}, std::pair{heartRateUnitLabel, kHeartRateHelpId}}) {
    auto title = weak.lock();
    auto help = platform::ui::outlet<platform::ui::Button>(view(), helpId);
    if (title && help) placeTitleWithHelp(*title, *help);
  }
}

// Acts only on an IconTitleButton; another kind of button keeps its layout unchanged.
void KVRunDetailBasicViewController::setButtonInsetsWithButtonOffset(platform::ui::Button& button, double offset) {
  // Image inset left -offset/2 and title inset left +offset/2: the two spread apart.
  if (auto* spread = dynamic_cast<screens::run::detail::IconTitleButton*>(&button)) spread->setSpacing(offset);
}

void KVRunDetailBasicViewController::overPolygon() {
  auto map = mapView.lock();
  if (!map) return;
  // The outline runs round the whole world and closes on its first point. The points at longitude
  // 0 split the upper and lower edges into halves of 180 degrees; without them an edge would join
  // -180 to 180, which are the same meridian.
  veil_ = platform::maps::Polygon::polygonWithCoordinates(
      {{90, -180}, {90, 0}, {90, 180}, {-90, 180}, {-90, 0}, {-90, -180}, {90, -180}});
  // veil_ is set before the map gets the polygon, because mapViewRendererForOverlay recognises the
  // veil by comparing with that field.
  map->addOverlay(veil_);
}

void KVRunDetailBasicViewController::setButtomViewLayer() {
  auto bottom = buttomView.lock();
  if (!bottom) return;
  // This runs on each appearance, so the earlier gradient is taken out first; otherwise the layers
  // would pile up.
  if (buttomGradient_) buttomGradient_->removeFromSuperlayer();
  auto gradient = platform::ui::GradientLayer::create();
  gradient->setFrame(Rect::make(0, 0, platform::ui::Screen::main().bounds().size.width, bottom->bounds().size.height));
  gradient->colors = {rgb(249, 251, 252), Color::white()};
  gradient->locations = {0, 1};
  // Index 0 puts the gradient beneath the buttons and the separator.
  bottom->layer()->insertSublayerAtIndex(gradient, 0);
  buttomGradient_ = gradient;
}

void KVRunDetailBasicViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  if (auto navigation = navigationController()) {
    // The screen draws its own back button over the map.
    navigation->setNavigationBarHidden(true);
    // From here on this screen is asked for the animations between screens. viewWillDisappear
    // gives the role up again, and so does onBackBtn on the way to the root.
    navigation->delegate = as<platform::ui::NavigationControllerDelegate>();
  }
  setButtomViewLayer();
  // A summary handed in by the opener, or fetched on an earlier appearance, is used without a new
  // request. Its id and source replace the fields here, in time for loadDetail in viewDidAppear; a
  // summary without a source counts as a phone run.
  if (summaryItem) {
    updateUIWithItem(*summaryItem);
    trackId = summaryItem->trackId;
    source = summaryItem->source.value_or(KVSportPhoneRunSource);
    return;
  }
  // The home timeline lists phone runs only.
  source = KVSportPhoneRunSource;
  auto weak = weakSelfAs<KVRunDetailBasicViewController>();
  // The answer can come after loadDetail has begun, which then works with a summary of its own. On
  // an error or an empty result the labels stay as they are.
  recordManager_->getRunSummaryWithTrackIdSourceCompleteHandle(
      trackId, source,
      [weak](const std::optional<KVSportRunSummaryItem>& item, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (!self || error || !item) return;
        self->summaryItem = *item;
        self->updateUIWithItem(*item);
      });
}

void KVRunDetailBasicViewController::viewDidAppear(bool animated) {
  KVBaseViewController::viewDidAppear(animated);
  if (didAppear) return;
  // Keeps the detail request to one per screen, so a return from the splits, the help or the
  // camera does not load again. It is set before loading, so a request that failed is not repeated
  // either.
  didAppear = true;
  loadDetail();
}

void KVRunDetailBasicViewController::loadDetail() {
  ZRProgressHUD::showHUDWithStatus(runText("run_history_hub_loadData"));
  auto weak = weakSelfAs<KVRunDetailBasicViewController>();
  // First of two steps: the stored detail is fetched here, then decoded below into points and a
  // region. Both use the trackId and source settled in viewWillAppear.
  recordManager_->getRunDetailWithTrackIdSourceCompleteHandle(
      trackId, source,
      [weak](const std::optional<KVSportRunDetailItem>& item, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        // Without a detail the summary values still stand; runDetailItem stays null and the map
        // keeps its present region.
        if (error || !item) return ZRProgressHUD::dismiss();
        // A shared copy is kept because item is only a reference to the callback's argument, while
        // the decoder, the splits screen and the track pictures need the detail later.
        self->runDetailItem = std::make_shared<KVSportRunDetailItem>(*item);
        KVSportRunSummaryItem held;
        // The summary request may still be under way. The decoder then gets a summary holding just
        // the id and the source.
        if (self->summaryItem) {
          held = *self->summaryItem;
        } else {
          held.trackId = self->trackId;
          held.source = self->source;
        }
        KVSportDetailDecoder::decodeDetailItemSummaryItemSuccessHandlerFailedHandler(
            self->runDetailItem, held,
            [weak](const std::vector<KVSportActivityDataItem>& points, int64_t, const KVSportCoordinateRegion& region) {
              // The screen is locked anew, as it may have closed between the fetch and the end of
              // the decoding.
              auto again = weak.lock();
              if (!again) return;
              if (auto map = again->mapView.lock()) map->setRegion(mapRegion(region), true);
              // Remembered so that onUpdateLocationBtn can return to the track after the user has
              // moved the map.
              again->defaultCoordinateRegion = region;
              if (again->polyLinemanager) again->polyLinemanager->generateTrackWithDataItems(points);
              ZRProgressHUD::dismiss();
            },
            [](const base::Error&) { ZRProgressHUD::dismiss(); });
      });
}

void KVRunDetailBasicViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  auto navigation = navigationController();
  // Clears the delegate only while it is still this screen, so a role taken over by another screen
  // is left alone. The cast selects this object's delegate base, which gives both sides of the
  // comparison the same type.
  if (navigation &&
      navigation->delegate.lock().get() == static_cast<platform::ui::NavigationControllerDelegate*>(this)) {
    navigation->delegate.reset();
  }
}

std::string KVRunDetailBasicViewController::dateText(int64_t trackId) {
  // The track id is the run's start in seconds since 1970, so no separate date is needed.
  const base::Date start = base::Date::fromTimeIntervalSince1970(static_cast<double>(trackId));
  const base::DateComponents parts = base::Calendar::components(start);
  // Both parts take two digits, so five past seven reads 07:05. The 24 hour text is built in
  // either case, because the 12 hour form is converted from it.
  std::string time =
      base::stringWithFormat("%02ld:%02ld", static_cast<long>(parts.hour), static_cast<long>(parts.minute));
  if (!NSDateKVLib::is24hour()) time = NSDateKVLib::KV12hourSensitiveTimeStringWith24HourString(time);
  return base::stringWithFormat("%@ %@", base::Calendar::format(start, "yyyy-MM-dd"), time);
}

void KVRunDetailBasicViewController::updateUIWithItem(const KVSportRunSummaryItem& item) {
  const auto set = [](const std::weak_ptr<platform::ui::Label>& weak, const std::string& text) {
    if (auto shown = weak.lock()) shown->setText(text);
  };
  set(dateLbl, dateText(item.trackId));
  if (auto shown = distanceLbl.lock()) {
    // The number at size 56 and its unit at size 14 form one attributed text. The centring is
    // added over its full length, because the alignment has to be part of the text's own paragraph
    // style.
    platform::graphics::AttributedString distance = screens::run::detail::attributed(
        KVSportUnitsTool::distanceAttributedStringByMeterUnitStringColorNumberFontSizeTextFontSize(
            item.dis, KVRunUnitManager::getCurrentDistanceUnit(), sport::Color{0, 0, 0, 1}, 56, 14));
    platform::graphics::ParagraphStyle centred;
    centred.alignment = platform::graphics::TextAlignment::center;
    (void)distance.addAttributes({.paragraphStyle = centred}, {0, distance.length()});
    shown->setAttributedText(distance);
  }
  set(calorieLbl, base::stringWithFormat("%d", item.calorie));
  set(takeTimeLbl, KVSportUnitsTool::spentTimeStringByTime(item.run_time));
  set(paceLbl, KVSportUnitsTool::paceStringByAveragePace(item.avg_pace));
  set(averageStepsLbl, KVSportUnitsTool::strideFrequencyStringByAvgFrequencyMaxAvgFrequencyDefaultString(
                           item.avg_frequency, kMaxCadence, "0"));
  set(heartRateLabel, KVSportUnitsTool::averageHearrateStringWithAverageHearrate(item.avg_heart_rate));
  set(prestissimoLbl, KVSportUnitsTool::speedPerHourStringByAveragePace(item.min_pace));
  // The splits screen is offered only above 1 in the result of distanceByMeter. A value of exactly
  // 1 hides the arrow and makes the distance row ignore taps.
  const bool hasSplits = KVSportUnitsTool::distanceByMeter(item.dis) > 1;
  if (auto arrows = arrowsImgView.lock()) arrows->setHidden(!hasSplits);
  if (auto more = goDetailMoreBtn.lock()) more->setUserInteractionEnabled(hasSplits);
}

void KVRunDetailBasicViewController::onBackBtn() {
  auto navigation = navigationController();
  if (!navigation) return;
  // A fromType of 0 goes back one screen; another value passes over the screens in between and
  // returns to the root. The delegate is dropped first, so this screen is not asked to animate
  // that change.
  if (fromType != 0) {
    if (navigation->delegate.lock().get() == static_cast<platform::ui::NavigationControllerDelegate*>(this)) {
      navigation->delegate.reset();
    }
    navigation->popToRootViewControllerAnimated(true);
    return;
  }
  navigation->popViewControllerAnimated(true);
}

void KVRunDetailBasicViewController::onGoDetailMoreBtn() {
  ZRStat::logCountEventID("RunPaceDetailed");
  auto splits = std::make_shared<KVRunDetailMoreViewController>();
  // The items are passed on as they stand: the detail is null if it has not loaded, and the
  // summary is empty if none has come.
  splits->detailItem = runDetailItem;
  splits->summaryItem = summaryItem;
  if (auto navigation = navigationController()) navigation->pushViewController(splits, true);
}

KVRunCameraInputs::ShareInfo KVRunDetailBasicViewController::shareInfoWithSummaryImagesLocation(
    const KVSportRunSummaryItem& summary, const std::vector<std::shared_ptr<const platform::graphics::Image>>& images,
    const std::optional<platform::location::Location>& location) {
  const base::Date start = base::Date::fromTimeIntervalSince1970(static_cast<double>(summary.trackId));
  // These four texts are filled in for each run, already formatted for display, even when the
  // summary holds nothing but an id.
  KVRunCameraInputs::ShareInfo info = {
      {.key = "kDistance", .text = KVSportUnitsTool::distanceStringByMeter(summary.dis)},
      {.key = "kRunPace", .text = KVSportUnitsTool::paceStringByAveragePace(summary.avg_pace)},
      {.key = "kRunDate", .text = base::Calendar::format(start, "MM/dd HH:mm")},
      {.key = "kSpentTime", .text = KVSportUnitsTool::spentTimeStringByTime(summary.run_time)},
  };
  // Without the pictures there is no first point either.
  if (images.empty() || !location) return info;
  info.push_back({.key = "kLocation", .location = location});
  // First and last follow the order of line colours given in onGoWatermarkBtn, white and then
  // black, so that order must not change alone. A single picture would serve as both.
  info.push_back({.key = "kTrackImage", .image = images.front()});
  info.push_back({.key = "kBlackTrackImage", .image = images.back()});
  return info;
}

void KVRunDetailBasicViewController::onGoWatermarkBtn() {
  // Further taps are ignored while the track pictures are made. The finish block turns the button
  // on again, also when no camera screen could be made.
  if (auto button = cameraBtn.lock()) button->setUserInteractionEnabled(false);
  // Copied now, so the finish block works with the values held at the tap. Without a summary just
  // the id is set, which is enough for the date; the other values keep the item's defaults.
  KVSportRunSummaryItem summary;
  if (summaryItem) {
    summary = *summaryItem;
  } else {
    summary.trackId = trackId;
  }
  // Held in a field so that the maker lives until its finish block, which releases it.
  trackThumbnail_ = std::make_shared<KVSportTrackThumbnail>();
  auto weak = weakSelfAs<KVRunDetailBasicViewController>();
  // Without a loaded detail an empty item is passed. The block ignores the error itself: if no
  // pictures or location come back, shareInfoWithSummaryImagesLocation leaves them out and the
  // camera opens with the texts alone.
  trackThumbnail_->trackThumbnailWithRunDetailItemLineColorsFinishBlock(
      runDetailItem ? *runDetailItem : KVSportRunDetailItem{}, {Color::white(), Color::black()},
      [weak, summary](const KVSportTrackThumbnail::Images& images,
                      const std::optional<platform::location::Location>& location, const std::optional<base::Error>&) {
        auto self = weak.lock();
        if (!self) return;
        self->trackThumbnail_.reset();
        // The camera is made from its class name and prepared through KVRunCameraInputs, so this
        // screen does not depend on the camera's class. Share info and type are set before the
        // push.
        auto made = ui::makeScreen<KVRunCameraInputs>(
            KVRunCameraInputs::kClassName, "KVRunDetailBasicViewController", [&](KVRunCameraInputs& inputs) {
              inputs.setShareInfo(shareInfoWithSummaryImagesLocation(summary, images, location));
              inputs.setType(kCameraTypeRun);
            });
        auto navigation = self->navigationController();
        if (made && navigation) navigation->pushViewController(made, true);
        if (auto button = self->cameraBtn.lock()) button->setUserInteractionEnabled(true);
      });
}

void KVRunDetailBasicViewController::pushHelp(uint64_t type) {
  auto help = std::make_shared<KVSportHelpContentViewController>();
  // The two callers below choose the help text: 0 for the steps and 1 for the heart rate.
  help->type = type;
  if (auto navigation = navigationController()) navigation->pushViewController(help, true);
}

void KVRunDetailBasicViewController::onWhatStepsBtn() { pushHelp(0); }

void KVRunDetailBasicViewController::heartRateHelpButtonAction() { pushHelp(1); }

void KVRunDetailBasicViewController::onShareBtn() {
  KVShareOperation::shareInViewControllerProtocolContentTypeEventHandler(
      *this, as<ZRSocialShareContentProtocol>(), ZRShareContentTypeImage,
      [](uint64_t, uint64_t scene, uint64_t state, const std::optional<base::Error>&) {
        // The handler captures nothing, so it does not depend on this screen still being open.
        // States other than started and succeeded are passed over.
        if (state == ZRSocialEventStateStarted) {
          ZRStat::logShareActionWithScene("RunDetailedPageShareWidget", scene);
        } else if (state == ZRSocialEventStateSucceeded) {
          // Energy for a share is earned once it succeeds.
          TLEnergyEventManager::eventFinished("1000004");
        }
      });
}

void KVRunDetailBasicViewController::onUpdateLocationBtn() {
  // No track region yet (no detail, or it did not decode): nothing to return to.
  if (isZero(defaultCoordinateRegion)) return;
  // Undoes the user's panning and zooming by going back, animated, to the region stored in
  // loadDetail.
  if (auto map = mapView.lock()) map->setRegion(mapRegion(defaultCoordinateRegion), true);
}

std::optional<base::Bytes> KVRunDetailBasicViewController::zrShareImageWithImageData() {
  auto icon = buttomIconView.lock();
  auto back = backButton.lock();
  auto locate = updateLocationView.lock();
  // Prepares the screen for the picture: the strip with the application's icon replaces the share
  // and camera buttons, and the back and locate controls disappear. The snapshot has to be taken
  // between this block and the one that reverses it.
  if (icon) icon->setHidden(false);
  if (back) back->setHidden(true);
  if (locate) locate->setHidden(true);
  base::Result<platform::graphics::Image> picture = UIViewSBExtras::image();
  // Put back before the result is tested, so the controls return after a failed snapshot too.
  if (icon) icon->setHidden(true);
  if (back) back->setHidden(false);
  if (locate) locate->setHidden(false);
  if (!picture.ok()) return std::nullopt;
  return KVShareButton::imageData(picture.value(), platform::graphics::Image::PngEncoding::fast);
}

std::string KVRunDetailBasicViewController::zrShareImageWithWebpageUrl() { return KVShareButton::webAddress(); }

std::shared_ptr<platform::maps::Overlay>
KVRunDetailBasicViewController::kvSportPloylineWithFirstCoordinateSecondCoordinateIsOptimized(Coordinate2D first,
                                                                                              Coordinate2D second,
                                                                                              bool) {
  // Each pair of points becomes a polyline of its own, so a track consists of many two-point
  // overlays. The last argument makes no difference here.
  return platform::maps::Polyline::polylineWithCoordinates({first, second});
}

std::shared_ptr<platform::maps::OverlayRenderer> KVRunDetailBasicViewController::mapViewRendererForOverlay(
    platform::maps::MapView&, const std::shared_ptr<platform::maps::Overlay>& overlay) {
  // Lines are tested first and share one colour, since a track is the polyline overlay this screen
  // supplies.
  if (auto line = std::dynamic_pointer_cast<platform::maps::Polyline>(overlay)) {
    return trackLine(line, screens::run::detail::kTrackColor);
  }
  // Compared by identity, because VeilRenderer fills the whole map whatever polygon it is given. A
  // polygon other than the one from overPolygon gets no renderer.
  if (auto veil = std::dynamic_pointer_cast<platform::maps::Polygon>(overlay); veil && veil == veil_) {
    auto renderer = std::make_shared<VeilRenderer>(veil);
    renderer->fillColor = Color::fromWhite(0, kVeilAlpha);
    return renderer;
  }
  return nullptr;
}

std::shared_ptr<platform::ui::AnimatedTransitioning>
KVRunDetailBasicViewController::navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
    platform::ui::NavigationController&, platform::ui::NavigationControllerOperation operation,
    const std::shared_ptr<platform::ui::ViewController>& from,
    const std::shared_ptr<platform::ui::ViewController>& to) {
  using Operation = platform::ui::NavigationControllerOperation;
  // Going back to the camera from either album screen is animated like a dismissal, the
  // counterpart of the presenting style used below for the way in.
  if (operation == Operation::pop &&
      (named(from, "KVPhotoLibraryViewController") || named(from, "KVChosePhotoViewController")) &&
      named(to, KVRunCameraInputs::kClassName)) {
    return std::make_shared<KVViewControllerTransitioningPopByDismissStyle>();
  }
  // The grid alone is named here, because the album list is put beneath it by replacing the stack
  // and is not pushed from the camera.
  if (operation == Operation::push && named(from, KVRunCameraInputs::kClassName) &&
      named(to, "KVChosePhotoViewController")) {
    return std::make_shared<KVViewControllerTransitioningPushByPresentStyle>();
  }
  // Null leaves other changes of screen, such as those to the splits or the help, to the
  // navigation's standard animation.
  return nullptr;
}
