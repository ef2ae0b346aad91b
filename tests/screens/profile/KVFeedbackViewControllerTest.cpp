/*
 * Drives the feedback page as a user would and checks what reaches the development servers. A
 * submission takes one of three roads: Zendesk by default, KF5 in Simplified Chinese, and the app
 * server when the log box is ticked. Tests open the page, type a question and a contact, submit,
 * let the simulated clock run, and then read the recorded requests, the alert or overlay, and
 * whether the page is still on top of the stack. The contact rule and the request builder are also
 * called directly, without a page.
 */
#include "screens/profile/KVFeedbackViewController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/JsonParse.h"
#include "cloud/network/KVNetworkCommon.h"
#include "devcloud/HelpdeskService.h"
#include "devcloud/ProfileService.h"
#include "devworld/Development.h"
#include "foundation/KVUserInfo.h"
#include "MeWorld.h"
#include "platform/BundleInfo.h"
#include "platform/Console.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "screens/profile/KVFeedbackContainerViewController.h"

namespace {

using Form = KVFeedbackViewController;
using Helpdesk = devcloud::HelpdeskService;
using tarlin::test::hudText;

// The rows fix the limits of the rule: the last part of an address has two to four letters, so
// "info" passes while "c" and "museum" fail, and 254 characters pass where 255 fail. A number is
// ASCII digits alone, without plus sign, blank or dash.
TEST(KVFeedbackContactTest, AContactIsAnEmailAddressOrARunOfDigitsAndNothingElse) {
  struct Case {
    std::string contact;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"ann@mail.example.com", true},
      {"a.b_c%d+e-f@x-y.io", true},
      {"ann@example.info", true},
      {"13812345678", true},
      {"0", true},
      {"ann@example.c", false},
      {"ann@example.museum", false},
      {"ann@example.co1", false},
      {"ann@x.com", true},
      {"ann@.com", false},
      {"ann@x..com", true},
      {"ann@com", false},
      {"@example.com", false},
      {"ann@@example.com", false},
      {"ann@exa@mple.com", false},
      {"ann smith@example.com", false},
      {"+8613812345678", false},
      {"138 1234 5678", false},
      {"138-1234-5678", false},
      {"", false},
      {"ann@exämple.com", false},
      {"１２３", false},  // full-width digits are not ASCII
      {std::string(254, '7'), true},
      {std::string(255, '7'), false},
      {std::string(100000, 'a') + "@example.com", false},
  };
  // The message is cut to 40 characters so that a failure of the 100,000-character row stays
  // readable.
  for (const Case& c : cases) EXPECT_EQ(Form::contactIsValid(c.contact), c.valid) << c.contact.substr(0, 40);
}

// Fixture for the tests that need the page itself. Call open() before form(), fill() or submit(),
// since they all go through the page it stores.
class KVFeedbackViewControllerTest : public tarlin::test::MeCloudTest {
 protected:
  // The nickname has to be "Ann" because comment() below writes that name into the text it
  // expects.
  void SetUp() override {
    MeCloudTest::SetUp();
    auto profile = KVUserInfo::defaultUserInfo();
    profile->setNickName("Ann");
  }
  // Builds the page from its storyboard, as the app's own resources describe it, and shows it. A
  // second call replaces the stored page, so form() then means the new one.
  std::shared_ptr<KVFeedbackContainerViewController> open() {
    auto made = platform::ui::NibRegistry::shared().instantiateInitialViewController(
        KVFeedbackContainerViewController::kStoryboardName);
    // EXPECT is used because GoogleTest's ASSERT macros return without a value and so do not
    // compile in a function that returns one.
    EXPECT_TRUE(made.ok());
    page = std::dynamic_pointer_cast<KVFeedbackContainerViewController>(made.value());
    EXPECT_TRUE(page);
    return me().show(page);
  }
  const std::shared_ptr<Form>& form() const { return page->form(); }
  // Types into the text view as the keyboard does.
  void typeInto(const std::shared_ptr<platform::ui::TextView>& view, const std::string& text) {
    // Tapped only when it lacks the focus. Text already in the view is not cleared, so a second
    // call adds to what is there.
    if (!view->isFirstResponder()) ASSERT_TRUE(world().driver().tap(view));
    world().advance(0.3);
    if (!text.empty()) ASSERT_TRUE(world().driver().paste(text));
  }
  // The contact comes last and keeps the focus, so a Return key pressed afterwards goes to that
  // view.
  void fill(const std::string& question, const std::string& contact) {
    typeInto(form()->textViewQuestion(), question);
    typeInto(form()->textViewContact(), contact);
  }
  // Two seconds are enough for the reply and for the page to close. Tests that look at the
  // short-lived overlay pass 0.5 instead.
  void submit(double wait = 2) { me().tap(page->commitButton(), wait); }
  bool pageShown() const { return me().navigation()->topViewController() == page; }
  // Expected ticket text, built from the trimmed question and contact. It ends right after the
  // firmware label, which fits a band without a known version; a test that sets one appends it.
  static std::string comment(const std::string& question, const std::string& contact) {
    return question + "  uid:" + KVUserInfo::defaultUserInfo()->getUserId() + ",联系方式:" + contact +
           ",昵称:Ann,系统版本:iOS " + KVNetworkCommon::appSystemVersion() +
           ",手机型号:ios_phone,App版本:" + KVNetworkCommon::appPlistKVVersionCode() + "_" +
           KVNetworkCommon::appShortVersion() + ",固件版本:";
  }

  std::shared_ptr<KVFeedbackContainerViewController> page;
};

TEST_F(KVFeedbackViewControllerTest, SubmitIsOnOnceBothTrimmedTextsAreGivenAndThePlaceholdersFollowTheRawText) {
  open();
  EXPECT_FALSE(page->commitButton()->isEnabled());
  EXPECT_EQ(page->commitButton()->titleForState(platform::ui::ControlState::disabled),
            std::optional<std::string>("Send"));
  EXPECT_EQ(form()->textViewQuestion()->returnKeyType, platform::ui::ReturnKeyType::send);
  EXPECT_EQ(form()->textViewContact()->returnKeyType, platform::ui::ReturnKeyType::send);
  // Blanks and a line break separate the two rules: the raw text is not empty, which hides the
  // placeholder, but its trimmed form is, which keeps the button off.
  typeInto(form()->textViewQuestion(), "  \n ");
  EXPECT_TRUE(form()->labelQuestion()->isHidden()) << "the untrimmed text is not empty";
  typeInto(form()->textViewContact(), "ann@mail.example.com");
  EXPECT_FALSE(page->commitButton()->isEnabled()) << "a question of blanks";
  // Goes in without clearing the blanks, so the button comes on for what is left after trimming.
  typeInto(form()->textViewQuestion(), "Sync fails");
  EXPECT_TRUE(page->commitButton()->isEnabled());
  EXPECT_FALSE(form()->labelContact()->isHidden() && form()->textViewContact()->text().empty());
}

TEST_F(KVFeedbackViewControllerTest, AnInvalidContactOrNoNetworkSendsNothing) {
  open();
  // Both the plus sign and the blank break the rule for numbers.
  fill("Sync fails", "+86 138");
  submit(0.5);
  EXPECT_EQ(me().shownAlertTitle(), "Please enter a valid e-mail address or phone number");
  EXPECT_FALSE(me().hudShown());
  ASSERT_TRUE(me().answerAlert(0));

  // Set directly, because typeInto() would add the digits to the refused contact.
  form()->textViewContact()->setText("13812345678");
  me().offline();
  // Covers both roads without a network: first the helpdesk, then the app server. The box is
  // tapped once, in the second round, and so is ticked only there.
  for (bool withLog : {false, true}) {
    if (withLog) me().tap(form()->checkedBtn(), 0.2);
    submit(0.5);
    EXPECT_EQ(hudText(), "No network connection") << withLog;
    world().advance(5);  // the message's overlay takes touches while it shows
  }
  // One attempt with the invalid contact and two offline. The event is therefore recorded before
  // either check can stop the submission.
  EXPECT_EQ(me().countOf("MeSubmitFeedback"), 3u) << "every attempt";
  EXPECT_TRUE(helpdesk->bodies(Helpdesk::kZendeskPath).empty());
  EXPECT_TRUE(profileService->feedback(userId()).empty());
}

TEST_F(KVFeedbackViewControllerTest, ElsewhereTheTicketGoesToZendeskWithItsAccountAndClosesThePage) {
  open();
  // The blanks and the line break around both texts must be gone from the subject and from the
  // comment.
  fill("  Sync fails\n", " 13812345678 ");
  // Stops after half a second, while the page's thanks can still be read; the further second below
  // lets the page close.
  submit(0.5);
  const auto bodies = helpdesk->bodies(Helpdesk::kZendeskPath);
  ASSERT_EQ(bodies.size(), 1u);
  // Compared as parsed JSON, so neither key order nor spacing in the body matters.
  EXPECT_EQ(base::parseJson(bodies.front()),
            (base::json{{"ticket", {{"subject", "Sync fails"}, {"comment", comment("Sync fails", "13812345678")}}}}));
  const auto request = cloud.lastRequest(Helpdesk::kZendeskPath);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  EXPECT_EQ(request->header("Authorization"), helpdesk->zendeskAuthorization());
  EXPECT_EQ(request->header("Content-Type"), "application/json");
  EXPECT_EQ(helpdesk->filedCount(), 1u);
  EXPECT_EQ(hudText(), "Thank you for your feedback");
  world().advance(1);
  EXPECT_FALSE(pageShown());
  // Neither the header's name nor the password may turn up in the console, on any line logged
  // during the submission.
  for (const std::string& line : console->lines()) {
    EXPECT_EQ(line.find("Authorization"), std::string::npos) << line;
    EXPECT_EQ(line.find(devworld::Development::kZendeskPassword), std::string::npos) << line;
  }
}

TEST_F(KVFeedbackViewControllerTest, InSimplifiedChineseTheRequestGoesToKF5WithTheTokenAccount) {
  me().useLanguage("zh-Hans", "zh_Hans_CN");
  KVBandInfo::defaultBandInfo()->updateCurrentFirmwareV(0x06100810);
  open();
  fill("同步失败", "ann@mail.example.com");
  submit();
  const auto bodies = helpdesk->bodies(Helpdesk::kKf5Path);
  ASSERT_EQ(bodies.size(), 1u);
  const std::string expected = comment("同步失败", "ann@mail.example.com") + "6.16.8.16";
  // KF5 wants another shape than Zendesk: a "request" with a "title", and the comment nested one
  // level deeper under "content".
  EXPECT_EQ(base::parseJson(bodies.front()),
            (base::json{{"request", {{"title", "同步失败"}, {"comment", {{"content", expected}}}}}}));
  const auto request = cloud.lastRequest(Helpdesk::kKf5Path);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->header("Authorization"), helpdesk->kf5Authorization());
  EXPECT_FALSE(pageShown());
}

TEST_F(KVFeedbackViewControllerTest, WithTheLogTheReportGoesToTheAppServer) {
  open();
  fill("Sync fails", "ann@mail.example.com");
  me().tap(form()->checkedBtn(), 0.2);
  EXPECT_TRUE(form()->checkedBtn()->isSelected());
  submit(5);
  const auto uploads = profileService->feedback(userId());
  ASSERT_EQ(uploads.size(), 1u);
  // Returns the first field of that name. The "<missing>" text tells an absent field from an empty
  // one, and it is spelled as a std::string because both returns of the lambda must deduce the
  // same type.
  auto field = [&](const std::string& name) {
    for (const auto& [key, value] : uploads.front().fields) {
      if (key == name) return value;
    }
    return std::string("<missing>");
  };
  EXPECT_EQ(field("content"), "Sync fails");
  EXPECT_EQ(field("contact"), "ann@mail.example.com");
  // Ticking the box replaces the helpdesk road; the report must not go down both.
  EXPECT_TRUE(helpdesk->bodies(Helpdesk::kZendeskPath).empty());
  EXPECT_FALSE(pageShown());
}

TEST_F(KVFeedbackViewControllerTest, AFailedRoadKeepsTheTextsForAnotherTry) {
  open();
  fill("Sync fails", "ann@mail.example.com");
  struct Case {
    const char* what;
    // Whether the request gets as far as the helpdesk. A missing setting stops it before anything
    // is sent.
    bool sent;
    std::function<void()> prepare;
  };
  // The rows run in order and their changes stay in force: the wrong password of the second row is
  // still set during the third and fourth. That is why both the replies and the password are put
  // back after the loop.
  const Case cases[] = {
      {"a setting missing", false,
       [] { platform::BundleInfo::setValueForKey(Form::kZendeskPasswordSetting, nullptr); }},
      {"refused credentials", true,
       [] { platform::BundleInfo::setValueForKey(Form::kZendeskPasswordSetting, "wrong-pass"); }},
      {"a 2xx reply that is not JSON", true,
       [this] { helpdesk->answerRaw(Helpdesk::kZendeskPath, 200, "<html/>", "text/html"); }},
      {"a 5xx reply", true, [this] { helpdesk->answerRaw(Helpdesk::kZendeskPath, 503, R"({"error":"busy"})"); }},
  };
  size_t sent = 0;
  for (const Case& c : cases) {
    c.prepare();
    submit();
    EXPECT_EQ(me().shownAlertTitle(), "Your feedback could not be sent. Please try again.") << c.what;
    ASSERT_TRUE(me().answerAlert(0));
    EXPECT_TRUE(pageShown()) << c.what;
    EXPECT_EQ(form()->textViewQuestion()->text(), "Sync fails");
    EXPECT_EQ(form()->textViewContact()->text(), "ann@mail.example.com");
    if (c.sent) ++sent;
    // The helpdesk keeps every body it receives, so the total is compared: 0, 1, 2 and 3 after the
    // four rows.
    EXPECT_EQ(helpdesk->bodies(Helpdesk::kZendeskPath).size(), sent) << c.what;
  }
  helpdesk->restoreReplies();
  platform::BundleInfo::setValueForKey(Form::kZendeskPasswordSetting, devworld::Development::kZendeskPassword);
  submit();
  // The three failed requests arrived but were not filed, so this last one makes the count 1.
  EXPECT_EQ(helpdesk->filedCount(), 1u) << "the same texts go again";
  EXPECT_FALSE(pageShown());
}

TEST_F(KVFeedbackViewControllerTest, TheSendKeySubmitsAndALineBreakIsNeverTyped) {
  open();
  // Blanks alone keep the button off, but the Send key does not depend on the button.
  typeInto(form()->textViewQuestion(), "   ");
  typeInto(form()->textViewContact(), "13812345678");
  ASSERT_TRUE(world().driver().pressReturn());
  world().advance(2);
  EXPECT_EQ(form()->textViewContact()->text(), "13812345678") << "not inserted";
  const auto bodies = helpdesk->bodies(Helpdesk::kZendeskPath);
  ASSERT_EQ(bodies.size(), 1u) << "blanks alone still go with the Send key";
  const base::json ticket = base::parseJson(bodies.front())["ticket"];
  EXPECT_EQ(ticket["subject"], "");
  // rfind from position 0 tests for a prefix. The question is trimmed to nothing, so the comment
  // begins with the two blanks in front of "uid:".
  EXPECT_EQ(ticket["comment"].get<std::string>().rfind("  uid:", 0), 0u);
}

TEST_F(KVFeedbackViewControllerTest, APastedLineBreakAmongOtherTextIsKept) {
  open();
  // The break arrives inside a longer paste, which must not be taken for the Send key, a lone line
  // break.
  typeInto(form()->textViewQuestion(), "Line one\nline two");
  EXPECT_EQ(form()->textViewQuestion()->text(), "Line one\nline two");
  typeInto(form()->textViewContact(), "ann@mail.example.com");
  submit();
  const auto bodies = helpdesk->bodies(Helpdesk::kZendeskPath);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(base::parseJson(bodies.front())["ticket"]["subject"], "Line one\nline two");
}

// A question of 100,000 characters goes whole, behind the same authorisation;
// no setting of a road, no request of it.
TEST_F(KVFeedbackViewControllerTest, TheHelpdeskRequestCarriesAnyQuestionWholeAndNeedsEverySetting) {
  const std::string question(100000, 'q');
  auto request = Form::helpdeskRequestWithQuestionContact(question, "7");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->url, "https://127.0.0.1:" + std::to_string(cloud.tlsPort()) + Form::kZendeskPath);
  EXPECT_EQ(base::parseJson(*request->body)["ticket"]["subject"], question);
  EXPECT_EQ(request->headers, (platform::net::HttpHeaders{{"Content-Type", "application/json"},
                                                          {"Authorization", helpdesk->zendeskAuthorization()}}));
  // Takes one setting at a time out of use and puts it back before the next, so each refusal has a
  // single cause.
  for (const char* setting : {Form::kZendeskHostSetting, Form::kZendeskEmailSetting, Form::kZendeskPasswordSetting}) {
    const auto kept = platform::BundleInfo::stringForKey(setting);
    platform::BundleInfo::setValueForKey(setting, "");
    EXPECT_FALSE(Form::helpdeskRequestWithQuestionContact("q", "7")) << setting;
    platform::BundleInfo::setValueForKey(setting, *kept);
  }
  // The language picks the road: from here the builder reads the KF5 settings instead of the
  // Zendesk ones.
  me().useLanguage("zh-Hans", "zh_Hans_CN");
  for (const char* setting : {Form::kKF5HostSetting, Form::kKF5EmailSetting, Form::kKF5TokenSetting}) {
    const auto kept = platform::BundleInfo::stringForKey(setting);
    platform::BundleInfo::setValueForKey(setting, nullptr);
    EXPECT_FALSE(Form::helpdeskRequestWithQuestionContact("q", "7")) << setting;
    platform::BundleInfo::setValueForKey(setting, *kept);
  }
  // Succeeds only if the loop has put every setting back.
  request = Form::helpdeskRequestWithQuestionContact("q", "7");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->url, "https://127.0.0.1:" + std::to_string(cloud.tlsPort()) + Form::kKF5Path);
}

TEST_F(KVFeedbackViewControllerTest, BackLeavesAtOnceWithOnlyBlanksAndAsksOtherwise) {
  open();
  typeInto(form()->textViewQuestion(), " \n");
  me().tap(world().one(KVFeedbackContainerViewController::kBackId));
  EXPECT_FALSE(me().shownAlert());
  EXPECT_FALSE(pageShown());

  // The first page has left the stack, so the second half needs a new one. This time the contact
  // alone holds text, and that is enough for the question.
  open();
  typeInto(form()->textViewContact(), "a");
  me().tap(world().one(KVFeedbackContainerViewController::kBackId));
  EXPECT_EQ(me().shownAlertTitle(), "Discard this feedback?");
  // Button 0 keeps the page and its text; button 1, below, discards both.
  ASSERT_TRUE(me().answerAlert(0));
  EXPECT_TRUE(pageShown());
  EXPECT_EQ(form()->textViewContact()->text(), "a");
  me().tap(world().one(KVFeedbackContainerViewController::kBackId));
  ASSERT_TRUE(me().answerAlert(1));
  world().advance(1);
  EXPECT_FALSE(pageShown());
}

}  // namespace
