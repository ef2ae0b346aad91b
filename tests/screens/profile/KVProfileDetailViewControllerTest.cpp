/*
 * Runs the profile form inside a simulated signed-in world, in edit mode (view type 0) and first
 * completion (view type 1). The fixture fills the shared profile with fixed values, opens a form
 * over it and taps rows by index; the tests then compare the row list, the value texts, the ruler
 * position, the profile and the uploads received by the development cloud. Row indexes depend on
 * the view type, on whether a scale is bound and on where a ruler is open, so the order of taps
 * matters. The last test leaves the fixture out and uses the world's own profile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Localization.h"
#include "devcloud/DevCloud.h"
#include "devcloud/ProfileService.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "base/NotificationCenter.h"
#include "foundation/KVUserInfo.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/Files.h"
#include "platform/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "ProfileWorld.h"
#include "support/FaultyFileSystem.h"
#include "scalecontrol/KVScaleInfo.h"
#include "screens/common/KVProfileDetailCell.h"
#include "screens/common/KVProfileDetailRulerCell.h"
#include "screens/profile/KVNicknameViewController.h"
#include "screens/profile/KVProfileDetailViewController.h"
#include "screenapi/KVLoginScreens.h"
#include "ui/dialogs/KVActionSheet.h"

namespace {

using platform::ui::IndexPath;
using tarlin::test::ScreenWorld;
using tarlin::test::shownText;
using Form = KVProfileDetailViewController;
using Types = std::vector<int64_t>;

class KVProfileDetailViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarlin::test::useShippedStrings();
    auto user = profile();
    user->setBrithday("1990-07");
    user->setHeight(170);
    // Deliberately off the steps the form shows: 62.13 appears as 62.25 kg, the nearest quarter,
    // being 0.12 away from it and 0.13 from 62.00.
    user->setWeight(62.13);
    user->setNickName("Ann");
    user->setGender(0);
    // Kept because the avatar's path, the id row and the upload lookups are all checked against
    // the signed-in user's id.
    userId = user->getUserId();
  }
  static std::shared_ptr<KVUserInfo> profile() { return KVUserInfo::defaultUserInfo(); }
  devcloud::DevCloud& cloud() { return world.data().development().cloud(); }

  std::shared_ptr<Form> open(uint64_t viewType) {
    // Each call replaces form and navigation, and the helpers below read these members, so they
    // always describe the form opened last.
    form = std::make_shared<Form>();
    form->setViewType(viewType);
    navigation = world.showInNavigation(form);
    world.settle();
    return form;
  }
  Types rows() const {
    Types made;
    // A ruler row carries the item type of the row it belongs to, so an open ruler shows up as a
    // repeated number, such as 2, 2 for the birthday.
    for (const auto& row : form->profileModels()) made.push_back(row->itemType);
    return made;
  }
  std::shared_ptr<KVProfileDetailCell> textCell(size_t row) const {
    // The cast gives null when the row holds another kind of cell. valueOf() dereferences the
    // result unchecked, so it may be used for text rows only.
    return std::dynamic_pointer_cast<KVProfileDetailCell>(form->tableView()->cellForRowAtIndexPath(IndexPath{0, row}));
  }
  std::string valueOf(size_t row) const { return shownText(*textCell(row)->labelItemDetailName()); }
  void tapRow(size_t row) {
    // A failed ASSERT leaves only this helper: the test is marked as failed but goes on with its
    // next statement.
    ASSERT_TRUE(world.driver().selectRow(form->tableView(), IndexPath{0, row}));
    world.advance(0.5);
  }
  std::optional<size_t> ruler() const {
    return form->rulerIndexPath() ? std::optional<size_t>(form->rulerIndexPath()->row) : std::nullopt;
  }
  // Taps the shown sheet's option `title`.
  void chooseInSheet(const std::string& title) { ASSERT_TRUE(world.chooseInActionSheet(title)); }

  ScreenWorld world{ScreenWorld::Options{.signedInWeek = true}};
  std::string userId;
  std::shared_ptr<Form> form;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVProfileDetailViewControllerTest, RowListsPerModeAndScale) {
  open(1);
  EXPECT_EQ(rows(), (Types{1, 0, 2, 3, 4, 5}));
  open(0);
  EXPECT_EQ(rows(), (Types{1, 0, 8, 2, 6, 3, 7, 4}));  // the development world binds a scale
  // Without a scale, types 6 and 7 drop out, so height moves from row 5 to row 4 and weight from
  // row 7 to row 5. Tests that tap these rows in edit mode unbind the scale first for that reason.
  KVScaleInfo::defaultScaleInfo()->updateScaleHasBind(false);
  open(0);
  EXPECT_EQ(rows(), (Types{1, 0, 8, 2, 3, 4}));
  // A view type the form does not know yields no rows at all.
  open(7);
  EXPECT_TRUE(rows().empty());
}

TEST_F(KVProfileDetailViewControllerTest, ValueTextsOfEditModeAndFirstCompletion) {
  KVScaleInfo::defaultScaleInfo()->updateScaleHasBind(false);
  open(0);
  const std::vector<std::string> edit = {"Ann", "Male", userId, "1990 - 07", "170 cm", "62.25 kg"};
  for (size_t row = 0; row < edit.size(); ++row) EXPECT_EQ(valueOf(row), edit[row]) << row;
  EXPECT_TRUE(form->btnFinished()->isHidden());
  EXPECT_FALSE(form->btnBack()->isHidden());

  open(1);
  // The nickname is given by the sign-in; the rest asks for a choice.
  EXPECT_EQ(valueOf(0), "Ann");
  // The profile still holds a sex, birthday, height and weight here, yet first completion does not
  // show them as already chosen.
  for (size_t row = 1; row < 6; ++row) EXPECT_EQ(valueOf(row), "Select") << row;
  EXPECT_FALSE(form->btnFinished()->isHidden());
  EXPECT_TRUE(form->btnBack()->isHidden());
}

TEST_F(KVProfileDetailViewControllerTest, ARulerRowOpensUnderTheTappedRowMovesAndCloses) {
  KVScaleInfo::defaultScaleInfo()->updateScaleHasBind(false);
  open(0);  // nickname, sex, id, birthday 3, height 4, weight 5
  tapRow(3);
  EXPECT_EQ(ruler(), 4u);
  EXPECT_EQ(rows(), (Types{1, 0, 8, 2, 2, 3, 4}));
  // With the ruler at 4, height sits at 5. The old ruler goes away, height moves up to 4 and its
  // own ruler opens at 5.
  tapRow(5);  // height, now below the ruler
  EXPECT_EQ(ruler(), 5u);
  EXPECT_EQ(rows(), (Types{1, 0, 8, 2, 3, 3, 4}));
  tapRow(5);  // the ruler row itself
  EXPECT_EQ(ruler(), 5u);
  // Birthday lies above the open ruler, so its index does not shift and the new ruler lands at 4.
  tapRow(3);  // birthday, above the ruler
  EXPECT_EQ(ruler(), 4u);
  // A second tap on the row that owns the ruler closes it, which restores the original list.
  tapRow(3);
  EXPECT_EQ(ruler(), std::nullopt);
  EXPECT_EQ(rows(), (Types{1, 0, 8, 2, 3, 4}));
  tapRow(2);  // the account id does nothing
  EXPECT_EQ(ruler(), std::nullopt);

  // Under the last row the table scrolls so the ruler ends at the bottom, and
  // the last text row's separator hides while the ruler is the last row.
  tapRow(5);
  ASSERT_EQ(ruler(), 6u);
  const auto rulerRect = form->tableView()->rectForRowAtIndexPath(IndexPath{0, 6});
  // The rectangle is in content coordinates; subtracting the scroll offset gives its place in the
  // visible area, whose lower edge it must meet within one point.
  EXPECT_NEAR(rulerRect.maxY() - form->tableView()->contentOffset().y, form->tableView()->bounds().size.height, 1);
  EXPECT_TRUE(form->lastBottomLineView()->isHidden());
  // Opening the ruler wrote its start: the weight row shows the rounded value.
  EXPECT_EQ(shownText(*form->labelWeight()), "62.25 kg");
}

// The family member editor leaves the table where it is on this tap.
TEST_F(KVProfileDetailViewControllerTest, TappingTheOpenRulerRowScrollsItBackIntoView) {
  KVScaleInfo::defaultScaleInfo()->updateScaleHasBind(false);
  open(0);
  tapRow(5);  // weight, the last row
  ASSERT_EQ(ruler(), 6u);
  auto table = form->tableView();
  // Goes back to the top, so that the position checked below comes from the tap on the ruler and
  // not from the scrolling done when it opened.
  table->setContentOffset(platform::ui::Point{0, 0});
  form->tableViewDidSelectRowAtIndexPath(*table, IndexPath{0, 6});
  world.advance(0.5);
  EXPECT_EQ(ruler(), 6u);
  const auto rulerRect = table->rectForRowAtIndexPath(IndexPath{0, 6});
  EXPECT_NEAR(rulerRect.maxY() - table->contentOffset().y, table->bounds().size.height, 1);
}

TEST_F(KVProfileDetailViewControllerTest, FinishEnablesOnceEveryRequiredRowIsGiven) {
  open(1);
  EXPECT_FALSE(form->btnFinished()->isEnabled());
  // Rows start as birthday 2, height 3, weight 4, step target 5. Once the birthday ruler is open,
  // the later ones sit at 4, 5 and 6, and each tap moves the ruler below the tapped row without
  // shifting those still to come. Opening a ruler is enough to give its value, and the sex row is
  // not needed for Finish.
  for (size_t row : {2u, 4u, 5u, 6u}) {  // birthday, height, weight, step target, the ruler moving down
    tapRow(row);
  }
  EXPECT_TRUE(form->btnFinished()->isEnabled());

  // Without a nickname the form never starts enabled.
  profile()->setNickName("");
  open(1);
  EXPECT_FALSE(form->btnFinished()->isEnabled());
}

TEST_F(KVProfileDetailViewControllerTest, FinishingUploadsThenRoutesToBandSearch) {
  open(1);
  for (size_t row : {2u, 4u, 5u, 6u}) tapRow(row);
  // Offline, Finish must show the network message and leave the form on top; the same button is
  // then tried again with a connection.
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
  world.settle();
  ASSERT_TRUE(world.driver().tap(form->btnFinished()));
  EXPECT_EQ(tarlin::test::hudText(), base::localized("profileDetail_netError"));
  EXPECT_EQ(navigation->topViewController(), form);
  world.advance(5);  // the message goes

  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWiFi);
  world.settle();
  // Counted after the offline attempt, so the difference of one belongs to the second tap alone.
  const size_t before = world.data().development().profileService().profileUploads(userId).size();
  ASSERT_TRUE(world.driver().tap(form->btnFinished()));
  world.advance(2);
  EXPECT_EQ(world.data().development().profileService().profileUploads(userId).size(), before + 1);
  auto top = std::dynamic_pointer_cast<KVBandSearchScreen>(navigation->topViewController());
  ASSERT_TRUE(top);
  EXPECT_EQ(top->viewType(), 1u);
}

TEST_F(KVProfileDetailViewControllerTest, AFailedUploadKeepsTheForm) {
  open(1);
  for (size_t row : {2u, 4u, 5u, 6u}) tapRow(row);
  // The cloud is reachable but answers with status 500, which brings up a different message from
  // the offline case.
  cloud().setPrefixHandler("POST", "/v1/user/",
                           [](const devcloud::Request&) { return devcloud::Reply{.status = 500, .body = "{}"}; });
  ASSERT_TRUE(world.driver().tap(form->btnFinished()));
  world.advance(0.5);
  EXPECT_EQ(tarlin::test::hudText(), base::localized("profileDetail_connectError"));
  EXPECT_EQ(navigation->topViewController(), form);
}

TEST_F(KVProfileDetailViewControllerTest, EditModeSavesTheSexAtOnceAndPopsOnBack) {
  open(0);
  tapRow(1);
  chooseInSheet("Female");
  EXPECT_EQ(shownText(*form->labelSex()), "Female");
  // Reloading before Back is tapped shows that the choice was already written to the file, not
  // held until the form closes.
  KVUserInfo::reloadFromFile();
  EXPECT_EQ(profile()->getUserGender(), 1);
  ASSERT_TRUE(world.driver().tap(form->btnBack()));
  world.advance(1);
  EXPECT_NE(navigation->topViewController(), form);
}

TEST_F(KVProfileDetailViewControllerTest, TheActivityTypeRowShowsAndStoresTheProfilesCareer) {
  profile()->setCareer(2);
  open(0);
  // Row 4 is the activity type only because the world's scale is still bound; unbound, that index
  // would be height.
  EXPECT_EQ(valueOf(4), "Athlete");
  tapRow(4);
  chooseInSheet("Office work");
  EXPECT_EQ(valueOf(4), "Office work");
  EXPECT_EQ(profile()->getUserCareer(), 1);
}

TEST_F(KVProfileDetailViewControllerTest, APickedPhotoStaysInTheHeaderAndIsStoredWhenEditModeEnds) {
  // With no stored avatar or address, the picture seen in the header can only come from the
  // notification posted below.
  profile()->setIconURL("");
  profile()->setIcon("");
  open(0);
  ASSERT_TRUE(world.driver().tap(form->btnCamera()));
  world.advance(0.5);
  auto sheet = world.query().kindOf("KVActionSheet").one<KVActionSheet>();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->otherButtonTitles(), (std::vector<std::string>{"Take photo", "Choose from album"}));
  sheet->cancel();
  world.advance(0.5);
  // The sheet was cancelled, so the photo is delivered through the form's notification, without a
  // camera or album.
  auto photo = platform::graphics::ImageCatalog::shared().named("picked photo", 2);
  base::NotificationCenter::defaultCenter().postNotificationNameObject(
      Form::kPhotoNotification, std::shared_ptr<const platform::graphics::Image>(photo));
  EXPECT_EQ(form->imageViewBigIcon()->image(), photo);
  // Changing another row in between must not replace the picked photo in the header.
  tapRow(1);
  chooseInSheet("Female");
  EXPECT_EQ(form->imageViewBigIcon()->image(), photo);
  // Taken after the sex was changed, so an upload caused by that edit would not be counted with
  // the one from Back.
  const size_t before = world.data().development().profileService().profileUploads(userId).size();
  ASSERT_TRUE(world.driver().tap(form->btnBack()));
  world.advance(2);
  const std::string file = platform::Files::documentsDirectory() + "/" + userId + "/icon.jpg";
  EXPECT_EQ(profile()->getUserIcon(), file);
  auto uploads = world.data().development().profileService().profileUploads(userId);
  ASSERT_EQ(uploads.size(), before + 1);
  EXPECT_EQ(uploads.back().fileName, "icon.jpg");
  auto written = platform::Files::readFile(file);
  ASSERT_TRUE(written.ok());
  // The uploaded bytes must equal the stored file, so the picture sent is the one kept on disk.
  EXPECT_EQ(uploads.back().file, written.value());
}

TEST_F(KVProfileDetailViewControllerTest, NoPhotoWritesNoAvatarAndAFailedWriteIsReported) {
  const std::string file = platform::Files::documentsDirectory() + "/" + userId + "/icon.jpg";
  // Removing a file that does not exist is no error, so this works whether or not the world came
  // with an avatar.
  std::filesystem::remove(file);
  profile()->setIcon("");
  open(0);
  ASSERT_TRUE(world.driver().tap(form->btnBack()));
  world.advance(2);
  EXPECT_FALSE(std::filesystem::exists(file)) << "no photo picked";
  EXPECT_EQ(profile()->getUserIcon(), "");

  open(0);
  base::NotificationCenter::defaultCenter().postNotificationNameObject(
      Form::kPhotoNotification,
      std::shared_ptr<const platform::graphics::Image>(platform::graphics::ImageCatalog::shared().named("p", 2)));
  // Installed only after the form is open and the photo delivered, so that the failure hits the
  // saving started by Back.
  auto files = tarlin::test::FaultyFileSystem::install();
  files->failWrite(1);
  ASSERT_TRUE(world.driver().tap(form->btnBack()));
  world.advance(0.3);
  EXPECT_EQ(tarlin::test::hudText(), "The photo could not be saved.");
  EXPECT_EQ(profile()->getUserIcon(), "");
  EXPECT_EQ(profile()->getSysServiceUsersDict().count("icon"), 0u);
  // Takes the faulty file system out again before the fixture is torn down.
  platform::Files::install(nullptr);
}

TEST_F(KVProfileDetailViewControllerTest, TheNicknameRowOpensTheNicknameScreen) {
  open(1);
  tapRow(0);
  EXPECT_TRUE(std::dynamic_pointer_cast<KVNicknameViewController>(navigation->topViewController()));
}

// The development world's own profile, as the Me page's form shows it: the
// birthday row reads the stored year and month, and opening its ruler starts
// there, so the birthday stays as it was.
TEST(KVProfileDetailOnDataWorldTest, TheBirthdayRowAndItsRulerShowTheProfilesBirthday) {
  // Built without the fixture, because its SetUp would overwrite the birthday this test is about.
  ScreenWorld world{ScreenWorld::Options{.signedInWeek = true}};
  tarlin::test::useShippedStrings();
  auto user = KVUserInfo::defaultUserInfo();
  const std::string birthday = user->getUserBrithday();
  // Seven characters are needed for the cuts below: from 1990-07 they take 1990 at position 0 and
  // 07 at position 5, past the dash.
  ASSERT_GE(birthday.size(), 7u) << "the world's user has a birthday";
  const std::string year = birthday.substr(0, 4);
  const std::string month = birthday.substr(5, 2);
  auto form = std::make_shared<Form>();
  form->setViewType(0);
  world.showInNavigation(form);
  world.settle();
  // Starts at the row count, which stands for not found, and is checked before use. Searching by
  // type keeps the test independent of the scale's extra rows.
  size_t row = form->profileModels().size();
  for (size_t r = 0; r < form->profileModels().size(); ++r) {
    if (form->profileModels()[r]->itemType == KVProfileDetailItemTypeBirthday) row = r;
  }
  ASSERT_LT(row, form->profileModels().size());
  auto cell =
      std::dynamic_pointer_cast<KVProfileDetailCell>(form->tableView()->cellForRowAtIndexPath(IndexPath{0, row}));
  ASSERT_TRUE(cell);
  const std::string shown = shownText(*cell->labelItemDetailName());
  EXPECT_NE(shown.find(year), std::string::npos) << shown;
  EXPECT_NE(shown.find(month), std::string::npos) << shown;
  ASSERT_TRUE(world.driver().selectRow(form->tableView(), IndexPath{0, row}));
  world.advance(0.5);
  // Opening a ruler writes its start value to the profile, so a wrong start would show up here as
  // a changed year or month. Anything after the month is ignored.
  EXPECT_EQ(user->getUserBrithday().substr(0, 7), year + "-" + month) << "the ruler opened on the stored month";
}

}  // namespace
