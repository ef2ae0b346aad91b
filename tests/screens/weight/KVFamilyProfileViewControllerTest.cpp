/*
 * Drives the member editor as a user would and checks what reaches the cloud, the member store,
 * the profile and the notification center. A test opens the editor with a member or without one,
 * changes rows through the ruler, the action sheet or the nickname screen, and leaves by the
 * finish or back button. The choices gather in the editor's buffer, which goes to the cloud as a
 * POST for a new member and a PUT for a known one. The fixture collects announced ids, refreshes
 * and progress texts, so tests can compare counts as well as values.
 */
#include "screens/weight/KVFamilyProfileViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WeightWorld.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "devcloud/DevCloud.h"
#include "devcloud/FamilyService.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "foundation/KVUserInfo.h"
#include "platform/Files.h"
#include "platform/Reachability.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/TextField.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "screens/common/KVFaimilyMemberToServerInfo.h"
#include "screens/common/KVProfileDetailCell.h"
#include "screens/weight/KVFamilyNickNameViewController.h"
#include "screenapi/KVRunCameraInputs.h"
#include "support/TestSupport.h"
#include "support/ui/UiDriver.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/hud/ZRProgressHUD.h"

namespace weighttest {
namespace {

using Editor = KVFamilyProfileViewController;
using platform::ui::IndexPath;
using Image = platform::graphics::Image;
using ImagePtr = std::shared_ptr<const Image>;

// The rows of every mode, in order.
enum Row : size_t { kNickname, kSex, kBirthday, kCareer, kHeight, kTarget };

// The camera screen's place: keeps the type it was given.
class Camera : public platform::ui::ViewController, public KVRunCameraInputs {
 public:
  const char* className() const override { return kClassName; }
  void setShareInfo(const ShareInfo&) override {}
  void setType(uint64_t value) override { type = value; }
  // Empty until setType is called, so a camera opened without a type differs from one given 0.
  std::optional<uint64_t> type;
};

// Attributed text wins over plain text, because a label may carry its value in either form.
std::string labelText(const platform::ui::Label& label) {
  return label.attributedText() ? label.attributedText()->string() : label.text();
}

class KVFamilyProfileViewControllerTest : public WeightWorld {
 protected:
  KVFamilyProfileViewControllerTest() : WeightWorld(SignedInOnly{}) {
    // Titles and row texts are compared literally, so the localization root must be set before a
    // screen is built.
    base::setLocalizationRoot(tarlin::test::sourceDirectory() + "/resources");
  }

  void SetUp() override {
    // Leftover members would upset the tests that count the stored ones or take the first as the
    // one just added.
    for (const KVFamilyMember& member : KVFamilyMemberHandler::allFamilyMembers()) {
      ASSERT_TRUE(KVFamilyMemberHandler::deleteFamilyMemberWithMemberId(member.memberid()));
    }
    auto profile = KVUserInfo::defaultUserInfo();
    // The profile and the member records number the sexes in opposite ways: a man is 0 here and 1
    // in a member record, a woman 1 here and 0 there.
    profile->setGender(0);  // the profile's man
    profile->setCareer(1);
    profile->setNickName("Demo");
    profile->setBrithday("1990-05");
    profile->setHeight(176);
    profile->setWeight(68.5);
    userId = profile->getUserId();
    auto& center = base::NotificationCenter::defaultCenter();
    center.addObserver(this, Editor::kNewMemberNotification, [this](const base::Notification& n) {
      // An announcement without an id is kept as a question mark, so it still counts and fails a
      // comparison with the expected ids.
      announced.push_back(n.userInfo().value(Editor::kNewMemberIdKey, std::string("?")));
    });
    center.addObserver(this, Editor::kRefreshNotification, [this](const base::Notification&) { ++refreshed; });
    // Requests made before this point are dropped, so the counts in a test begin at zero.
    cloud().clearRequests();
  }
  void TearDown() override {
    // The observers capture this fixture and the center is shared, so they must go before the
    // fixture is destroyed. The progress indicator and the network status are shared as well and
    // are put back for the next test.
    base::NotificationCenter::defaultCenter().removeObserver(this);
    closeAlerts();
    ZRProgressHUD::sharedView()->clearAll();
    platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWiFi);
  }

  std::shared_ptr<Editor> open(std::optional<KVFamilyMember> member, int64_t viewType, int64_t from = 1) {
    editor = Editor::initWithMemberInfo(std::move(member));
    // Mode and origin are set before the editor is shown, so the title and the finish button can
    // be built from them.
    editor->setViewType(viewType);
    editor->setFromViewControllerType(from);
    navigation = world.showInNavigation(editor);
    world.settle();
    return editor;
  }
  std::shared_ptr<Editor> openMember(const std::string& memberId, int64_t from = 1) {
    auto member = KVFamilyMemberHandler::familyMemberWithMemberId(memberId);
    // This is an EXPECT because an ASSERT cannot be used in a function that returns a value. After
    // a failure the editor still opens, in edit mode without a member.
    EXPECT_TRUE(member) << memberId;
    return open(member, KVFamilyProfileInputs::kViewTypeEdit, from);
  }
  bool shown() const { return navigation->topViewController() == editor; }

  // Row numbers hold while no ruler is open. An open ruler takes the index after its row, so with
  // the birthday at 2 open the ruler sits at 3 and the career moves from 3 to 4.
  std::string valueOf(size_t row) const {
    auto cell = std::dynamic_pointer_cast<KVProfileDetailCell>(editor->tableView()->cellForRowAtIndexPath({0, row}));
    return cell ? labelText(*cell->labelItemDetailName()) : "<no cell>";
  }
  void tapRow(size_t row) {
    ASSERT_TRUE(world.driver().selectRow(editor->tableView(), IndexPath{0, row}));
    world.advance(0.5);
  }
  // A ruler-backed row opened (its start written) and closed again.
  void pickOnRuler(size_t row) {
    // The second tap closes the ruler again, which brings the rows below back to the indexes of
    // the enum.
    tapRow(row);
    tapRow(row);
  }
  void chooseInSheet(const std::string& title) { ASSERT_TRUE(world.chooseInActionSheet(title)); }
  void typeNickname(const std::string& nickname) {
    tapRow(kNickname);
    auto screen = std::dynamic_pointer_cast<KVFamilyNickNameViewController>(navigation->topViewController());
    ASSERT_TRUE(screen);
    // The old nickname is cleared first, since typing alone would add to it.
    if (!screen->textFieldNickname()->text().empty()) ASSERT_TRUE(world.driver().clear());
    ASSERT_TRUE(world.driver().type(nickname));
    ASSERT_TRUE(world.driver().tap(screen->btnSave()));
    world.advance(1);
  }
  void tapFinish() {
    ASSERT_TRUE(world.driver().tap(editor->btnFinished()));
    run(2);
  }
  void tapBack() {
    ASSERT_TRUE(world.driver().tap(editor->btnBack()));
    run(2);
  }
  // Moves time in short steps, keeping each text the progress indicator shows.
  void run(double seconds) {
    // A text may be gone again by the end of the wait, so the indicator is sampled every tenth of
    // a second. A text that stays is stored once, not per sample.
    for (double t = 0; t < seconds; t += 0.1) {
      world.advance(0.1);
      const std::string text = hud();
      if (!text.empty() && (hudTexts.empty() || hudTexts.back() != text)) hudTexts.push_back(text);
    }
  }
  // Looks through the texts of the whole test so far, not just those of the last wait.
  bool hudShowed(const std::string& text) const {
    return std::find(hudTexts.begin(), hudTexts.end(), text) != hudTexts.end();
  }
  // The owner's record, stored here and on the cloud.
  void storeOwner(double weightGoal) {
    storeMember(userId, "Demo", 1, weightGoal);
    // The cloud gets the same record as the store, so that an update of the owner finds a member
    // to change there.
    world.data().development().familyService().setMember(
        userId, KVFamilyMemberHandler::familyMemberWithMemberId(userId)->toMemberDictionary());
  }
  static std::shared_ptr<KVAlertView> alert() { return shownAlert(); }
  static std::string hud() {
    auto label = ZRProgressHUD::sharedView()->existingStatusLabel();
    return label ? labelText(*label) : "";
  }
  // Counts requests whatever the reply was, so a failed attempt and its retry give two.
  std::vector<devcloud::Request> memberRequests(const std::string& method) const {
    std::vector<devcloud::Request> found;
    for (const auto& request : cloud().requests()) {
      if (request.method == method && request.path == "/users/" + userId + "/members") found.push_back(request);
    }
    return found;
  }
  // Sending a photo takes two steps: a POST under photoUploadPrefix and then a PUT of the file's
  // bytes. The PUT alone is collected here, so a failure at the first step leaves this list empty.
  std::vector<devcloud::Request> uploads() const {
    std::vector<devcloud::Request> found;
    for (const auto& request : cloud().requests()) {
      if (request.method == "PUT" && request.path.rfind("/familyfiles/upload/", 0) == 0) found.push_back(request);
    }
    return found;
  }
  std::string photoUploadPrefix() const { return "/users/" + userId + "/apps/"; }
  // Hands a photo over the way the camera does, as the object of a notification the editor
  // observes.
  void postPhoto(ImagePtr photo) {
    base::NotificationCenter::defaultCenter().postNotificationNameObject("kNotificationCameraImageGet", photo);
    world.settle();
  }
  // Width and height are stored pixels before the orientation is applied. The scale of 2 halves
  // them in points, and the one blue corner makes a turned or mirrored picture differ from the
  // original.
  static ImagePtr photoOf(int w, int h, Image::Orientation orientation = Image::Orientation::up) {
    Image image = Image::blank(w, h, 2).value();
    image.fill({200, 40, 40, 255});
    image.setPixel(0, 0, {0, 0, 255, 255});
    image.setOrientation(orientation);
    return std::make_shared<const Image>(std::move(image));
  }
  // Every row given in add mode; the sex last, as the test that needs it says.
  void fillAllRows() {
    typeNickname("Mia");
    pickOnRuler(kBirthday);
    tapRow(kCareer);
    chooseInSheet("Office work");
    pickOnRuler(kHeight);
    pickOnRuler(kTarget);
    // Choosing from the sheet does not re-evaluate the finish button, so it is still disabled
    // after this. Callers that need it enabled pick on a ruler once more.
    tapRow(kSex);
    chooseInSheet("Female");
  }

  std::string userId;
  std::shared_ptr<Editor> editor;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::vector<std::string> announced;
  std::vector<std::string> hudTexts;
  int refreshed = 0;
};

TEST_F(KVFamilyProfileViewControllerTest, EachModeHasItsTitleAndFinishButton) {
  storeMember(userId, "Demo", 1, 66);
  storeMember("501", "Mia", 0, 55);
  struct Case {
    std::optional<std::string> member;
    int64_t viewType;
    int64_t from;
    uint64_t memberType;
    std::string title;
    std::string finish;  // "" hidden
    bool enabled;
  };
  const Case cases[] = {
      {std::nullopt, KVFamilyProfileInputs::kViewTypeAdd, 1, Editor::kMemberTypeOther, "Member profile", "Done", false},
      {"501", KVFamilyProfileInputs::kViewTypeEdit, 1, Editor::kMemberTypeOther, "Member profile", "Delete", true},
      {userId, KVFamilyProfileInputs::kViewTypeEdit, 1, Editor::kMemberTypeOwner, "Your profile", "", true},
      {userId, KVFamilyProfileInputs::kViewTypeEdit, 0, Editor::kMemberTypeOwner, "Complete your profile", "Done",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member.value_or("add") + " from " + std::to_string(c.from));
    // openMember sets edit mode itself, so the view type of a case is used just for the add case.
    if (c.member) {
      openMember(*c.member, c.from);
    } else {
      open(std::nullopt, c.viewType, c.from);
    }
    EXPECT_EQ(editor->memberType(), c.memberType);
    EXPECT_EQ(editor->labelNavigationTitle()->text(), c.title);
    EXPECT_EQ(editor->btnFinished()->isHidden(), c.finish.empty());
    if (!c.finish.empty()) EXPECT_EQ(editor->btnFinished()->currentTitle().value_or(""), c.finish);
    // Compared for the hidden button as well, which stays enabled.
    EXPECT_EQ(editor->btnFinished()->isEnabled(), c.enabled);
    editor.reset();
    navigation.reset();
    world.settle();
  }
}

TEST_F(KVFamilyProfileViewControllerTest, TheOwnersRecordTakesTheProfilesValuesAndGivesBackTheSex) {
  storeMember(userId, "Old name", 0, 66);  // the record says a woman; the profile says a man
  openMember(userId, 0);
  // The buffer belongs to this editor, and the reference follows its later choices. Opening member
  // 502 below replaces the editor, so the reference must not be read after that.
  const KVFaimilyMemberToServerInfo& buffer = *editor->toServerInfo();
  EXPECT_EQ(buffer.toServer_nickName(), "Demo");
  EXPECT_EQ(buffer.toServer_birthDay(), "1990-05");
  EXPECT_EQ(buffer.toServer_gender(), 1) << "the profile's man is the members' 1";
  EXPECT_EQ(buffer.toServer_career(), 1);
  EXPECT_EQ(buffer.toServer_height(), 176);
  EXPECT_EQ(buffer.toServer_weightGoal(), 66) << "the goal comes from the record";
  EXPECT_TRUE(editor->localContentChanged()) << "the profile differs from the record";
  tapRow(kSex);
  chooseInSheet("Female");
  EXPECT_EQ(buffer.toServer_gender(), 0);
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->getUserGender(), 1) << "the profile's woman";

  // Another member's sex stays out of the profile.
  storeMember("502", "Bo", 1);
  openMember("502");
  tapRow(kSex);
  chooseInSheet("Female");
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->getUserGender(), 1);
  tapRow(kSex);
  // The profile already holds 1, so the choice of a woman could not reveal a write into it;
  // choosing a man would turn it to 0.
  chooseInSheet("Male");
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->getUserGender(), 1);
}

TEST_F(KVFamilyProfileViewControllerTest, EditModeShowsTheMembersValuesAndStoredTargetWeight) {
  storeMember("503", "Bo", 1, 72.5, "1984-11");
  openMember("503");
  EXPECT_EQ(valueOf(kNickname), "Bo");
  EXPECT_EQ(valueOf(kSex), "Male");
  EXPECT_EQ(valueOf(kBirthday), "1984 - 11");
  EXPECT_EQ(valueOf(kCareer), "Manual work");
  EXPECT_EQ(valueOf(kHeight), "175 cm");
  EXPECT_EQ(valueOf(kTarget), "72.50 kg") << "the member's own goal, not the user's weight";
  // Opening the target ruler starts it there, so the goal stays as stored.
  tapRow(kTarget);
  // Opening the ruler writes its start value into the buffer, so a start that was rounded or taken
  // from the profile would change the goal and mark the member as edited.
  EXPECT_DOUBLE_EQ(editor->toServerInfo()->toServer_weightGoal(), 72.5);
  EXPECT_FALSE(editor->localContentChanged());

  useUnit(KVWeightUnit::jin);
  // A stored goal of 0 counts as none, so the row falls back to the profile's 68.5 kg, which is
  // 137.0 jin at two jin to the kilogram.
  storeMember("504", "Lin", 0, 0, "1990");
  openMember("504");
  EXPECT_EQ(valueOf(kTarget), "137.0 jin") << "without a goal: the user's weight, 68.5 kg";
  EXPECT_EQ(valueOf(kBirthday), "") << "a birthday of one number run shows no value";
}

// The owner's profile form scrolls the ruler back into view on this tap.
TEST_F(KVFamilyProfileViewControllerTest, TappingTheOpenRulerRowLeavesTheTableWhereItIs) {
  open(std::nullopt, KVFamilyProfileInputs::kViewTypeAdd);
  tapRow(kTarget);  // the last row
  ASSERT_TRUE(editor->rulerIndexPath());
  ASSERT_EQ(editor->rulerIndexPath()->row, kTarget + 1);
  auto table = editor->tableView();
  // The table is put at the top, away from the ruler under the last row, so a scroll to the ruler
  // would show as a changed offset. The tap goes straight to the editor, which keeps the driver's
  // own way of reaching a row out of the check.
  table->setContentOffset(platform::ui::Point{0, 0});
  editor->tableViewDidSelectRowAtIndexPath(*table, IndexPath{0, kTarget + 1});
  world.advance(0.5);
  ASSERT_TRUE(editor->rulerIndexPath());
  EXPECT_EQ(editor->rulerIndexPath()->row, kTarget + 1);
  EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_F(KVFamilyProfileViewControllerTest, AddingSendsTheBufferAndAnnouncesTheNewMemberOnce) {
  open(std::nullopt, KVFamilyProfileInputs::kViewTypeAdd);
  for (size_t row = kNickname; row <= kTarget; ++row) EXPECT_EQ(valueOf(row), "Select") << row;
  fillAllRows();
  EXPECT_FALSE(editor->btnFinished()->isEnabled()) << "the sheet's choice does not re-evaluate it";
  // Opening and closing a ruler re-evaluates the finish button, which then takes the sex chosen
  // from the sheet into account.
  pickOnRuler(kBirthday);
  ASSERT_TRUE(editor->btnFinished()->isEnabled());

  tapFinish();
  auto adds = memberRequests("POST");
  ASSERT_EQ(adds.size(), 1u);
  const base::json body = base::json::parse(adds[0].body);
  EXPECT_EQ(body.value("nickname", ""), "Mia");
  EXPECT_EQ(body.value("photoUrl", "?"), "");
  // The fallback of -5 is none of the choices, so a missing field cannot pass for the woman's 0.
  EXPECT_EQ(body.value("gender", -5), 0);
  EXPECT_EQ(body.value("careerType", -5), 1);
  EXPECT_EQ(body.value("height", 0.0), 160) << "the ruler starts at the sex chosen for the member, a woman";
  EXPECT_EQ(body.value("weightGoal", 0.0), 60);
  // The ruler's start date is not fixed here, so the check is for the length of a year and month
  // such as 1990-05, seven characters.
  EXPECT_EQ(body.value("birthday", "").size(), 7u);
  // The id and the creation time come with the cloud's reply, so an add must not send them.
  EXPECT_FALSE(body.contains("memberId"));
  EXPECT_FALSE(body.contains("createTime"));
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_TRUE(KVFamilyMemberHandler::familyMemberWithMemberId(announced[0]));
  EXPECT_TRUE(hudShowed(Editor::kAddedText));
  EXPECT_FALSE(shown());
  EXPECT_TRUE(uploads().empty()) << "no photo, no upload";
}

TEST_F(KVFamilyProfileViewControllerTest, AFailedOrOfflineAddKeepsTheEditorAndItsValues) {
  open(std::nullopt, KVFamilyProfileInputs::kViewTypeAdd);
  fillAllRows();
  pickOnRuler(kBirthday);
  // Two failures are told apart: without a network no request goes out and the indicator says so,
  // while a reply of 500 brings an alert.
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
  world.settle();
  tapFinish();
  EXPECT_TRUE(hudShowed("No network connection"));
  EXPECT_TRUE(memberRequests("POST").empty());

  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWWAN);
  world.settle();
  cloud().setHandler("POST", "/users/" + userId + "/members", [](const devcloud::Request&) {
    return devcloud::Reply::json(500, {{"message", "down"}});
  });
  tapFinish();
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->message(), Editor::kAddFailedText);
  EXPECT_TRUE(answerShownAlert(0));
  EXPECT_TRUE(shown());
  EXPECT_EQ(editor->toServerInfo()->toServer_nickName(), "Mia");
  EXPECT_TRUE(announced.empty());
}

TEST_F(KVFamilyProfileViewControllerTest, ANewPhotoIsUploadedAfterTheAddAndAFailureIsRetriedWithoutASecondMember) {
  open(std::nullopt, KVFamilyProfileInputs::kViewTypeAdd);
  fillAllRows();
  pickOnRuler(kBirthday);
  // The 8 by 6 pixels are stored turned, so upright they are 6 wide and 8 high.
  postPhoto(photoOf(8, 6, Image::Orientation::right));
  EXPECT_TRUE(editor->iconHasChanged());
  EXPECT_EQ(editor->imageViewBigIcon()->image()->orientation(), Image::Orientation::up);
  EXPECT_EQ(editor->imageViewBigIcon()->image()->pixelWidth(), 6) << "shown upright";

  // Just the photo's first step fails. The member's own path ends in members and lies outside this
  // prefix, so the add itself succeeds.
  cloud().setPrefixHandler("POST", photoUploadPrefix(), [](const devcloud::Request&) {
    return devcloud::Reply::json(500, {{"message", "down"}});
  });
  tapFinish();
  ASSERT_EQ(memberRequests("POST").size(), 1u);
  ASSERT_EQ(KVFamilyMemberHandler::allFamilyMembers().size(), 1u);
  const std::string added = KVFamilyMemberHandler::allFamilyMembers()[0].memberid();
  const std::string file = platform::Files::documentsDirectory() + "/" + added + "/icon.jpg";
  EXPECT_TRUE(std::filesystem::exists(file)) << "written before the upload";
  EXPECT_TRUE(shown()) << "the editor stays";
  EXPECT_TRUE(announced.empty());
  // The member now exists on the cloud, so the editor has turned into the editor of that member.
  // This is what makes the next attempt a PUT with the id instead of a second POST.
  EXPECT_EQ(editor->viewType(), static_cast<uint64_t>(KVFamilyProfileInputs::kViewTypeEdit));
  EXPECT_EQ(editor->memberId(), added);
  EXPECT_EQ(editor->btnFinished()->currentTitle().value_or(""), "Delete");

  cloud().restorePrefixHandler("POST", photoUploadPrefix());
  // The retry goes through the back button, because the finish button now stands for deleting.
  tapBack();
  EXPECT_EQ(memberRequests("POST").size(), 1u) << "no second member";
  ASSERT_EQ(memberRequests("PUT").size(), 1u);
  EXPECT_EQ(base::json::parse(memberRequests("PUT")[0].body).value("memberId", ""), added);
  // One upload for two attempts, as the first attempt stopped before the file was sent.
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(uploads()[0].body, platform::Files::readFile(file).value());
  EXPECT_EQ(announced, (std::vector<std::string>{added}));
  EXPECT_EQ(refreshed, 1);
  EXPECT_FALSE(shown());
  EXPECT_NE(KVFamilyMemberHandler::familyMemberWithMemberId(added)->photoUrl(), "") << "the address of the upload";
}

TEST_F(KVFamilyProfileViewControllerTest, AMemberIdThatIsNoPlainNumberWritesNoPhoto) {
  cloud().setHandler("POST", "/users/" + userId + "/members", [](const devcloud::Request& request) {
    base::json member = base::json::parse(request.body);
    // The photo's path is made of the documents directory, the id from the cloud's reply and
    // icon.jpg, so this id would lead out of that directory to a place beside it.
    member["memberId"] = "../x";
    member["createTime"] = 1;
    return devcloud::Reply::json(200, member);
  });
  open(std::nullopt, KVFamilyProfileInputs::kViewTypeAdd);
  fillAllRows();
  pickOnRuler(kBirthday);
  postPhoto(photoOf(4, 4));
  tapFinish();
  EXPECT_TRUE(hudShowed(Editor::kPhotoNotSavedText));
  EXPECT_FALSE(std::filesystem::exists(platform::Files::root() + "/x"));
  EXPECT_FALSE(std::filesystem::exists(platform::Files::documentsDirectory() + "/../x"));
  EXPECT_TRUE(uploads().empty());
  EXPECT_TRUE(announced.empty());
  EXPECT_TRUE(shown());
}

TEST_F(KVFamilyProfileViewControllerTest, BackAfterEditingUpdatesOnceThenPopsOnceAndAFailureKeepsTheEditor) {
  const std::string mia = addMemberThroughCloud("Mia");
  // The add that created the member was a request too and must not count below.
  cloud().clearRequests();
  openMember(mia);
  tapBack();
  EXPECT_FALSE(shown()) << "nothing changed: back pops";
  EXPECT_TRUE(memberRequests("PUT").empty());
  EXPECT_TRUE(announced.empty());

  openMember(mia);
  typeNickname("Mira");
  EXPECT_EQ(valueOf(kNickname), "Mira");
  cloud().setHandler("PUT", "/users/" + userId + "/members", [](const devcloud::Request&) {
    return devcloud::Reply::json(500, {{"message", "down"}});
  });
  tapBack();
  EXPECT_TRUE(hudShowed(Editor::kUpdateFailedText));
  EXPECT_TRUE(shown());
  EXPECT_EQ(refreshed, 0);
  EXPECT_TRUE(announced.empty());

  cloud().restoreHandler("PUT", "/users/" + userId + "/members");
  // Counted before the tap, so the later check notices an extra pop as well as a missing one.
  const size_t stackBefore = navigation->viewControllers().size();
  tapBack();
  auto updates = memberRequests("PUT");
  // The failed attempt and its repeat; the body checked next is the repeat's.
  ASSERT_EQ(updates.size(), 2u);
  const base::json body = base::json::parse(updates.back().body);
  EXPECT_EQ(body.value("memberId", ""), mia);
  EXPECT_EQ(body.value("nickname", ""), "Mira");
  EXPECT_TRUE(body.contains("createTime"));
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(announced, (std::vector<std::string>{mia}));
  EXPECT_EQ(navigation->viewControllers().size(), stackBefore - 1) << "one pop";
  EXPECT_EQ(KVFamilyMemberHandler::familyMemberWithMemberId(mia)->nickname(), "Mira");
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->getUserNickName(), "Demo");
}

TEST_F(KVFamilyProfileViewControllerTest, DeletingAnotherMemberAsksFirstAndKeepsTheirWeighings) {
  const std::string mia = addMemberThroughCloud("Mia");
  storeWeighings(mia, {{.kg = 55}}, newestTime());
  openMember(mia);
  // In edit mode this button reads Delete, so the tap asks for the deletion.
  tapFinish();
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->message(), "删除“Mia”的所有数据？");
  // Answer 0 cancels and answer 1 confirms; the cloud hears of the deletion after a confirmation,
  // not before.
  EXPECT_TRUE(answerShownAlert(0));
  EXPECT_TRUE(memberRequests("DELETE").empty());

  cloud().setHandler("DELETE", "/users/" + userId + "/members", [](const devcloud::Request&) {
    return devcloud::Reply::json(500, {{"message", "down"}});
  });
  tapFinish();
  EXPECT_TRUE(answerShownAlert(1));
  run(2);
  EXPECT_TRUE(hudShowed(Editor::kDeleteFailedText));
  EXPECT_TRUE(shown());
  EXPECT_TRUE(KVFamilyMemberHandler::familyMemberWithMemberId(mia));

  cloud().restoreHandler("DELETE", "/users/" + userId + "/members");
  tapFinish();
  EXPECT_TRUE(answerShownAlert(1));
  run(2);
  EXPECT_EQ(memberRequests("DELETE").back().param("memberId"), mia);
  EXPECT_TRUE(hudShowed(Editor::kDeletedText));
  EXPECT_FALSE(shown());
  EXPECT_EQ(refreshed, 1);
  EXPECT_FALSE(KVFamilyMemberHandler::familyMemberWithMemberId(mia));
  EXPECT_EQ(KVBodyfatHandler::bodyfatsWithMemberID(mia).size(), 1u);
}

TEST_F(KVFamilyProfileViewControllerTest, TheOwnerCompletingTheRecordTakesTheRepliedActivityType) {
  storeOwner(66);
  // Origin 0 gives the owner a visible Done button; with origin 1 it would be hidden.
  openMember(userId, 0);
  tapRow(kCareer);
  chooseInSheet("Athlete");
  tapFinish();
  ASSERT_EQ(memberRequests("PUT").size(), 1u);
  EXPECT_EQ(base::json::parse(memberRequests("PUT")[0].body).value("careerType", -1), 2);
  // The profile starts with 1 from SetUp, so the 2 found here shows that the update reached it.
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->getUserCareer(), 2);
  EXPECT_EQ(refreshed, 1);
  EXPECT_TRUE(announced.empty()) << "the finish button's update announces no member";
}

TEST_F(KVFamilyProfileViewControllerTest, BackInAddModeAsksBeforeDiscardingInput) {
  open(std::nullopt, KVFamilyProfileInputs::kViewTypeAdd);
  tapBack();
  EXPECT_FALSE(shown()) << "no input: back pops";

  open(std::nullopt, KVFamilyProfileInputs::kViewTypeAdd);
  tapRow(kCareer);
  chooseInSheet("Athlete");
  tapBack();
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->message(), "Quit without adding this member?");
  // Answer 0 returns to the editor, and answer 1 discards the input without a request.
  EXPECT_TRUE(answerShownAlert(0));
  EXPECT_TRUE(shown());
  tapBack();
  EXPECT_TRUE(answerShownAlert(1));
  EXPECT_FALSE(shown());
  EXPECT_TRUE(memberRequests("POST").empty());
}

TEST_F(KVFamilyProfileViewControllerTest, ThePlaceholderFollowsTheSexUntilAPhotoIsChosen) {
  open(std::nullopt, KVFamilyProfileInputs::kViewTypeAdd);
  auto photo = editor->imageViewBigIcon();
  EXPECT_EQ(photo->image()->name(), "personal information_woman");
  tapRow(kSex);
  chooseInSheet("Male");
  EXPECT_EQ(photo->image()->name(), "personal information_man");
  auto picked = photoOf(4, 4);
  postPhoto(picked);
  tapRow(kSex);
  chooseInSheet("Female");
  // Compared by pointer: an upright photo is shown as the very object posted, and the sex chosen
  // afterwards must not put a placeholder over it.
  EXPECT_EQ(photo->image(), picked);
}

TEST_F(KVFamilyProfileViewControllerTest, TheCameraButtonOffersTheCameraAsAPhotoForTheEditor) {
  auto& classes = platform::ui::ClassRegistry::shared();
  // The camera screen is made by its class name from the registry, so the replacement must be
  // registered before the camera is chosen.
  ASSERT_TRUE(
      classes
          .replaceClass(KVRunCameraInputs::kClassName,
                        [] { return std::shared_ptr<platform::ui::ViewController>(std::make_shared<Camera>()); })
          .ok());
  open(std::nullopt, KVFamilyProfileInputs::kViewTypeAdd);
  ASSERT_TRUE(world.driver().tap(editor->btnCamera()));
  world.advance(0.5);
  auto sheet = world.query().kindOf("KVActionSheet").one<KVActionSheet>();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), 99);
  chooseInSheet("Take photo");
  auto camera = std::dynamic_pointer_cast<Camera>(navigation->topViewController());
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->type, 1u);
  // The camera hands its shot back and pops itself.
  postPhoto(photoOf(6, 4, Image::Orientation::leftMirrored));
  // The photo arrives while the camera still covers the editor, which then comes back on top with
  // the photo in place.
  navigation->popViewControllerAnimated(false);
  world.settle();
  EXPECT_TRUE(shown());
  EXPECT_TRUE(editor->iconHasChanged());
  // Stored as 6 by 4 pixels, the photo is 4 by 6 once upright, which at scale 2 is 2 by 3 points.
  EXPECT_EQ(editor->imageViewBigIcon()->image()->size(), (platform::graphics::Size{2, 3}));
}

}  // namespace
}  // namespace weighttest
