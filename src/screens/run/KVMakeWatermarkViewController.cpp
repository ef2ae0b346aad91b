/*
 * Lets the user put a watermark style on a square photo, drag it, invert its colours and render
 * the result. viewDidLoad finds the views by identifier, builds the containers and draws the
 * thumbnails from them; viewWillAppear picks the first style, and the next layout pass wraps it in
 * the drag frame. After that tmView stays and only the container inside it changes with the
 * strip's selection. markViewsAry and cellMarksAry are indexed by the strip's row, while
 * localMarkView and lastCellIndex hold the current choice. The share info must be set before the
 * view loads, because the containers are filled there.
 */
#include "screens/run/KVMakeWatermarkViewController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "foundation/KVAPPLanguage.h"
#include "platform/graphics/Image.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/Animation.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "screens/run/KVLocalWatermarkView.h"
#include "screens/run/KVRealPlace.h"
#include "screens/run/KVWatermarkCell.h"
#include "screens/run/KVWatermarkShareViewController.h"
#include "screens/run/detail/PhotoScreenLayout.h"
#include "screens/run/detail/RunLook.h"
#include "screens/run/detail/ShareInfo.h"
#include "screenapi/KVRunCameraInputs.h"
#include "ui/navigation/OwnTitleBar.h"

using platform::ui::Color;
using platform::ui::ControlState;
using platform::ui::Rect;
using screens::run::detail::runText;

namespace {

// Used for the gaps and outer insets when four styles are shown. thumbnailSide subtracts 25, which
// is five of these, so the two values must change together.
constexpr double kStripGap = 5;
// Both tops count from the lower edge of the picture, which is as high as the screen is wide. The
// invert button covers 10 to 42, so a strip at 52 leaves 10 points between them.
constexpr double kInvertTop = 10;
constexpr double kStripTop = 52;

// Allocated once and never freed, so the reference that shareInfo hands out stays valid until the
// process ends.
const base::json& emptyJson() {
  static const base::json* empty = new base::json(base::json::object());
  return *empty;
}

double screenWidth() { return platform::ui::Screen::main().bounds().size.width; }

std::shared_ptr<platform::ui::Button> barButton(const Rect& frame, const std::string& key, const char* identifier) {
  auto button = platform::ui::Button::create(frame);
  for (ControlState state : {ControlState::normal, ControlState::highlighted}) button->setTitle(runText(key), state);
  button->setTitleColor(Color::white(), ControlState::normal);
  button->setTitleColor(Color::white().withAlpha(0.5), ControlState::highlighted);
  button->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(16));
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  button->setAccessibilityIdentifier(identifier);
  return button;
}

}  // namespace

// Lays the screen out from the main screen's width alone. viewDidLoad finds these views again by
// the identifiers set here, so a view that backs an outlet must carry its own.
std::shared_ptr<platform::ui::View> KVMakeWatermarkViewController::buildLayout() {
  const double w = screenWidth();
  const screens::run::detail::PhotoScreenLayout photoScreen =
      screens::run::detail::photoScreenLayout(kBackId, kTitleId, kScrollId, kContentId);
  const auto& root = photoScreen.root;
  const auto& content = photoScreen.content;
  root->addSubview(barButton(Rect::make(w - 72, 20, 68, 44), "run_watermark_btn_done", kFinishId));

  auto picture = platform::ui::View::create(Rect::make(0, 0, w, w));
  picture->setAccessibilityIdentifier(kPictureId);
  // Clips what the aspect-fill photo and a watermark dragged over the edge would draw outside the
  // square.
  picture->layer()->setMasksToBounds(true);
  content->addSubview(picture);
  auto photo = platform::ui::ImageView::create(picture->bounds());
  photo->setAccessibilityIdentifier(kPhotoId);
  photo->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  picture->addSubview(photo);
  auto brand = platform::ui::Label::create(Rect::make(w - 216, 12, 200, 20));
  brand->setAccessibilityIdentifier(kBrandId);
  brand->setFont(platform::ui::Font::fontWithNameSize("HelveticaNeue-Bold", 15));
  brand->setTextColor(Color::white());
  brand->setTextAlignment(platform::ui::TextAlignment::right);
  picture->addSubview(brand);

  auto invert = barButton(Rect::make(16, w + kInvertTop, 96, 32), "run_watermark_btn_invert", kInvertId);
  invert->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(14));
  invert->layer()->setBorderColor(Color::white().withAlpha(0.6));
  invert->layer()->setBorderWidth(1);
  invert->layer()->setCornerRadius(16);
  content->addSubview(invert);

  auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  layout->scrollDirection = platform::ui::CollectionViewScrollDirection::horizontal;
  auto strip = platform::ui::CollectionView::create(Rect::make(0, w + kStripTop, w, thumbnailSide()), layout);
  strip->setAccessibilityIdentifier(kStripId);
  strip->setBackgroundColor(Color::clear());
  content->addSubview(strip);
  return root;
}

// On a screen 375 wide this is (375 - 25) / 4 = 87.5, and 4 * 87.5 + 5 * 5 gives 375 again.
double KVMakeWatermarkViewController::thumbnailSide() { return (screenWidth() - 25) / 4; }

// Keeps a copy of its own, so later changes to the caller's object don't show here. A reference
// obtained earlier from shareInfo must not be used after this call, as the old copy may be gone.
void KVMakeWatermarkViewController::setShareInfo(const base::json& shareInfo) {
  shareInfo_ = std::make_shared<const base::json>(shareInfo);
}

const base::json& KVMakeWatermarkViewController::shareInfo() const { return shareInfo_ ? *shareInfo_ : emptyJson(); }

void KVMakeWatermarkViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  titleLbl = outlet<platform::ui::Label>(root, kTitleId);
  pelmarLbl = outlet<platform::ui::Label>(root, kBrandId);
  backBtn = outlet<platform::ui::Button>(root, kBackId);
  convertColorBtn = outlet<platform::ui::Button>(root, kInvertId);
  finishedBtn = outlet<platform::ui::Button>(root, kFinishId);
  scrollView = outlet<platform::ui::ScrollView>(root, kScrollId);
  contentView = outlet<platform::ui::View>(root, kContentId);
  pictureFrameView = outlet<platform::ui::View>(root, kPictureId);
  photoImgView = outlet<platform::ui::ImageView>(root, kPhotoId);
  collectionView = outlet<platform::ui::CollectionView>(root, kStripId);

  if (auto title = titleLbl.lock()) title->setText(runText("run_watermark_lbl_watermark"));
  if (auto brand = pelmarLbl.lock()) brand->setText(runText("run_watermark_lbl_tarlin"));
  // Must be set before setUpMarkViews, which builds this many containers, and before the strip
  // asks for its item count.
  markNum = KVAPPLanguage::isSimplifiedChinese() ? 4 : 3;
  auto weak = weakSelfAs<KVMakeWatermarkViewController>();
  // Ties a button to a member function. The action takes copies of weak and act because it
  // outlives this call, and it holds the controller weakly: the controller owns the view and so
  // the button, and a strong pointer would close a cycle.
  const auto on = [&weak](const std::weak_ptr<platform::ui::Button>& button,
                          void (KVMakeWatermarkViewController::*act)()) {
    if (auto shown = button.lock()) {
      shown->addAction([weak, act] {
        if (auto self = weak.lock()) (self.get()->*act)();
      });
    }
  };
  on(backBtn, &KVMakeWatermarkViewController::onBackBtn);
  on(convertColorBtn, &KVMakeWatermarkViewController::onConvertColorBtn);
  on(finishedBtn, &KVMakeWatermarkViewController::onFinishedBtn);
  if (auto strip = collectionView.lock()) {
    strip->registerCellForReuseIdentifier(KVWatermarkCell::kReuseIdentifier,
                                          [](const std::string&) -> std::shared_ptr<platform::ui::CollectionViewCell> {
                                            return KVWatermarkCell::loadFromNib();
                                          });
    strip->dataSource = selfAs<KVMakeWatermarkViewController>();
    strip->delegate = selfAs<KVMakeWatermarkViewController>();
  }
  // The order matters: the thumbnails are renderings of the containers made by the first call.
  setUpMarkViews();
  setUpCellImages();
}

// The loop index is the style number and also the strip row, so three containers mean styles 0 to
// 2. Called again, it would append a second set, since nothing clears the array.
void KVMakeWatermarkViewController::setUpMarkViews() {
  for (int32_t i = 0; i < markNum; ++i) {
    auto container = KVLocalWatermarkView::create();
    container->locationStr = locationStr;
    container->markViewWithTypeInfo(i, shareInfo());
    markViewsAry.push_back(std::move(container));
  }
}

// Draws each container once and shows the picture scaled down in the proportion of thumbnail to
// screen width. The images are snapshots, so inverting the containers later leaves the thumbnails
// as they are.
void KVMakeWatermarkViewController::setUpCellImages() {
  const double side = thumbnailSide();
  const double k = side / screenWidth();
  for (const auto& container : markViewsAry) {
    const platform::ui::Size size = container->frame().size;
    auto thumbnail = platform::ui::ImageView::create(Rect::make(0, 0, k * size.width, k * size.height));
    thumbnail->setImage(imageFromView(*container));
    // Puts the thumbnail's lower edge on the cell's lower edge, as the watermark starts on the
    // photo. With side 87.5 and a scaled height of 20 the centre is at 77.5 and the bottom at
    // 87.5.
    thumbnail->setCenter({side / 2, side - k * size.height / 2});
    cellMarksAry.push_back(std::move(thumbnail));
  }
  auto strip = collectionView.lock();
  if (!strip) return;
  strip->reloadData();
  // Marks the row that matches the style viewWillAppear will pick; lastCellIndex starts at row 0.
  // An empty strip has no row to select.
  if (!markViewsAry.empty())
    strip->selectItemAtIndexPath(lastCellIndex, false, platform::ui::CollectionViewScrollPosition::none);
}

void KVMakeWatermarkViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // Full screen with its own bar.
  ui::hidePlatformBar(*this);
  if (auto photo = photoImgView.lock()) photo->setImage(squareImg);
  // Looks the place up only when no text was handed in, and only once: realPlace stays set when
  // the screen appears again. Share info without a location starts no lookup.
  if (locationStr.empty() && !realPlace) {
    if (std::optional<platform::location::Location> start = screens::run::detail::shareLocation(shareInfo())) {
      realPlace = KVRealPlace::initWithLocation(*start);
    }
  }
  // Only the first appearance picks a style; on a return from the share screen the user's choice
  // is kept.
  if (!localMarkView && !markViewsAry.empty()) localMarkView = markViewsAry.front();
}

void KVMakeWatermarkViewController::viewDidLayoutSubviews() {
  KVBaseViewController::viewDidLayoutSubviews();
  // Layout runs many times, but the drag frame is made once. A pass that comes before
  // viewWillAppear has chosen a container leaves tmView null, and a later pass tries again.
  if (!tmView) addWaterMarkView();
  const platform::ui::Size screen = platform::ui::Screen::main().bounds().size;
  if (auto strip = collectionView.lock()) {
    Rect frame = strip->frame();
    frame.size.height = thumbnailSide();
    strip->setFrame(frame);
  }
  auto scroll = scrollView.lock();
  auto content = contentView.lock();
  if (!scroll || !content) return;
  // The zero width leaves nothing to scroll sideways.
  scroll->setContentSize({0, kContentHeight});
  // Short screens get a taller content than the scroll view, so it scrolls.
  const double extra = screen.height < kScrollingScreenHeight ? kScrollingScreenHeight - screen.height : 0;
  // A screen 568 high gets 603 - 568 = 35 extra points; from 603 upwards the content is exactly as
  // high as the scroll view.
  content->setFrame(Rect::make(0, 0, screen.width, scroll->bounds().size.height + extra));
}

// The drag frame goes into the picture frame, above the photo and the brand label, so it is
// clipped with them and becomes part of the rendered result.
void KVMakeWatermarkViewController::addWaterMarkView() {
  auto picture = pictureFrameView.lock();
  if (!picture || !localMarkView) return;
  tmView = TouchMoveView::initWithContentView(localMarkView);
  tmView->delegate = selfAs<KVMakeWatermarkViewController>();
  placeAtBottomCentre();
  picture->addSubview(tmView);
}

// Needs both tmView and localMarkView. With a width of 375 and a watermark 100 high the centre is
// at y 325, which puts the lower edge at 375, the bottom of the picture.
void KVMakeWatermarkViewController::placeAtBottomCentre() {
  const double w = screenWidth();
  tmView->setCenter({w / 2, w - localMarkView->frame().size.height / 2});
}

// Three thumbnails share the space left over among two gaps and two insets: at width 375 that is
// (375 - 3 * 87.5) / 4 = 28.125 each.
double KVMakeWatermarkViewController::stripSpacing() const {
  if (markNum == 4) return kStripGap;
  return (screenWidth() - 3 * thumbnailSide()) / 4;
}

size_t KVMakeWatermarkViewController::collectionViewNumberOfItemsInSection(platform::ui::CollectionView&, size_t) {
  return static_cast<size_t>(std::max(markNum, 0));
}

std::shared_ptr<platform::ui::CollectionViewCell> KVMakeWatermarkViewController::collectionViewCellForItemAtIndexPath(
    platform::ui::CollectionView& collection, const platform::ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<KVWatermarkCell>(
      collection.dequeueReusableCellWithReuseIdentifierForIndexPath(KVWatermarkCell::kReuseIdentifier, path));
  // The strip needs some cell for every row, so a failed cast yields a plain empty one instead of
  // null.
  if (!cell) return platform::ui::CollectionViewCell::make<platform::ui::CollectionViewCell>();
  if (cell->imgView) cell->imgView->setImage(squareImg);
  if (path.row < cellMarksAry.size()) cell->contentView()->addSubview(cellMarksAry[path.row]);
  return cell;
}

// Swaps the container inside the existing drag frame. Choosing the current style again is allowed
// and sends the watermark back to its starting place. The removed container stays alive in
// markViewsAry.
void KVMakeWatermarkViewController::collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView& collection,
                                                                           const platform::ui::IndexPath& path) {
  if (path.row >= markViewsAry.size() || !tmView) return;
  // Has to run while lastCellIndex still holds the old row.
  if (lastCellIndex != path) collection.deselectItemAtIndexPath(lastCellIndex, false);
  lastCellIndex = path;
  if (localMarkView) localMarkView->removeFromSuperview();
  localMarkView = markViewsAry[path.row];
  // A text handed in wins over the looked-up one. The lookup is read here because its answer may
  // have come after the containers were built; until then the container keeps the text it has.
  if (!locationStr.empty()) {
    localMarkView->locationStr = locationStr;
  } else if (realPlace && realPlace->locationStr()) {
    localMarkView->locationStr = *realPlace->locationStr();
  }
  tmView->addSubview(localMarkView);
  // The drag frame takes the new container's size first, because the centring that follows only
  // moves it.
  tmView->reSetFrame(localMarkView->frame());
  placeAtBottomCentre();
  collection.selectItemAtIndexPath(path, false, platform::ui::CollectionViewScrollPosition::none);
}

std::optional<platform::ui::Size> KVMakeWatermarkViewController::collectionViewLayoutSizeForItemAtIndexPath(
    platform::ui::CollectionView&, const platform::ui::IndexPath&) {
  const double side = thumbnailSide();
  return platform::ui::Size{side, side};
}

std::optional<platform::ui::EdgeInsets> KVMakeWatermarkViewController::collectionViewLayoutInsetForSectionAtIndex(
    platform::ui::CollectionView&, size_t) {
  const double gap = stripSpacing();
  return platform::ui::EdgeInsets{0, gap, 0, gap};
}

std::optional<double> KVMakeWatermarkViewController::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
    platform::ui::CollectionView&, size_t) {
  return stripSpacing();
}

// While a finger is on the watermark the scroll view must not take the same drag for scrolling.
// touchViewEndTouch has to follow, or the content stays fixed.
void KVMakeWatermarkViewController::touchViewStartTouch() {
  if (auto scroll = scrollView.lock()) scroll->setScrollEnabled(false);
}

void KVMakeWatermarkViewController::touchViewEndTouch() {
  if (auto scroll = scrollView.lock()) scroll->setScrollEnabled(true);
}

// Goes back to the first controller in the stack that is the camera, dropping whatever lies
// between, such as a crop screen. Without a camera in the stack the button does nothing.
void KVMakeWatermarkViewController::onBackBtn() {
  auto navigation = navigationController();
  if (!navigation) return;
  for (const auto& shown : navigation->viewControllers()) {
    if (shown->isKindOfClass(KVRunCameraInputs::kClassName)) {
      // Returns at once, so the loop doesn't go on after the stack has changed.
      navigation->popToViewController(shown, true);
      return;
    }
  }
}

// Inverts the containers not on show as well, so a style chosen later has the same colour. The
// label comes last because it reads the style that the loop has just changed.
void KVMakeWatermarkViewController::onConvertColorBtn() {
  for (const auto& container : markViewsAry) container->reverseColor();
  reversePelmarLabelColor();
}

void KVMakeWatermarkViewController::reversePelmarLabelColor() {
  auto brand = pelmarLbl.lock();
  if (!brand || !localMarkView) return;
  brand->setTextColor(localMarkView->isWhiteStyle() ? Color::white() : Color::black());
}

std::shared_ptr<const platform::graphics::Image> KVMakeWatermarkViewController::imageFromView(
    platform::ui::View& view) {
  base::Result<platform::graphics::Image> drawn =
      platform::ui::Renderer::imageOfView(view, platform::ui::Screen::main().scale(), platform::ui::currentMediaTime());
  if (!drawn.ok()) return nullptr;
  return std::make_shared<const platform::graphics::Image>(std::move(drawn).value());
}

// Renders the picture frame with its subviews: photo, brand label and watermark. At scale 2 a
// picture 375 points wide becomes 750 pixels wide.
void KVMakeWatermarkViewController::onFinishedBtn() {
  auto picture = pictureFrameView.lock();
  auto navigation = navigationController();
  if (!picture || !navigation) return;
  auto share = std::make_shared<KVWatermarkShareViewController>();
  share->image = imageFromView(*picture);
  // A failed rendering gives null, and then nothing is written to the album; the share screen is
  // pushed in either case.
  if (std::shared_ptr<const platform::graphics::Image> saved = imageFromView(*picture)) {
    platform::media::PhotoLibrary::sharedPhotoLibrary().saveImageToSavedPhotosAlbum(*saved);
  }
  navigation->pushViewController(share, true);
}
