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
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

constexpr Color kBoard{0.82, 0.84, 0.86, 1};
constexpr Color kKey{1, 1, 1, 1};
constexpr Color kSpecialKey{0.67, 0.70, 0.74, 1};

// The letter keys and the bottom row, drawn to scale in any width.
class KeyboardView : public View {
 public:
  UI_VIEW_CLASS(KeyboardView, View)
  using View::View;

 protected:
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override {
    const std::vector<std::string> rows = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const double rowHeight = rect.size.height / 4, keyWidth = rect.size.width / 10;
    const graphics::Font font = graphics::Font::systemFontOfSize(rowHeight * 0.42);
    const auto key = [&](const Rect& r, const Color& colour, const std::string& label) {
      context.setFillColor(colour);
      context.fillPath(graphics::Path::roundedRect(r, 5));
      if (label.empty()) return;
      const graphics::AttributedString text(label, {.font = font, .foregroundColor = Color::black()});
      const Size size = graphics::TextMeasurer::installed()->sizeFor(text, 0);
      context.drawText(text, Rect::make(r.midX() - size.width / 2, r.midY() - size.height / 2, size.width, size.height));
    };
    for (size_t row = 0; row < rows.size(); ++row) {
      const double indent = (rect.size.width - rows[row].size() * keyWidth) / 2;
      for (size_t i = 0; i < rows[row].size(); ++i) {
        key(Rect::make(indent + i * keyWidth + 3, row * rowHeight + 6, keyWidth - 6, rowHeight - 12), kKey,
            std::string(1, rows[row][i]));
      }
    }
    const double y = 3 * rowHeight + 6, h = rowHeight - 12;
    key(Rect::make(3, y, keyWidth * 2.5 - 6, h), kSpecialKey, "123");
    key(Rect::make(keyWidth * 2.5 + 3, y, keyWidth * 5 - 6, h), kKey, "space");
    const TextInput* input = TextInput::current();
    key(Rect::make(keyWidth * 7.5 + 3, y, keyWidth * 2.5 - 6, h), kSpecialKey,
        Keyboard::returnKeyTitle(input ? input->returnKeyType : ReturnKeyType::standard));
  }
};

nlohmann::json rectJson(const Rect& r) { return {r.minX(), r.minY(), r.size.width, r.size.height}; }

}  // namespace

Keyboard& Keyboard::shared() {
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
    height = 162;
  } else if (screen.size.width > 375) {
    height = 226;
  }
  return Rect::make(0, shown ? screen.size.height - height : screen.size.height, screen.size.width, height);
}

std::optional<Rect> Keyboard::frameInUserInfo(const nlohmann::json& userInfo, const char* key) {
  if (!userInfo.is_object() || !userInfo.contains(key)) return std::nullopt;
  const auto& v = userInfo.at(key);
  if (!v.is_array() || v.size() != 4) return std::nullopt;
  for (const auto& n : v) {
    if (!n.is_number()) return std::nullopt;
  }
  return Rect::make(v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>());
}

Rect Keyboard::frame() const { return frameForProfile(DeviceProfile::current(), visible_); }

std::string Keyboard::returnKeyTitle(ReturnKeyType type) {
  switch (type) {
    case ReturnKeyType::go: return "Go";
    case ReturnKeyType::next: return "Next";
    case ReturnKeyType::search: return "Search";
    case ReturnKeyType::send: return "Send";
    case ReturnKeyType::done: return "Done";
    default: return "return";
  }
}

void Keyboard::show() {
  // The return key reads as the input that has the keyboard now says.
  if (window_) {
    for (const auto& keys : window_->subviews()) keys->setNeedsDisplay();
  }
  if (!visible_) move(true);
}

void Keyboard::hide() {
  if (visible_) move(false);
}

void Keyboard::move(bool shown) {
  const DeviceProfile profile = DeviceProfile::current();
  const Rect begin = frameForProfile(profile, !shown), end = frameForProfile(profile, shown);
  visible_ = shown;
  const uint64_t id = ++moves_;
  if (!window_) {
    window_ = Window::create(begin);
    window_->setWindowLevel(kLevel);
    window_->setBackgroundColor(kBoard);
    auto keys = std::make_shared<KeyboardView>(Rect::make(0, 0, begin.size.width, begin.size.height));
    window_->addSubview(keys);
  }
  window_->setHidden(false);
  const nlohmann::json info = {{kFrameBeginUserInfoKey, rectJson(begin)},
                               {kFrameEndUserInfoKey, rectJson(end)},
                               {kAnimationDurationUserInfoKey, kAnimationDuration},
                               {kAnimationCurveUserInfoKey, kAnimationCurve}};
  auto& centre = base::NotificationCenter::defaultCenter();
  centre.postNotificationName(kWillChangeFrameNotification, info);
  centre.postNotificationName(shown ? kWillShowNotification : kWillHideNotification, info);
  auto window = window_;
  View::animate(kAnimationDuration, [&] { window->setFrame(end); });
  mainQueue().after(kAnimationDuration, [weak = weak_from_this(), id, shown, info] {
    auto self = weak.lock();
    // A later move takes over from this one.
    if (!self || id != self->moves_) return;
    auto& centre = base::NotificationCenter::defaultCenter();
    if (!shown) self->window_.reset();
    centre.postNotificationName(kDidChangeFrameNotification, info);
    centre.postNotificationName(shown ? kDidShowNotification : kDidHideNotification, info);
  });
}

}  // namespace platform::ui
