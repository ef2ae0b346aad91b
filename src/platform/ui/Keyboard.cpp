/*
 * Lays out, draws and moves the on-screen keyboard. Layouts are lists of keys in units of the
 * board's size, rebuilt from the current input at each draw, so no stored layout can fall out of
 * step with it. show and hide call move only when visibility changes; move posts the "will"
 * notices, animates the window and queues the "did" notices for when the animation is over. The
 * counter moves_ ties each queued step to its move, so a step overtaken by a later move does
 * nothing.
 */
#include "platform/ui/Keyboard.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "platform/Dispatch.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/SystemText.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

constexpr Color kBoard{0.82, 0.84, 0.86, 1};
constexpr Color kKey{1, 1, 1, 1};
constexpr Color kSpecialKey{0.67, 0.70, 0.74, 1};

// One key of a layout: its place in rows and key widths, its look.
struct Key {
  // x and width count tenths of the board's width, row counts quarters of its height from the top.
  // A layout must keep x + width within 10 and row within 0 to 3.
  double x, row, width;
  std::string label;
  bool special = false;
};

std::string spaceTitle() { return systemText("space"); }

// The letters in three rows and a bottom row; the e-mail keyboard puts "@"
// and "." beside a shorter space bar.
std::vector<Key> letterKeys(bool email, const std::string& returnTitle) {
  std::vector<Key> keys;
  const std::vector<std::string> rows = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  for (size_t row = 0; row < rows.size(); ++row) {
    // Centres the row among ten columns: the nine keys of the second row start at 0.5, the seven
    // of the third at 1.5.
    const double indent = (10 - double(rows[row].size())) / 2;
    for (size_t i = 0; i < rows[row].size(); ++i) {
      keys.push_back({indent + double(i), double(row), 1, std::string(1, rows[row][i])});
    }
  }
  // The bottom row must add up to 10 units: 2.5 + 5 + 2.5, or 2.5 + 3 + 1 + 1 + 2.5 for e-mail.
  keys.push_back({0, 3, 2.5, "123", true});
  if (email) {
    keys.push_back({2.5, 3, 3, spaceTitle()});
    keys.push_back({5.5, 3, 1, "@"});
    keys.push_back({6.5, 3, 1, "."});
  } else {
    keys.push_back({2.5, 3, 5, spaceTitle()});
  }
  keys.push_back({7.5, 3, 2.5, returnTitle, true});
  return keys;
}

// Digits and punctuation in place of the letters.
std::vector<Key> numberAndPunctuationKeys(const std::string& returnTitle) {
  std::vector<Key> keys;
  const std::vector<std::vector<std::string>> rows = {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
                                                      {"-", "/", ":", ";", "(", ")", "$", "&", "@", "\""},
                                                      {".", ",", "?", "!", "'"}};
  for (size_t row = 0; row < rows.size(); ++row) {
    // The five keys of the last row are widened to 1.4, so they take 7 units and start at 1.5.
    const double width = row == 2 ? 1.4 : 1;
    const double indent = (10 - width * double(rows[row].size())) / 2;
    for (size_t i = 0; i < rows[row].size(); ++i)
      keys.push_back({indent + width * double(i), double(row), width, rows[row][i]});
  }
  keys.push_back({0, 3, 2.5, "ABC", true});
  keys.push_back({2.5, 3, 5, spaceTitle()});
  keys.push_back({7.5, 3, 2.5, returnTitle, true});
  return keys;
}

// Three by four keys of digits; the key left of 0 is blank on the number
// pad, "+*#" on the phone pad and "." on the decimal pad. A pad has no
// return key, as on the phone.
std::vector<Key> padKeys(const std::string& bottomLeft) {
  std::vector<Key> keys;
  const double third = 10.0 / 3;
  for (int digit = 1; digit <= 9; ++digit) {
    // Counting from zero gives column and row: 6 becomes 5, so column 5 % 3 = 2 and row 5 / 3 = 1.
    keys.push_back({third * ((digit - 1) % 3), double((digit - 1) / 3), third, std::to_string(digit)});
  }
  keys.push_back({0, 3, third, bottomLeft, true});
  keys.push_back({third, 3, third, "0"});
  keys.push_back({2 * third, 3, third, "\xE2\x8C\xAB", true});  // ⌫
  return keys;
}

std::vector<Key> keysFor(const TextInput* input) {
  // A null input falls back to the standard return key here and the standard keyboard type below.
  const std::string returnTitle = Keyboard::returnKeyTitle(input ? input->returnKeyType : ReturnKeyType::standard);
  switch (input ? input->keyboardType : KeyboardType::standard) {
    case KeyboardType::numberPad:
      return padKeys("");
    case KeyboardType::phonePad:
      return padKeys("+*#");
    case KeyboardType::decimalPad:
      return padKeys(".");
    case KeyboardType::numbersAndPunctuation:
      return numberAndPunctuationKeys(returnTitle);
    case KeyboardType::emailAddress:
      return letterKeys(true, returnTitle);
    default:
      return letterKeys(false, returnTitle);
  }
}
// The keys for the input that has the keyboard, drawn to scale in any width.
class KeyboardView : public View {
 public:
  UI_VIEW_CLASS(KeyboardView, View)
  using View::View;

 protected:
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override {
    // Every layout is four rows by ten units, so scaling by these two sizes fits it to the view.
    const double rowHeight = rect.size.height / 4, keyWidth = rect.size.width / 10;
    const graphics::Font font = graphics::Font::systemFontOfSize(rowHeight * 0.42);
    for (const Key& key : keysFor(TextInput::current())) {
      // The insets leave gaps of 6 points between neighbours in a row and 12 between rows. On a
      // board 320 by 216, a one-unit key is 26 wide and 42 high.
      const Rect r =
          Rect::make(key.x * keyWidth + 3, key.row * rowHeight + 6, key.width * keyWidth - 6, rowHeight - 12);
      context.setFillColor(key.special ? kSpecialKey : kKey);
      context.fillPath(graphics::Path::roundedRect(r, 5));
      // A blank key keeps its background and only goes without text.
      if (key.label.empty()) continue;
      const graphics::AttributedString text(key.label, {.font = font, .foregroundColor = Color::black()});
      const Size size = graphics::TextMeasurer::installed()->sizeFor(text, 0);
      context.drawText(text,
                       Rect::make(r.midX() - size.width / 2, r.midY() - size.height / 2, size.width, size.height));
    }
  }
};

// The order x, y, width, height is the one frameInUserInfo reads back; change both together.
nlohmann::json rectJson(const Rect& r) { return {r.minX(), r.minY(), r.size.width, r.size.height}; }

}  // namespace

Keyboard& Keyboard::shared() {
  // The slot is made on first use and not deleted, so it is still there while other statics are
  // destroyed at exit.
  static auto* slot = new base::SharedInstance<Keyboard>();
  return *slot->get();
}

Keyboard::Keyboard() = default;

Keyboard::~Keyboard() = default;

Rect Keyboard::frameForProfile(const DeviceProfile& profile, bool shown) {
  const Rect screen = profile.screenBounds();
  double height = 216;
  if (profile.idiom == UserInterfaceIdiom::pad) {
    height = profile.isLandscape() ? 352 : 264;
  } else if (profile.isLandscape()) {
    // Tested before the width, so a wide phone on its side gets 162 and not 226.
    height = 162;
  } else if (screen.size.width > 375) {
    height = 226;
  }
  // Only y differs between the two states: on a screen 667 high with a height of 216, it is 451
  // when shown and 667 when hidden.
  return Rect::make(0, shown ? screen.size.height - height : screen.size.height, screen.size.width, height);
}

std::optional<Rect> Keyboard::frameInUserInfo(const nlohmann::json& userInfo, const char* key) {
  // The shape is checked step by step because at() throws on a missing key and get<double>() on a
  // value that is not a number; a malformed frame gives none instead.
  if (!userInfo.is_object() || !userInfo.contains(key)) return std::nullopt;
  const auto& v = userInfo.at(key);
  if (!v.is_array() || v.size() != 4) return std::nullopt;
  for (const auto& n : v) {
    if (!n.is_number()) return std::nullopt;
  }
  return Rect::make(v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>());
}

// move sets visible_ before it animates, so during a move this is already the destination.
Rect Keyboard::frame() const { return frameForProfile(DeviceProfile::current(), visible_); }

std::string Keyboard::returnKeyTitle(ReturnKeyType type) {
  switch (type) {
    case ReturnKeyType::go:
      return systemText("Go");
    case ReturnKeyType::next:
      return systemText("Next");
    case ReturnKeyType::search:
      return systemText("Search");
    case ReturnKeyType::send:
      return systemText("Send");
    case ReturnKeyType::done:
      return systemText("Done");
    default:
      return systemText("return");
  }
}

std::vector<std::string> Keyboard::keyLabels(const TextInput* input) {
  std::vector<std::string> labels;
  // Takes the same list that drawRect draws, so the two agree. A blank key gives an empty string.
  for (const Key& key : keysFor(input)) labels.push_back(key.label);
  return labels;
}

void Keyboard::show() {
  // The return key reads as the input that has the keyboard now says.
  if (window_) {
    for (const auto& keys : window_->subviews()) keys->setNeedsDisplay();
  }
  // When already visible, the redraw above is all that happens: no move and no notices.
  if (!visible_) move(true);
}

void Keyboard::hide() {
  if (visible_) move(false);
}

void Keyboard::move(bool shown) {
  const DeviceProfile profile = DeviceProfile::current();
  // begin is the resting place of the opposite state, which is why show and hide check visible_
  // before they call this.
  const Rect begin = frameForProfile(profile, !shown), end = frameForProfile(profile, shown);
  // Set before any notice is posted, so an observer that asks isVisible or frame gets the new
  // state.
  visible_ = shown;
  const uint64_t id = ++moves_;
  // A window is still here when hiding, or when shown again before a hide has finished; it is then
  // reused.
  if (!window_) {
    window_ = Window::create(begin);
    window_->setWindowLevel(kLevel);
    window_->setBackgroundColor(kBoard);
    auto keys = std::make_shared<KeyboardView>(Rect::make(0, 0, begin.size.width, begin.size.height));
    window_->addSubview(keys);
  }
  window_->setHidden(false);
  // Pairs that start with a string make this a JSON object, not an array of arrays.
  const nlohmann::json info = {{kFrameBeginUserInfoKey, rectJson(begin)},
                               {kFrameEndUserInfoKey, rectJson(end)},
                               {kAnimationDurationUserInfoKey, kAnimationDuration},
                               {kAnimationCurveUserInfoKey, kAnimationCurve}};
  auto& centre = base::NotificationCenter::defaultCenter();
  centre.postNotificationName(kWillChangeFrameNotification, info);
  centre.postNotificationName(shown ? kWillShowNotification : kWillHideNotification, info);
  auto window = window_;
  View::animate(kAnimationDuration, [&] { window->setFrame(end); });
  // The weak pointer keeps a waiting step from prolonging the keyboard's life. It needs a keyboard
  // owned by a shared_ptr; without one the lock fails and the step does nothing. If show is move 1
  // and a quick hide is move 2, step 1 finds moves_ at 2 and posts no "did" notices.
  mainQueue().after(kAnimationDuration, [weak = weak_from_this(), id, shown, info] {
    auto self = weak.lock();
    // A later move takes over from this one.
    if (!self || id != self->moves_) return;
    auto& centre = base::NotificationCenter::defaultCenter();
    // Dropped before the notices, so observers of the finished hide find window() null; the next
    // show builds a new one.
    if (!shown) self->window_.reset();
    centre.postNotificationName(kDidChangeFrameNotification, info);
    centre.postNotificationName(shown ? kDidShowNotification : kDidHideNotification, info);
  });
}

}  // namespace platform::ui
