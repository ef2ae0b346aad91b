/*
 * Drives text fields, text views and the on-screen keyboard through simulated input, then checks
 * what delegates, control events and notifications report and what is drawn. Behaviour tests build
 * a Fixture, act through its driver and compare two logs, the delegate's questions and the
 * recorder's events; a log is cleared when the next check should see just its own step. Ranges and
 * lengths count UTF-16 units while the strings hold UTF-8, so many expected numbers differ from
 * byte counts. The keyboard's animation ends when the test advances the world's clock. The last
 * three tests use fixed character metrics, so positions can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "platform/Console.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "support/CallRecorder.h"
#include "support/FixedMetricsMeasurer.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// Both the field's and the text view's recording delegates log through this, so expected strings
// share one form: an insertion of x at offset 1 reads {1,0} "x", and a deletion has an empty text.
std::string show(const TextRange& r, const std::string& text) {
  return "{" + std::to_string(r.location) + "," + std::to_string(r.length) + "} \"" + text + "\"";
}

// Answers what the test sets, writes down what it is asked.
class FieldDelegate : public TextFieldDelegate {
 public:
  std::vector<std::string> asked;
  // An empty optional is the delegate giving no answer, which differs from answering false. The
  // tests go back to it with reset(), and the field then goes ahead as if it had been allowed.
  std::optional<bool> begin, end, change, clear, ret;
  std::string refused;  // characters should-change refuses

  std::optional<bool> textFieldShouldBeginEditing(TextField&) override {
    asked.push_back("shouldBegin");
    return begin;
  }
  void textFieldDidBeginEditing(TextField&) override { asked.push_back("didBegin"); }
  std::optional<bool> textFieldShouldEndEditing(TextField&) override {
    asked.push_back("shouldEnd");
    return end;
  }
  void textFieldDidEndEditing(TextField&) override { asked.push_back("didEnd"); }
  std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(TextField&, const TextRange& range,
                                                                              const std::string& text) override {
    asked.push_back("change " + show(range, text));
    // Checked before the fixed answer, so a refused character wins over change. One match refuses
    // the whole replacement, pasted text included. The search compares bytes, so refused should
    // hold ASCII; a longer character would also match others that share one of its bytes.
    if (!refused.empty() && text.find_first_of(refused) != std::string::npos) return false;
    return change;
  }
  std::optional<bool> textFieldShouldClear(TextField&) override {
    asked.push_back("shouldClear");
    return clear;
  }
  std::optional<bool> textFieldShouldReturn(TextField&) override {
    asked.push_back("shouldReturn");
    return ret;
  }
};

// The members' order matters: driver is built from the world's key window, so world must be
// declared before it. The actions added below keep a pointer to this object, so a Fixture has to
// stay where it was made and not be copied or moved.
struct Fixture {
  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<FieldDelegate> delegate = std::make_shared<FieldDelegate>();
  std::shared_ptr<TextField> field = TextField::create(Rect::make(20, 100, 335, 40));
  tarlin::test::CallRecorder events;

  Fixture() {
    field->delegate = delegate;
    const std::vector<std::pair<uint32_t, const char*>> names = {{kEditingDidBegin, "EditingDidBegin"},
                                                                 {kEditingChanged, "EditingChanged"},
                                                                 {kEditingDidEnd, "EditingDidEnd"},
                                                                 {kEditingDidEndOnExit, "EditingDidEndOnExit"}};
    for (const auto& [event, name] : names) {
      // The action takes its own std::string because the names list is gone once the constructor
      // returns.
      field->addAction([this, name = std::string(name)](Control&) { events.add(name); }, event);
    }
    world.keyWindow()->addSubview(field);
    world.settle();
  }
};

TEST(TextInputTest, Utf16LengthsAndOffsets) {
  struct Case {
    std::string text;
    size_t length;
    std::vector<std::optional<size_t>> offsets;  // UTF-8 offset of each UTF-16 offset 0..length+1
  };
  // In "a\U0001F600b" the emoji is four bytes but two UTF-16 units. Unit 1 starts it at byte 1,
  // unit 2 falls inside the pair and has no byte offset, unit 3 is the b at byte 5, and unit 4 is
  // the end at byte 6. One past the length has no offset either, even for the empty text.
  for (const auto& c : std::vector<Case>{{"abc", 3, {0, 1, 2, 3, std::nullopt}},
                                         {"h\u00e9!", 3, {0, 1, 3, 4, std::nullopt}},
                                         {"a\U0001F600b", 4, {0, 1, std::nullopt, 5, 6, std::nullopt}},
                                         {"", 0, {0, std::nullopt}}}) {
    EXPECT_EQ(utf16Length(c.text), c.length) << c.text;
    for (size_t i = 0; i < c.offsets.size(); ++i)
      EXPECT_EQ(utf8OffsetOfUtf16(c.text, i), c.offsets[i]) << c.text << " " << i;
  }
}

TEST(TextInputTest, TypingAsksWithUtf16RangesAndComposedInputDoesNot) {
  Fixture f;
  ASSERT_TRUE(f.driver.tap(f.field));
  ASSERT_TRUE(f.field->isFirstResponder());
  // The tap has already logged the questions about beginning and its own event; without clearing
  // both logs the exact comparisons below would fail.
  f.delegate->asked.clear();
  f.events.clear();
  f.driver.type("a\U0001F600b");
  f.driver.deleteBackward();
  f.driver.deleteBackward();
  // The emoji moves the insertion point from 1 to 3. The first delete removes the b at {3,1}, and
  // the second takes the whole pair as {1,2}, never half of it. Three insertions and two deletions
  // make the five events.
  EXPECT_EQ(f.delegate->asked,
            (std::vector<std::string>{"change {0,0} \"a\"", "change {1,0} \"\U0001F600\"", "change {3,0} \"b\"",
                                      "change {3,1} \"\"", "change {1,2} \"\""}));
  EXPECT_EQ(f.field->text(), "a");
  EXPECT_EQ(f.events.size(), 5u);

  f.delegate->asked.clear();
  f.driver.compose("ni", "\u4f60");
  EXPECT_TRUE(f.delegate->asked.empty()) << "composition is not asked about";
  EXPECT_EQ(f.field->text(), "a\u4f60");
  EXPECT_EQ(f.field->markedTextRange(), std::nullopt);

  // The composed character is a single UTF-16 unit, so the insertion point is 2 although the text
  // already holds four bytes.
  f.driver.paste("xyz");
  EXPECT_EQ(f.delegate->asked, (std::vector<std::string>{"change {2,0} \"xyz\""})) << "a paste is one change";

  f.delegate->refused = "0123456789";
  f.events.clear();
  // The delegate is asked three times and refuses the two digits, so the c alone gets in and sends
  // the one event.
  f.driver.type("1c2");
  EXPECT_EQ(f.field->text(), "a\u4f60xyzc") << "refused keys change nothing";
  EXPECT_EQ(f.events.calls(), (std::vector<std::string>{"EditingChanged"}));

  f.field->setText("set in code");
  // The one event is still the c's from above, as the log was not cleared. Setting the text also
  // puts the insertion point at its end, 11 units in.
  EXPECT_EQ(f.events.size(), 1u) << "code changes send nothing";
  EXPECT_EQ(f.field->selectedRange(), (TextRange{11, 0}));
}

TEST(TextInputTest, AFieldHoldsAtMostItsBoundAndCutsWhatPassesIt) {
  Fixture f;
  constexpr size_t kBound = TextField::kMaxLength;
  // One p is one byte and one UTF-16 unit, so size() can be compared with the bound directly.
  // Texts with emoji below go through utf16Length instead.
  f.field->setText(std::string(1 << 20, 'p'));
  EXPECT_EQ(f.field->text().size(), kBound) << "a text set in code is cut to the bound";
  EXPECT_EQ(f.field->selectedRange(), (TextRange{kBound, 0}));

  // A paste takes what still fits, cut before a character that would not
  // fit whole; the delegate is asked about the cut text.
  f.field->setText(std::string(kBound - 3, 'a'));
  ASSERT_TRUE(f.driver.tap(f.field));
  f.delegate->asked.clear();
  // Three units are free: b takes one and the first emoji two. The second emoji finds no room and
  // the cut comes before it, so none of the c's behind it are considered.
  f.driver.paste("b\U0001F600\U0001F600" + std::string(100000, 'c'));
  EXPECT_EQ(f.field->text(), std::string(kBound - 3, 'a') + "b\U0001F600");
  EXPECT_EQ(utf16Length(f.field->text()), kBound);
  EXPECT_EQ(f.delegate->asked,
            (std::vector<std::string>{"change {" + std::to_string(kBound - 3) + ",0} \"b\U0001F600\""}));

  // A full field takes nothing more, without asking; replacing a part still works.
  f.delegate->asked.clear();
  f.events.clear();
  f.driver.type("x");
  EXPECT_EQ(utf16Length(f.field->text()), kBound);
  EXPECT_TRUE(f.delegate->asked.empty());
  EXPECT_TRUE(f.events.calls().empty());
  f.field->setSelectedRange({0, 2});
  f.driver.paste("xyz");
  EXPECT_EQ(f.field->text().substr(0, 3), "xya") << "two replaced, room for two";
  EXPECT_EQ(utf16Length(f.field->text()), kBound);

  // A text view is not bounded.
  auto view = TextView::create(Rect::make(20, 160, 335, 80));
  view->setText(std::string(kBound * 2, 'v'));
  EXPECT_EQ(view->text().size(), kBound * 2);
}

TEST(TextInputTest, RangesOutsideTheTextChangeNothing) {
  Fixture f;
  f.field->setText("a\U0001F600");
  f.field->becomeFirstResponder();
  // The text is three units long. {4,0} starts past the end, {2,0} splits the pair, and {1,5}
  // would end at 6. The three refused calls account for the three console lines, and the selection
  // stays at {3,0}, where setText left it.
  auto console = platform::Console::capture();
  f.field->setSelectedRange({4, 0});
  f.field->setSelectedRange({2, 0});  // inside the pair
  EXPECT_FALSE(f.field->replaceRange({1, 5}, "x"));
  EXPECT_EQ(console.lines().size(), 3u);
  EXPECT_EQ(f.field->selectedRange(), (TextRange{3, 0}));
  EXPECT_EQ(f.field->text(), "a\U0001F600");
  f.field->setSelectedRange({0, 1});
  f.driver.type("b");
  EXPECT_EQ(f.field->text(), "b\U0001F600") << "typing replaces the selection";
}

TEST(TextInputTest, FirstResponderPassesBetweenFieldsAndTheKeyboardFollows) {
  Fixture f;
  // The observer fills both lists in step, so infos[i] belongs to notices[i] at first. Later
  // notices is cleared and infos is not; from then on infos.back() is the way to reach the newest
  // entry.
  std::vector<std::string> notices;
  std::vector<nlohmann::json> infos;
  // The address of notices serves as the observer's identity and is given again to removeObserver
  // at the end. The callback refers to locals of this test while the centre is shared, so it must
  // be removed before they go. An ASSERT that returned early would skip that removal.
  base::NotificationCenter::defaultCenter().addObserver(&notices, "", [&](const base::Notification& n) {
    // rfind with position 0 is a test for the prefix. The ten letters of "UIKeyboard" are then cut
    // off, which leaves the short names compared below.
    if (n.name().rfind("UIKeyboard", 0) != 0) return;
    notices.push_back(n.name().substr(10));
    infos.push_back(n.userInfo());
  });
  f.delegate->begin = false;
  f.driver.tap(f.field);
  EXPECT_FALSE(f.field->isFirstResponder());
  EXPECT_TRUE(notices.empty());

  f.delegate->begin.reset();
  f.delegate->asked.clear();
  f.driver.tap(f.field);
  EXPECT_EQ(f.delegate->asked, (std::vector<std::string>{"shouldBegin", "didBegin"}));
  // The events were not cleared after the refused tap, so this also shows that the refused tap
  // sent none.
  EXPECT_EQ(f.events.calls(), (std::vector<std::string>{"EditingDidBegin"}));
  EXPECT_EQ(notices, (std::vector<std::string>{"WillChangeFrameNotification", "WillShowNotification"}));
  // The screen is 375 by 667 points and the keyboard 216 high: shown, it starts at 667 - 216 =
  // 451, and hidden, it lies just under the bottom edge at 667.
  const Rect up = Rect::make(0, 451, 375, 216), down = Rect::make(0, 667, 375, 216);
  // Index 1 is the WillShow notice, which comes after WillChangeFrame.
  EXPECT_EQ(Keyboard::frameInUserInfo(infos[1], Keyboard::kFrameBeginUserInfoKey), down);
  EXPECT_EQ(Keyboard::frameInUserInfo(infos[1], Keyboard::kFrameEndUserInfoKey), up);
  EXPECT_EQ(infos[1][Keyboard::kAnimationDurationUserInfoKey], Keyboard::kAnimationDuration);
  f.world.advance(Keyboard::kAnimationDuration);
  EXPECT_EQ(notices.back(), "DidShowNotification");
  EXPECT_EQ(Keyboard::shared().window()->frame(), up);

  auto other = TextView::create(Rect::make(20, 200, 335, 100));
  f.world.keyWindow()->addSubview(other);
  // Focus moves when the current holder agrees to give it up. A field that refuses to end editing
  // keeps it, even though another input was tapped.
  f.delegate->end = false;
  f.driver.tap(other);
  EXPECT_TRUE(f.field->isFirstResponder()) << "the field would not end editing";
  f.delegate->end.reset();
  notices.clear();
  f.driver.tap(other);
  EXPECT_TRUE(other->isFirstResponder());
  EXPECT_FALSE(f.field->isFirstResponder());
  EXPECT_EQ(f.events.last(), "EditingDidEnd");
  EXPECT_TRUE(notices.empty()) << "the keyboard stays up between inputs";

  other->resignFirstResponder();
  EXPECT_EQ(notices, (std::vector<std::string>{"WillChangeFrameNotification", "WillHideNotification"}));
  // The newest entry is the WillHide notice, whose end frame is the place below the screen.
  EXPECT_EQ(Keyboard::frameInUserInfo(infos.back(), Keyboard::kFrameEndUserInfoKey), down);
  f.world.advance(Keyboard::kAnimationDuration);
  EXPECT_EQ(notices.back(), "DidHideNotification");
  EXPECT_EQ(Keyboard::shared().window(), nullptr);
  base::NotificationCenter::defaultCenter().removeObserver(&notices);
}

TEST(TextInputTest, KeyboardFramePerDeviceProfile) {
  struct Case {
    const char* name;
    DeviceProfile profile;
    Rect frame;
  };
  DeviceProfile pad = DeviceProfile::phone4Point7Inch();
  // The tablet starts as a phone profile with its idiom and portrait size replaced; its other
  // settings remain the phone's.
  pad.idiom = UserInterfaceIdiom::pad;
  pad.portraitSize = {768, 1024};
  for (const auto& c : std::vector<Case>{
           {"3.5 inch", DeviceProfile::phone3Point5Inch(), Rect::make(0, 264, 320, 216)},
           {"4 inch", DeviceProfile::phone4Inch(), Rect::make(0, 352, 320, 216)},
           {"5.5 inch", DeviceProfile::phone5Point5Inch(), Rect::make(0, 510, 414, 226)},
           {"landscape", DeviceProfile::phone4Point7Inch().withOrientation(InterfaceOrientation::landscapeLeft),
            Rect::make(0, 213, 667, 162)},
           {"tablet", pad, Rect::make(0, 760, 768, 264)},
           {"tablet landscape", pad.withOrientation(InterfaceOrientation::landscapeRight),
            Rect::make(0, 416, 1024, 352)}}) {
    // A shown keyboard ends at the bottom of the screen as it is turned: 264 + 216 = 480 on the
    // smallest phone, 213 + 162 = 375 in landscape. The hidden one starts exactly at that edge, so
    // its minY equals the shown frame's maxY.
    EXPECT_EQ(Keyboard::frameForProfile(c.profile, true), c.frame) << c.name;
    EXPECT_EQ(Keyboard::frameForProfile(c.profile, false).minY(), c.frame.maxY()) << c.name;
  }
}

TEST(TextInputTest, ReturnClearAndTextViewLines) {
  Fixture f;
  f.field->setClearButtonMode(TextFieldViewMode::whileEditing);
  f.field->setText("abc");
  EXPECT_TRUE(f.field->clearButton()->isHidden()) << "not editing yet";
  f.driver.tap(f.field);
  f.world.settle();
  EXPECT_FALSE(f.field->clearButton()->isHidden());

  // A refusal leaves the text alone. Once the delegate gives no answer again, the same action
  // empties the field and sends a single EditingChanged, which also hides the button.
  f.delegate->clear = false;
  f.driver.clear();
  EXPECT_EQ(f.field->text(), "abc");
  f.delegate->clear.reset();
  f.events.clear();
  f.driver.clear();
  EXPECT_EQ(f.field->text(), "");
  EXPECT_EQ(f.events.calls(), (std::vector<std::string>{"EditingChanged"}));
  EXPECT_TRUE(f.field->clearButton()->isHidden()) << "nothing left to clear";

  f.delegate->ret = false;
  f.driver.pressReturn();
  // The last event is still the one from clearing the text, so nothing was added after it.
  EXPECT_EQ(f.events.last(), "EditingChanged") << "a refused return sends nothing";
  f.delegate->ret.reset();
  f.driver.pressReturn();
  EXPECT_EQ(f.events.last(), "EditingDidEndOnExit");
  EXPECT_EQ(f.field->text(), "") << "a field takes no line break";

  class Lines : public TextViewDelegate {
   public:
    std::vector<std::string> asked;
    int changes = 0;
    std::optional<bool> textViewShouldChangeTextInRangeReplacementText(TextView&, const TextRange& r,
                                                                       const std::string& t) override {
      asked.push_back(show(r, t));
      // The question is logged before it is answered, so asked.size() includes the current one.
      // The first line break is question 2 and passes, b passes as it is no line break, and the
      // second line break is question 4 and is refused. That gives three changes for four
      // questions.
      return t != "\n" || asked.size() < 3;
    }
    void textViewDidChange(TextView&) override { ++changes; }
  };
  auto lines = std::make_shared<Lines>();
  auto view = TextView::create(Rect::make(20, 200, 335, 100));
  view->delegate = lines;
  f.world.keyWindow()->addSubview(view);
  f.driver.tap(view);
  f.driver.type("a\nb\n");
  EXPECT_EQ(view->text(), "a\nb") << "the second line break was refused";
  EXPECT_EQ(lines->asked, (std::vector<std::string>{"{0,0} \"a\"", "{1,0} \"\n\"", "{2,0} \"b\"", "{3,0} \"\n\""}));
  EXPECT_EQ(lines->changes, 3);
  EXPECT_EQ(view->contentSize().height, TextView::contentHeightFor("a\nb", view->font(), 335));
  // Turning editing off takes the focus away at once and also stops the view from getting it back.
  view->setEditable(false);
  EXPECT_FALSE(view->isFirstResponder());
  EXPECT_FALSE(view->becomeFirstResponder());
}

TEST(TextInputTest, RendersAFieldWithTheKeyboardUp) {
  Fixture f;
  f.world.keyWindow()->setBackgroundColor(Color::white());
  f.field->borderStyle = TextBorderStyle::roundedRect;
  f.field->setPlaceholder("Nickname");
  f.driver.tap(f.field);
  f.driver.type("Runner");
  f.world.advance(Keyboard::kAnimationDuration);
  // At scale 2 a point covers two pixels, so a row in pixels is twice its height in points. The
  // keyboard's top edge, 451 points, is row 902, and the sample two rows lower lies one point
  // inside the board. Column 4 is left of the field, which starts at 20 points.
  auto image = Renderer::imageOfScreen(2, currentMediaTime());
  ASSERT_TRUE(image.ok());
  UiDriver::keepRendering(image.value(), "text-field-keyboard");
  // The board's grey at the keyboard's top edge, the window's white above it.
  const auto board = image.value().pixel(4, 2 * 451 + 2);
  EXPECT_EQ(board, (platform::graphics::Rgba{209, 215, 220, 255}));
  EXPECT_EQ(image.value().pixel(4, 2 * 440), (platform::graphics::Rgba{255, 255, 255, 255}));
  EXPECT_NE(UiDriver::drawnTexts(*f.field), std::vector<std::string>{});
  EXPECT_EQ(UiDriver::drawnTexts(*f.field).front(), "Runner");
}

TEST(TextInputTest, TheReturnKeyReadsAsTheFocusedInputAsks) {
  Fixture f;
  auto view = TextView::create(Rect::make(20, 160, 335, 80));
  view->returnKeyType = ReturnKeyType::send;
  f.field->returnKeyType = ReturnKeyType::next;
  f.world.keyWindow()->addSubview(view);
  f.world.settle();
  // Relies on the keyboard drawing its return key last. The clock is moved on first so that the
  // keyboard has finished appearing. A missing window is checked with EXPECT because ASSERT can't
  // be used in a function that returns a value; the empty string then fails the caller's
  // comparison too.
  auto returnKey = [&f] {
    f.world.advance(Keyboard::kAnimationDuration);
    auto window = Keyboard::shared().window();
    EXPECT_TRUE(window);
    const auto texts = window ? UiDriver::drawnTexts(*window) : std::vector<std::string>{};
    return texts.empty() ? std::string() : texts.back();
  };
  ASSERT_TRUE(f.driver.tap(f.field));
  EXPECT_EQ(returnKey(), "Next");
  ASSERT_TRUE(f.driver.tap(view));
  EXPECT_EQ(returnKey(), "Send") << "redrawn for the input that took the keyboard";
  EXPECT_EQ(Keyboard::returnKeyTitle(ReturnKeyType::standard), "return");
  EXPECT_EQ(Keyboard::returnKeyTitle(ReturnKeyType::done), "Done");
}

TEST(TextInputTest, TheKeysFollowTheFocusedInputsKeyboardTypeInTheInterfacesLanguage) {
  // The language is a setting of the whole process, and other tests here expect English key
  // titles, so it is saved now and put back after the loop.
  const std::string language = base::localizationLanguage();
  using Labels = std::vector<std::string>;
  const auto bottomRow = [](const Labels& all) {
    // The min keeps the start iterator inside the list when there are fewer than three labels.
    return Labels(all.end() - std::min<size_t>(all.size(), 3), all.end());
  };
  struct Case {
    const char* name;
    KeyboardType type;
    ReturnKeyType returnKey;
    const char* language;
    Labels last;  // the last three keys
  };
  // Labels run row by row, so the last three are the bottom of a pad. Pads have no return key, and
  // the type given for them shows up nowhere. An empty label stands for a blank place in the grid.
  const std::vector<Case> cases = {
      {"letters", KeyboardType::standard, ReturnKeyType::standard, "en", {"123", "space", "return"}},
      {"letters, Chinese", KeyboardType::standard, ReturnKeyType::next, "zh-Hans", {"123", "空格", "下一项"}},
      {"e-mail", KeyboardType::emailAddress, ReturnKeyType::next, "en", {"@", ".", "Next"}},
      {"number pad: no return key", KeyboardType::numberPad, ReturnKeyType::done, "en", {"", "0", "⌫"}},
      {"phone pad", KeyboardType::phonePad, ReturnKeyType::done, "zh-Hans", {"+*#", "0", "⌫"}},
      {"decimal pad", KeyboardType::decimalPad, ReturnKeyType::done, "en", {".", "0", "⌫"}},
      {"digits and punctuation",
       KeyboardType::numbersAndPunctuation,
       ReturnKeyType::go,
       "zh-Hans",
       {"ABC", "空格", "前往"}},
  };
  for (const Case& c : cases) {
    // Set before the fixture is built and the labels are read, so that both happen in the case's
    // language.
    base::setLocalizationLanguage(c.language);
    Fixture f;
    f.field->keyboardType = c.type;
    f.field->returnKeyType = c.returnKey;
    const Labels labels = Keyboard::keyLabels(f.field.get());
    EXPECT_EQ(bottomRow(labels), c.last) << c.name;
    const bool pad =
        c.type == KeyboardType::numberPad || c.type == KeyboardType::phonePad || c.type == KeyboardType::decimalPad;
    if (pad) EXPECT_EQ(labels.size(), 12u) << c.name << ": three by four";
    // Q tells the layouts apart: it appears once among the letter keys and not at all on pads or
    // the punctuation layout.
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "Q"),
              pad || c.type == KeyboardType::numbersAndPunctuation ? 0 : 1)
        << c.name;

    // Drawn for the field that has the keyboard.
    ASSERT_TRUE(f.driver.tap(f.field)) << c.name;
    f.world.advance(Keyboard::kAnimationDuration);
    ASSERT_TRUE(Keyboard::shared().window()) << c.name;
    const Labels drawn = UiDriver::drawnTexts(*Keyboard::shared().window());
    // A blank key has a label but no drawn text. The number pad therefore has twelve labels and
    // eleven drawn texts, and the empty ones are left out before the two lists are compared, order
    // included.
    Labels shown;
    std::copy_if(labels.begin(), labels.end(), std::back_inserter(shown),
                 [](const std::string& l) { return !l.empty(); });
    EXPECT_EQ(drawn, shown) << c.name;
  }
  base::setLocalizationLanguage(language);
}

}  // namespace

namespace {

// The boxes filled in one colour in the view's last drawing.
std::vector<Rect> filled(const View& view, const Color& colour) {
  std::vector<Rect> boxes;
  for (const auto* op : view.layer()->drawing()->operationsOfKind(platform::graphics::DrawOperation::Kind::fillPath)) {
    // The colours must be equal in alpha too, which is how the tests tell the solid caret from the
    // selection's shade of the same colour at 0.2.
    if (op->state.fillColor == colour) boxes.push_back(op->path.bounds());
  }
  return boxes;
}

// Gives the first text operation, or null if no text was drawn. The pointer leads into the layer's
// drawing, so fetch it again after the view has been redrawn, as the tests do after settling.
const platform::graphics::DrawOperation* drawnText(const View& view) {
  auto texts = view.layer()->drawing()->operationsOfKind(platform::graphics::DrawOperation::Kind::text);
  return texts.empty() ? nullptr : texts.front();
}

TEST(TextInputTest, FieldsDrawTextPlaceholderBulletsAndTheCaret) {
  // Characters 8.5 points wide and lines 20.4 high at the field's 17 points.
  UiWorld world(DeviceProfile::phone4Point7Inch(), std::make_shared<tarlin::test::FixedMetricsMeasurer>());
  UiDriver driver(world.keyWindow());
  auto field = TextField::create(Rect::make(20, 100, 335, 40));
  field->setPlaceholder("Nickname");
  world.keyWindow()->addSubview(field);
  world.settle();
  EXPECT_EQ(drawnText(*field)->text.string(), "Nickname");
  EXPECT_TRUE(filled(*field, TextField::kCaretColor).empty()) << "no caret before editing";

  field->setText("abc");
  field->setSecureTextEntry(true);
  world.settle();
  EXPECT_EQ(drawnText(*field)->text.string(), "\u2022\u2022\u2022");

  ASSERT_TRUE(driver.tap(field));
  world.settle();
  const auto caret = filled(*field, TextField::kCaretColor);
  ASSERT_EQ(caret.size(), 1u) << "the caret while editing";
  // In the field's own coordinates: three bullets end at 25.5, and the caret, 2 points wide, is
  // centred there and starts at 24.5. Vertically the line is centred in the 40-point field, so it
  // starts at 20 - 10.2 = 9.8.
  EXPECT_EQ(caret[0], Rect::make(3 * 8.5 - 1, 20 - 10.2, 2, 20.4)) << "after the third bullet, a line high";
  field->setSelectedRange({1, 1});
  world.settle();
  EXPECT_TRUE(filled(*field, TextField::kCaretColor).empty());
  EXPECT_EQ(filled(*field, TextField::kCaretColor.withAlpha(0.2)),
            (std::vector<Rect>{Rect::make(8.5, 20 - 10.2, 8.5, 20.4)}))
      << "a selection is shaded instead";

  // A text wider than the field scrolls left to keep the caret in view.
  field->setSecureTextEntry(false);
  field->setText(std::string(50, 'x'));
  world.settle();
  const auto* text = drawnText(*field);
  ASSERT_NE(text, nullptr);
  // Fifty characters take 425 points, so the text starts at 335 - 425 - 2 = -92 and ends at 333.
  // The caret is centred on that end, from 332 to 334, and fits inside the field.
  EXPECT_EQ(text->rect.minX(), 335 - 50 * 8.5 - 2);
  EXPECT_EQ(filled(*field, TextField::kCaretColor).at(0).maxX(), 334) << "the caret at the right edge";
  field->resignFirstResponder();
  world.settle();
  EXPECT_EQ(drawnText(*field)->rect.minX(), 0) << "from the start again once done";
}

TEST(TextInputTest, SecureFieldsShowABulletPerUnitAndDrawOnlyThoseInView) {
  UiWorld world(DeviceProfile::phone4Point7Inch(), std::make_shared<tarlin::test::FixedMetricsMeasurer>());
  UiDriver driver(world.keyWindow());
  auto field = TextField::create(Rect::make(20, 100, 335, 40));
  field->setSecureTextEntry(true);
  world.keyWindow()->addSubview(field);
  // A bullet per UTF-16 unit, not per byte: two-byte, three-byte and four-byte characters.
  field->setText("\u00e9\u20ac\U0001F600x");
  // These characters take 2 + 3 + 4 + 1 = 10 bytes but 1 + 1 + 2 + 1 = 5 units, hence five
  // bullets.
  EXPECT_EQ(field->displayedText(), "\u2022\u2022\u2022\u2022\u2022");
  world.settle();
  EXPECT_EQ(drawnText(*field)->text.string(), field->displayedText());

  // A full field of bullets draws the bullets in view, the last ones while
  // editing, with the caret after the last.
  field->setText(std::string(TextField::kMaxLength, 's'));
  ASSERT_TRUE(driver.tap(field));
  world.settle();
  const auto* text = drawnText(*field);
  ASSERT_NE(text, nullptr);
  // A bullet is itself one UTF-16 unit, so this counts bullets. Filling 335 points at 8.5 each
  // takes at least 40, and the upper limit, a little over 41, allows for no more than 41. The full
  // text would draw far more.
  const size_t drawn = utf16Length(text->text.string());
  EXPECT_GE(drawn * 8.5, 335.0);
  EXPECT_LE(drawn, 335 / 8.5 + 2);
  EXPECT_LE(text->rect.minX(), 0);
  EXPECT_GE(text->rect.maxX(), 335 - 2 - 8.5);
  EXPECT_EQ(filled(*field, TextField::kCaretColor).at(0).maxX(), 334) << "the caret at the right edge";

  // With letter spacing each bullet is drawn alone: still only those in view.
  field->setKerning(1.5);
  world.settle();
  const auto texts = field->layer()->drawing()->operationsOfKind(platform::graphics::DrawOperation::Kind::text);
  // The spacing makes a bullet advance 8.5 + 1.5 = 10 points, so about 34 fill the width and the
  // limits allow 30 to 35 operations. The last one still ends by 333, the caret's centre, with a
  // little slack for rounding.
  EXPECT_GE(texts.size(), 30u);
  EXPECT_LE(texts.size(), 335 / 10.0 + 2);
  EXPECT_LE(texts.back()->rect.maxX(), 335 - 2 + 0.001);
}

TEST(TextInputTest, TextViewsDrawTheLinesInViewAndTheCaret) {
  // Characters 6 points wide and lines 14.4 high at the view's 12 points.
  UiWorld world(DeviceProfile::phone4Point7Inch(), std::make_shared<tarlin::test::FixedMetricsMeasurer>());
  auto view = TextView::create(Rect::make(0, 100, 375, 100));
  std::string text;
  // The break goes before every line but the first, so the text doesn't end in an empty line.
  for (int i = 0; i < 20; ++i) text += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
  view->setText(text);
  world.keyWindow()->addSubview(view);
  world.settle();
  EXPECT_EQ(drawnText(*view)->text.string().substr(0, 13), "line 0\nline 1");

  // Offset 100 shows the lines whose boxes reach 100 to 200 below the top inset: 6 to 13.
  view->setContentOffset({0, 100});
  world.settle();
  const auto* shown = drawnText(*view);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text.string().substr(0, 6), "line 6");
  EXPECT_NE(shown->text.string().find("line 13"), std::string::npos);
  EXPECT_EQ(shown->text.string().find("line 14"), std::string::npos);
  EXPECT_NEAR(shown->rect.minY(), TextView::kVerticalInset + 6 * 14.4, 1e-9);
  EXPECT_EQ(shown->rect.minX(), TextView::kLinePadding);

  ASSERT_TRUE(view->becomeFirstResponder());
  view->setSelectedRange({7 + 2, 0});  // in "line 1", after "li"
  world.settle();
  const auto caret = filled(*view, TextView::kCaretColor);
  ASSERT_EQ(caret.size(), 1u);
  EXPECT_EQ(caret[0].minX(), TextView::kLinePadding + 12 - 1);
  EXPECT_NEAR(caret[0].minY(), TextView::kVerticalInset + 14.4, 1e-9) << "on the second line";
  EXPECT_NEAR(caret[0].size.height, 14.4, 1e-9);
}

}  // namespace
