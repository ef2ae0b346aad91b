/*
 * Exercises the watermark editor through a simulated phone: choosing a style in the strip,
 * dragging the mark over the square photo, inverting its colour, going back and finishing. The
 * fixture holds one camera, one editor and a simulated location service; open() fills the editor
 * with run data, a plain photo and a place, then pushes it above the camera. Tests that need a
 * fresh editor replace the member before calling open(). Gestures go through the world's driver,
 * and the clock is advanced afterwards so that animations and pushes finish before anything is
 * read.
 */
#include "screens/run/KVMakeWatermarkViewController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "platform/Preferences.h"
#include "platform/graphics/Image.h"
#include "platform/location/SimulatedLocation.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/NavigationController.h"
#include "screens/run/KVLocalStyleThreeView.h"
#include "screens/run/KVLocalWatermarkView.h"
#include "screens/run/KVRealPlace.h"
#include "screens/run/KVRunCameraViewController.h"
#include "screens/run/KVWatermarkCell.h"
#include "screens/run/KVWatermarkShareViewController.h"
#include "screens/run/RunScreens.h"
#include "screens/run/detail/ShareInfo.h"
#include "support/ui/ScreenWorld.h"

namespace {

using platform::graphics::Image;
using platform::ui::DeviceProfile;
using platform::ui::Point;
using platform::ui::Rect;

// Pure blue has no red or green, so a light watermark pixel is easy to tell from the photo.
const platform::ui::Color kPhotoBlue{0, 0, 1, 1};

// Compares with a tolerance, since frames built from divisions such as 87.5 / 375 need not match
// to the last bit.
void expectNear(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << actual;
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << actual;
  EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << actual;
  EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << actual;
}

class KVMakeWatermarkViewControllerTest : public ::testing::Test {
 protected:
  // The phone is a constructor parameter because the world is built with it; a derived fixture
  // picks another size this way.
  explicit KVMakeWatermarkViewControllerTest(DeviceProfile profile = DeviceProfile::phone4Point7Inch())
      : world({.profile = profile}) {}
  void SetUp() override {
    ASSERT_TRUE(screens::run::registerRunScreens().ok());
    platform::media::PhotoLibrary::sharedPhotoLibrary().setAuthorizationStatus(
        platform::media::AuthorizationStatus::authorized);
    location->setGeocodeAnswer({{.locality = "Q City", .subLocality = "R District"}});
    platform::location::LocationServices::install(location);
  }
  void TearDown() override {
    // Lets a simulated minute pass so that pending timers and animations can run while the
    // location service is still installed.
    world.advance(60);
    platform::location::LocationServices::install(nullptr);
    // The language is kept in the shared preferences and would otherwise carry over into the next
    // test.
    useLanguage("en");
  }
  static void useLanguage(const std::string& language) {
    platform::Preferences::standard().setObjectForKey(base::json::array({language}), "AppleLanguages");
  }
  double width() const { return world.keyWindow()->bounds().size.width; }

  // The editor as the camera opens it, over the camera.
  void open(const std::string& language = "zh-Hans", const std::string& place = "Shenzhen Nanshan") {
    // Set before the editor is pushed, since the number of styles depends on it. The editor object
    // already exists at this point, so it has to read the language later than its construction.
    useLanguage(language);
    platform::location::Location start;
    start.coordinate = {31.2304, 121.4737};
    editor->setShareInfo(screens::run::detail::shareInfoJson({{.key = "kDistance", .text = "5.23"},
                                                              {.key = "kRunPace", .text = "05'30''"},
                                                              {.key = "kSpentTime", .text = "00:28:45"},
                                                              {.key = "kLocation", .location = start}}));
    const double w = width();
    // A square as wide as the screen at scale 2: 750 pixels a side on the 375-point phone, 640 on
    // the 320-point one.
    editor->setSquareImg(std::make_shared<const Image>(Image::filled(kPhotoBlue, {w, w}, 2).value()));
    editor->setLocationStr(place);
    navigation = world.showInNavigation(camera);
    // The camera is already on the stack, so the back button has a camera to return to.
    navigation->pushViewController(editor, false);
    world.advance(1);
  }
  std::shared_ptr<platform::ui::CollectionView> strip() const { return editor->collectionView.lock(); }
  std::shared_ptr<KVWatermarkCell> cell(size_t item) const {
    return std::dynamic_pointer_cast<KVWatermarkCell>(strip()->cellForItemAtIndexPath({0, item}));
  }
  void choose(size_t item) {
    ASSERT_TRUE(world.driver().tap(cell(item)));
    world.advance(1);
  }
  Point watermarkCentre() const { return editor->tmView->center(); }
  // Drags the watermark from its middle by `by`, in small steps.
  void drag(const Point& by) {
    // The middle of the mark is taken in its own bounds and converted to window coordinates, which
    // the driver's pan works in.
    const Point from = editor->tmView->convertPointToView(
        {editor->tmView->bounds().size.width / 2, editor->tmView->bounds().size.height / 2}, nullptr);
    world.driver().pan(from, {from.x + by.x, from.y + by.y}, 12);
    world.advance(1);
  }

  tarlin::test::ScreenWorld world;
  std::shared_ptr<platform::location::SimulatedLocationServices> location =
      platform::location::SimulatedLocationServices::create();
  std::shared_ptr<KVRunCameraViewController> camera = std::make_shared<KVRunCameraViewController>();
  std::shared_ptr<KVMakeWatermarkViewController> editor = std::make_shared<KVMakeWatermarkViewController>();
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVMakeWatermarkViewControllerTest, TheStripOffersFourOrThreeStylesByLanguage) {
  struct Case {
    const char* language;
    size_t styles;
    double inset;
  };
  // Four cells and five gaps of 5 points fill the width: (375 - 25) / 4 = 87.5. The cell size
  // stays the same when there are three styles.
  const double side = (375 - 25) / 4.0;
  // With three styles the gaps grow instead of the cells: (375 - 262.5) / 4 = 28.125, which puts
  // the cells at x = 28.125, 143.75 and 259.375.
  const Case cases[] = {{"zh-Hans", 4, 5}, {"en", 3, (375 - 3 * side) / 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    editor = std::make_shared<KVMakeWatermarkViewController>();
    open(c.language);
    EXPECT_EQ(editor->markNum, static_cast<int32_t>(c.styles));
    ASSERT_EQ(editor->markViewsAry.size(), c.styles);
    ASSERT_EQ(strip()->numberOfItemsInSection(0), c.styles);
    for (size_t i = 0; i < c.styles; ++i) {
      expectNear(cell(i)->frame(), Rect::make(c.inset + i * (side + c.inset), 0, side, side));
      EXPECT_EQ(cell(i)->isSelected(), i == 0) << i;
      EXPECT_EQ(cell(i)->layer()->borderWidth(), i == 0 ? 1 : 0) << i;
      EXPECT_EQ(cell(i)->maskView->isHidden(), i == 0) << i;
    }
    // The fourth style's view exists just in the four-style language; with three styles the last
    // container must not have it.
    EXPECT_EQ(editor->markViewsAry.back()->styleFourView != nullptr, c.styles == 4);
    // Style 0's thumbnail: scaled by side / width, resting on the cell's bottom.
    const double k = side / 375;
    // With k = 87.5 / 375, about 0.233, the 320 by 73 mark shrinks to about 74.7 by 17.0 and sits
    // at about x = 6.4, y = 70.5 in the cell.
    expectNear(editor->cellMarksAry[0]->frame(), Rect::make(side / 2 - 160 * k, side - 73 * k, 320 * k, 73 * k));
    // The same camera is pushed again in the next round, so it has to leave this navigation stack
    // first.
    navigation->popToRootViewControllerAnimated(false);
    world.advance(1);
  }
}

TEST_F(KVMakeWatermarkViewControllerTest, ANewlyChosenStyleStartsAtTheBottomCentre) {
  open();
  const double w = width();
  EXPECT_EQ(editor->localMarkView, editor->markViewsAry[0]);
  // On the 375-point photo this is x = 27.5, y = 302, so the centre is at (187.5, 338.5).
  EXPECT_EQ(editor->tmView->frame(), Rect::make((w - 320) / 2, w - 73, 320, 73));
  EXPECT_EQ(editor->tmView->superview(), editor->pictureFrameView.lock());

  drag({-20, -100});
  // The drag carries the centre from (187.5, 338.5) to (167.5, 238.5), so the next choice has an
  // offset to undo.
  EXPECT_EQ(watermarkCentre(), (Point{w / 2 - 20, w - 73.0 / 2 - 100}));
  choose(2);
  EXPECT_EQ(editor->localMarkView, editor->markViewsAry[2]);
  EXPECT_EQ(editor->localMarkView->superview(), editor->tmView);
  EXPECT_EQ(editor->markViewsAry[0]->superview(), nullptr);
  EXPECT_EQ(editor->tmView->frame().size, editor->markViewsAry[2]->frame().size);
  // The centre is now at y = 345, where a mark 60 points high has its lower edge on the photo's at
  // 375. Neither the earlier drag nor the old style's height may leave a trace.
  EXPECT_EQ(watermarkCentre(), (Point{w / 2, w - 30}));
  EXPECT_FALSE(cell(0)->isSelected());
  EXPECT_TRUE(cell(2)->isSelected());
  EXPECT_EQ(editor->lastCellIndex, (platform::ui::IndexPath{0, 2}));

  drag({40, -40});
  choose(2);
  EXPECT_EQ(watermarkCentre(), (Point{w / 2, w - 30})) << "the chosen style again: back to the bottom centre";
}

TEST_F(KVMakeWatermarkViewControllerTest, ADragStopsOnlyAtTheEdgeItMovesTowards) {
  open();
  const double w = width();
  // The mark has 27.5 points of room on the right, so a move of 300 must end exactly at the edge
  // and not short of it.
  drag({300, 0});
  EXPECT_EQ(editor->tmView->frame().maxX(), w) << "its right edge on the photo's";
  drag({-500, -500});
  EXPECT_EQ(editor->tmView->frame().minX(), 0);
  EXPECT_EQ(editor->tmView->frame().minY(), 0);
  // Whatever the finger does, the watermark stays on the photo.
  const Point path[] = {{30, 400}, {-200, 10}, {600, -30}, {-15, -700}, {5, 5}};
  // Starting from the top-left corner, the mark has 55 points of room across (375 - 320) and 302
  // down (375 - 73). The first four steps each overshoot at least one edge while also moving along
  // the other axis; the last is a small free move.
  for (const Point& step : path) {
    drag(step);
    const Rect frame = editor->tmView->frame();
    EXPECT_GE(frame.minX(), 0);
    EXPECT_LE(frame.maxX(), w);
    EXPECT_GE(frame.minY(), 0);
    EXPECT_LE(frame.maxY(), w);
  }
}

TEST_F(KVMakeWatermarkViewControllerTest, InversionTurnsEveryStyleWhileTheThumbnailsStayWhite) {
  open();
  // Kept from before the inversion, to show later that neither inverting nor choosing the style
  // replaces the thumbnail.
  const auto thumbnail = editor->cellMarksAry[1]->image();
  ASSERT_TRUE(world.driver().tap(editor->convertColorBtn.lock()));
  world.advance(1);
  // The styles not on the photo are turned too, so choosing one later needs no second inversion.
  for (const auto& container : editor->markViewsAry) EXPECT_FALSE(container->isWhiteStyle());
  EXPECT_EQ(editor->pelmarLbl.lock()->textColor(), platform::ui::Color::black());
  choose(1);
  EXPECT_FALSE(editor->localMarkView->isWhiteStyle()) << "a newly chosen style shows inverted";
  EXPECT_EQ(editor->cellMarksAry[1]->image(), thumbnail);
  ASSERT_TRUE(world.driver().tap(editor->convertColorBtn.lock()));
  world.advance(1);
  EXPECT_TRUE(editor->localMarkView->isWhiteStyle());
  EXPECT_EQ(editor->pelmarLbl.lock()->textColor(), platform::ui::Color::white());
}

TEST_F(KVMakeWatermarkViewControllerTest, BackReturnsToTheCameraPastTheAlbumScreens) {
  open();
  // Two plain screens stand in for the album screens between camera and editor, so going back one
  // level would not reach the camera.
  navigation->setViewControllers(
      {navigation->viewControllers().front(), camera, std::make_shared<platform::ui::ViewController>(),
       std::make_shared<platform::ui::ViewController>(), editor},
      false);
  world.settle();
  ASSERT_TRUE(world.driver().tap(editor->backBtn.lock()));
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), camera);

  // Without a camera beneath it, back does nothing.
  navigation->setViewControllers({navigation->viewControllers().front(), editor}, false);
  world.settle();
  ASSERT_TRUE(world.driver().tap(editor->backBtn.lock()));
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), editor);
}

TEST_F(KVMakeWatermarkViewControllerTest, WithoutAPlaceTheEditorLooksItsOwnUp) {
  open("zh-Hans", "");
  ASSERT_TRUE(editor->realPlace);
  // An empty place makes the editor create its own realPlace, which sends one geocoding request.
  EXPECT_EQ(location->geocodeRequests().size(), 1u);
  EXPECT_EQ(editor->realPlace->locationStr(), "Q CityR District");
  EXPECT_TRUE(editor->markViewsAry[2]->styleThreeView->placeLbl->isHidden())
      << "style 2 keeps the text it was made with";
  // Choosing the style is what hands it the place found meanwhile; until then its label stays
  // hidden.
  choose(2);
  EXPECT_EQ(editor->localMarkView->locationStr, "Q CityR District");

  auto withPlace = std::make_shared<KVMakeWatermarkViewController>();
  // open() works on the member, so the second editor has to take its place there.
  editor = withPlace;
  open("zh-Hans", "Shenzhen Nanshan");
  EXPECT_FALSE(editor->realPlace);
  // The count covers the whole test: it is still the first editor's single request.
  EXPECT_EQ(location->geocodeRequests().size(), 1u);
}

class KVMakeWatermarkViewControllerFourInchTest : public KVMakeWatermarkViewControllerTest {
 protected:
  KVMakeWatermarkViewControllerFourInchTest() : KVMakeWatermarkViewControllerTest(DeviceProfile::phone4Inch()) {}
};

TEST_F(KVMakeWatermarkViewControllerFourInchTest, TheContentScrollsExceptWhileTheWatermarkIsHeld) {
  open();
  auto scroll = editor->scrollView.lock();
  // The height equals 568 - 64 + 35 = 539. A content width of 0 leaves nothing to scroll sideways.
  EXPECT_EQ(scroll->contentSize(), (platform::ui::Size{0, 539}));
  EXPECT_EQ(editor->contentView.lock()->frame().size.height, 568 - 64 + 35);
  EXPECT_EQ(editor->collectionView.lock()->frame().size.height, (320 - 25) / 4.0);

  // A point 10 points in from the mark's top-left corner, in window coordinates; the finger moves
  // below are measured from it.
  const Point centre = editor->tmView->convertPointToView({10, 10}, nullptr);
  // The finger stays down after this call, so the checks up to liftFinger() see the mark while it
  // is held.
  ASSERT_TRUE(world.driver().pressAndHold(editor->tmView, 0.1));
  EXPECT_FALSE(scroll->isScrollEnabled());
  auto outline = editor->tmView->shapeLayer;
  ASSERT_TRUE(outline);
  EXPECT_FALSE(outline->isHidden());
  EXPECT_EQ(outline->lineDashPattern(), (std::vector<double>{5, 5}));
  EXPECT_EQ(outline->lineWidth(), 0.7);
  EXPECT_EQ(outline->strokeColor(), platform::ui::Color::white());
  EXPECT_FALSE(outline->fillColor());
  EXPECT_EQ(outline->frame(), editor->tmView->bounds());
  EXPECT_EQ(editor->tmView->backgroundColor(), platform::ui::Color::black().withAlpha(0.6));
  world.driver().moveFinger({centre.x, centre.y - 60});
  world.driver().moveFinger({centre.x, centre.y - 120});
  world.driver().liftFinger();
  world.advance(1);
  EXPECT_TRUE(scroll->isScrollEnabled());
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0})) << "the drag moved the watermark, not the page";
  // The lower edge began at 320, the bottom of the photo, so this asks for a rise of more than 100
  // points without fixing the exact distance.
  EXPECT_LT(editor->tmView->frame().maxY(), 320 - 100);
  EXPECT_TRUE(outline->isHidden());
  EXPECT_EQ(editor->tmView->backgroundColor(), platform::ui::Color::clear());
}

TEST_F(KVMakeWatermarkViewControllerFourInchTest, FinishingSignsA640PixelPhotoForTheShareScreenAndTheAlbum) {
  open();
  ASSERT_TRUE(world.driver().tap(editor->finishedBtn.lock()));
  world.advance(1);
  auto share = std::dynamic_pointer_cast<KVWatermarkShareViewController>(navigation->topViewController());
  ASSERT_TRUE(share);
  ASSERT_TRUE(share->image);
  // The 320-point square at scale 2 gives 640 pixels.
  EXPECT_EQ(share->image->pixelWidth(), 640);
  EXPECT_EQ(share->image->pixelHeight(), 640);
  // Pixel (10, 600) is point (5, 300), inside the mark's area but on none of its strokes, so the
  // photo shows through there.
  EXPECT_EQ(share->image->pixel(10, 600).b, 255) << "the photo";
  // Style 0's left divider, 96 points in, on the bottom of the photo.
  const auto divider = share->image->pixel(2 * 96, 2 * (320 - 73 + 30));
  // White over pure blue raises red and green alike, so equal values above 200 can come from the
  // mark but not from the photo.
  EXPECT_EQ(divider.r, divider.g);
  EXPECT_GT(divider.r, 200) << "the watermark is signed in";
  const auto saved = platform::media::PhotoLibrary::sharedPhotoLibrary().savedImages();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.front().pixelWidth, 640);
  EXPECT_EQ(saved.front().pixelHeight, 640);
}

}  // namespace
