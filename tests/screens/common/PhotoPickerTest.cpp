/*
 * Drives the album list, the photo grid and the step on to the crop screen in a test window whose
 * time is moved by hand, and checks what the screens show and what they ask of the photo library
 * and image managers. A test edits the library, opens a screen on the fixture's navigation stack,
 * taps or scrolls, advances the world and reads the result. The library and the default image
 * manager are shared objects, so several tests that loop over cases reset state between rounds.
 * The last test needs no window and checks the rectangle arithmetic by itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/media/ImageManager.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "support/ui/RecordingController.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiQuery.h"
#include "support/ui/UiWorld.h"
#include "PhotoPickerFixture.h"
#include "ui/dialogs/KVAlertView.h"
#include "screens/common/KVChosePhotoCollectionViewCell.h"
#include "screens/common/KVChosePhotoViewController.h"
#include "screens/common/KVCropPictureViewController.h"
#include "screens/common/KVPhotoLibraryCell.h"
#include "screens/common/KVPhotoLibraryViewController.h"

namespace {

using namespace platform::media;
using platform::ui::IndexPath;
using platform::ui::NavigationController;
using platform::ui::Rect;
using platform::ui::Size;
using tarlin::test::fixtureAlbum;
using tarlin::test::fixtureAsset;
using tarlin::test::UiDriver;
using tarlin::test::UiQuery;
using Names = std::vector<std::string>;

// Hears the library's changes, so a test can hand one to a screen itself.
class ChangeCatcher : public PhotoLibraryChangeObserver {
 public:
  void photoLibraryDidChange(const PhotoLibraryChange& change) override {
    std::lock_guard lock(mutex);
    // A copy is kept so that the change can still be used after the callback has returned. A later
    // change replaces it, so a test reads the most recent one.
    last = std::make_shared<PhotoLibraryChange>(change);
  }
  std::mutex mutex;
  std::shared_ptr<PhotoLibraryChange> last;
};

// The order of the data members matters, as they are built from top to bottom: the driver takes
// its window from the world, the opener takes the log, and the navigation controller takes both
// the world and the opener.
class PhotoPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(KVAlertView::registerInterfaceFiles().ok());
    // Access is the starting point of each test here; the one about missing access sets its own
    // status afterwards.
    library().setAuthorizationStatus(AuthorizationStatus::authorized);
  }

  static PhotoLibrary& library() { return PhotoLibrary::sharedPhotoLibrary(); }

  // Applies the edits as one library change and lets the screens finish reacting, so a caller can
  // check them straight away. With `incremental` false the same edits are reported as a change
  // without step by step details. A failed assertion ends this helper but not the test that called
  // it.
  void edit(const std::function<void(PhotoLibraryChangeRequest&)>& edits, bool incremental = true) {
    ASSERT_TRUE(library().performChanges(edits, incremental).ok());
    world.settle();
  }

  // `count` photos on the phone, "p0" the oldest.
  void addPhotos(int count, int from = 0) {
    edit([&](PhotoLibraryChangeRequest& r) {
      // Dates lie 60 seconds apart, so a higher number is a newer photo: p0 at 0, p1 at 60, p2 at
      // 120. A start of `from` extends an earlier batch without reusing its identifiers.
      for (int i = from; i < from + count; ++i) r.addAsset(fixtureAsset("p" + std::to_string(i), i * 60.0));
    });
  }

  // As the openers do: the grid of every photo pushed, the album list put
  // beneath it.
  std::shared_ptr<KVChosePhotoViewController> openPicker(long type = 1) {
    // Returns the grid, on screen and settled, with opener and list below it. Both screens get the
    // same purpose, place and share data, since either may have to hand them on.
    auto list = std::make_shared<KVPhotoLibraryViewController>();
    list->setPhotoLibraryType(type);
    list->setLocationStr("West Lake");
    list->setShareInfo({{"runId", 7}});
    auto grid = std::make_shared<KVChosePhotoViewController>();
    grid->setAssetsFetchResults(
        library().fetchAssetsWithOptions({MediaType::image, FetchOptions::Sort::creationDateDescending}));
    grid->setChosePhotoType(type);
    grid->setLocationStr("West Lake");
    grid->setShareInfo({{"runId", 7}});
    navigation->pushViewController(grid, false);
    // Replacing the stack slips the list in below the grid, which stays on top. Going back from
    // the grid therefore leads to the list, although the list has not been shown before.
    navigation->setViewControllers({opener, list, grid}, false);
    world.settle();
    return grid;
  }

  std::vector<std::string> rowTitles(KVPhotoLibraryViewController& list) {
    std::vector<std::string> titles;
    // Joins title and photo count, as in "Trip 2", so that one comparison covers the rows, their
    // order and their sizes.
    for (const auto& album : list.albums()) titles.push_back(album.title + " " + std::to_string(album.assets->count()));
    return titles;
  }

  std::shared_ptr<KVChosePhotoCollectionViewCell> cellAt(KVChosePhotoViewController& grid, size_t item) {
    // Gives null when the item is scrolled out of view, so a caller checks the result before using
    // the cell.
    return std::static_pointer_cast<KVChosePhotoCollectionViewCell>(
        grid.collectionView->cellForItemAtIndexPath({0, item}));
  }

  tarlin::test::UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<tarlin::test::CallbackLog> log = std::make_shared<tarlin::test::CallbackLog>();
  std::shared_ptr<tarlin::test::RecordingController> opener = tarlin::test::RecordingController::make("opener", log);
  // The initialiser runs while the fixture is being constructed, so the window already has its
  // root controller before SetUp and the test body run.
  std::shared_ptr<NavigationController> navigation = [&] {
    auto made = NavigationController::withRootViewController(opener);
    made->setNavigationBarHidden(true);  // the picker's screens draw their own bars
    world.keyWindow()->setRootViewController(made);
    return made;
  }();
};

// The album list ------------------------------------------------------------

TEST_F(PhotoPickerTest, AlbumRowsAreAllPhotosThenUserThenSmartAndSyncedAlbumsThatHoldPhotos) {
  // The photos are added out of date order, so sorting by date can be told apart from the order of
  // adding. The video is the newest item of all and would show up first if videos were not
  // filtered out.
  edit([](PhotoLibraryChangeRequest& r) {
    r.addAsset(fixtureAsset("old", 10, "portrait"));
    r.addAsset(fixtureAsset("new", 30, "square"));
    r.addAsset(fixtureAsset("mid", 20));
    Asset clip = fixtureAsset("clip", 40);
    clip.mediaType = MediaType::video;
    r.addAsset(clip);
    // Holds three items, one of them the video, so its row has to count 2.
    r.addCollection(fixtureAlbum("trip", "Trip", {"old", "clip", "new"}));
    r.addCollection(fixtureAlbum("videos", "Videos", {"clip"}));
    r.addCollection(fixtureAlbum("inner", "Inner", {"mid"}));
    // The folder reaches "inner" through its child identifiers. Neither gets a row, although
    // "inner" does hold a photo.
    Collection folder = fixtureAlbum("folder", "Folder", {});
    folder.isFolder = true;
    folder.childIdentifiers = {"inner"};
    r.addCollection(folder);
    r.addCollection(fixtureAlbum("favs", "Favourites", {"old", "new"}, CollectionType::smartAlbum));
    // This album holds a photo as well, so it is its subtype that keeps it out of the rows and not
    // a lack of content.
    r.addCollection(fixtureAlbum("everything", "Everything", {"old"}, CollectionType::smartAlbum,
                                 kCollectionSubtypeSmartAlbumUserLibrary));
    r.addCollection(
        fixtureAlbum("synced", "Synced", {"mid"}, CollectionType::album, kCollectionSubtypeAlbumSyncedAlbum));
  });
  auto list = std::make_shared<KVPhotoLibraryViewController>();
  navigation->pushViewController(list, false);
  world.settle();

  EXPECT_EQ(rowTitles(*list), (Names{"run_watermark_lbl_photos 3", "Trip 2", "Synced 1", "Favourites 2", "Synced 1"}))
      << "the synced album is a user album too; folders, albums in folders, albums of videos and other smart "
         "albums are left out";
  ASSERT_EQ(list->tableView->numberOfRowsInSection(0), 5u);
  std::vector<std::string> order;
  // The index follows the rows checked above: 0 is all photos, 1 is Trip and 3 is Favourites.
  for (const auto& asset : list->albums()[0].assets->objects()) order.push_back(asset->localIdentifier);
  EXPECT_EQ(order, (Names{"new", "mid", "old"})) << "all photos newest first";
  order.clear();
  for (const auto& asset : list->albums()[1].assets->objects()) order.push_back(asset->localIdentifier);
  EXPECT_EQ(order, (Names{"old", "new"})) << "a user album in its own order";
  order.clear();
  for (const auto& asset : list->albums()[3].assets->objects()) order.push_back(asset->localIdentifier);
  EXPECT_EQ(order, (Names{"new", "old"})) << "a smart album newest first";

  EXPECT_EQ(UiQuery(list->view()).identifier("cancleBtn").one<platform::ui::Button>()->currentTitle(),
            "run_watermark_btn_cancel");
  EXPECT_EQ(list->titleLbl->text(), "run_watermark_lbl_album");
  EXPECT_EQ(list->tableView->contentInset().top, KVPhotoLibraryViewController::kTopInset);
  EXPECT_EQ(platform::ui::Application::sharedApplication().statusBarStyle(),
            platform::ui::StatusBarStyle::lightContent);

  // Each row shows its first photo at 40 points square in pixels, aspect fill.
  world.advance(1);
  // Row 1 is Trip, whose first photo is "old", the 480 x 640 portrait.
  auto cell = std::static_pointer_cast<KVPhotoLibraryCell>(list->tableView->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->countLbl->text(), "2");
  EXPECT_EQ(cell->titleLbl->text(), "Trip");
  ASSERT_NE(cell->imgView->image(), nullptr);
  const auto requests = list->imageManager()->requests();
  ASSERT_FALSE(requests.empty());
  // The second request belongs to the second row, as the rows ask for their images from the top
  // down.
  EXPECT_EQ(requests[1].assetId, "old");
  // 40 points at two pixels a point make 80.
  EXPECT_EQ(requests[1].targetSize, (platform::graphics::Size{80, 80}));
  EXPECT_EQ(requests[1].contentMode, ImageContentMode::aspectFill);
  EXPECT_EQ(cell->imgView->image()->pixelWidth(), 80) << "a 480 x 640 photo filling 80 x 80 pixels";
  // Filling a width of 80 scales the photo by 80 / 480, and 640 / 6 is 106.67, rounded to 107. The
  // image is scaled but not cropped to the square.
  EXPECT_EQ(cell->imgView->image()->pixelHeight(), 107);
}

TEST_F(PhotoPickerTest, AnEmptyLibraryHasNoRows) {
  auto list = std::make_shared<KVPhotoLibraryViewController>();
  navigation->pushViewController(list, false);
  world.settle();
  EXPECT_TRUE(list->albums().empty());
  EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 0u);
  // The log fixes which fetches run and in what order. All photos are read last, although their
  // row is shown first; with no photos found, even that row is left out.
  EXPECT_EQ(library().fetchLog(), (Names{"top-level", "collections type=2 subtype=2", "collections type=1 subtype=5",
                                         "assets mediaType=1 sort=creationDate-"}));
}

TEST_F(PhotoPickerTest, WithoutAccessTheAlertsSecondButtonOpensTheSettingsAndNoAlbumIsRead) {
  struct Case {
    AuthorizationStatus status;
    long button;
    Names opened;
  };
  const Case cases[] = {
      {AuthorizationStatus::denied, 1, {"app-settings:"}},
      {AuthorizationStatus::restricted, 1, {"app-settings:"}},
      {AuthorizationStatus::denied, 0, {}},
  };
  // With photos in the library, an empty list can come only from the missing access.
  addPhotos(2);
  for (const Case& c : cases) {
    // Status and button are packed into one number for the trace, the button being its last digit.
    SCOPED_TRACE(static_cast<int>(c.status) * 10 + c.button);
    // Clears the addresses opened in the round before; otherwise the last case, which expects
    // none, would still see them.
    platform::ui::Application::sharedApplication().reset();
    library().setAuthorizationStatus(c.status);
    auto list = std::make_shared<KVPhotoLibraryViewController>();
    navigation->pushViewController(list, false);
    world.advance(1);
    std::shared_ptr<KVAlertView> alert;
    // The alert is looked for in all windows, as it need not be in the one that shows the list.
    for (const auto& window : platform::ui::Window::windows()) {
      for (const auto& view : UiQuery(window).kindOf("KVAlertView").all()) {
        alert = std::static_pointer_cast<KVAlertView>(view);
      }
    }
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "run_watermark_alertMessage_canNotStart");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "run_watermark_alertBtn_cancel");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "run_watermark_alertBtn_settings");
    EXPECT_TRUE(list->albums().empty());
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 0u);

    // The fixture's driver is tied to the key window it was built with, so the tap needs a driver
    // for the alert's own window.
    ASSERT_TRUE(UiDriver(alert->viewWindow()).tap(c.button == 1 ? alert->buttonFirstOther : alert->buttonCancel));
    world.advance(1);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(platform::ui::Application::sharedApplication().openedURLs(), c.opened);
    // Takes the list away before the next status is tried, so each round starts from the opener.
    navigation->popViewControllerAnimated(false);
    world.settle();
  }
}

TEST_F(PhotoPickerTest, ARowOpensItsAlbumWithThePhotosPurpose) {
  edit([](PhotoLibraryChangeRequest& r) {
    r.addAsset(fixtureAsset("a", 1));
    r.addAsset(fixtureAsset("b", 2));
    r.addCollection(fixtureAlbum("trip", "Trip", {"b"}));
  });
  // Both purposes run against the same album; they differ in whether the place is handed on.
  for (long type : {0L, 1L}) {
    SCOPED_TRACE(type);
    auto list = std::make_shared<KVPhotoLibraryViewController>();
    list->setPhotoLibraryType(type);
    list->setLocationStr("West Lake");
    list->setShareInfo({{"runId", 7}});
    navigation->pushViewController(list, false);
    world.settle();
    // Row 0 is all photos, so row 1 is Trip.
    ASSERT_TRUE(driver.selectRow(list->tableView, {0, 1}));
    world.advance(1);
    auto grid = std::dynamic_pointer_cast<KVChosePhotoViewController>(navigation->topViewController());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->albumTitleStr(), "Trip");
    EXPECT_EQ(grid->titleLbl->text(), "Trip");
    // Compares the pointers: the grid gets the very result the list holds, not a second fetch of
    // the same album.
    EXPECT_EQ(grid->assetsFetchResults(), list->albums()[1].assets);
    EXPECT_EQ(grid->chosePhotoType(), type);
    // The list was given the place in both rounds, but passes it on for type 0 alone. The share
    // data goes along either way.
    EXPECT_EQ(grid->locationStr(), type == 0 ? "West Lake" : "");
    EXPECT_EQ(grid->shareInfo(), (nlohmann::json{{"runId", 7}}));
    EXPECT_TRUE(list->tableView->indexPathsForSelectedRows().empty()) << "the row is deselected";

    // Back from the grid leads to the list.
    ASSERT_TRUE(driver.tap(grid->backBtn));
    world.advance(1);
    EXPECT_EQ(navigation->topViewController(), list);
    // Drops the list so that the next round pushes a new one directly above the opener.
    navigation->popToRootViewControllerAnimated(false);
    world.settle();
  }
}

TEST_F(PhotoPickerTest, TheListRebuildsItsRowsOnLibraryChangesOnlyWhileShown) {
  addPhotos(1);
  auto list = std::make_shared<KVPhotoLibraryViewController>();
  navigation->pushViewController(list, false);
  world.settle();
  EXPECT_EQ(rowTitles(*list), (Names{"run_watermark_lbl_photos 1"}));

  edit([](PhotoLibraryChangeRequest& r) { r.addCollection(fixtureAlbum("trip", "Trip", {"p0"})); });
  EXPECT_EQ(rowTitles(*list), (Names{"run_watermark_lbl_photos 1", "Trip 1"}));
  EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 2u);
  // The photo belonged to both rows, so both run empty, and a row without photos is not shown, not
  // even the one for all photos.
  edit([](PhotoLibraryChangeRequest& r) { r.removeAsset("p0"); });
  EXPECT_TRUE(rowTitles(*list).empty()) << "the album left with its last photo";

  // Off screen it hears nothing, and a change that still reaches it is
  // dropped.
  auto catcher = std::make_shared<ChangeCatcher>();
  // Registered after the list, which is still on screen here, and kept registered when the list is
  // covered. It collects the change that the list must not hear.
  library().registerChangeObserver(catcher);
  // Any controller on top will do; what counts is that the list is covered while it stays in the
  // stack.
  navigation->pushViewController(std::make_shared<KVBaseViewController>(), false);
  world.settle();
  EXPECT_EQ(library().changeObserverCount(), 1u) << "only the catcher";
  // Adds p1. Had the list heard of it, the row for all photos would be back.
  addPhotos(1, 1);
  ASSERT_NE(catcher->last, nullptr);
  EXPECT_TRUE(rowTitles(*list).empty());
  // Capturing has to begin before the change is delivered, or the line it prints would be missed.
  auto console = platform::Console::capture();
  // Hands the change over directly, as if it had been on its way when the list left the screen.
  // The list must notice this by itself, since it is no longer registered.
  list->photoLibraryDidChange(*catcher->last);
  world.settle();
  EXPECT_TRUE(rowTitles(*list).empty());
  EXPECT_NE(console.text().find("no longer shown"), std::string::npos) << console.text();
}

TEST_F(PhotoPickerTest, CancelInTheListPopsItAndFinishDoesNothing) {
  auto list = std::make_shared<KVPhotoLibraryViewController>();
  navigation->pushViewController(list, false);
  world.settle();
  // Called while the list is on top, so that an unwanted pop would show in the next check.
  list->onFinishedBtn();
  EXPECT_EQ(navigation->topViewController(), list);
  ASSERT_TRUE(driver.tap(list->cancleBtn));
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), opener);
}

// The grid ------------------------------------------------------------------

TEST_F(PhotoPickerTest, TheGridOpensAtTheBottomWithTheNewestPhotoLast) {
  // Thirty photos fill seven rows of four and leave two in an eighth, which is more than fits on
  // the screen.
  addPhotos(30);
  auto grid = openPicker();
  world.advance(1);
  ASSERT_EQ(grid->collectionView->numberOfItemsInSection(0), 30u);
  EXPECT_GT(grid->collectionView->contentOffset().y, 0);
  auto last = cellAt(*grid, 29);
  ASSERT_NE(last, nullptr) << "the last item is on screen";
  // The bottom of the visible area is the scroll offset plus the height, so equality means the
  // grid is scrolled to its very end.
  EXPECT_DOUBLE_EQ(last->frame().maxY(),
                   grid->collectionView->contentOffset().y + grid->collectionView->bounds().size.height)
      << "at the bottom edge";
  EXPECT_EQ(last->representedAssetIdentifier, "p29") << "newest last";
  EXPECT_EQ(grid->assetAtIndexPath({0, 0})->localIdentifier, "p0");
  EXPECT_EQ(cellAt(*grid, 0), nullptr) << "the oldest is scrolled away";

  // A row of four shares 375 - 25 = 350 points, so an item is 87.5 points wide and its thumbnail
  // 175 pixels at two pixels a point.
  const double item = (375.0 - 25) / 4;
  EXPECT_EQ(grid->thumbnailSize(), (platform::ui::Size{item * 2, item * 2}));
  EXPECT_EQ(last->frame().size, (platform::ui::Size{item, item}));
  ASSERT_NE(last->imgView->image(), nullptr);
  // Thumbnails go through the grid's own image manager and share one size, so a request with
  // another size or mode would stand out here.
  for (const auto& request : grid->imageManager()->requests()) {
    EXPECT_EQ(request.targetSize, grid->thumbnailSize());
    EXPECT_EQ(request.contentMode, ImageContentMode::aspectFill);
  }
  EXPECT_EQ(grid->titleLbl->text(), "");
  EXPECT_EQ(grid->cancelBtn->currentTitle(), "run_watermark_btn_cancel");
  EXPECT_TRUE(grid->collectionView->alwaysBounceVertical);
}

// Cancel takes away the grid and the controller right below it, but leaves the bottom of the stack
// alone.
TEST_F(PhotoPickerTest, CancelGoesBackToTheOpenerAndNeverPastTheStack) {
  addPhotos(2);
  struct Case {
    const char* name;
    int controllersBelow;  // beneath the grid
    Names left;
  };
  // With four controllers, cancel removes grid and list and leaves opener and other. With opener
  // and grid there is just one to remove, as going down two would leave the stack.
  const Case cases[] = {
      {"opener, list, grid", 2, {"opener"}},
      {"opener, other, list, grid", 3, {"opener", "other"}},
      {"opener, grid", 1, {"opener"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid = std::make_shared<KVChosePhotoViewController>();
    grid->setAssetsFetchResults(library().fetchAssetsWithOptions({}));
    // Built from the bottom up: "other" goes in for three controllers below the grid, and the list
    // for two or more.
    std::vector<std::shared_ptr<platform::ui::ViewController>> stack{opener};
    if (c.controllersBelow == 3) stack.push_back(tarlin::test::RecordingController::make("other", log));
    if (c.controllersBelow >= 2) stack.push_back(std::make_shared<KVPhotoLibraryViewController>());
    stack.push_back(grid);
    navigation->setViewControllers(stack, false);
    world.settle();
    ASSERT_TRUE(driver.tap(grid->cancelBtn));
    world.advance(1);
    EXPECT_EQ(UiDriver::stackOf(*navigation), c.left);
  }

  // A grid that is the whole stack stays where it is.
  auto alone = std::make_shared<KVChosePhotoViewController>();
  alone->setAssetsFetchResults(library().fetchAssetsWithOptions({}));
  navigation->setViewControllers({alone}, false);
  world.settle();
  // The method is called directly here, with nothing below the grid to go back to.
  alone->onCancelChosePhoto();
  world.advance(1);
  EXPECT_EQ(UiDriver::stackOf(*navigation), (Names{"KVChosePhotoViewController"}));
}

TEST_F(PhotoPickerTest, AChosenPhotoGoesToTheCropOnceFetchedInFull) {
  struct Case {
    const char* name;
    bool inCloud;
    long type;
    // Seconds from the tap until the full photo arrives.
    double fetchTime;
  };
  // A phone photo needs just the final delay. A cloud photo takes one interval for each download
  // step and one more for the photo itself.
  const Case cases[] = {
      {"phone photo, avatar", false, 1, ImageManager::kFinalDelay},
      {"cloud photo, watermark", true, 0, (ImageManager::kDownloadSteps + 1) * ImageManager::kDownloadStepInterval},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the photos of the round before, whose identifiers are used again. Access is granted
    // anew after the reset, before the grid is opened.
    library().reset();
    library().setAuthorizationStatus(AuthorizationStatus::authorized);
    edit([&](PhotoLibraryChangeRequest& r) {
      r.addAsset(fixtureAsset("older", 1));
      r.addAsset(fixtureAsset("chosen", 2, "portrait", c.inCloud));
    });
    navigation->popToRootViewControllerAnimated(false);
    auto grid = openPicker(c.type);
    world.advance(1);
    // Item 0 is the older photo, so item 1 is the chosen one.
    auto cell = cellAt(*grid, 1);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(driver.tap(cell));
    // The grid remembers the chosen item while its fetch runs and forgets it once the photo has
    // been passed on.
    EXPECT_EQ(grid->lastIndexPath(), (IndexPath{0, 1}));
    EXPECT_FALSE(cell->progressView->isHidden());
    // Stops 0.01 seconds short of the arrival, to show that the crop screen does not open on an
    // early preview.
    world.advance(c.fetchTime - 0.01);
    EXPECT_EQ(navigation->topViewController(), grid) << "not yet in full";
    if (c.inCloud) {
      // The download reports its last step before the photo itself is delivered, so the bar is
      // already full while the grid is still on top.
      EXPECT_DOUBLE_EQ(cell->progressView->progress(), 1);
    }
    // Covers the missing 0.01 seconds and the push of the crop screen.
    world.advance(1);
    auto crop = std::dynamic_pointer_cast<KVCropPictureViewController>(navigation->topViewController());
    ASSERT_NE(crop, nullptr);
    EXPECT_TRUE(cell->progressView->isHidden());
    EXPECT_FALSE(grid->lastIndexPath());
    EXPECT_EQ(crop->cropPhotoType(), c.type);
    EXPECT_EQ(crop->locationStr(), c.type == 0 ? "West Lake" : "");
    EXPECT_EQ(crop->shareInfo(), (nlohmann::json{{"runId", 7}}));
    ASSERT_NE(crop->squareImg(), nullptr);
    EXPECT_EQ(crop->squareImg()->pixelWidth(), 480) << "the photo in full, not its preview";

    // Full photos are asked of the default manager, apart from the grid's thumbnails, so the last
    // entry here is the chosen photo.
    const auto requests = ImageManager::defaultManager().requests();
    ASSERT_FALSE(requests.empty());
    // Five times the 87.5 point item at two pixels a point gives a square of 875 pixels. The 480 x
    // 640 photo fits inside it, and the width of 480 checked above shows that it is not enlarged.
    const double fetchSide = (375.0 - 25) / 4 * 5 * 2;
    EXPECT_EQ(requests.back().targetSize, (platform::graphics::Size{fetchSide, fetchSide}));
    EXPECT_EQ(requests.back().contentMode, ImageContentMode::aspectFit);
    EXPECT_TRUE(requests.back().networkAccessAllowed);
  }
}

TEST_F(PhotoPickerTest, ChoosingAnotherPhotoCancelsTheFetchInFlight) {
  // The first photo is in the cloud, so its download is slow enough for a second choice to come in
  // between.
  edit([](PhotoLibraryChangeRequest& r) {
    r.addAsset(fixtureAsset("lake", 1, "landscape", true));
    r.addAsset(fixtureAsset("flowers", 2, "square"));
  });
  auto grid = openPicker();
  world.advance(1);
  auto lake = cellAt(*grid, 0);  // the older photo first
  auto flowers = cellAt(*grid, 1);
  ASSERT_TRUE(lake && flowers);
  EXPECT_EQ(lake->representedAssetIdentifier, "lake");
  ASSERT_TRUE(driver.tap(lake));
  // Long enough for some progress to be reported, yet short of the end of the download.
  world.advance(0.15);
  EXPECT_GT(lake->progressView->progress(), 0);
  ASSERT_TRUE(driver.tap(lake));  // the same again: nothing new
  // The thumbnails do not count here, since they use the grid's own manager.
  EXPECT_EQ(ImageManager::defaultManager().requests().size(), 1u);

  ASSERT_TRUE(driver.tap(flowers));
  // Checked without moving time on: the old cell's bar is hidden and set back to zero during the
  // tap on the other photo.
  EXPECT_TRUE(lake->progressView->isHidden());
  EXPECT_EQ(lake->progressView->progress(), 0);
  auto requests = ImageManager::defaultManager().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].cancelled);
  world.advance(2);
  auto crop = std::dynamic_pointer_cast<KVCropPictureViewController>(navigation->topViewController());
  ASSERT_NE(crop, nullptr);
  // The lake photo is 640 x 480, so a size of 480 x 480 can come only from the second choice.
  EXPECT_EQ(crop->squareImg()->pixelWidth(), 480) << "the second choice, the square photo";
  EXPECT_EQ(crop->squareImg()->pixelHeight(), 480);
}

TEST_F(PhotoPickerTest, APhonePhotoDeliveredWithoutPreviewPassesNothingOn) {
  edit([](PhotoLibraryChangeRequest& r) {
    Asset single = fixtureAsset("single", 1);
    // The image of this photo comes in one delivery, with no preview ahead of it. The grid does
    // not take that delivery as the finished photo.
    single.singleDelivery = true;
    r.addAsset(single);
    r.addAsset(fixtureAsset("other", 2, "square"));
  });
  auto grid = openPicker();
  world.advance(1);
  auto single = cellAt(*grid, 0);
  ASSERT_EQ(single->representedAssetIdentifier, "single");
  ASSERT_TRUE(driver.tap(single));
  world.advance(2);
  EXPECT_EQ(navigation->topViewController(), grid);
  EXPECT_FALSE(single->progressView->isHidden()) << "the bar stays: the fetch never finished";
  // The photo still counts as the one being fetched, so tapping it again starts no new request.
  ASSERT_TRUE(driver.tap(single));
  world.advance(2);
  EXPECT_EQ(ImageManager::defaultManager().requests().size(), 1u) << "the same photo again does nothing";

  // Another photo gets the grid going again: it replaces the unfinished choice and is passed on as
  // usual.
  ASSERT_TRUE(driver.tap(cellAt(*grid, 1)));
  world.advance(2);
  EXPECT_NE(std::dynamic_pointer_cast<KVCropPictureViewController>(navigation->topViewController()), nullptr);
}

// Checks both the cells on screen and the grid's own lookup after each kind of library change, so
// an item moved in one but not in the other would be found.
TEST_F(PhotoPickerTest, LibraryChangesUpdateTheGridAtTheMappedPositions) {
  struct Case {
    const char* name;
    std::function<void(PhotoLibraryChangeRequest&)> edits;
    bool incremental;
    Names shown;  // grid items, first to last
  };
  // Keeps the date of p1, so the photo changes in place and the order stays as it was.
  Asset changed = fixtureAsset("p1", 60, "square");
  // A date of 500 is later than the 120 of p2, so p0 moves from the first item to the last.
  Asset redated = fixtureAsset("p0", 500);  // now the newest
  // The fetch result runs newest first and the grid oldest first, so a position has to be turned
  // round: item = count - 1 - position. Removing p0 takes position 2 of the old three, which is
  // item 0; adding p3 puts it at position 0 of the new four, which is item 3.
  const Case cases[] = {
      {"newest deleted", [](auto& r) { r.removeAsset("p2"); }, true, {"p0", "p1"}},
      {"oldest deleted", [](auto& r) { r.removeAsset("p0"); }, true, {"p1", "p2"}},
      {"newer added", [](auto& r) { r.addAsset(fixtureAsset("p3", 300)); }, true, {"p0", "p1", "p2", "p3"}},
      {"photo changed", [changed](auto& r) { r.updateAsset(changed); }, true, {"p0", "p1", "p2"}},
      {"moved", [redated](auto& r) { r.updateAsset(redated); }, true, {"p1", "p2", "p0"}},
      {"not incremental", [](auto& r) { r.removeAsset("p1"); }, false, {"p0", "p2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    library().reset();
    library().setAuthorizationStatus(AuthorizationStatus::authorized);
    addPhotos(3);
    // The grid of the last round leaves the stack before a new one is opened on the refilled
    // library.
    navigation->popToRootViewControllerAnimated(false);
    auto grid = openPicker();
    world.advance(1);
    // Marks the end of the calls made so far, so that the check below looks at the first one
    // caused by the change.
    const size_t cachingCalls = grid->imageManager()->cachingCalls().size();
    edit(c.edits, c.incremental);
    world.advance(1);
    ASSERT_EQ(grid->collectionView->numberOfItemsInSection(0), c.shown.size());
    Names shown;
    for (size_t i = 0; i < c.shown.size(); ++i) {
      auto cell = cellAt(*grid, i);
      shown.push_back(cell ? cell->representedAssetIdentifier : "(none)");
      EXPECT_EQ(grid->assetAtIndexPath({0, i})->localIdentifier, c.shown[i]);
    }
    EXPECT_EQ(shown, c.shown);
    const auto calls = grid->imageManager()->cachingCalls();
    // Has to stop the test on failure, as the next line reads the entry at that index.
    ASSERT_GT(calls.size(), cachingCalls);
    EXPECT_EQ(calls[cachingCalls].kind, CachingImageManager::CachingCall::Kind::stopAll) << "the preheat is reset";
  }
}

TEST_F(PhotoPickerTest, AChangeForAGridNoLongerShownIsDroppedWithALine) {
  addPhotos(3);
  auto grid = openPicker();
  auto catcher = std::make_shared<ChangeCatcher>();
  // Registered while the grid is on screen and kept after it has gone, so it still receives the
  // change that the grid misses.
  library().registerChangeObserver(catcher);
  edit([](PhotoLibraryChangeRequest& r) { r.removeAsset("p2"); });
  ASSERT_NE(catcher->last, nullptr);
  ASSERT_EQ(grid->collectionView->numberOfItemsInSection(0), 2u);
  // The pop shows the list again. The grid lives on through the test's own pointer, which lets the
  // test hand it a change later.
  navigation->popViewControllerAnimated(false);
  world.settle();
  edit([](PhotoLibraryChangeRequest& r) { r.removeAsset("p1"); });
  EXPECT_EQ(grid->collectionView->numberOfItemsInSection(0), 2u) << "off screen it hears nothing";

  auto console = platform::Console::capture();
  // By now the catcher holds the removal of p1. Applying it would bring the grid down to one
  // photo.
  grid->photoLibraryDidChange(*catcher->last);
  world.settle();
  EXPECT_EQ(grid->collectionView->numberOfItemsInSection(0), 2u);
  // The fetched result must stay at two as well, so that the data and the items on screen still
  // agree.
  EXPECT_EQ(grid->assetsFetchResults()->count(), 2u);
  EXPECT_NE(console.text().find("no longer shown"), std::string::npos) << console.text();
}

TEST_F(PhotoPickerTest, PreheatingFollowsTheScrollInStripsPastAThirdOfTheHeight) {
  addPhotos(200);  // fifty rows, several heights of the grid
  auto grid = openPicker();
  world.advance(1);
  const auto& collection = grid->collectionView;
  const double height = collection->bounds().size.height;
  // The preheated window is twice as high as the visible area and reaches half a height beyond it
  // at either end.
  Rect preheat = grid->previousPreheatRect();
  EXPECT_DOUBLE_EQ(preheat.size.height, height * 2);
  EXPECT_DOUBLE_EQ(preheat.minY(), collection->contentOffset().y - height / 2);
  auto started = grid->imageManager()->cachingCalls();
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started.front().kind, CachingImageManager::CachingCall::Kind::stopAll) << "a fresh start";
  // Calls that stop everything carry no photos and an empty size; those that name photos must use
  // the thumbnail size, or the cached images would not match what the cells ask for.
  for (const auto& call : started) EXPECT_EQ(call.targetSize, call.assetIds.empty() ? Size{} : grid->thumbnailSize());
  const std::set<std::string> cachedAtBottom = grid->imageManager()->cachedAssetIds();
  EXPECT_TRUE(cachedAtBottom.count("p199")) << "the newest, at the bottom";
  EXPECT_FALSE(cachedAtBottom.count("p0"));

  // Two heights up: the windows do not overlap, one is dropped whole.
  const double bottom = collection->contentOffset().y;
  // The old window ran from half a height above `bottom` to one and a half below it. The new one
  // ends half a height above `bottom`, so the two just touch and have no photo strip in common.
  collection->setContentOffset({0, bottom - 2 * height});
  EXPECT_FALSE(grid->imageManager()->cachedAssetIds().count("p199"));
  EXPECT_DOUBLE_EQ(grid->previousPreheatRect().minY(), bottom - 2 * height - height / 2);

  // A small move changes nothing.
  const size_t calls = grid->imageManager()->cachingCalls().size();
  // A quarter of the height is less than a third, so the window stays where it was. The distance
  // is measured from the last window and not from the last scroll position.
  collection->setContentOffset({0, collection->contentOffset().y - height / 4});
  EXPECT_EQ(grid->imageManager()->cachingCalls().size(), calls);
  // Past a third: the strip above is added, the strip below removed.
  collection->setContentOffset({0, collection->contentOffset().y - height / 4});
  // Two quarters make half a height since the window was last set, which is past the third.
  const auto after = grid->imageManager()->cachingCalls();
  // One call starts the new strip above and one stops the old strip below. Their order is fixed
  // too: the start comes first.
  ASSERT_EQ(after.size(), calls + 2);
  EXPECT_EQ(after[calls].kind, CachingImageManager::CachingCall::Kind::start);
  EXPECT_EQ(after[calls + 1].kind, CachingImageManager::CachingCall::Kind::stop);
  // The window is centred on the visible area again, so the next distance is measured from here.
  EXPECT_DOUBLE_EQ(grid->previousPreheatRect().minY(), collection->contentOffset().y - height / 2);
  EXPECT_FALSE(after[calls].assetIds.empty());
  EXPECT_FALSE(after[calls + 1].assetIds.empty());
}

TEST(KVChosePhotoViewControllerTest, RectDifferencesAreStripsOfTheNewWidth) {
  using Rects = std::vector<Rect>;
  struct Case {
    const char* name;
    Rect before, after;
    Rects removed, added;
  };
  // Going down, the window moves from 0-200 to 50-250: 0-50 is removed and 200-250 added. Grown
  // both ways, 50-150 becomes 0-200, and the lower strip is reported before the upper one.
  // Rectangles that do not meet are reported whole, so starting from an empty one still reports
  // that empty rectangle as removed.
  const Case cases[] = {
      {"down",
       Rect::make(0, 0, 100, 200),
       Rect::make(0, 50, 100, 200),
       {Rect::make(0, 0, 100, 50)},
       {Rect::make(0, 200, 100, 50)}},
      {"up",
       Rect::make(0, 50, 100, 200),
       Rect::make(0, 0, 100, 200),
       {Rect::make(0, 200, 100, 50)},
       {Rect::make(0, 0, 100, 50)}},
      {"grown both ways",
       Rect::make(0, 50, 100, 100),
       Rect::make(0, 0, 100, 200),
       {},
       {Rect::make(0, 150, 100, 50), Rect::make(0, 0, 100, 50)}},
      {"apart",
       Rect::make(0, 0, 100, 100),
       Rect::make(0, 300, 100, 100),
       {Rect::make(0, 0, 100, 100)},
       {Rect::make(0, 300, 100, 100)}},
      {"from nothing", Rect{}, Rect::make(0, -50, 100, 200), {Rect{}}, {Rect::make(0, -50, 100, 200)}},
  };
  for (const Case& c : cases) {
    Rects removed, added;
    // The function returns nothing and reports each strip through a handler, first argument for
    // removed and second for added. The lists are compared with their order, so the order of the
    // calls counts.
    KVChosePhotoViewController::computeDifferenceBetweenRectAndRect(
        c.before, c.after, [&](const Rect& r) { removed.push_back(r); }, [&](const Rect& r) { added.push_back(r); });
    EXPECT_EQ(removed, c.removed) << c.name;
    EXPECT_EQ(added, c.added) << c.name;
  }
}

}  // namespace
